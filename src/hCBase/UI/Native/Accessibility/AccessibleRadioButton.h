#pragma once

#include "UI/Native/Accessibility/AccessibleButton.h"

namespace UI::Native {

// A radio button, named by its label text.
class AccessibleRadioButton : public AccessibleButton
{
public:
  AccessibleRadioButton(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root);

  AtkRole GetRole() override { return ATK_ROLE_RADIO_BUTTON; }

protected:
  bool IsCheckable() override { return true; }
  bool IsChecked() override;
};

} // namespace UI::Native
