/*
 * Turns an operation number into a function that blends one colour into one pixel. Numbers 0 to 24
 * use AGG's own blenders, instantiated for 8-bit colour in BGRA order, and 25 uses the local
 * Contrast.
 */
#include "UI/Drawing/AGGCompositeOps.h"

#include <agg_pixfmt_rgba.h>

namespace UI {
namespace AGGCompositeOps {

namespace {

typedef agg::rgba8 Color;
typedef agg::order_bgra Order;

// The position in the table is the operation number, so entries must not be reordered.
const Function s_table[kTableSize] = {
  agg::comp_op_rgba_clear<Color, Order>::blend_pix,       agg::comp_op_rgba_src<Color, Order>::blend_pix,
  agg::comp_op_rgba_dst<Color, Order>::blend_pix,         agg::comp_op_rgba_src_over<Color, Order>::blend_pix,
  agg::comp_op_rgba_dst_over<Color, Order>::blend_pix,    agg::comp_op_rgba_src_in<Color, Order>::blend_pix,
  agg::comp_op_rgba_dst_in<Color, Order>::blend_pix,      agg::comp_op_rgba_src_out<Color, Order>::blend_pix,
  agg::comp_op_rgba_dst_out<Color, Order>::blend_pix,     agg::comp_op_rgba_src_atop<Color, Order>::blend_pix,
  agg::comp_op_rgba_dst_atop<Color, Order>::blend_pix,    agg::comp_op_rgba_xor<Color, Order>::blend_pix,
  agg::comp_op_rgba_plus<Color, Order>::blend_pix,        agg::comp_op_rgba_minus<Color, Order>::blend_pix,
  agg::comp_op_rgba_multiply<Color, Order>::blend_pix,    agg::comp_op_rgba_screen<Color, Order>::blend_pix,
  agg::comp_op_rgba_overlay<Color, Order>::blend_pix,     agg::comp_op_rgba_darken<Color, Order>::blend_pix,
  agg::comp_op_rgba_lighten<Color, Order>::blend_pix,     agg::comp_op_rgba_color_dodge<Color, Order>::blend_pix,
  agg::comp_op_rgba_color_burn<Color, Order>::blend_pix,  agg::comp_op_rgba_hard_light<Color, Order>::blend_pix,
  agg::comp_op_rgba_soft_light<Color, Order>::blend_pix,  agg::comp_op_rgba_difference<Color, Order>::blend_pix,
  agg::comp_op_rgba_exclusion<Color, Order>::blend_pix,   Contrast,
};

} // namespace

Function Get(int op) { return op >= 0 && op < kTableSize ? s_table[op] : nullptr; }

void Contrast(uint8_t* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a, agg::cover_type cover)
{
  int sr = r, sg = g, sb = b, sa = a;
  // Partial coverage scales colour and alpha alike, which keeps the source premultiplied: 200 at
  // cover 128 becomes 100.
  if (cover < 255)
  {
    sr = (sr * cover + 255) >> 8;
    sg = (sg * cover + 255) >> 8;
    sb = (sb * cover + 255) >> 8;
    sa = (sa * cover + 255) >> 8;
  }
  const int da = p[Order::A];
  const int d2a = da >> 1;
  const int s2a = sa >> 1;
  auto channel = [&](int d, int s) {
    // Stretches the channel's distance from half the pixel's alpha. With both alphas 255 and d
    // 200, a source of 127 gives 199, 0 gives 127, and 255 gives 272, cut to 255.
    int v = (((d - d2a) * ((s - s2a) * 2 + 255)) >> 8) + d2a;
    v = v < 0 ? 0 : v;
    // No channel may exceed the pixel's alpha in premultiplied form. The alpha itself is left
    // unchanged.
    return static_cast<uint8_t>(v > da ? da : v);
  };
  p[Order::R] = channel(p[Order::R], sr);
  p[Order::G] = channel(p[Order::G], sg);
  p[Order::B] = channel(p[Order::B], sb);
}

} // namespace AGGCompositeOps
} // namespace UI
