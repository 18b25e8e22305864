#include "UI/Drawing/DrawContext.h"

namespace UI {

DrawContext::DrawContext(const String& name)
  : m_sName(name)
{
}

DrawContext::~DrawContext() = default;

void DrawContext::DrawDottedLine(bool vertical, int position, int from, int to, uint32 rgb, uint8 alpha)
{
  // Steps in 64 bits so that a run ending near INT_MAX cannot wrap.
  for (long long i = from; i <= to; i += 2)
  {
    const int along = static_cast<int>(i);
    BlendPixel(vertical ? Point(position, along) : Point(along, position), rgb, alpha);
  }
}

} // namespace UI
