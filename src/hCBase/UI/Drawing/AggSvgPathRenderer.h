#pragma once

#include "UI/Drawing/AggSvgConvCount.h"
#include "UI/Drawing/AggSvgPathAttributes.h"

#include <agg_array.h>
#include <agg_basics.h>
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_path_storage.h>
#include <agg_renderer_scanline.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace agg {
namespace svg {

// The paths of one SVG document in one path storage, with a record of attributes per path. The parser
// builds it through the operations below; the SVG image measures and renders it.
class path_renderer
{
public:
  typedef conv_curve<path_storage> curved;
  typedef conv_count<curved> curved_count;
  typedef conv_stroke<curved_count> curved_stroked;
  typedef conv_transform<curved_stroked> curved_stroked_trans;
  typedef conv_transform<curved_count> curved_trans;
  typedef conv_count<curved_stroked_trans> stroked_count;

  path_renderer();
  path_renderer(const path_renderer&) = delete;
  path_renderer& operator=(const path_renderer&) = delete;

  void remove_all();

  // Building, with the attribute stack of nested groups.
  void begin_path();
  void end_path();
  void push_attr();
  void pop_attr();
  path_attributes& cur_attr();

  void move_to(double x, double y, bool rel = false);
  void line_to(double x, double y, bool rel = false);
  void hline_to(double x, bool rel = false);
  void vline_to(double y, bool rel = false);
  void curve3(double x1, double y1, double x, double y, bool rel = false);
  void curve3(double x, double y, bool rel = false);
  void curve4(double x1, double y1, double x2, double y2, double x, double y, bool rel = false);
  void curve4(double x2, double y2, double x, double y, bool rel = false);
  void close_subpath();

  void fill(const rgba8& f);
  void stroke(const rgba8& s);
  void even_odd(bool flag);
  void stroke_width(double w);
  void fill_none();
  void stroke_none();
  void fill_opacity(double op);
  void stroke_opacity(double op);
  void line_join(line_join_e join);
  void line_cap(line_cap_e cap);
  void miter_limit(double ml);
  trans_affine& transform();

  // Turns every polygon counter-clockwise.
  void arrange_orientations();
  // The box of every stored vertex (control points included) under its path's transform; false when
  // there is none.
  bool bounding_rect(double* x1, double* y1, double* x2, double* y2);

  const path_storage& storage() const { return m_storage; }
  unsigned path_count() const { return m_attr_storage.size(); }
  const path_attributes& path_attr(unsigned i) const { return m_attr_storage[i]; }
  unsigned attr_stack_size() const { return m_attr_stack.size(); }
  // The flattening the last render used for the last path.
  double curve_approximation_scale() const { return m_curved.approximation_scale(); }
  double curve_angle_tolerance() const { return m_curved.angle_tolerance(); }

