#pragma once

#include "UI/Native/Accessibility/AccessibleNode.h"

namespace UI::Native {

// A combo box: its value is the selected item's text, which assistive technology may also set (the
// first item containing the text is chosen); a press opens its list. Choices a user makes are
// announced as value changes.
class AccessibleComboBox : public AccessibleNode
{
public:
  AccessibleComboBox(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root);

  unsigned GetInterfaces() const override { return kText | kEditableText | kAction; }
  AtkRole GetRole() override { return ATK_ROLE_COMBO_BOX; }
  std::string GetAtkName() override;
  void AddStates(AtkStateSet* states) override;
  std::string GetTextValue() override;
  std::vector<const char*> GetActionNames() override { return {"click", "showmenu"}; }
  void PerformAction(const char* name) override;
  bool CanAct() override;
};

} // namespace UI::Native
