/*
 * Presents the group's value in the units of its controller: value and range are read from the
 * controller at each call, and GetStep derives the increment from the range. Step adds that
 * increment, limits the result to the range and sets it through the group. Without a group the
 * numbers are 0, the value text is empty and a step does nothing.
 */
#include "UI/Native/Accessibility/AccessibleSliderGroup.h"

#include "UI/Controls/SimpleSliderGroup.h"

namespace UI::Native {

AccessibleSliderGroup::AccessibleSliderGroup(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleSlider(window, parent, root)
{
}

SimpleSliderGroup* AccessibleSliderGroup::GetGroup() const
{
  return dynamic_cast<SimpleSliderGroup*>(m_pWindow);
}

std::pair<float, float> AccessibleSliderGroup::GetRange() const
{
  SimpleSliderGroup* group = GetGroup();
  return group ? group->GetController()->GetRange() : std::make_pair(0.0f, 0.0f);
}

double AccessibleSliderGroup::GetStep() const
{
  const std::pair<float, float> range = GetRange();
  if (range.second < range.first)
    return 0.0;
  // Widened before subtracting, so the step keeps more digits than a float: a range of 2 to 4
  // gives 0.02.
  return (static_cast<double>(range.second) - static_cast<double>(range.first)) / 100.0;
}

double AccessibleSliderGroup::GetCurrentValue()
{
  SimpleSliderGroup* group = GetGroup();
  return group ? group->GetController()->Get() : 0.0;
}

double AccessibleSliderGroup::GetMinimumValue()
{
  return GetRange().first;
}

double AccessibleSliderGroup::GetMaximumValue()
{
  return GetRange().second;
}

double AccessibleSliderGroup::GetIncrement()
{
  return GetStep();
}

// The label the group gives itself, else a prompt's.
std::string AccessibleSliderGroup::GetAtkName()
{
  SimpleSliderGroup* group = GetGroup();
  const std::string label = group ? ToUTF8(group->GetAccessibleLabel()) : std::string();
  return label.empty() ? AccessibleSlider::GetAtkName() : label;
}

std::string AccessibleSliderGroup::GetValueText()
{
  SimpleSliderGroup* group = GetGroup();
  return group ? FloatText(group->GetController()->Get()) : std::string();
}

void AccessibleSliderGroup::Step(bool up)
{
  SimpleSliderGroup* group = GetGroup();
  if (!group)
    return;
  const std::pair<float, float> range = GetRange();
  const double step = GetStep();
  // The sum is made in double and rounded to float once, to compare with the range's float limits.
  float value = static_cast<float>(group->GetController()->Get() + (up ? step : -step));
  // Keeps the last step inside: on 0 to 1, a step up from 0.995 makes 1.005, which becomes 1.
  if (value < range.first)
    value = range.first;
  else if (value > range.second)
    value = range.second;
  group->SetValue(value);
}

} // namespace UI::Native
