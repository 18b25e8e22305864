/*
 * Draws shapes, lines, text and images into a pixel surface held in memory and hands rectangles of
 * it to the platform for showing. A drawing method moves its destination by m_origin, then passes
 * the surface and m_clipRect to a pixel routine; shapes and text also get their colour made opaque
 * with kOpaque. SetSize has to come first, since it makes the surface and records the size that
 * SetClipRect cuts to. PresentRects ends a frame by forgetting that size, so the next frame starts
 * with SetSize again.
 */
#include "UI/Drawing/MemoryDrawContext.h"

#include "UI/Drawing/Blit.h"
#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/DrawingPlatformHooks.h"
#include "UI/Drawing/LineParams.h"
#include "UI/Drawing/RedrawDebug.h"
#include "UI/Drawing/Shapes.h"
#include "UI/Text/Font.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace UI {

namespace {

// The alpha byte at 255. It is or-ed into the rgb arguments so that a colour stored directly is as
// opaque as one that went through Mix.
const uint32 kOpaque = 0xFF000000u;

// Coordinates move by the origin without wrapping at the ends of the int range.
int Shift(int value, int delta)
{
  // The sum is formed in 64 bits and then clamped: INT_MAX moved by 10 stays INT_MAX, where an int
  // sum would overflow.
  const long long sum = static_cast<long long>(value) + delta;
  return static_cast<int>(std::min<long long>(INT_MAX, std::max<long long>(INT_MIN, sum)));
}

Point Shift(const Point& point, const Point& origin)
{
  return Point(Shift(point.x, origin.x), Shift(point.y, origin.y));
}

// Rect takes left, right, top, bottom in that order. Each edge clamps by itself, so a rectangle
// pushed past the int range gets narrower instead of wrapping round.
Rect Shift(const Rect& rect, const Point& origin)
{
  return Rect(Shift(rect.left, origin.x), Shift(rect.right, origin.x), Shift(rect.top, origin.y),
              Shift(rect.bottom, origin.y));
}

// One channel pair at a time, as every mix of the drawing code rounds.
uint32 Mix(uint32 color, uint32 dest, uint32 alpha)
{
  // Red and blue share one word with 8 free bits above each. The two weights add up to 255, so a
  // channel reaches at most 255 x 255 + 128 = 65153 and cannot carry into its neighbour. The shift
  // divides by 256, not 255: white over white at alpha 128 gives 65153 >> 8 = 254.
  const uint32 inverse = 255 - alpha;
  const uint32 rb = (((color & 0x00FF00FFu) * alpha + (dest & 0x00FF00FFu) * inverse + 0x00800080u) >> 8) & 0x00FF00FFu;
  const uint32 g = (((color & 0x0000FF00u) * alpha + (dest & 0x0000FF00u) * inverse + 0x00008000u) >> 8) & 0x0000FF00u;
  return kOpaque | rb | g;
}

void PutPixel(uint32& pixel, uint32 color, uint8 alpha)
{
  // Alpha 255 and 0 must not go through Mix: its division by 256 would turn a full channel of 255
  // into 254, so a solid colour would come out darker and an invisible one would still darken the
  // old pixel.
  if (alpha == 255)
    pixel = color;
  else if (alpha != 0)
    pixel = Mix(color, pixel, alpha);
}

// A source rectangle goes on as a position and a size, which cannot hold a rectangle wider than the int
// range; cutting it to the source surface first (and moving the destination with its left and top edges)
// keeps the pixels the same. False when nothing of it lies on the source.
bool PassOnSourceRect(const Native::DIBSection& source, const Rect& sourceRect, const Point& dest, Rect& from,
                      Point& to)
{
  // Edges are inclusive, so the last column is the width less 1.
  from = Rect::Intersect(sourceRect, Rect(0, source.GetWidth() - 1, 0, source.GetHeight() - 1));
  if (from.IsEmpty())
    return false;
  // A source rectangle with left -10 drawn at x 5 is cut to left 0, so the destination moves by 0
  // - (-10) = 10 to x 15. Cutting never lowers left or top, so the difference needs just an upper
  // bound; it is taken in 64 bits because a left edge near INT_MIN would overflow an int.
  to = Point(Shift(dest.x, static_cast<int>(std::min<long long>(INT_MAX, static_cast<long long>(from.left) - sourceRect.left))),
             Shift(dest.y, static_cast<int>(std::min<long long>(INT_MAX, static_cast<long long>(from.top) - sourceRect.top))));
  return true;
}

} // namespace

