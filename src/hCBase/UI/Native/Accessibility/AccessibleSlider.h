#pragma once

#include "UI/Native/Accessibility/AccessibleValueNode.h"

namespace UI {
class Slider;
}

namespace UI::Native {

// A slider on its own: its value is the thumb's position, from 0 to the slider's last position, and a
// step moves it one position as the user would.
class AccessibleSlider : public AccessibleValueNode
{
public:
  AccessibleSlider(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root);

  AtkRole GetRole() override { return ATK_ROLE_SLIDER; }
  double GetCurrentValue() override;
  double GetMinimumValue() override { return 0.0; }
  double GetMaximumValue() override;
  double GetIncrement() override { return m_pWindow ? 1.0 : 0.0; }
  std::string GetValueText() override;

protected:
  void Step(bool up) override;
  AtkStateType GetOrientation() override;

private:
  Slider* GetSlider() const;
};

} // namespace UI::Native
