#include "UI/Drawing/AggSvgPathRenderer.h"

#include "UI/Drawing/AggSvgException.h"

#include <limits>

namespace agg {
namespace svg {

path_renderer::path_renderer()
  : m_curved(m_storage)
  , m_curved_count(m_curved, m_budget)
  , m_curved_stroked(m_curved_count)
  , m_curved_stroked_trans(m_curved_stroked, m_transform)
  , m_curved_trans(m_curved_count, m_transform)
  , m_stroked_count(m_curved_stroked_trans, m_budget)
{
}

void path_renderer::remove_all()
{
  m_storage.remove_all();
  m_attr_storage.remove_all();
  m_attr_stack.remove_all();
  m_transform.reset();
  m_start_x = m_start_y = 0.0;
}

void path_renderer::begin_path()
{
  push_attr();
  // A new path always ends the one before, closed or not, so that its vertices never run on into
  // the next path's attributes.
  const unsigned idx = m_storage.start_new_path();
  m_attr_storage.add(path_attributes(cur_attr(), idx));
}

void path_renderer::end_path()
{
  if (m_attr_storage.size() == 0)
    throw exception("end_path : The path was not begun");
  path_attributes attr = cur_attr();
  const unsigned idx = m_attr_storage[m_attr_storage.size() - 1].index;
  attr.index = idx;
  m_attr_storage[m_attr_storage.size() - 1] = attr;
  pop_attr();
}

void path_renderer::push_attr()
{
  m_attr_stack.add(m_attr_stack.size() ? m_attr_stack[m_attr_stack.size() - 1] : path_attributes());
}

void path_renderer::pop_attr()
{
  if (m_attr_stack.size() == 0)
    throw exception("pop_attr : Attribute stack is empty");
  m_attr_stack.remove_last();
}

path_attributes& path_renderer::cur_attr()
{
  if (m_attr_stack.size() == 0)
    throw exception("cur_attr : Attribute stack is empty");
  return m_attr_stack[m_attr_stack.size() - 1];
}

bool path_renderer::current_point(double* x, double* y) const
{
  if (m_storage.total_vertices() == 0)
    return false;
  const unsigned cmd = m_storage.last_vertex(x, y);
  if (is_vertex(cmd))
    return true;
  if (is_end_poly(cmd))
  {
    // After a close the pen is back at the start of the subpath.
    *x = m_start_x;
    *y = m_start_y;
    return true;
  }
  return false;
}

void path_renderer::make_absolute(bool rel, std::initializer_list<std::pair<double*, double*>> points) const
{
  double x0, y0;
  if (!rel || !current_point(&x0, &y0))
    return;
  for (const auto& point : points)
  {
    *point.first += x0;
    *point.second += y0;
  }
}

bool path_renderer::axis_line_start(double* x0, double* y0) const
{
  if (m_storage.total_vertices() == 0)
    return false;
  if (!current_point(x0, y0))
    *x0 = *y0 = 0.0;
  return true;
}

void path_renderer::move_to(double x, double y, bool rel)
{
  make_absolute(rel, {{&x, &y}});
  m_storage.move_to(x, y);
  m_start_x = x;
  m_start_y = y;
}

void path_renderer::line_to(double x, double y, bool rel)
{
  make_absolute(rel, {{&x, &y}});
  m_storage.line_to(x, y);
}

void path_renderer::hline_to(double x, bool rel)
{
  double x0, y0;
  if (!axis_line_start(&x0, &y0))
    return;
  if (rel)
    x += x0;
  m_storage.line_to(x, y0);
}

void path_renderer::vline_to(double y, bool rel)
{
  double x0, y0;
  if (!axis_line_start(&x0, &y0))
    return;
  if (rel)
    y += y0;
  m_storage.line_to(x0, y);
}

void path_renderer::curve3(double x1, double y1, double x, double y, bool rel)
{
  make_absolute(rel, {{&x1, &y1}, {&x, &y}});
  m_storage.curve3(x1, y1, x, y);
}

void path_renderer::curve3(double x, double y, bool rel)
{
  make_absolute(rel, {{&x, &y}});
  double x_ctrl, y_ctrl;
  if (smooth_control(path_cmd_curve3, &x_ctrl, &y_ctrl))
    m_storage.curve3(x_ctrl, y_ctrl, x, y);
}

void path_renderer::curve4(double x1, double y1, double x2, double y2, double x, double y, bool rel)
{
  make_absolute(rel, {{&x1, &y1}, {&x2, &y2}, {&x, &y}});
  m_storage.curve4(x1, y1, x2, y2, x, y);
}

void path_renderer::curve4(double x2, double y2, double x, double y, bool rel)
{
  make_absolute(rel, {{&x2, &y2}, {&x, &y}});
  double x_ctrl, y_ctrl;
  if (smooth_control(path_cmd_curve4, &x_ctrl, &y_ctrl))
    m_storage.curve4(x_ctrl, y_ctrl, x2, y2, x, y);
}

bool path_renderer::smooth_control(unsigned kind, double* x, double* y) const
{
  if (m_storage.total_vertices() == 0)
    return false;
  const unsigned last = m_storage.last_vertex(x, y);
  if (!is_vertex(last))
    return false;
  // The first control point mirrors the last one of the curve just drawn, when that curve is of the
  // same kind; after a line or another kind of curve it is the current point.
  if (last == kind && m_storage.total_vertices() >= 2)
  {
    double px, py;
    m_storage.prev_vertex(&px, &py);
    *x = *x + *x - px;
    *y = *y + *y - py;
  }
  return true;
}

void path_renderer::close_subpath()
{
  m_storage.end_poly(path_flags_close);
}

void path_renderer::fill(const rgba8& f)
{
  path_attributes& attr = cur_attr();
  attr.fill_color = f;
  attr.fill_flag = true;
}

void path_renderer::stroke(const rgba8& s)
{
  path_attributes& attr = cur_attr();
  attr.stroke_color = s;
  attr.stroke_flag = true;
}

void path_renderer::even_odd(bool flag) { cur_attr().even_odd_flag = flag; }

void path_renderer::stroke_width(double w) { cur_attr().stroke_width = w; }

void path_renderer::fill_none() { cur_attr().fill_flag = false; }

void path_renderer::stroke_none() { cur_attr().stroke_flag = false; }

namespace {

int8u opacity_to_alpha(double op)
{
  op = std::isnan(op) ? 0.0 : std::min(1.0, std::max(0.0, op));
  return static_cast<int8u>(op * 255.0 + 0.5);
}

} // namespace

void path_renderer::fill_opacity(double op) { cur_attr().fill_color.a = opacity_to_alpha(op); }

void path_renderer::stroke_opacity(double op) { cur_attr().stroke_color.a = opacity_to_alpha(op); }

void path_renderer::line_join(line_join_e join) { cur_attr().line_join = join; }

void path_renderer::line_cap(line_cap_e cap) { cur_attr().line_cap = cap; }

void path_renderer::miter_limit(double ml) { cur_attr().miter_limit = ml; }

trans_affine& path_renderer::transform() { return cur_attr().transform; }

void path_renderer::arrange_orientations()
{
  m_storage.arrange_orientations_all_paths(path_flags_ccw);
}

bool path_renderer::bounding_rect(double* x1, double* y1, double* x2, double* y2)
{
  *x1 = *y1 = 1.0;
  *x2 = *y2 = 0.0;
  bool first = true;
  const unsigned total = m_storage.total_vertices();
  for (unsigned i = 0; i < m_attr_storage.size(); ++i)
  {
    m_transform = m_attr_storage[i].transform;
    for (unsigned v = m_attr_storage[i].index; v < total; ++v)
    {
      double x, y;
      const unsigned cmd = m_storage.vertex(v, &x, &y);
      if (is_stop(cmd))
        break;
      if (!is_vertex(cmd))
        continue;
      m_transform.transform(&x, &y);
      if (first)
      {
        *x1 = *x2 = x;
        *y1 = *y2 = y;
        first = false;
      }
      else
      {
        *x1 = std::min(*x1, x);
        *y1 = std::min(*y1, y);
        *x2 = std::max(*x2, x);
        *y2 = std::max(*y2, y);
      }
    }
  }
  return *x1 <= *x2 && *y1 <= *y2;
}

namespace {

// The least a unit length grows under the transform's linear part, in any direction: its smaller
// singular value.
double least_stretch(const trans_affine& t)
{
  const double larger = std::hypot(t.sx + t.sy, t.shy - t.shx);
  const double smaller = std::hypot(t.sx - t.sy, t.shy + t.shx);
  return std::fabs(larger - smaller) / 2.0;
}

// The farthest any point of the box (x1, y1)-(x2, y2) lies from any pixel of the clip box.
double farthest_reach(double x1, double y1, double x2, double y2, const rect_i& cb)
{
  const double cx1 = std::min(cb.x1, cb.x2), cx2 = std::max(cb.x1, cb.x2) + 1.0;
  const double cy1 = std::min(cb.y1, cb.y2), cy2 = std::max(cb.y1, cb.y2) + 1.0;
  return std::hypot(std::max(std::fabs(cx2 - x1), std::fabs(x2 - cx1)),
                    std::max(std::fabs(cy2 - y1), std::fabs(y2 - cy1)));
}

} // namespace

bool path_renderer::measure(unsigned i, const rect_i& cb, path_limits* limits) const
{
  // Curves are split until each piece is within half a pixel, so a curve a billion pixels long (a
  // tiny file can ask for one) would take billions of points; beyond this span, far larger than any
  // clip, they are split as if the drawing were this large.
  const double max_span = 1e5;
  // A round cap of half-width r takes about pi x sqrt(r x approximation scale) steps: at most about
  // three hundred, still within an eighth of a pixel for a stroke ten thousand pixels wide.
  const double max_arc = 1e4;
  const trans_affine& t = m_transform;
  const double scale = working_scale();
  if (!std::isfinite(scale) || !std::isfinite(t.sx) || !std::isfinite(t.shy) || !std::isfinite(t.shx) ||
      !std::isfinite(t.sy) || !std::isfinite(t.tx) || !std::isfinite(t.ty))
    return false;
  double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
  bool first = true;
  const unsigned total = m_storage.total_vertices();
  for (unsigned v = m_attr_storage[i].index; v < total; ++v)
  {
    double x, y;
    const unsigned cmd = m_storage.vertex(v, &x, &y);
    if (is_stop(cmd))
      break;
    if (!is_vertex(cmd))
      continue;
    if (!std::isfinite(x) || !std::isfinite(y))
      return false;
    x1 = first ? x : std::min(x1, x);
    y1 = first ? y : std::min(y1, y);
    x2 = first ? x : std::max(x2, x);
    y2 = first ? y : std::max(y2, y);
    first = false;
  }
  const double span = std::max(x2 - x1, y2 - y1);
  limits->flattening = span * scale > max_span ? max_span / span : scale;

  // Every part of the stroke lies within its half-width of the path, which lies inside the box of its
  // points (control points included). Once the half-width exceeds the farthest distance from that box
  // to the clip, in every direction, each pixel of the clip is as covered as it will ever be; twice
  // that distance also keeps sharp bevels and short miters that far out.
  const double w = m_attr_storage[i].stroke_width;
  limits->strokable = !std::isnan(w);
  double half = std::fabs(w) / 2.0;
  const double stretch = least_stretch(t);
  if (limits->strokable && !first && stretch > 0.0)
  {
    double bx[4] = {x1, x2, x2, x1}, by[4] = {y1, y1, y2, y2};
    for (int c = 0; c < 4; ++c)
      t.transform(&bx[c], &by[c]);
    const double reach = farthest_reach(*std::min_element(bx, bx + 4), *std::min_element(by, by + 4),
                                        *std::max_element(bx, bx + 4), *std::max_element(by, by + 4), cb);
    if (half * stretch > 2.0 * reach)
      half = 2.0 * reach / stretch;
  }
  if (!std::isfinite(half))
    half = std::numeric_limits<double>::max() / 4.0;
  limits->stroke_width = std::copysign(2.0 * half, w);
  limits->arc_scale = half * limits->flattening > max_arc ? max_arc / half : limits->flattening;
  return true;
}

double path_renderer::working_scale() const
{
  const double h = 0.707106781 * (m_transform.sx + m_transform.shx);
  const double v = 0.707106781 * (m_transform.shy + m_transform.sy);
  return std::sqrt(h * h + v * v);
}

} // namespace svg
} // namespace agg