// With inclusive edges a rectangle from 0 to -1 holds no pixel, so the clip and the present bounds
// start empty.
MemoryDrawContext::MemoryDrawContext(const String& name)
  : DrawContext(name)
  , m_size(-1, -1)
  , m_clipRect(0, -1, 0, -1)
  , m_presentBounds(0, -1, 0, -1)
{
}

MemoryDrawContext::~MemoryDrawContext() = default;

void MemoryDrawContext::SetSize(const Size& size)
{
  if (!m_pSurface || m_pSurface->GetSize() != size)
  {
    // Letting go of the old surface first means the two need not be in memory together. Whoever
    // holds a pointer from GetDIBSection keeps the old surface alive and does not see the new one.
    m_pSurface.reset();
    m_pSurface.reset(new Native::DIBSection(size));
    if (m_pSurface->GetPixels() != nullptr)
    {
      const Rect whole(0, size.width - 1, 0, size.height - 1);
      FillRectPixels(m_pSurface->GetPixels(), m_pSurface->GetStride(), whole, whole, kOpaque, 255);
    }
  }
  // Runs for a kept surface too: a call with the same size opens the clip again and restores the
  // size that PresentRects forgot.
  m_clipRect = Rect(0, size.width - 1, 0, size.height - 1);
  m_size = size;
}

void MemoryDrawContext::PresentRects(const std::vector<Rect>& rects, void* nativeView, void* nativeValue)
{
  for (const Rect& rect : rects)
    PresentRect(rect, nativeView, nativeValue);
  // The surface stays, so a SetSize with the same size finds this frame's pixels again. A
  // SetClipRect before that call would cut to Rect(0, -2, 0, -2).
  m_size = Size(-1, -1);
}

void MemoryDrawContext::PresentRect(const Rect& rect, void* nativeView, void* nativeValue)
{
  if (!m_pSurface)
    return;
  // m_origin is not added: the rectangle goes on as given, along with the view offset and the
  // present bounds.
  DrawingPlatformHooks::PresentBits(*m_pSurface, nativeView, nativeValue, m_viewOffset, rect,
                                    Point(rect.left, rect.top), m_presentBounds);
}

void MemoryDrawContext::Clear()
{
  if (!m_pSurface || m_pSurface->GetPixels() == nullptr || m_pSurface->GetWidth() <= 0 ||
      m_pSurface->GetHeight() <= 0)
    return;
  // Works row by row because the stride, counted in pixels, may be larger than the width. The clip
  // and the origin play no part.
  for (int y = 0; y < m_pSurface->GetHeight(); ++y)
    std::fill_n(m_pSurface->GetPixels() + static_cast<size_t>(y) * m_pSurface->GetStride(), m_pSurface->GetWidth(),
                0u);
}

void MemoryDrawContext::SetClipRect(const Rect& clip)
{
  // The clip is in surface coordinates, so m_origin is not added here. BlendPixel and
  // DrawDottedLine index the pixels with no other bound than this clip, so it must never reach
  // outside the surface.
  m_clipRect = Rect::Intersect(clip, Rect(0, m_size.width - 1, 0, m_size.height - 1));
}

void MemoryDrawContext::DrawRect(const Rect& rect, int style, uint32 rgb, uint8 alpha)
{
  if (!m_pSurface || m_pSurface->GetPixels() == nullptr)
    return;
  const Rect moved = Shift(rect, m_origin);
  // Style 0 draws the frame and 1 fills; other values draw nothing.
  if (style == 0)
    FrameRectPixels(m_pSurface->GetPixels(), m_pSurface->GetStride(), m_clipRect, moved, rgb | kOpaque, alpha);
  else if (style == 1)
    FillRectPixels(m_pSurface->GetPixels(), m_pSurface->GetStride(), m_clipRect, moved, rgb | kOpaque, alpha);
}

void MemoryDrawContext::DrawRoundRect(const Rect& rect, int radius, int style, uint32 rgb, uint8 alpha)
{
  if (!m_pSurface || m_pSurface->GetPixels() == nullptr || (style != 0 && style != 1))
    return;
  RoundRectPixels(m_pSurface->GetPixels(), m_pSurface->GetStride(), m_clipRect, Shift(rect, m_origin), radius,
                  style == 1, rgb | kOpaque, alpha);
}

void MemoryDrawContext::DrawRoundFrame(const Rect& rect, int radius, int thickness, uint32 rgb, uint8 alpha)
{
  if (!m_pSurface || m_pSurface->GetPixels() == nullptr)
    return;
  RoundFramePixels(m_pSurface->GetPixels(), m_pSurface->GetStride(), m_clipRect, Shift(rect, m_origin), radius,
                   thickness, rgb | kOpaque, alpha);
}