  // Fills and strokes every path, in document order, through the solid scanline renderer ren. The clip
  // box is inclusive: x2 and y2 are the last column and row drawn. The work is bounded whatever the
  // document asks for: strokes wider than can matter inside the clip are drawn as wide as matters, the
  // arcs of round caps and joins have a bounded number of steps, and a drawing that reaches the vertex
  // limit stops there (the path it was in is not drawn; see budget_exhausted).
  template <class Rasterizer, class Scanline, class Renderer>
  void render(Rasterizer& ras, Scanline& sl, Renderer& ren, const trans_affine& mtx, const rect_i& cb,
              double opacity = 1.0)
  {
    ras.reset();
    ras.clip_box(cb.x1, cb.y1, cb.x2 + 1, cb.y2 + 1);
    m_budget.reset();

    for (unsigned i = 0; i < m_attr_storage.size(); ++i)
    {
      const path_attributes& attr = m_attr_storage[i];
      m_transform = attr.transform;
      m_transform *= mtx;
      const double scale = working_scale();
      path_limits limits;
      if (!measure(i, cb, &limits))
        continue;

      m_curved.approximation_scale(limits.flattening);
      m_curved.angle_tolerance(0.0);

      if (attr.fill_flag)
      {
        ras.reset();
        ras.filling_rule(attr.even_odd_flag ? fill_even_odd : fill_non_zero);
        ras.add_path(m_curved_trans, attr.index);
        if (m_budget.exhausted())
          break;
        ren.color(with_opacity(attr.fill_color, opacity));
        render_scanlines(ras, sl, ren);
      }

      if (attr.stroke_flag && limits.strokable)
      {
        m_curved_stroked.width(limits.stroke_width);
        m_curved_stroked.line_join(attr.line_join);
        m_curved_stroked.line_cap(attr.line_cap);
        m_curved_stroked.miter_limit(attr.miter_limit);
        m_curved_stroked.inner_join(inner_round);
        m_curved_stroked.approximation_scale(limits.arc_scale);
        // Thick strokes show the facets of a flattened curve at their outer edge.
        if (attr.stroke_width * scale > 1.0)
          m_curved.angle_tolerance(0.2);
        ras.reset();
        ras.filling_rule(fill_non_zero);
        ras.add_path(m_stroked_count, attr.index);
        if (m_budget.exhausted())
          break;
        ren.color(with_opacity(attr.stroke_color, opacity));
        render_scanlines(ras, sl, ren);
      }
    }
    if (m_budget.exhausted())
      ras.reset();
  }

  // The vertices the last render read from its converters: flattened paths and stroke outlines.
  unsigned vertex_count() const { return m_budget.used(); }
  // True when the last render reached max_vertices and stopped.
  bool budget_exhausted() const { return m_budget.exhausted(); }
  // The most vertices one render reads: any sensible document many times over, and still a fraction of
  // a second to draw.
  static constexpr unsigned max_vertices = 1000000;

private:
  bool current_point(double* x, double* y) const;
  // Turns the points of a relative command into absolute ones, counting from the current point;
  // leaves them as they are for an absolute command or where there is no current point.
  void make_absolute(bool rel, std::initializer_list<std::pair<double*, double*>> points) const;
  // Where a horizontal or vertical line starts: the current point, or the origin where there is none;
  // false in an empty path, where such a line draws nothing.
  bool axis_line_start(double* x0, double* y0) const;
  // The first control point of a smooth curve of kind (path_cmd_curve3 or path_cmd_curve4); false
  // when there is no current vertex to start from.
  bool smooth_control(unsigned kind, double* x, double* y) const;
  double working_scale() const;
  // How path i is drawn under the working transform into the clip box cb.
  struct path_limits
  {
    // The approximation scale for flattening curves: the working scale, lowered where the path would
    // span more than a hundred thousand pixels.
    double flattening = 1.0;
    // The stroke width in the path's units: the record's, or as wide as can matter inside the clip.
    double stroke_width = 1.0;
    // The stroker's approximation scale, lowered so that no round cap or join takes more than about
    // three hundred steps.
    double arc_scale = 1.0;
    // False for a stroke width that is not a number.
    bool strokable = true;
  };
  // False when the path or its transform is not finite, which nothing can draw.
  bool measure(unsigned i, const rect_i& cb, path_limits* limits) const;
  static rgba8 with_opacity(rgba8 color, double opacity)
  {
    double a = color.a / 255.0 * opacity;
    a = std::isnan(a) ? 0.0 : std::min(1.0, std::max(0.0, a));
    color.a = static_cast<int8u>(a * 255.0 + 0.5);
    return color;
  }

  path_storage m_storage;
  pod_bvector<path_attributes, 6> m_attr_storage;
  pod_bvector<path_attributes, 6> m_attr_stack;
  trans_affine m_transform;
  // Where the open subpath began: after a close, relative coordinates count from there.
  double m_start_x = 0.0;
  double m_start_y = 0.0;

  vertex_budget m_budget{max_vertices};
  curved m_curved;
  curved_count m_curved_count;
  curved_stroked m_curved_stroked;
  curved_stroked_trans m_curved_stroked_trans;
  curved_trans m_curved_trans;
  stroked_count m_stroked_count;
};

} // namespace svg
} // namespace agg
