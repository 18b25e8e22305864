#include "UI/Native/Accessibility/AccessibleCheckBox.h"

#include "UI/Controls/CheckBox.h"

namespace UI::Native {

AccessibleCheckBox::AccessibleCheckBox(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleButton(window, parent, root)
{
}

void AccessibleCheckBox::AddStates(AtkStateSet* states)
{
  AccessibleButton::AddStates(states);
  auto* checkBox = dynamic_cast<CheckBox*>(m_pWindow);
  if (!checkBox)
    return;
  atk_state_set_add_state(states, ATK_STATE_CHECKABLE);
  if (checkBox->IsChecked())
    atk_state_set_add_state(states, ATK_STATE_CHECKED);
}

} // namespace UI::Native
