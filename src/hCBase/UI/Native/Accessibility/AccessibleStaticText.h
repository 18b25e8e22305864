#pragma once

#include "UI/Native/Accessibility/AccessibleNode.h"

namespace UI::Native {

// A text, of one line or of many (read whole), as a label: its string is its text, read by characters,
// words, sentences and the lines it is shown on; it takes no text and no focus.
class AccessibleStaticText : public AccessibleNode
{
public:
  AccessibleStaticText(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root);

  unsigned GetInterfaces() const override { return kText; }
  AtkRole GetRole() override { return ATK_ROLE_LABEL; }
  std::string GetTextValue() override;
  std::string GetAtkName() override { return GetTextValue(); }
  bool SetTextValue(const std::string&) override { return false; }
  AccessibleShownText GetShownText() override;
  void AddStates(AtkStateSet* states) override;

protected:
  // The screen rectangle of a window the text shows.
  Rect ShownRectOf(Window* window) const { return ScreenRectOf(window, true); }
};

} // namespace UI::Native
