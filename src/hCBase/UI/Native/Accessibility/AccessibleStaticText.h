#pragma once

#include "UI/Native/Accessibility/AccessibleNode.h"

namespace UI::Native {

// A text, of one line or of many (read whole): its string is its text.
class AccessibleStaticText : public AccessibleNode
{
public:
  AccessibleStaticText(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root);

  unsigned GetInterfaces() const override { return kText; }
  AtkRole GetRole() override { return ATK_ROLE_LABEL; }
  std::string GetTextValue() override;
  std::string GetAtkName() override { return GetTextValue(); }
  bool SetTextValue(const std::string&) override { return false; }
};

} // namespace UI::Native
