#pragma once

#include "Util/Point.h"
#include "Util/Rect.h"
#include "Util/String.h"
#include "Util/Types.h"

#include <vector>

namespace UI {

namespace Native {
class DIBSection;
}

// Stand-in until the font front-end lands: draws nothing, keeps each DrawString call so that tests
// can check what the draw contexts pass, and answers m_drawStringResult (the empty rectangle unless a
// test sets it).
class Font
{
public:
  struct DrawStringCall
  {
    Point anchor;
    String text;
    uint32 rgb = 0;
    uint8 alpha = 0;
    Rect clip;
    Native::DIBSection* surface = nullptr;
    int hAlign = 0;
    int vAlign = 0;
    Rect box;
  };

  Rect DrawString(const Point& anchor, const String& text, uint32 rgb, uint8 alpha, const Rect& clip,
                  Native::DIBSection& surface, int hAlign, int vAlign, const Rect& box);

  std::vector<DrawStringCall> m_drawStringCalls;
  Rect m_drawStringResult;
};

} // namespace UI
