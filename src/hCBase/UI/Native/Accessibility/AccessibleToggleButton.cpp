/*
 * Reads the checked state from the button itself on each call.
 */
#include "UI/Native/Accessibility/AccessibleToggleButton.h"

#include "UI/Controls/Button.h"

namespace UI::Native {

AccessibleToggleButton::AccessibleToggleButton(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleButton(window, parent, root)
{
}

bool AccessibleToggleButton::IsChecked()
{
  // A null window, or one of another class, reads as unchecked.
  auto* button = dynamic_cast<Button*>(m_pWindow);
  return button && button->m_bDown;
}

} // namespace UI::Native
