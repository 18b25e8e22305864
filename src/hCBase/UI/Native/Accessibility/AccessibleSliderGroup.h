#pragma once

#include "UI/Native/Accessibility/AccessibleSlider.h"

namespace UI {
class SimpleSliderGroup;
}

namespace UI::Native {

// A slider group: one element for the whole group, whose value is the bound parameter's value on the
// parameter's range; a step is a hundredth of that range. The group's inner slider is never read.
class AccessibleSliderGroup : public AccessibleSlider
{
public:
  AccessibleSliderGroup(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root);

  double GetCurrentValue() override;
  double GetMinimumValue() override;
  double GetMaximumValue() override;
  double GetIncrement() override;
  std::string GetValueText() override;
  std::string GetAtkName() override;

protected:
  void Step(bool up) override;
  AtkStateType GetOrientation() override { return ATK_STATE_HORIZONTAL; }

private:
  SimpleSliderGroup* GetGroup() const;
  // {lower, upper}; {0, 0} without a group.
  std::pair<float, float> GetRange() const;
  // The step in double precision; 0 for a reversed range.
  double GetStep() const;
};

} // namespace UI::Native
