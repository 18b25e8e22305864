#include "UI/Native/Accessibility/AccessibleButton.h"

#include "UI/Controls/Button.h"

namespace UI::Native {

AccessibleButton::AccessibleButton(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleNode(window, parent, root)
{
}

void AccessibleButton::PerformAction(const char*)
{
  if (auto* button = dynamic_cast<Button*>(m_pWindow))
    button->PerformClick();
}

} // namespace UI::Native
