#pragma once

#include "UI/Native/Accessibility/AccessibleValueNode.h"

namespace UI {
class Knob;
}

namespace UI::Native {

// A knob: assistive technology sees its positions, not the parameter's values. A step is a hundredth
// of the position range, in whole positions, so a knob of fewer than 100 positions does not step. A
// value set from outside is refused.
class AccessibleKnob : public AccessibleValueNode
{
public:
  AccessibleKnob(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root);

  AtkRole GetRole() override { return ATK_ROLE_DIAL; }
  std::string GetRoleDescription() override { return "knob"; }
  double GetCurrentValue() override;
  double GetMinimumValue() override;
  double GetMaximumValue() override;
  double GetIncrement() override { return GetStep(); }
  bool SetCurrentValue(double) override { return false; }
  std::string GetAtkName() override;

protected:
  void Step(bool up) override;
  AtkStateType GetOrientation() override { return ATK_STATE_INVALID; }

private:
  Knob* GetKnob() const;
  int GetStep() const;
};

} // namespace UI::Native
