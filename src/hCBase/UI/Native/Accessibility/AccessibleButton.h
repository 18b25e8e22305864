#pragma once

#include "UI/Native/Accessibility/AccessibleNode.h"

namespace UI::Native {

// A button: pressed by a simulated click at its centre.
class AccessibleButton : public AccessibleNode
{
public:
  AccessibleButton(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root);

  unsigned GetInterfaces() const override { return kAction; }
  AtkRole GetRole() override { return ATK_ROLE_PUSH_BUTTON; }
  std::vector<const char*> GetActionNames() override { return {"click"}; }
  void PerformAction(const char* name) override;
  void AddStates(AtkStateSet* states) override;
  std::string GetAtkName() override;

protected:
  // Checkable buttons answer whether they are checked; a plain button is not checkable.
  virtual bool IsCheckable() { return false; }
  virtual bool IsChecked() { return false; }
};

} // namespace UI::Native
