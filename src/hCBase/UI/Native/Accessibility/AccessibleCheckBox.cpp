/*
 * Reads the checked state that the button node turns into an ATK state; without a check box window
 * the answer is unchecked.
 */
#include "UI/Native/Accessibility/AccessibleCheckBox.h"

#include "UI/Controls/CheckBox.h"

namespace UI::Native {

AccessibleCheckBox::AccessibleCheckBox(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleButton(window, parent, root)
{
}

bool AccessibleCheckBox::IsChecked()
{
  auto* checkBox = dynamic_cast<CheckBox*>(m_pWindow);
  return checkBox && checkBox->IsChecked();
}

} // namespace UI::Native
