#include "UI/Native/Accessibility/AccessibleToggleButton.h"

#include "UI/Controls/Button.h"

namespace UI::Native {

AccessibleToggleButton::AccessibleToggleButton(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleButton(window, parent, root)
{
}

void AccessibleToggleButton::AddStates(AtkStateSet* states)
{
  AccessibleButton::AddStates(states);
  auto* button = dynamic_cast<Button*>(m_pWindow);
  if (!button)
    return;
  atk_state_set_add_state(states, ATK_STATE_CHECKABLE);
  if (button->m_bDown)
    atk_state_set_add_state(states, ATK_STATE_CHECKED);
}

} // namespace UI::Native
