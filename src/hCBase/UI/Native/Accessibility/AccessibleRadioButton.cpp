#include "UI/Native/Accessibility/AccessibleRadioButton.h"

#include "UI/Controls/RadioButton.h"

namespace UI::Native {

AccessibleRadioButton::AccessibleRadioButton(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleButton(window, parent, root)
{
}

void AccessibleRadioButton::AddStates(AtkStateSet* states)
{
  AccessibleButton::AddStates(states);
  auto* radio = dynamic_cast<RadioButton*>(m_pWindow);
  if (!radio)
    return;
  atk_state_set_add_state(states, ATK_STATE_CHECKABLE);
  if (radio->IsOn())
    atk_state_set_add_state(states, ATK_STATE_CHECKED);
}

} // namespace UI::Native
