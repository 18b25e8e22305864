/*
 * Lets a test set a slider's geometry by assigning public fields, which the overridden getters
 * hand to the base class. Draw takes its track from the same getter and places the thumb from the
 * current position, so a changed field shows up without any further call.
 */
#pragma once

#include "UI/Controls/Slider.h"
#include "UI/Drawing/DrawContext.h"

namespace hc::test {

// A concrete slider for tests: a flat track and a thumb drawn as filled rectangles, with step buttons,
// readout rectangles, track and thumb extent that a test sets (none by default).
class TestSlider : public UI::Slider
{
public:
  TestSlider(UI::Frame* frame, UI::Window* parent, const String& name, UI::Orientation orientation)
    : Slider(frame, parent, name, orientation)
  {
  }

  void Draw(UI::DrawContext& dc) override
  {
    const UI::Rect track = GetTrackRect();
    dc.DrawRect(track, 1, 0x404040u, m_uEffectiveAlpha);
    // Orientation 1 counts positions up from the bottom, the other from the left, both starting
    // one pixel inside the track. The thumb reaches one pixel either side, so at position 0 it
    // touches the track's edge.
    const int along = m_orientation == 1 ? track.bottom - 1 - m_nPosition : track.left + 1 + m_nPosition;
    const UI::Rect thumb = m_orientation == 1 ? UI::Rect(track.left, track.right, along - 1, along + 1)
                                              : UI::Rect(along - 1, along + 1, track.top, track.bottom);
    dc.DrawRect(thumb, 1, 0xE0E0E0u, m_uEffectiveAlpha);
    Window::Draw(dc);
  }
  // Until a test sets m_track, the base slider's own track applies.
  UI::Rect GetTrackRect() override { return m_track.IsValid() ? m_track.GetValue() : Slider::GetTrackRect(); }
  void GetThumbExtent(int& before, int& after) override
  {
    before = m_nThumbBefore;
    after = m_nThumbAfter;
  }
  UI::Rect GetDecrementButtonRect() override { return m_decrement; }
  UI::Rect GetIncrementButtonRect() override { return m_increment; }
  UI::Rect GetReadoutRectHorizontal() override { return m_readoutHorizontal; }
  UI::Rect GetReadoutRectVertical() override { return m_readoutVertical; }

  checked_value<UI::Rect> m_track;
  int m_nThumbBefore = 0;
  int m_nThumbAfter = 0;
  // The far edges lie before the near ones, so the rectangle covers nothing and stands for an
  // absent part.
  UI::Rect m_decrement = UI::Rect(0, -1, 0, -1);
  UI::Rect m_increment = UI::Rect(0, -1, 0, -1);
  UI::Rect m_readoutHorizontal = UI::Rect(0, -1, 0, -1);
  UI::Rect m_readoutVertical = UI::Rect(0, -1, 0, -1);
};

} // namespace hc::test
