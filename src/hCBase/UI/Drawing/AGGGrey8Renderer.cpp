/*
 * Shapes pass through in two stages. A draw method has the helper turn geometry into coverage in
 * its rasteriser and, if that succeeds, Paint blends it into the byte mask, where shapes add up
 * until Clear. MakeImage and the BlendOnto... methods then read the mask without changing it, so
 * one mask can be output several times in different colours. Mask rows are packed at the mask's
 * width, while images and surfaces are stepped by their own stride in pixels.
 */
#include "UI/Drawing/AGGGrey8Renderer.h"

#include "UI/Drawing/AGGRenderHelperGrey8.h"
#include "UI/Drawing/AGGRenderHelperRGBA.h"
#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/MemoryDrawContext.h"

#include <algorithm>
#include <cmath>

namespace UI {

namespace {

// The weight of a straight colour of alpha a at coverage c.
unsigned MaskWeight(unsigned coverage, unsigned alpha)
{
  if (alpha == 255)
    return coverage;
  return static_cast<unsigned>(std::nearbyint(static_cast<float>(coverage * alpha) / 255.0f));
}

// The top byte of rgb is ignored, so callers may pass a full argb value once its alpha has gone
// into weight. The two early exits leave the pixel untouched at 0 and make it opaque at 255; only
// weights 1 to 254 reach the real blend.
void BlendWeighted(uint32* pixel, uint32 rgb, unsigned weight)
{
  if (weight == 0)
    return;
  if (weight >= 255)
  {
    *pixel = 0xFF000000u | (rgb & 0xFFFFFFu);
    return;
  }
  AGGRenderHelperRGBA::BlendStraightOver(reinterpret_cast<uint8_t*>(pixel), rgb & 0xFF, (rgb >> 8) & 0xFF,
                                         (rgb >> 16) & 0xFF, weight);
}

// The pixel's alpha becomes the larger of coverage and its old alpha, not the doubled value:
// coverage 128 on a transparent pixel stores the full colour with alpha 128.
void BlendDoubled(uint32* pixel, uint32 rgb, unsigned coverage)
{
  if (coverage == 0)
    return;
  const unsigned da = *pixel >> 24;
  const unsigned alpha = std::max(coverage, da);
  if (coverage >= 128)
  {
    *pixel = (alpha << 24) | (rgb & 0xFFFFFFu);
    return;
  }
  // Coverage is below 128 here, so e is at most 254 and 255 - e cannot wrap.
  const unsigned e = 2 * coverage;
  uint32 result = alpha << 24;
  for (int shift = 0; shift <= 16; shift += 8)
  {
    const unsigned c = (rgb >> shift) & 0xFF;
    const unsigned d = (*pixel >> shift) & 0xFF;
    // The weights add up to 255, so the shifted sum is at most 254 and cannot spill into the next
    // channel. With coverage 64, colour 255 over 0 gives (128 * 255 + 128) >> 8 = 128.
    result |= ((e * c + (255 - e) * d + 128) >> 8) << shift;
  }
  *pixel = result;
}

} // namespace

AGGGrey8Renderer::AGGGrey8Renderer(const String& name, const Size& size)
  : m_sName(name)
  , m_pHelper(new AGGRenderHelperGrey8(size))
{
  Clear(Rect());
}

// Defined here because the header only forward-declares the helper, and unique_ptr needs the
// complete type to delete it.
AGGGrey8Renderer::~AGGGrey8Renderer() = default;

Size AGGGrey8Renderer::GetSize() const { return Size(m_pHelper->GetWidth(), m_pHelper->GetHeight()); }

const uint8* AGGGrey8Renderer::GetMask() const { return m_pHelper->GetBytes(); }

// Paints whatever the last Rasterize... call left in the rasteriser, so it must directly follow a
// successful one.
void AGGGrey8Renderer::Paint() { m_pHelper->RenderSolid(agg::gray8(255, 255)); }

// Overwrites rather than blends. An empty rectangle clears the whole mask; any other also clears
// one column and row past its right and bottom edges.
void AGGGrey8Renderer::Clear(const Rect& rect) { m_pHelper->Clear(rect, agg::gray8(0, 255)); }

// Blends the mask towards grey, so a grey of 0 erases coverage along the line. No gamma is passed:
// the table set by the last call that took one still applies, as it does for polygons, discs and
// pies.
void AGGGrey8Renderer::DrawLine(uint8 grey, float x1, float y1, float x2, float y2, float width)
{
  if (m_pHelper->RasterizeLine(x1, y1, x2, y2, width))
    m_pHelper->RenderSolid(agg::gray8(grey, 255));
}

void AGGGrey8Renderer::FillRect(int x1, int y1, int x2, int y2)
{
  m_pHelper->FillRect(x1, y1, x2, y2, agg::gray8(255, 255));
}

void AGGGrey8Renderer::FillPolygon(const float* xs, const float* ys, int count)
{
  if (m_pHelper->RasterizePolygon(xs, ys, count))
    Paint();
}

// All outlines go into one rasteriser pass and are painted once. A length mismatch in xs and ys
// draws nothing at all, whereas one in an entry of more skips just that entry.
void AGGGrey8Renderer::FillPolygons(const std::vector<float>& xs, const std::vector<float>& ys,
                                    const std::list<AGGPolyline>& more, Rect area)
{
  if (m_pHelper->RasterizePolygons(xs, ys, more, area))
    Paint();
}

void AGGGrey8Renderer::DrawPolyline(const float* xs, const float* ys, int count, float width, float gamma)
{
  if (m_pHelper->RasterizePolyline(xs, ys, count, width, gamma))
    Paint();
}

void AGGGrey8Renderer::DrawDashedPolyline(const float* xs, const float* ys, int count, bool fitDashes, float width,
                                          float dash, float gap, float dashStart, float gamma)
{
  if (m_pHelper->RasterizeDashedPolyline(xs, ys, count, fitDashes, width, dash, gap, dashStart, gamma))
    Paint();
}

// Fitting measures the first polyline only and applies the stretched dash and gap to the others: a
// length of 96 with dash 6 and gap 4 is 9.6 periods, so both shrink by 0.96 to fit ten.
void AGGGrey8Renderer::DrawDashedPolylines(const std::vector<float>& xs, const std::vector<float>& ys,
                                           const std::list<AGGPolyline>& more, Rect area, float width, float dash,
                                           float gap, float dashStart, float gamma, int fitDashes)
{
  if (m_pHelper->RasterizeDashedPolylines(xs, ys, more, area, width, dash, gap, dashStart, gamma, fitDashes))
    Paint();
}

void AGGGrey8Renderer::DrawCircle(float cx, float cy, float strokeWidth, float radius, float gamma)
{
  if (m_pHelper->RasterizeCircle(cx, cy, strokeWidth, radius, gamma))
    Paint();
}

void AGGGrey8Renderer::FillCircle(float cx, float cy, float radius)
{
  if (m_pHelper->RasterizeDisc(cx, cy, radius))
    Paint();
}

// Angles are in radians and run counter-clockwise on screen from start to end.
void AGGGrey8Renderer::DrawArc(float cx, float cy, float strokeWidth, float radius, float start, float end,
                               float gamma)
{
  if (m_pHelper->RasterizeArc(cx, cy, strokeWidth, radius, start, end, gamma))
    Paint();
}

void AGGGrey8Renderer::FillPie(checked_value<float> apexX, checked_value<float> apexY, float cx, float cy,
                               float radius, float start, float end)
{
  // Unless both coordinates are valid, the pie closes through its centre (cx, cy) and the helper
  // ignores the apex values.
  const bool hasApex = apexX.IsValid() && apexY.IsValid();
  if (m_pHelper->RasterizePie(hasApex, apexX.GetValue(), apexY.GetValue(), cx, cy, radius, start, end))
    Paint();
}

Rect AGGGrey8Renderer::MaskArea(const checked_value<Rect>& area) const
{
  // Rect takes left, right, top, bottom, all inclusive: a 10 by 5 mask gives 0..9 and 0..4.
  const Rect bounds(0, m_pHelper->GetWidth() - 1, 0, m_pHelper->GetHeight() - 1);
  return area.IsValid() ? Rect::Intersect(area.GetValue(), bounds) : bounds;
}

boost::shared_ptr<DIBits> AGGGrey8Renderer::MakeImage(uint32 rgb, checked_value<Rect> area,
                                                      boost::shared_ptr<DIBits>& recycle)
{
  const Size size = GetSize();
  boost::shared_ptr<DIBits> image;
  // A reused image is not cleared, so its pixels outside the area keep their earlier contents.
  if (recycle && recycle->GetSize() == size && recycle->GetPixels() != nullptr)
    image = recycle;
  else
    // A new image starts transparent, so that pixels outside the area hold no leftover memory.
    image = DIBits::Create(size, checked_value<uint32>(0u));
  recycle.reset();
  image->m_bHasTransparency = true;
  const Rect rect = MaskArea(area);
  const uint8* mask = GetMask();
  if (mask == nullptr || image->GetPixels() == nullptr)
    return image;
  for (int y = rect.top; y <= rect.bottom; ++y)
  {
    const uint8* coverage = mask + static_cast<size_t>(y) * size.width;
    uint32* row = image->GetPixels() + static_cast<size_t>(y) * image->m_nStride;
    for (int x = rect.left; x <= rect.right; ++x)
      row[x] = (static_cast<uint32>(coverage[x]) << 24) | (rgb & 0xFFFFFFu);
  }
  return image;
}

void AGGGrey8Renderer::BlendOntoImage(uint32 argb, DIBits& image, checked_value<Rect> area)
{
  image.m_bHasTransparency = true;
  const uint8* mask = GetMask();
  if (mask == nullptr || image.GetPixels() == nullptr)
    return;
  // Clipping to the image as well keeps writes inside it when it is smaller than the mask.
  const Rect rect = Rect::Intersect(MaskArea(area), image.GetRect());
  const unsigned alpha = argb >> 24;
  const int maskWidth = m_pHelper->GetWidth();
  for (int y = rect.top; y <= rect.bottom; ++y)
  {
    const uint8* coverage = mask + static_cast<size_t>(y) * maskWidth;
    uint32* row = image.GetPixels() + static_cast<size_t>(y) * image.m_nStride;
    for (int x = rect.left; x <= rect.right; ++x)
      BlendWeighted(&row[x], argb, MaskWeight(coverage[x], alpha));
  }
}

namespace {

// Walks the part of the mask that lands on the target's surface, the mask's (0, 0) at the origin.
template <class Blend>
void ForEachSurfacePixel(MemoryDrawContext* target, const uint8* mask, const Size& maskSize, Blend blend)
{
  if (target == nullptr || mask == nullptr)
    return;
  const boost::shared_ptr<Native::DIBSection> surface = target->GetDIBSection();
  if (!surface || surface->GetPixels() == nullptr)
    return;
  const Point origin = target->GetOrigin();
  Rect rect(0, maskSize.width - 1, 0, maskSize.height - 1);
  // The surface's bounds are moved into mask coordinates, so that adding the origin below never
  // gives a negative index. With origin.x = -3, a mask 10 wide on a surface 100 wide is walked
  // over columns 3..9, which land on surface columns 0..6.
  rect = Rect::Intersect(rect, Rect(-origin.x, surface->GetWidth() - 1 - origin.x, -origin.y,
                                    surface->GetHeight() - 1 - origin.y));
  for (int y = rect.top; y <= rect.bottom; ++y)
  {
    const uint8* coverage = mask + static_cast<size_t>(y) * maskSize.width;
    uint32* row = surface->GetPixels() + static_cast<size_t>(y + origin.y) * surface->GetStride();
    for (int x = rect.left; x <= rect.right; ++x)
      blend(&row[x + origin.x], coverage[x]);
  }
}

} // namespace

void AGGGrey8Renderer::BlendOntoDrawContext(MemoryDrawContext* target, uint32 argb)
{
  const unsigned alpha = argb >> 24;
  ForEachSurfacePixel(target, GetMask(), GetSize(),
                      [&](uint32* pixel, unsigned coverage) { BlendWeighted(pixel, argb, MaskWeight(coverage, alpha)); });
}

// The top byte of rgb has no effect here: unlike BlendOntoDrawContext, no alpha scales the
// coverage.
void AGGGrey8Renderer::BlendOntoDrawContextDoubled(MemoryDrawContext* target, uint32 rgb)
{
  ForEachSurfacePixel(target, GetMask(), GetSize(),
                      [&](uint32* pixel, unsigned coverage) { BlendDoubled(pixel, rgb, coverage); });
}

} // namespace UI
