#pragma once

#include "UI/Native/Accessibility/AccessibleNode.h"

namespace UI::Native {

// An edit field: its text is its value; a press starts the inline editor.
class AccessibleEdit : public AccessibleNode
{
public:
  AccessibleEdit(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root);

  unsigned GetInterfaces() const override { return kText | kEditableText | kAction; }
  AtkRole GetRole() override { return ATK_ROLE_ENTRY; }
  void AddStates(AtkStateSet* states) override;
  std::string GetTextValue() override;
  std::vector<const char*> GetActionNames() override { return {"activate"}; }
  void PerformAction(const char* name) override;
};

} // namespace UI::Native
