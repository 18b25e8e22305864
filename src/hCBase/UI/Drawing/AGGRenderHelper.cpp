#include "UI/Drawing/AGGRenderHelper.h"

#include <agg_arc.h>
#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_scanline_p.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace UI {

namespace {

const double s_twoPi = 2.0 * 3.14159265358979323846;

bool IsUsableRadius(float radius) { return std::isfinite(radius) && radius > 0.0f; }

// The gamma table's curve, kept inside 0..1 so that no exponent can overflow a table entry.
struct ClampedGammaPower
{
  double m_dGamma;
  double operator()(double x) const
  {
    const double v = std::pow(x, m_dGamma);
    return v >= 0.0 && v <= 1.0 ? v : (v > 1.0 ? 1.0 : 0.0);
  }
};

void AddPolyline(agg::path_storage& path, const float* xs, const float* ys, int count)
{
  if (count < 1)
    return;
  path.move_to(xs[0], ys[0]);
  for (int i = 1; i < count; ++i)
    path.line_to(xs[i], ys[i]);
}

template <class Rasterizer>
void AddPolygon(Rasterizer& rasterizer, const float* xs, const float* ys, size_t count)
{
  if (count < 1)
    return;
  rasterizer.move_to_d(xs[0], ys[0]);
  for (size_t i = 1; i < count; ++i)
    rasterizer.line_to_d(xs[i], ys[i]);
}

} // namespace

template <class PixFmt>
AGGRenderHelper<PixFmt>::AGGRenderHelper()
  : m_pixelFormat(m_buffer)
  , m_baseRenderer(m_pixelFormat)
  , m_solidRenderer(m_baseRenderer)
{
}

template <class PixFmt>
AGGRenderHelper<PixFmt>::~AGGRenderHelper() = default;

template <class PixFmt>
void AGGRenderHelper<PixFmt>::Attach(uint8_t* pixels, const Size& size, int stride, const Rect* writable)
{
  const int width = size.width;
  const int height = size.height;
  m_nWidth = width;
  m_nHeight = height;
  if (pixels == nullptr || width <= 0 || height <= 0)
  {
    m_buffer.attach(nullptr, 0, 0, 0);
    m_baseRenderer.attach(m_pixelFormat);
    m_baseRenderer.clip_box(1, 1, 0, 0);
    return;
  }
  m_buffer.attach(pixels, static_cast<unsigned>(width), static_cast<unsigned>(height),
                  stride * static_cast<int>(PixFmt::pix_width));
  m_baseRenderer.attach(m_pixelFormat);
  if (writable != nullptr)
  {
    if (writable->IsEmpty() ||
        !m_baseRenderer.clip_box(writable->left, writable->top, writable->right, writable->bottom))
      m_baseRenderer.clip_box(1, 1, 0, 0);
  }
}

template <class PixFmt>
Rect AGGRenderHelper<PixFmt>::GetWritableRect() const
{
  return Rect(m_baseRenderer.xmin(), m_baseRenderer.xmax(), m_baseRenderer.ymin(), m_baseRenderer.ymax());
}

template <class PixFmt>
void AGGRenderHelper<PixFmt>::SetGamma(float gamma)
{
  if (!std::isfinite(gamma) || gamma == m_fGamma)
    return;
  m_rasterizer.gamma(ClampedGammaPower{gamma});
  m_fGamma = gamma;
}

template <class PixFmt>
void AGGRenderHelper<PixFmt>::PrepareRasterizer(const Rect* area)
{
  m_rasterizer.reset();
  const Rect clip = area != nullptr ? Rect::Intersect(m_clipRect, *area) : m_clipRect;
  // Whole pixels: the clip box ends after the last column and row of the rectangle.
  m_rasterizer.clip_box(clip.left, clip.top, static_cast<double>(clip.right) + 1.0,
                        static_cast<double>(clip.bottom) + 1.0);
}

template <class PixFmt>
bool AGGRenderHelper<PixFmt>::RasterizeLine(float x1, float y1, float x2, float y2, float width)
{
  PrepareRasterizer();
  agg::path_storage path;
  path.move_to(x1, y1);
  path.line_to(x2, y2);
  agg::conv_stroke<agg::path_storage> stroke(path);
  stroke.width(width);
  m_rasterizer.add_path(stroke);
  return true;
}

