/*
 * Reads the checked state live from the radio button; a detached node's null window fails the cast
 * and answers unchecked.
 */
#include "UI/Native/Accessibility/AccessibleRadioButton.h"

#include "UI/Controls/RadioButton.h"

namespace UI::Native {

AccessibleRadioButton::AccessibleRadioButton(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleButton(window, parent, root)
{
}

bool AccessibleRadioButton::IsChecked()
{
  auto* radio = dynamic_cast<RadioButton*>(m_pWindow);
  return radio && radio->IsOn();
}

} // namespace UI::Native
