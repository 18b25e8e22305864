/*
 * Draws a straight line from the top left to the bottom right corner of its own rectangle, so a
 * rectangle one pixel high or wide gives a horizontal or vertical rule.
 */
#include "UI/Controls/Line.h"

#include "UI/Drawing/DrawContext.h"

namespace UI {

Line::Line(Frame* frame, Window* parent, const String& name, int layoutMode, checked_value<Rect> rect,
           checked_value<unsigned int> color, checked_value<String> colorKey)
  : Window(frame, parent, name)
  , m_colorKey(colorKey)
{
  SetEnabled(false);
  m_layoutMode = layoutMode;
  if (color.IsValid())
    SetColor(color.GetValue());
  // Comes after the explicit colour, so a colour key wins when both are given.
  ApplyPalette();
  if (rect.IsValid()) {
    const Rect& r = rect.GetValue();
    // Rect edges are inclusive: 10 to 19 is 10 wide.
    SetRect(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
  } else {
    SetRect(0, 0, 100, 100);
  }
}

Line::~Line() = default;

void Line::Draw(DrawContext& dc)
{
  dc.DrawLine(Point(0, 0), Point(m_rect.right - m_rect.left, m_rect.bottom - m_rect.top), m_uColor, false,
              m_uEffectiveAlpha);
}

void Line::ApplyPalette()
{
  if (!m_colorKey.IsValid())
    return;
  // A name the palette lacks answers 0: the line then vanishes.
  const unsigned int color = GetPaletteColor(m_colorKey.GetValue()).m_val;
  SetColor(color);
  // The top byte becomes the window's alpha: 0x80FFFFFF gives 128.
  SetAlpha(static_cast<uint8_t>(color >> 24));
}

bool Line::IsLineQuery()
{
  return true;
}

} // namespace UI
