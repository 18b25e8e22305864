/*
 * Turns drawing calls into work for an AGGRenderHelperRGBA attached to a memory context's surface
 * or an image. Attach shifts the buffer to the drawing origin and records which part of it lies on
 * the surface. Most drawing methods then follow one path: the helper rasterises the shape and, if
 * that succeeds, composites it in the swapped colour under the current operation. FillRect, Clear
 * and RenderSVG go to the helper by other routes. Without a helper, drawing calls do nothing.
 */
#include "UI/Drawing/AGGRenderer.h"

#include "UI/Drawing/AGGRenderHelperRGBA.h"
#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Drawing/SVGImage.h"

#include <agg_scanline_p.h>

#include <cstdint>

namespace UI {

namespace {

// Unpacks to AGG's own colour type for calls that do not go through Composite, so red and blue are
// not swapped here.
agg::rgba8 StraightColour(uint32 argb)
{
  return agg::rgba8((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24);
}

} // namespace

AGGRenderer::AGGRenderer() = default;

AGGRenderer::AGGRenderer(const String& name, DrawContext* target) : m_sName(name) { SetDrawContext(target); }

// The area's corner becomes the drawing origin and the area itself the clip, both in image
// coordinates. An invalid area means the whole image; an empty image leaves the renderer without a
// helper.
AGGRenderer::AGGRenderer(const DIBits& image, checked_value<Rect> area)
{
  if (image.IsEmpty())
    return;
  const Rect rect = area.IsValid() ? area.GetValue() : image.GetRect();
  Attach(image.GetPixels(), image.m_nWidth, image.m_nHeight, image.m_nStride, Point(rect.left, rect.top),
         Rect(rect.left, rect.right, rect.top, rect.bottom));
}

// Defined here because the header only forward-declares the helper, and unique_ptr needs the
// complete type to delete it.
AGGRenderer::~AGGRenderer() = default;

// A null or unsuitable target returns early and leaves any earlier attachment in place.
void AGGRenderer::SetDrawContext(DrawContext* target)
{
  MemoryDrawContext* memory = dynamic_cast<MemoryDrawContext*>(target);
  if (memory == nullptr)
    return;
  // This shared pointer ends with the call while the helper keeps raw pixels, so the surface must
  // be held elsewhere for as long as drawing goes on.
  const boost::shared_ptr<Native::DIBSection> surface = memory->GetDIBSection();
  if (!surface || surface->GetPixels() == nullptr)
    return;
  Attach(surface->GetPixels(), surface->GetWidth(), surface->GetHeight(), surface->GetStride(), memory->GetOrigin(),
         memory->GetClipRect());
}

void AGGRenderer::Attach(uint32* pixels, int surfaceWidth, int surfaceHeight, int stride, const Point& origin,
                         const Rect& clip)
{
  if (!m_pHelper)
    m_pHelper.reset(new AGGRenderHelperRGBA());
  // The buffer starts at the origin, which may lie outside the surface; its coordinates stay, but only
  // the part on the surface is ever written.
  const int64_t offset = static_cast<int64_t>(origin.y) * stride + origin.x;
  // Computed on integers because the start may lie before or beyond the pixels; a negative offset
  // wraps around and still yields the right address.
  uint32* start = reinterpret_cast<uint32*>(reinterpret_cast<uintptr_t>(pixels) +
                                            static_cast<uintptr_t>(offset * static_cast<int64_t>(sizeof(uint32))));
  const int width = surfaceWidth - origin.x;
  const int height = surfaceHeight - origin.y;
  // The surface expressed in buffer coordinates. For an 80 x 60 surface with origin (-10, 5), the
  // buffer is 90 x 55 and the writable part spans x 10 to 89 and y -5 to 54.
  const Rect writable(-origin.x, width - 1, -origin.y, height - 1);
  m_pHelper->Attach(reinterpret_cast<uint8_t*>(start), Size(width, height), stride, &writable);
  Rect helperClip = clip;
  // The clip arrives in surface coordinates, so it takes the same shift as the writable part.
  helperClip.Offset(-origin.x, -origin.y);
  m_pHelper->SetClipRect(helperClip);
}

// Measures from the drawing origin to the surface's right and bottom edges, regardless of the
// clip.
Size AGGRenderer::GetSize() const
{
  return m_pHelper ? Size(m_pHelper->GetWidth(), m_pHelper->GetHeight()) : Size(-1, -1);
}

// Without a helper this reports 3, the source-over default, and SetCompOp has nowhere to store a
// value.
int AGGRenderer::GetCompOp() const { return m_pHelper ? m_pHelper->GetCompOp() : 3; }

void AGGRenderer::SetCompOp(int op)
{
  if (m_pHelper)
    m_pHelper->SetCompOp(op);
}

void AGGRenderer::Clear(const Rect& rect)
{
  if (m_pHelper)
    m_pHelper->Clear(rect, agg::rgba8(0, 0, 0, 255));
}

// Rasterising must come first, since Composite reads whatever coverage the helper's rasteriser
// holds; a false result skips it. The swap turns 0x80FF2010 into 0x801020FF.
void AGGRenderer::DrawLine(uint32 argb, float x1, float y1, float x2, float y2, float width)
{
  if (m_pHelper && m_pHelper->RasterizeLine(x1, y1, x2, y2, width))
    m_pHelper->Composite(SwapRedBlue(argb));
}

void AGGRenderer::DrawPolyline(const float* xs, const float* ys, int count, uint32 argb, float width, float gamma)
{
  if (m_pHelper && m_pHelper->RasterizePolyline(xs, ys, count, width, gamma))
    m_pHelper->Composite(SwapRedBlue(argb));
}

void AGGRenderer::DrawDashedPolyline(const float* xs, const float* ys, int count, uint32 argb, bool fitDashes,
                                     float width, float dash, float gap, float dashStart, float gamma)
{
  if (m_pHelper && m_pHelper->RasterizeDashedPolyline(xs, ys, count, fitDashes, width, dash, gap, dashStart, gamma))
    m_pHelper->Composite(SwapRedBlue(argb));
}

void AGGRenderer::DrawDashedPolylines(const std::vector<float>& xs, const std::vector<float>& ys,
                                      const std::list<AGGPolyline>& more, Rect area, float width, float dash,
                                      float gap, float dashStart, float gamma, uint32 argb, int fitDashes)
{
  // A fully transparent colour ends the call before any rasterising, whichever operation is set.
  if ((argb >> 24) == 0 || !m_pHelper)
    return;
  if (m_pHelper->RasterizeDashedPolylines(xs, ys, more, area, width, dash, gap, dashStart, gamma, fitDashes))
    m_pHelper->Composite(SwapRedBlue(argb));
}

void AGGRenderer::FillPolygon(const float* xs, const float* ys, int count, uint32 argb)
{
  if (m_pHelper && m_pHelper->RasterizePolygon(xs, ys, count))
    m_pHelper->Composite(SwapRedBlue(argb));
}

void AGGRenderer::FillPolygons(const std::vector<float>& xs, const std::vector<float>& ys,
                               const std::list<AGGPolyline>& more, Rect area, uint32 argb)
{
  if (m_pHelper && m_pHelper->RasterizePolygons(xs, ys, more, area))
    m_pHelper->Composite(SwapRedBlue(argb));
}

// Goes straight to the helper's rectangle fill with the unswapped colour, without rasterising or
// calling Composite.
void AGGRenderer::FillRect(int x1, int y1, int x2, int y2, uint32 argb)
{
  if (m_pHelper)
    m_pHelper->FillRect(x1, y1, x2, y2, StraightColour(argb));
}

void AGGRenderer::DrawCircle(uint32 argb, float cx, float cy, float strokeWidth, float radius, float gamma)
{
  if (m_pHelper && m_pHelper->RasterizeCircle(cx, cy, strokeWidth, radius, gamma))
    m_pHelper->Composite(SwapRedBlue(argb));
}

void AGGRenderer::FillCircle(uint32 argb, float cx, float cy, float radius)
{
  if (m_pHelper && m_pHelper->RasterizeDisc(cx, cy, radius))
    m_pHelper->Composite(SwapRedBlue(argb));
}

void AGGRenderer::DrawArc(uint32 argb, float cx, float cy, float strokeWidth, float radius, float start, float end,
                          float gamma)
{
  if (m_pHelper && m_pHelper->RasterizeArc(cx, cy, strokeWidth, radius, start, end, gamma))
    m_pHelper->Composite(SwapRedBlue(argb));
}

void AGGRenderer::FillPie(uint32 argb, checked_value<float> apexX, checked_value<float> apexY, float cx, float cy,
                          float radius, float start, float end)
{
  // The apex counts only when both coordinates are valid; the flag tells the helper whether to use
  // the two values passed with it.
  const bool hasApex = apexX.IsValid() && apexY.IsValid();
  if (m_pHelper &&
      m_pHelper->RasterizePie(hasApex, apexX.GetValue(), apexY.GetValue(), cx, cy, radius, start, end))
    m_pHelper->Composite(SwapRedBlue(argb));
}

void AGGRenderer::RenderSVG(const SVGImage& image, Rect)
{
  if (!m_pHelper)
    return;
  // The image owns the area it is drawn into, but only inside the clip: windows beside it stay.
  const Rect area = Rect::Intersect(m_pHelper->GetClipRect(), m_pHelper->GetWritableRect());
  // Every byte becomes 0xFF, which is opaque white, so the drawing starts on a known background.
  m_pHelper->FillBytes(area, 0xFF);
  if (area.IsEmpty())
    return;
  agg::trans_affine mtx;
  image.ComputeTransform(mtx);
  agg::scanline_p8 scanline;
  // The paths are drawn through the solid renderer instead of Composite, so the call does not pass
  // through the operation switch. The shared rasteriser is reused, the inclusive box limits the
  // output to the area, and 1.0 is full opacity.
  image.GetPathRenderer().render(m_pHelper->GetRasterizer(), scanline, m_pHelper->GetSolidRenderer(), mtx,
                                 agg::rect_i(area.left, area.top, area.right, area.bottom), 1.0);
}

} // namespace UI
