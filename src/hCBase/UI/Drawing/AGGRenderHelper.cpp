#include "UI/Drawing/AGGRenderHelper.h"

#include "UI/Drawing/AggSvgConvCount.h"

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
// A circle's step count grows with the square root of its radius; past this many steps more could not
// show (a radius of four billion pixels, where a float no longer tells pixels apart).
const double s_maxCircleSteps = 65536.0;
// AGG's arc steps shrink as its radius grows until, near 1e16, they vanish and the arc never ends;
// beyond this radius they stay at about sixty thousand a turn.
const double s_maxArcRadius = 1e8;
// The most vertices one dashed figure sends to the rasteriser: dashes far shorter than a pixel along
// a long path stop there.
const unsigned s_maxDashVertices = 1000000;

bool IsUsableRadius(float radius) { return std::isfinite(radius) && radius > 0.0f; }

double ArcApproximationScale(float radius) { return radius > s_maxArcRadius ? s_maxArcRadius / radius : 1.0; }

// AGG orders an arc's angles by adding a whole turn at a time, which for an angle of 1e30 never ends.
// Angles beyond two turns are brought into the first, and a sweep of more than two turns to between one
// and two: every such arc covers the whole circle and still ends where it did.
void BoundArcAngles(double& a1, double& a2, bool ccw)
{
  if (std::fabs(a1) <= 2.0 * s_twoPi && std::fabs(a2) <= 2.0 * s_twoPi)
    return;
  double sweep = ccw ? a2 - a1 : a1 - a2;
  if (sweep < 0.0)
    sweep = std::fmod(sweep, s_twoPi) + s_twoPi;
  else if (sweep > 2.0 * s_twoPi)
    sweep = s_twoPi + std::fmod(sweep, s_twoPi);
  a1 = std::fmod(a1, s_twoPi);
  a2 = ccw ? a1 + sweep : a1 - sweep;
}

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
agg::rect_d AGGRenderHelper<PixFmt>::DashReach(float width, const Rect* area) const
{
  const Rect clip = Rect::Intersect(area != nullptr ? Rect::Intersect(m_clipRect, *area) : m_clipRect,
                                    GetWritableRect());
  // A stroke lies within half its width of its path; its bevels and butt ends too.
  const double grow = std::fabs(static_cast<double>(width)) / 2.0 + 2.0;
  return agg::rect_d(clip.left - grow, clip.top - grow, static_cast<double>(clip.right) + 1.0 + grow,
                     static_cast<double>(clip.bottom) + 1.0 + grow);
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

struct DashStyle
{
  float width, dash, gap, dashStart;
};

// The part t0..t1 of the segment from (x0, y0) by (dx, dy) that lies inside the box; false when none.
bool ClipSegment(double x0, double y0, double dx, double dy, const agg::rect_d& box, double& t0, double& t1)
{
  t0 = 0.0;
  t1 = 1.0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - box.x1, box.x2 - x0, y0 - box.y1, box.y2 - y0};
  for (int i = 0; i < 4; ++i)
  {
    if (p[i] == 0.0)
    {
      if (q[i] < 0.0)
        return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0.0)
      t0 = std::max(t0, r);
    else
      t1 = std::min(t1, r);
  }
  return t0 <= t1;
}

// Dashes one polyline. Only the parts of it inside box (the clip grown by the stroke's reach) are
// dashed, each with the pattern at the phase it has there: a path a billion pixels long with dashes of
// one pixel dashes only what can show.
template <class Rasterizer>
void AddDashedPolyline(Rasterizer& rasterizer, const float* xs, const float* ys, int count, const DashStyle& style,
                       const agg::rect_d& box, agg::svg::vertex_budget& budget)
{
  const double period = static_cast<double>(style.dash) + style.gap;
  agg::path_storage piece;
  double pieceStart = 0.0;
  auto flush = [&] {
    if (piece.total_vertices() == 0)
      return;
    agg::conv_dash<agg::path_storage> dashed(piece);
    dashed.add_dash(style.dash, style.gap);
    dashed.dash_start(std::fmod(std::fabs(static_cast<double>(style.dashStart)) + pieceStart, period));
    agg::conv_stroke<agg::conv_dash<agg::path_storage>> stroke(dashed);
    stroke.width(style.width);
    stroke.line_join(agg::bevel_join);
    agg::svg::conv_count<agg::conv_stroke<agg::conv_dash<agg::path_storage>>> counted(stroke, budget);
    rasterizer.add_path(counted);
    piece.remove_all();
  };
  double walked = 0.0;
  for (int i = 1; i < count && !budget.exhausted(); ++i)
  {
    const double x0 = xs[i - 1], y0 = ys[i - 1];
    const double dx = xs[i] - x0, dy = ys[i] - y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    double t0, t1;
    if (!std::isfinite(length) || !ClipSegment(x0, y0, dx, dy, box, t0, t1))
    {
      flush();
      walked += std::isfinite(length) ? length : 0.0;
      continue;
    }
    if (t0 > 0.0)
      flush();
    if (piece.total_vertices() == 0)
    {
      piece.move_to(x0 + t0 * dx, y0 + t0 * dy);
      pieceStart = walked + t0 * length;
    }
    piece.line_to(x0 + t1 * dx, y0 + t1 * dy);
    if (t1 < 1.0)
      flush();
    walked += length;
  }
  flush();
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
  agg::svg::vertex_budget budget(s_maxDashVertices);
  AddDashedPolyline(m_rasterizer, xs, ys, count, DashStyle{width, dash, gap, dashStart}, DashReach(width), budget);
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
  const DashStyle style{width, dash, gap, dashStart};
  const agg::rect_d reach = DashReach(width, &area);
  agg::svg::vertex_budget budget(s_maxDashVertices);
  AddDashedPolyline(m_rasterizer, xs.data(), ys.data(), count, style, reach, budget);
  for (const AGGPolyline& polyline : more)
    if (polyline.xs.size() == polyline.ys.size())
      AddDashedPolyline(m_rasterizer, polyline.xs.data(), polyline.ys.data(), static_cast<int>(polyline.xs.size()),
                        style, reach, budget);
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
  const double root = std::sqrt(static_cast<double>(radius));
  return static_cast<unsigned>(std::lround(std::min(root, s_maxCircleSteps))) + 32u;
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
  double a1 = -static_cast<double>(start), a2 = -static_cast<double>(end);
  BoundArcAngles(a1, a2, false);
  agg::arc arc(cx, cy, radius, radius, a1, a2, false);
  arc.approximation_scale(ArcApproximationScale(radius));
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
  double a1 = s_twoPi - end, a2 = s_twoPi - start;
  BoundArcAngles(a1, a2, true);
  agg::arc arc(cx, cy, radius, radius, a1, a2, true);
  arc.approximation_scale(ArcApproximationScale(radius));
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