void MemoryDrawContext::DrawLine(const Point& from, const Point& to, uint32 rgb, bool antialiased, uint8 alpha)
{
  if (!m_pSurface || m_pSurface->GetPixels() == nullptr)
    return;
  const Point start = Shift(from, m_origin);
  const Point end = Shift(to, m_origin);
  // The ends go on unclipped. The rasteriser skips the steps that cannot reach the clip, while
  // cutting the ends here would change the slope and shift pixels of the visible part.
  if (antialiased)
    AntialiasedLinePixels(m_pSurface->GetPixels(), m_pSurface->GetStride(), m_clipRect, start, end, rgb | kOpaque,
                          alpha);
  else
    LinePixels(m_pSurface->GetPixels(), m_pSurface->GetStride(), m_clipRect, start, end, rgb | kOpaque, alpha);
}

void MemoryDrawContext::DrawDottedLine(bool vertical, int position, int from, int to, uint32 rgb, uint8 alpha)
{
  if (!m_pSurface || m_pSurface->GetPixels() == nullptr || m_clipRect.IsEmpty())
    return;
  // A vertical line holds x at position and runs over y, a horizontal one the other way round. The
  // sums are 64-bit, so adding the origin cannot overflow.
  const long long fixed = static_cast<long long>(position) + (vertical ? m_origin.x : m_origin.y);
  const long long along = vertical ? m_origin.y : m_origin.x;
  const long long first = from + along;
  const long long last = to + along;
  const long long clipLow = vertical ? m_clipRect.top : m_clipRect.left;
  const long long clipHigh = vertical ? m_clipRect.bottom : m_clipRect.right;
  const long long fixedLow = vertical ? m_clipRect.left : m_clipRect.top;
  const long long fixedHigh = vertical ? m_clipRect.right : m_clipRect.bottom;
  if (fixed < fixedLow || fixed > fixedHigh)
    return;
  // A line from 3 with a clip starting at 10 gives start - first = 7, which is odd, so start
  // becomes 11 and the dots stay on 3, 5, 7, 9, 11. When from is greater than to, the loop does
  // not run.
  long long start = std::max(first, clipLow);
  const long long end = std::min(last, clipHigh);
  // Dots keep the parity of the unclipped start, so a clipped line matches the whole one.
  if ((start - first) & 1)
    ++start;
  const uint32 color = rgb | kOpaque;
  uint32* pixels = m_pSurface->GetPixels();
  const long long stride = m_pSurface->GetStride();
  for (long long i = start; i <= end; i += 2)
  {
    const long long x = vertical ? fixed : i;
    const long long y = vertical ? i : fixed;
    PutPixel(pixels[y * stride + x], color, alpha);
  }
}

void MemoryDrawContext::BlendPixel(const Point& point, uint32 rgb, uint8 alpha)
{
  if (!m_pSurface || m_pSurface->GetPixels() == nullptr)
    return;
  const long long x = static_cast<long long>(point.x) + m_origin.x;
  const long long y = static_cast<long long>(point.y) + m_origin.y;
  // This test is what keeps the index below inside the surface; y is 64-bit, so the product with
  // the stride does not overflow either.
  if (x < m_clipRect.left || x > m_clipRect.right || y < m_clipRect.top || y > m_clipRect.bottom)
    return;
  PutPixel(m_pSurface->GetPixels()[y * m_pSurface->GetStride() + x], rgb | kOpaque, alpha);
}

void MemoryDrawContext::DrawText(Font& font, const Point& topLeft, const String& text, uint32 rgb, uint8 alpha)
{
  if (!m_pSurface)
    return;
  // Alignment 0, 0 and an empty box leave the placing to the moved topLeft. The returned rectangle
  // serves just the debug overlay.
  const Rect covered = font.DrawString(Shift(topLeft, m_origin), text, rgb | kOpaque, alpha, m_clipRect, *m_pSurface,
                                       0, 0, Rect(0, -1, 0, -1));
  MarkTextArea(covered);
}

