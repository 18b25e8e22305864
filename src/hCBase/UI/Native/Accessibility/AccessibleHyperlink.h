#pragma once

#include "UI/Native/Accessibility/AccessibleNode.h"

namespace UI::Native {

// A link: named by its words; its one action opens it, as a click or the activate key does.
class AccessibleHyperlink : public AccessibleNode
{
public:
  AccessibleHyperlink(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root);

  unsigned GetInterfaces() const override { return kAction; }
  AtkRole GetRole() override { return ATK_ROLE_LINK; }
  std::string GetAtkName() override;
  std::vector<const char*> GetActionNames() override { return {"jump"}; }
  void PerformAction(const char* name) override;
};

} // namespace UI::Native