template <class PixFmt>
bool AGGRenderHelper<PixFmt>::RasterizePolyline(const float* xs, const float* ys, int count, float width,
                                                float gamma)
{
  PrepareRasterizer();
  if (count < 1)
    return false;
  SetGamma(gamma);
  agg::path_storage path;
  AddPolyline(path, xs, ys, count);
  agg::conv_stroke<agg::path_storage> stroke(path);
  stroke.width(width);
  stroke.line_join(agg::bevel_join);
  m_rasterizer.add_path(stroke);
  return true;
}

namespace {

// A pattern that cannot end (a period of 0) or has no meaning draws nothing. A start beyond one period
// is brought back into the first, which dashes the same way without walking every period before it.
bool PrepareDashes(float dash, float gap, float& dashStart)
{
  if (!std::isfinite(dash) || !std::isfinite(gap) || !std::isfinite(dashStart) || dash < 0.0f || gap < 0.0f)
    return false;
  const double period = static_cast<double>(dash) + gap;
  if (!(period > 0.0))
    return false;
  if (dashStart >= period)
    dashStart = static_cast<float>(std::fmod(static_cast<double>(dashStart), period));
  return true;
}

template <class Rasterizer>
void AddDashedPath(Rasterizer& rasterizer, agg::path_storage& path, float width, float dash, float gap,
                   float dashStart)
{
  agg::conv_dash<agg::path_storage> dashed(path);
  dashed.add_dash(dash, gap);
  dashed.dash_start(dashStart);
  agg::conv_stroke<agg::conv_dash<agg::path_storage>> stroke(dashed);
  stroke.width(width);
  stroke.line_join(agg::bevel_join);
  rasterizer.add_path(stroke);
}

} // namespace

template <class PixFmt>
void AGGRenderHelper<PixFmt>::FitDashes(const float* xs, const float* ys, int count, float& dash, float& gap)
{
  double length = 0.0;
  for (int i = 1; i < count; ++i)
  {
    const float dx = xs[i] - xs[i - 1];
    const float dy = ys[i] - ys[i - 1];
    length += std::sqrt(dx * dx + dy * dy);
  }
  double n = length / (static_cast<double>(dash) + gap);
  if (n < 1.0)
    n = 1.0;
  const double k = n / std::floor(n + 0.5);
  dash = static_cast<float>(dash * k);
  gap = static_cast<float>(gap * k);
}

template <class PixFmt>
bool AGGRenderHelper<PixFmt>::RasterizeDashedPolyline(const float* xs, const float* ys, int count, bool fitDashes,
                                                      float width, float dash, float gap, float dashStart,
                                                      float gamma)
{
  PrepareRasterizer();
  if (count < 1 || !PrepareDashes(dash, gap, dashStart))
    return false;
  SetGamma(gamma);
  if (fitDashes)
    FitDashes(xs, ys, count, dash, gap);
  agg::path_storage path;
  AddPolyline(path, xs, ys, count);
  AddDashedPath(m_rasterizer, path, width, dash, gap, dashStart);
  return true;
}

template <class PixFmt>
bool AGGRenderHelper<PixFmt>::RasterizeDashedPolylines(const std::vector<float>& xs, const std::vector<float>& ys,
                                                       const std::list<AGGPolyline>& more, const Rect& area,
                                                       float width, float dash, float gap, float dashStart,
                                                       float gamma, int fitDashes)
{
  PrepareRasterizer(&area);
  if (xs.size() != ys.size() || !PrepareDashes(dash, gap, dashStart))
    return false;
  SetGamma(gamma);
  const int count = static_cast<int>(xs.size());
  if (fitDashes)
    FitDashes(xs.data(), ys.data(), count, dash, gap);
  agg::path_storage path;
  AddPolyline(path, xs.data(), ys.data(), count);
  for (const AGGPolyline& polyline : more)
    if (polyline.xs.size() == polyline.ys.size())
      AddPolyline(path, polyline.xs.data(), polyline.ys.data(), static_cast<int>(polyline.xs.size()));
  AddDashedPath(m_rasterizer, path, width, dash, gap, dashStart);
  return true;
}

template <class PixFmt>
bool AGGRenderHelper<PixFmt>::RasterizePolygon(const float* xs, const float* ys, int count)
{
  PrepareRasterizer();
  if (count < 1)
    return false;
  AddPolygon(m_rasterizer, xs, ys, static_cast<size_t>(count));
  return true;
}

