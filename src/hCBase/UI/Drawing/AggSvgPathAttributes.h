#pragma once

#include <agg_color_rgba.h>
#include <agg_math_stroke.h>
#include <agg_trans_affine.h>

namespace agg {
namespace svg {

// The fill, stroke and transform of one path; also the element of the parser's attribute stack.
struct path_attributes
{
  unsigned index = 0;
  rgba8 fill_color{0, 0, 0, 255};
  rgba8 stroke_color{0, 0, 0, 255};
  bool fill_flag = true;
  bool stroke_flag = false;
  bool even_odd_flag = false;
  line_join_e line_join = miter_join;
  line_cap_e line_cap = butt_cap;
  double miter_limit = 4.0;
  double stroke_width = 1.0;
  trans_affine transform;

  path_attributes() = default;
  path_attributes(const path_attributes& attr, unsigned idx) : path_attributes(attr) { index = idx; }
};

} // namespace svg
} // namespace agg
