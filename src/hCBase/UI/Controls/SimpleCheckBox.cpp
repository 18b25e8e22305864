/*
 * Draws a square check mark at the left edge, as wide as the control is high, and leaves the rest
 * of the drawing to the base window.
 */
#include "UI/Controls/SimpleCheckBox.h"

#include "UI/Drawing/DrawContext.h"

#include <algorithm>

namespace UI {

SimpleCheckBox::SimpleCheckBox(Frame* frame, Window* parent, const String& name, const String& label)
  : CheckBox(frame, parent, name, label, static_cast<Controller::BoolParam*>(nullptr), false)
{
}

SimpleCheckBox::~SimpleCheckBox() = default;

void SimpleCheckBox::Draw(DrawContext& dc)
{
  const int h = GetHeight();
  // The sum is capped before the cast to uint8: 200 + 80 would otherwise wrap round to 24.
  const int alpha = std::min(255, m_uEffectiveAlpha + (m_bEnabled ? 0 : 80));
  dc.DrawRect(Rect(0, h - 1, 0, h - 1), 0, 0xFFFFFFFFu, static_cast<uint8>(alpha));
  // The filled square sits one pixel inside the outline.
  if (IsChecked())
    dc.DrawRect(Rect(1, h - 2, 1, h - 2), 1, 0xFFFFFFFFu, static_cast<uint8>(std::min(255, alpha + 100)));
  Window::Draw(dc);
}

Rect SimpleCheckBox::GetFocusRect()
{
  return Rect(0, -1, 0, -1);
}

void SimpleCheckBox::OnEnabledChanged(bool enabled)
{
  CheckBox::OnEnabledChanged(enabled);
}

bool SimpleCheckBox::OnKeyPress(unsigned int, unsigned int, bool)
{
  // Returns without calling the base class, so its key handling never runs.
  return false;
}

bool SimpleCheckBox::OnKeyRelease(unsigned int, unsigned int)
{
  return false;
}

bool SimpleCheckBox::OnChar(unsigned int, unsigned int, bool)
{
  return false;
}

CheckBox* NewSimpleCheckBox(Frame* frame, Window* parent, const String& name, const String& label)
{
  return new SimpleCheckBox(frame, parent, name, label);
}

} // namespace UI