template <class PixFmt>
bool AGGRenderHelper<PixFmt>::RasterizePolygons(const std::vector<float>& xs, const std::vector<float>& ys,
                                                const std::list<AGGPolyline>& more, const Rect& area)
{
  PrepareRasterizer(&area);
  if (xs.size() != ys.size())
    return false;
  AddPolygon(m_rasterizer, xs.data(), ys.data(), xs.size());
  for (const AGGPolyline& polygon : more)
    if (polygon.xs.size() == polygon.ys.size())
      AddPolygon(m_rasterizer, polygon.xs.data(), polygon.ys.data(), polygon.xs.size());
  return true;
}

template <class PixFmt>
unsigned AGGRenderHelper<PixFmt>::CircleSteps(float radius)
{
  return static_cast<unsigned>(std::lround(std::sqrt(static_cast<double>(radius)))) + 32u;
}

template <class PixFmt>
bool AGGRenderHelper<PixFmt>::RasterizeCircle(float cx, float cy, float strokeWidth, float radius, float gamma)
{
  PrepareRasterizer();
  if (!IsUsableRadius(radius))
    return false;
  SetGamma(gamma);
  agg::ellipse circle(cx, cy, radius, radius, CircleSteps(radius));
  agg::conv_stroke<agg::ellipse> stroke(circle);
  stroke.width(strokeWidth);
  m_rasterizer.add_path(stroke);
  return true;
}

template <class PixFmt>
bool AGGRenderHelper<PixFmt>::RasterizeDisc(float cx, float cy, float radius)
{
  PrepareRasterizer();
  if (!IsUsableRadius(radius))
    return false;
  agg::ellipse circle(cx, cy, radius, radius, CircleSteps(radius));
  m_rasterizer.add_path(circle);
  return true;
}

template <class PixFmt>
bool AGGRenderHelper<PixFmt>::RasterizeArc(float cx, float cy, float strokeWidth, float radius, float start,
                                           float end, float gamma)
{
  PrepareRasterizer();
  if (!IsUsableRadius(radius) || !std::isfinite(start) || !std::isfinite(end))
    return false;
  SetGamma(gamma);
  // Screen angles turn counter-clockwise with y pointing down, so the arc runs clockwise in AGG's sense.
  agg::arc arc(cx, cy, radius, radius, -static_cast<double>(start), -static_cast<double>(end), false);
  agg::conv_stroke<agg::arc> stroke(arc);
  stroke.width(strokeWidth);
  m_rasterizer.add_path(stroke);
  return true;
}

template <class PixFmt>
bool AGGRenderHelper<PixFmt>::RasterizePie(bool hasApex, float apexX, float apexY, float cx, float cy, float radius,
                                           float start, float end)
{
  PrepareRasterizer();
  if (!IsUsableRadius(radius) || !std::isfinite(start) || !std::isfinite(end))
    return false;
  agg::arc arc(cx, cy, radius, radius, s_twoPi - end, s_twoPi - start, true);
  m_rasterizer.add_path(arc);
  if (hasApex)
    m_rasterizer.line_to_d(apexX, apexY);
  else
    m_rasterizer.line_to_d(cx, cy);
  m_rasterizer.close_polygon();
  return true;
}

template <class PixFmt>
void AGGRenderHelper<PixFmt>::FillRect(int x1, int y1, int x2, int y2, const color_type& color)
{
  if (m_buffer.buf() == nullptr)
    return;
  m_baseRenderer.blend_bar(x1, y1, x2, y2, color, agg::cover_full);
}

template <class PixFmt>
void AGGRenderHelper<PixFmt>::Clear(const Rect& rect, const color_type& color)
{
  if (m_buffer.buf() == nullptr)
    return;
  if (rect.IsEmpty())
    m_baseRenderer.copy_bar(0, 0, m_nWidth - 1, m_nHeight - 1, color);
  else
    m_baseRenderer.copy_bar(rect.left, rect.top, std::min(rect.right, INT_MAX - 1) + 1,
                            std::min(rect.bottom, INT_MAX - 1) + 1, color);
}

template <class PixFmt>
void AGGRenderHelper<PixFmt>::RenderSolid(const color_type& color)
{
  if (m_buffer.buf() == nullptr)
    return;
  agg::scanline_p8 scanline;
  m_solidRenderer.color(color);
  agg::render_scanlines(m_rasterizer, scanline, m_solidRenderer);
}

template class AGGRenderHelper<agg::pixfmt_bgra32>;
template class AGGRenderHelper<agg::pixfmt_gray8>;

} // namespace UI
