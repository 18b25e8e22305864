#include "UI/Native/Accessibility/AccessibleTab.h"

#include "UI/Controls/Tab.h"

namespace UI::Native {

AccessibleTab::AccessibleTab(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleNode(window, parent, root)
{
}

// A tab draws its label as a child window, yet it is the element the user sees.
bool AccessibleTab::IsIgnored()
{
  return !m_pWindow;
}

std::string AccessibleTab::GetAtkName()
{
  auto* tab = dynamic_cast<Tab*>(m_pWindow);
  return tab ? ToUTF8(tab->GetText()) : std::string();
}

void AccessibleTab::AddStates(AtkStateSet* states)
{
  AccessibleNode::AddStates(states);
  auto* tab = dynamic_cast<Tab*>(m_pWindow);
  if (!tab)
    return;
  atk_state_set_add_state(states, ATK_STATE_SELECTABLE);
  if (tab->IsSelected())
    atk_state_set_add_state(states, ATK_STATE_SELECTED);
}

void AccessibleTab::PerformAction(const char*)
{
  if (auto* tab = dynamic_cast<Tab*>(m_pWindow))
    tab->PerformClick();
}

} // namespace UI::Native