void MemoryDrawContext::DrawTextAligned(Font& font, const Rect& box, const Point& anchor, const String& text,
                                        uint32 rgb, uint8 alpha, int hAlign, int vAlign)
{
  if (!m_pSurface)
    return;
  // Centring inside a box takes the origin from the moved box; without a box (or on an axis that is
  // not centred) the anchor must carry it.
  const bool boxUsed = !box.IsEmpty();
  // With m_origin.x 100, hAlign 1 and a box from 0 to 39, the box goes on as 100 to 139 and
  // anchor.x stays as it is; adding 100 there too would count the origin twice. The two axes are
  // decided separately.
  Point movedAnchor = anchor;
  if (hAlign != 1 || !boxUsed)
    movedAnchor.x = Shift(anchor.x, m_origin.x);
  if (vAlign != 1 || !boxUsed)
    movedAnchor.y = Shift(anchor.y, m_origin.y);
  const Rect covered = font.DrawString(movedAnchor, text, rgb | kOpaque, alpha, m_clipRect, *m_pSurface, hAlign,
                                       vAlign, Shift(box, m_origin));
  MarkTextArea(covered);
}

void MemoryDrawContext::DrawDIBits(const DIBits& image, const Rect& sourceRect, const Point& destTopLeft, uint8 alpha)
{
  if (!m_pSurface)
    return;
  // This blit takes the source as a rectangle, so the cut by PassOnSourceRect that DrawDIBSection
  // needs for its position and size is not needed.
  BlitDIBits(image, *m_pSurface, sourceRect, Shift(destTopLeft, m_origin), alpha, m_clipRect);
}

void MemoryDrawContext::DrawDIBSection(const boost::shared_ptr<Native::DIBSection>& source, const Rect& sourceRect,
                                       const Point& destTopLeft, bool useSourceAlpha, uint8 alpha)
{
  if (!m_pSurface || !source)
    return;
  Rect from;
  Point to;
  if (PassOnSourceRect(*source, sourceRect, Shift(destTopLeft, m_origin), from, to))
    BlitSurface(*source, *m_pSurface, Point(from.left, from.top), Size(from.Width(), from.Height()), to, useSourceAlpha,
                alpha, m_clipRect);
}

void MemoryDrawContext::DrawMemoryContext(const MemoryDrawContext& source, const Rect& sourceRect,
                                          const Point& destTopLeft, bool useSourceAlpha, uint8 alpha)
{
  // A source without a surface passes a null pointer, for which DrawDIBSection draws nothing. The
  // origin and clip of the source context are ignored.
  DrawDIBSection(source.m_pSurface, sourceRect, destTopLeft, useSourceAlpha, alpha);
}

void MemoryDrawContext::MergeMemoryContext(const MemoryDrawContext& source, const Rect& sourceRect,
                                           const Point& destTopLeft, bool useSourceAlpha, uint8 alpha)
{
  // Both surfaces are tested here because the source is dereferenced below, without the detour
  // through DrawDIBSection.
  if (!m_pSurface || !source.m_pSurface)
    return;
  Rect from;
  Point to;
  if (PassOnSourceRect(*source.m_pSurface, sourceRect, Shift(destTopLeft, m_origin), from, to))
    MergeSurface(*source.m_pSurface, *m_pSurface, Point(from.left, from.top), Size(from.Width(), from.Height()), to,
                 useSourceAlpha, alpha, m_clipRect);
}

void MemoryDrawContext::DrawDIBitsDithered(const DIBits& image, const Rect& sourceRect, const Point& destTopLeft,
                                           uint8 alpha)
{
  if (!m_pSurface)
    return;
  BlitDIBitsDithered(image, *m_pSurface, sourceRect, Shift(destTopLeft, m_origin), alpha, m_clipRect);
}

boost::shared_ptr<DIBits> MemoryDrawContext::CopyToDIBits() const
{
  if (!m_pSurface)
    return DIBits::Create(Size(-1, -1));
  boost::shared_ptr<DIBits> copy = DIBits::Create(m_pSurface->GetSize());
  // An empty image has no pixels to copy, so the blit is skipped. Source and copy each go with
  // their own stride, as the rows may lie at different distances.
  if (copy->m_nWidth > 0 && copy->m_nHeight > 0)
    BlitPixels(false, m_pSurface->GetPixels(), m_pSurface->GetStride(), copy->GetRect(), copy->GetPixels(),
               copy->m_nStride, Point(0, 0), 255);
  return copy;
}

void MemoryDrawContext::MarkTextArea(const Rect& covered)
{
  if (covered.IsEmpty() || !RedrawDebug::IsOverlayActive())
    return;
  const uint32 color = RedrawDebug::NextOverlayColor();
  SetClipRect(covered);
  // The covered rectangle is already in surface coordinates, so the origin has to be zero or
  // DrawRect would move it a second time.
  SetOrigin(Point(0, 0));
  DrawRect(covered, 1, color, 255);
}

} // namespace UI
