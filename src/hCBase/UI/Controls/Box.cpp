/*
 * Paints the window's area with one DrawRect and then lets the base class draw over it.
 */
#include "UI/Controls/Box.h"

#include "UI/Drawing/DrawContext.h"

namespace UI {

Box::Box(Frame* frame, Window* parent, const String& name, bool outline, int layoutMode,
         checked_value<unsigned int> color, checked_value<Rect> rect, checked_value<String> colorKey)
  : Window(frame, parent, name)
  , m_bFilled(!outline)
  , m_colorKey(colorKey)
{
  m_layoutMode = layoutMode;
  if (color.IsValid())
    SetColor(color.GetValue());
  // Comes after SetColor so that a known palette key wins, while an unknown one leaves the passed
  // colour.
  ApplyPalette();
  SetEnabled(true);
  if (rect.IsValid()) {
    const Rect& r = rect.GetValue();
    // Edges are inclusive: 10 to 19 is a width of 10.
    SetRect(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
  } else {
    SetRect(m_rect.left, m_rect.top, 100, 100);
  }
}

Box::~Box() = default;

void Box::Draw(DrawContext& dc)
{
  dc.DrawRect(Rect(0, m_rect.right - m_rect.left, 0, m_rect.bottom - m_rect.top), m_bFilled ? 1 : 0, m_uColor,
              m_uEffectiveAlpha);
  Window::Draw(dc);
}

void Box::ApplyPalette()
{
  if (!m_colorKey.IsValid())
    return;
  const checked_value<unsigned int> color = GetPaletteColor(m_colorKey.GetValue());
  if (!color.IsValid())
    return;
  SetColor(color.GetValue());
  // A palette colour also sets the window's alpha from its top byte, so 0x80FF0000 gives 128. The
  // constructor's colour argument does not do this.
  SetAlpha(static_cast<uint8_t>(color.GetValue() >> 24));
}

} // namespace UI
