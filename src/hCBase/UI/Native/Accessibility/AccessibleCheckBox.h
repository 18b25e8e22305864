#pragma once

#include "UI/Native/Accessibility/AccessibleButton.h"

namespace UI::Native {

// A check box: checkable, checked while its state is on.
class AccessibleCheckBox : public AccessibleButton
{
public:
  AccessibleCheckBox(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root);

  AtkRole GetRole() override { return ATK_ROLE_CHECK_BOX; }

protected:
  bool IsCheckable() override { return true; }
  bool IsChecked() override;
};

} // namespace UI::Native
