#include "UI/Text/Font.h"

namespace UI {

Rect Font::DrawString(const Point& anchor, const String& text, uint32 rgb, uint8 alpha, const Rect& clip,
                      Native::DIBSection& surface, int hAlign, int vAlign, const Rect& box)
{
  DrawStringCall call;
  call.anchor = anchor;
  call.text = text;
  call.rgb = rgb;
  call.alpha = alpha;
  call.clip = clip;
  call.surface = &surface;
  call.hAlign = hAlign;
  call.vAlign = vAlign;
  call.box = box;
  m_drawStringCalls.push_back(call);
  return m_drawStringResult;
}

} // namespace UI
