#include "UI/Text/Font.h"

#include "UI/Text/FreeTypeFont.h"

namespace UI {

Font::Font(Canvas* canvas, const FontDescription& description)
  : m_pCanvas(canvas)
  , m_description(description)
{
}

Font::~Font()
{
  delete m_pFreeTypeFont;
}

int Font::GetStringWidth(const String& text)
{
  return MeasureString(text);
}

int Font::MeasureString(const String& text)
{
  return 0;
}

Rect Font::DrawString(const Point& anchor, const String& text, uint32 rgb, uint8 alpha, const Rect& clip,
                      Native::DIBSection& surface, int hAlign, int vAlign, const Rect& box)
{
  return Rect();
}

NSFont* Font::GetNSFont() const
{
  return m_pNSFont;
}

} // namespace UI
