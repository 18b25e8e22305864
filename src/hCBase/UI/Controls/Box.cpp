#include "UI/Controls/Box.h"

#include "UI/Drawing/DrawContext.h"

namespace UI {

Box::Box(Frame* frame, Window* parent, const String& name, bool outline, int layoutMode,
         checked_value<unsigned int> color, checked_value<Rect> rect, checked_value<String> paletteColorKey)
  : Window(frame, parent, name)
  , m_bOutline(outline)
  , m_paletteColorKey(paletteColorKey)
{
  m_layoutMode = layoutMode;
  if (color.IsValid())
    SetColor(color.GetValue());
  ApplyPalette();
  SetEnabled(true);
  if (rect.IsValid())
  {
    const Rect& r = rect.GetValue();
    SetRect(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
  }
  else
  {
    SetRect(m_rect.left, m_rect.top, 100, 100);
  }
}

void Box::Draw(DrawContext& dc)
{
  dc.DrawRect(Rect(0, GetWidth() - 1, 0, GetHeight() - 1), m_bOutline ? 0 : 1, m_uColor, m_uEffectiveAlpha);
  Window::Draw(dc);
}

void Box::ApplyPalette()
{
  if (!m_paletteColorKey.IsValid())
    return;
  checked_value<unsigned int> color = GetPaletteColor(m_paletteColorKey.GetValue());
  if (color.IsValid())
    SetColor(color.GetValue());
}

} // namespace UI
