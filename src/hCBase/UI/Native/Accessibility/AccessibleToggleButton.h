#pragma once

#include "UI/Native/Accessibility/AccessibleButton.h"

namespace UI::Native {

// A toggle button: checked while it is down.
class AccessibleToggleButton : public AccessibleButton
{
public:
  AccessibleToggleButton(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root);

  AtkRole GetRole() override { return ATK_ROLE_TOGGLE_BUTTON; }

protected:
  bool IsCheckable() override { return true; }
  bool IsChecked() override;
};

} // namespace UI::Native
