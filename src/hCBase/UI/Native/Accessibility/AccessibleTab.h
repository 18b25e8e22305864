#pragma once

#include "UI/Native/Accessibility/AccessibleNode.h"

namespace UI::Native {

// A tab: selected while its page shows; a press clicks it.
class AccessibleTab : public AccessibleNode
{
public:
  AccessibleTab(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root);

  unsigned GetInterfaces() const override { return kAction; }
  AtkRole GetRole() override { return ATK_ROLE_PAGE_TAB; }
  bool IsIgnored() override;
  std::string GetAtkName() override;
  void AddStates(AtkStateSet* states) override;
  std::vector<const char*> GetActionNames() override { return {"click"}; }
  void PerformAction(const char* name) override;
};

} // namespace UI::Native
