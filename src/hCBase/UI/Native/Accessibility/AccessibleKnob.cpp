/*
 * Presents a knob's integer position and range as an accessible value and moves it one step at a
 * time. The value getters look the knob up through GetKnob and fall back to zero when the window
 * is not a knob. GetStep feeds both the reported increment and Step, which keeps the two in
 * agreement.
 */
#include "UI/Native/Accessibility/AccessibleKnob.h"

#include "UI/Controls/Knob.h"
#include "UI/Controls/Text.h"

namespace UI::Native {

AccessibleKnob::AccessibleKnob(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleValueNode(window, parent, root)
{
}

Knob* AccessibleKnob::GetKnob() const
{
  return dynamic_cast<Knob*>(m_pWindow);
}

int AccessibleKnob::GetStep() const
{
  // Integer division drops the remainder: a range of 0 to 250 steps by 2.
  Knob* knob = GetKnob();
  return knob ? (knob->GetPositionRange().second - knob->GetPositionRange().first) / 100 : 0;
}

// The label the knob shows under its disc; a knob whose label is hidden takes a prompt's words.
std::string AccessibleKnob::GetAtkName()
{
  Knob* knob = GetKnob();
  Text* label = knob ? knob->GetLabelText() : nullptr;
  const std::string shown = label && label->IsVisible() ? ToUTF8(label->GetText()) : std::string();
  return shown.empty() ? AccessibleValueNode::GetAtkName() : shown;
}

double AccessibleKnob::GetCurrentValue()
{
  Knob* knob = GetKnob();
  return knob ? knob->GetPosition() : 0.0;
}

double AccessibleKnob::GetMinimumValue()
{
  Knob* knob = GetKnob();
  return knob ? knob->GetPositionRange().first : 0.0;
}

double AccessibleKnob::GetMaximumValue()
{
  Knob* knob = GetKnob();
  return knob ? knob->GetPositionRange().second : 0.0;
}

void AccessibleKnob::Step(bool up)
{
  Knob* knob = GetKnob();
  if (!knob)
    return;
  const std::pair<int, int>& range = knob->GetPositionRange();
  int position = knob->GetPosition() + (up ? GetStep() : -GetStep());
  // A step that overshoots lands on the end of the range: with 0 to 250, going up from 249 gives
  // 251, which becomes 250.
  if (position < range.first)
    position = range.first;
  else if (position > range.second)
    position = range.second;
  knob->SetPosition(position);
}

} // namespace UI::Native
