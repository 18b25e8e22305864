#pragma once

#include <agg_rasterizer_scanline_aa.h>
#include <agg_rasterizer_sl_clip.h>

namespace UI {

// Coordinates reach the rasteriser as 24.8 fixed point truncated toward zero (AGG rounds by default).
// Values beyond the rasteriser's range saturate and a NaN counts as 0, so no conversion overflows.
struct AGGConvTruncate
{
  typedef int coord_type;

  static int Saturate(double v)
  {
    if (!(v == v))
      return 0;
    if (v >= agg::poly_max_coord)
      return agg::poly_max_coord;
    if (v <= -agg::poly_max_coord)
      return -agg::poly_max_coord;
    return static_cast<int>(v);
  }
  // Clipped edge ends round as AGG's own conversion does.
  static int mul_div(double a, double b, double c)
  {
    const double v = a * b / c;
    return Saturate(v < 0.0 ? v - 0.5 : v + 0.5);
  }
  static int xi(int v) { return v; }
  static int yi(int v) { return v; }
  static int upscale(double v) { return Saturate(v * agg::poly_subpixel_scale); }
  static int downscale(int v) { return v; }
};

typedef agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip<AGGConvTruncate>> AGGRasterizer;

} // namespace UI
