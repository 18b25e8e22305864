/*
 * Builds a zero-filled mask of one byte per pixel and attaches it to the helper base; rectangles
 * are inclusive, so the clip ends at width - 1 and height - 1.
 */
#include "UI/Drawing/AGGRenderHelperGrey8.h"

#include <cstring>

namespace UI {

AGGRenderHelperGrey8::AGGRenderHelperGrey8(const Size& size)
{
  if (size.width > 0 && size.height > 0)
  {
    const size_t bytes = static_cast<size_t>(size.width) * static_cast<size_t>(size.height);
    m_pOwnedBytes.reset(new uint8_t[bytes]);
    std::memset(m_pOwnedBytes.get(), 0, bytes);
  }
  Attach(m_pOwnedBytes.get(), size, size.width);
  m_clipRect = Rect(0, size.width - 1, 0, size.height - 1);
}

} // namespace UI
