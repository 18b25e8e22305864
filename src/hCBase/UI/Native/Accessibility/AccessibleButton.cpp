#include "UI/Native/Accessibility/AccessibleButton.h"

#include "UI/Controls/Button.h"

namespace UI::Native {

AccessibleButton::AccessibleButton(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleNode(window, parent, root)
{
}

void AccessibleButton::AddStates(AtkStateSet* states)
{
  AccessibleNode::AddStates(states);
  if (!m_pWindow || !IsCheckable())
    return;
  atk_state_set_add_state(states, ATK_STATE_CHECKABLE);
  if (IsChecked())
    atk_state_set_add_state(states, ATK_STATE_CHECKED);
}

void AccessibleButton::PerformAction(const char*)
{
  if (auto* button = dynamic_cast<Button*>(m_pWindow))
    button->PerformClick();
}

} // namespace UI::Native
