/*
 * Reads the slider's own fields at each call, keeping no copy, and sends steps back through the
 * slider.
 */
#include "UI/Native/Accessibility/AccessibleSlider.h"

#include "UI/Controls/Slider.h"

#include <algorithm>

namespace UI::Native {

AccessibleSlider::AccessibleSlider(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleValueNode(window, parent, root)
{
}

Slider* AccessibleSlider::GetSlider() const
{
  // Null both without a window and for a window of another class, so callers need only one test.
  return dynamic_cast<Slider*>(m_pWindow);
}

double AccessibleSlider::GetCurrentValue()
{
  Slider* slider = GetSlider();
  return slider ? slider->m_nPosition : 0.0;
}

double AccessibleSlider::GetMaximumValue()
{
  Slider* slider = GetSlider();
  return slider ? slider->m_nMaxPosition : 0.0;
}

std::string AccessibleSlider::GetValueText()
{
  Slider* slider = GetSlider();
  return slider ? FloatText(static_cast<float>(slider->m_nPosition)) : std::string();
}

void AccessibleSlider::Step(bool up)
{
  Slider* slider = GetSlider();
  if (!slider)
    return;
  const int position = slider->m_nPosition + (up ? 1 : -1);
  // At 10 of 10 a step up gives 11, cut back to 10; the call is still made.
  slider->SetPositionAsUser(std::max(0, std::min(position, slider->m_nMaxPosition)));
}

AtkStateType AccessibleSlider::GetOrientation()
{
  Slider* slider = GetSlider();
  // Every orientation other than 0 counts as vertical.
  return slider && slider->m_orientation != 0 ? ATK_STATE_VERTICAL : ATK_STATE_HORIZONTAL;
}

} // namespace UI::Native
