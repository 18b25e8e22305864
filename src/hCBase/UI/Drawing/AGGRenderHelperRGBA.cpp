/*
 * Combines antialiased coverage with one colour on 32-bit BGRA pixels. The caller first leaves a
 * shape in the rasteriser; Composite then unpacks the colour, picks a blend functor by operation
 * number, and Sweep walks the scanlines and applies it to each covered pixel inside the writable
 * rectangle. Operations 0 to 25 take a premultiplied colour, while 26 and 27 take the straight one
 * and store straight results. CompositePixel offers the same arithmetic for a single pixel, and
 * FillBytes bypasses blending altogether.
 */
#include "UI/Drawing/AGGRenderHelperRGBA.h"

#include "UI/Drawing/AGGCompositeOps.h"

#include <agg_scanline_p.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace UI {

namespace {

// The single-precision 1/255 by which the own operations multiply their products.
const float kInv255 = 0.0039215684f;

// Rounds to the nearest integer, ties to even.
inline unsigned RoundEven(float v) { return static_cast<unsigned>(std::nearbyint(v)); }

// The effective alpha u is alpha x cover / 255, so 128 x 128 gives 64. The tests on da and u also
// keep BlendStraightOver within its range of 0 < u < 255 and da > 0.
inline void StraightOverPixel(uint8_t* p, unsigned r, unsigned g, unsigned b, unsigned alpha, unsigned cover)
{
  const unsigned u = RoundEven(static_cast<float>(alpha * cover) * kInv255);
  const unsigned da = p[agg::order_bgra::A];
  // This test comes before the one for u == 0, so a fully transparent pixel takes over the
  // colour's channels even when u is 0. A transparent pixel has no colour worth mixing in, and an
  // opaque source hides the old one.
  if (da == 0 || u == 255)
  {
    p[agg::order_bgra::R] = static_cast<uint8_t>(r);
    p[agg::order_bgra::G] = static_cast<uint8_t>(g);
    p[agg::order_bgra::B] = static_cast<uint8_t>(b);
    p[agg::order_bgra::A] = static_cast<uint8_t>(u);
    return;
  }
  if (u == 0)
    return;
  AGGRenderHelperRGBA::BlendStraightOver(p, b, g, r, u);
}

// Here t == 0 is tested first, so a pixel without effective coverage stays untouched, even a
// transparent one.
inline void BoostedOverPixel(uint8_t* p, unsigned r, unsigned g, unsigned b, unsigned alpha, unsigned cover)
{
  const unsigned t = RoundEven(static_cast<float>(alpha * cover) * kInv255);
  if (t == 0)
    return;
  const unsigned da = p[agg::order_bgra::A];
  if (da == 0)
  {
    p[agg::order_bgra::R] = static_cast<uint8_t>(r);
    p[agg::order_bgra::G] = static_cast<uint8_t>(g);
    p[agg::order_bgra::B] = static_cast<uint8_t>(b);
    p[agg::order_bgra::A] = static_cast<uint8_t>(t);
    return;
  }
  // The colour weight exceeds t when the pixel's alpha is below 2t, and it is held between t and
  // 255. With t = 100 and da = 150 it is 150, leaving 105 for the old colour; with da = 200 it
  // falls back to 100, and with da = 45 it reaches 255 and replaces the colour.
  int a = 3 * static_cast<int>(t) - static_cast<int>(da);
  a = std::min(255, std::max(static_cast<int>(t), a));
  const unsigned keep = 255u - static_cast<unsigned>(a);
  p[agg::order_bgra::R] = static_cast<uint8_t>((r * a + p[agg::order_bgra::R] * keep + 128) >> 8);
  p[agg::order_bgra::G] = static_cast<uint8_t>((g * a + p[agg::order_bgra::G] * keep + 128) >> 8);
  p[agg::order_bgra::B] = static_cast<uint8_t>((b * a + p[agg::order_bgra::B] * keep + 128) >> 8);
  // Alpha never falls and is not accumulated: the larger of the two is kept, so repeated strokes
  // of the same t do not build up opacity.
  p[agg::order_bgra::A] = static_cast<uint8_t>(std::max(da, t));
}

// One blend per operation, so that the sweep below inlines it instead of calling through a pointer.
template <class Op>
struct TableBlend
{
  // Premultiplied channels, as AGG's compositing functions expect; the coverage is applied inside
  // blend_pix.
  uint8_t r, g, b, a;
  void operator()(uint8_t* p, unsigned cover) const
  {
    Op::blend_pix(p, r, g, b, a, static_cast<agg::cover_type>(cover));
  }
};

struct ContrastBlend
{
  uint8_t r, g, b, a;
  void operator()(uint8_t* p, unsigned cover) const
  {
    AGGCompositeOps::Contrast(p, r, g, b, a, static_cast<agg::cover_type>(cover));
  }
};

struct StraightOverBlend
{
  // Straight channels, kept as unsigned because the pixel function multiplies them before
  // narrowing to bytes.
  unsigned r, g, b, a;
  void operator()(uint8_t* p, unsigned cover) const { StraightOverPixel(p, r, g, b, a, cover); }
};

struct BoostedOverBlend
{
  unsigned r, g, b, a;
  void operator()(uint8_t* p, unsigned cover) const { BoostedOverPixel(p, r, g, b, a, cover); }
};

// Walks the rasteriser's scanlines and blends every covered pixel inside box.
template <class Blend>
void Sweep(AGGRasterizer& rasterizer, agg::rendering_buffer& buffer, const Rect& box, const Blend& blend)
{
  // Besides an empty box, this stops when the rasteriser holds no cells. Rewinding also sorts the
  // cells, which makes the bounds used for the scanline's buffer ready.
  if (box.IsEmpty() || !rasterizer.rewind_scanlines())
    return;
  agg::scanline_p8 scanline;
  scanline.reset(rasterizer.min_x(), rasterizer.max_x());
  while (rasterizer.sweep_scanline(scanline))
  {
    const int y = scanline.y();
    // The box is inclusive on all four sides. Coordinates may be negative when the buffer's origin
    // lies inside the surface, so rows are compared with the box and not with zero.
    if (y < box.top || y > box.bottom)
      continue;
    uint8_t* row = buffer.row_ptr(y);
    unsigned spans = scanline.num_spans();
    for (agg::scanline_p8::const_iterator span = scanline.begin(); spans > 0; --spans, ++span)
    {
      // A negative length marks a run of equal coverage that stores a single cover value; a
      // positive length has one cover per pixel.
      const bool run = span->len < 0;
      const int length = run ? -span->len : span->len;
      const agg::int8u* covers = span->covers;
      int x1 = span->x;
      int x2 = span->x + length - 1;
      if (x1 < box.left)
      {
        // Only per-pixel covers advance with the clipped columns: a span from x = -3 clipped to
        // left = 0 skips three covers, whereas a run must keep pointing at its one value.
        if (!run)
          covers += box.left - x1;
        x1 = box.left;
      }
      x2 = std::min(x2, box.right);
      // The address is formed from the clipped x1. A span wholly outside the box ends with x1 >
      // x2, so the loops below do not touch it.
      uint8_t* p = row + x1 * 4;
      if (run)
        for (const unsigned cover = *covers; x1 <= x2; ++x1, p += 4)
          blend(p, cover);
      else
        for (; x1 <= x2; ++x1, p += 4)
          blend(p, *covers++);
    }
  }
}

// Fixes the colour type and byte order in one place, so the switch in Composite names only the
// operation.
template <template <class, class> class Op>
TableBlend<Op<agg::rgba8, agg::order_bgra>> MakeTableBlend(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
  return TableBlend<Op<agg::rgba8, agg::order_bgra>>{r, g, b, a};
}

} // namespace

AGGRenderHelperRGBA::AGGRenderHelperRGBA() = default;

AGGRenderHelperRGBA::AGGRenderHelperRGBA(uint32_t* pixels, const Size& size, int stride, const Rect& clip,
                                         const Rect* writable)
{
  Attach(reinterpret_cast<uint8_t*>(pixels), size, stride, writable);
  m_clipRect = clip;
}

// Mixes by each side's share of the resulting alpha. With u = 128 and da = 128, v is 64 and w is
// 255 / 192, giving weights of 170 for the colour and 85 for the pixel; the new alpha is 192.
// Since u > 0, the divisor u + v cannot be zero.
void AGGRenderHelperRGBA::BlendStraightOver(uint8_t* p, unsigned c0, unsigned c1, unsigned c2, unsigned u)
{
  const unsigned da = p[3];
  const unsigned v = static_cast<uint8_t>(RoundEven(static_cast<float>(da * (255 - u)) * kInv255));
  const float w = 255.0f / static_cast<float>(u + v);
  const unsigned h = static_cast<uint8_t>(RoundEven(static_cast<float>(v) * w));
  const unsigned s = static_cast<uint8_t>(RoundEven(w * static_cast<float>(u)));
  p[0] = static_cast<uint8_t>((c0 * s + p[0] * h + 128) >> 8);
  p[1] = static_cast<uint8_t>((c1 * s + p[1] * h + 128) >> 8);
  p[2] = static_cast<uint8_t>((c2 * s + p[2] * h + 128) >> 8);
  // Uses the old alpha saved in da. Multiplying the two transparencies keeps an opaque pixel
  // opaque: da = 255 makes the product 0 and the result 255.
  p[3] = static_cast<uint8_t>(RoundEven(255.0f - static_cast<float>((255 - da) * (255 - u)) * kInv255));
}

void AGGRenderHelperRGBA::CompositePixel(int operation, uint8_t* pixel, unsigned r, unsigned g, unsigned b,
                                         unsigned alpha, unsigned cover)
{
  // The two straight-alpha operations are handled before the lookup because they need the
  // unmultiplied colour. For the others a red of 200 at alpha 128 becomes (200 x 128) >> 8 = 100,
  // the same premultiplication as in Composite, and a null function leaves the pixel alone.
  if (operation == 26)
    StraightOverPixel(pixel, r, g, b, alpha, cover);
  else if (operation == 27)
    BoostedOverPixel(pixel, r, g, b, alpha, cover);
  else if (AGGCompositeOps::Function function = AGGCompositeOps::Get(operation))
    function(pixel, static_cast<uint8_t>((r * alpha) >> 8), static_cast<uint8_t>((g * alpha) >> 8),
             static_cast<uint8_t>((b * alpha) >> 8), static_cast<uint8_t>(alpha),
             static_cast<agg::cover_type>(cover));
}

// Needs a shape already rasterised into m_rasterizer. Pixels outside its spans are not visited, so
// even operations such as clear or source-in act only where the shape has coverage.
void AGGRenderHelperRGBA::Composite(uint32_t colour)
{
  if (m_buffer.buf() == nullptr)
    return;
  const unsigned r = colour & 0xFF;
  const unsigned g = (colour >> 8) & 0xFF;
  const unsigned b = (colour >> 16) & 0xFF;
  const unsigned a = colour >> 24;
  const uint8_t pr = static_cast<uint8_t>((r * a) >> 8);
  const uint8_t pg = static_cast<uint8_t>((g * a) >> 8);
  const uint8_t pb = static_cast<uint8_t>((b * a) >> 8);
  const uint8_t pa = static_cast<uint8_t>(a);
  const Rect box = GetWritableRect();
  AGGRasterizer& ras = m_rasterizer;
  agg::rendering_buffer& buf = m_buffer;

  // The choice is made once per shape, not per pixel, and each case instantiates its own sweep.
  // The numbers must stay in step with CompositePixel.
  switch (m_nCompOp)
  {
  case 0: Sweep(ras, buf, box, MakeTableBlend<agg::comp_op_rgba_clear>(pr, pg, pb, pa)); break;
  case 1: Sweep(ras, buf, box, MakeTableBlend<agg::comp_op_rgba_src>(pr, pg, pb, pa)); break;
  case 2: break; // the destination stays as it is
  case 3: Sweep(ras, buf, box, MakeTableBlend<agg::comp_op_rgba_src_over>(pr, pg, pb, pa)); break;
  case 4: Sweep(ras, buf, box, MakeTableBlend<agg::comp_op_rgba_dst_over>(pr, pg, pb, pa)); break;
  case 5: Sweep(ras, buf, box, MakeTableBlend<agg::comp_op_rgba_src_in>(pr, pg, pb, pa)); break;
  case 6: Sweep(ras, buf, box, MakeTableBlend<agg::comp_op_rgba_dst_in>(pr, pg, pb, pa)); break;
  case 7: Sweep(ras, buf, box, MakeTableBlend<agg::comp_op_rgba_src_out>(pr, pg, pb, pa)); break;
  case 8: Sweep(ras, buf, box, MakeTableBlend<agg::comp_op_rgba_dst_out>(pr, pg, pb, pa)); break;
  case 9: Sweep(ras, buf, box, MakeTableBlend<agg::comp_op_rgba_src_atop>(pr, pg, pb, pa)); break;
  case 10: Sweep(ras, buf, box, MakeTableBlend<agg::comp_op_rgba_dst_atop>(pr, pg, pb, pa)); break;
  case 11: Sweep(ras, buf, box, MakeTableBlend<agg::comp_op_rgba_xor>(pr, pg, pb, pa)); break;
  case 12: Sweep(ras, buf, box, MakeTableBlend<agg::comp_op_rgba_plus>(pr, pg, pb, pa)); break;
  case 13: Sweep(ras, buf, box, MakeTableBlend<agg::comp_op_rgba_minus>(pr, pg, pb, pa)); break;
  case 14: Sweep(ras, buf, box, MakeTableBlend<agg::comp_op_rgba_multiply>(pr, pg, pb, pa)); break;
  case 15: Sweep(ras, buf, box, MakeTableBlend<agg::comp_op_rgba_screen>(pr, pg, pb, pa)); break;
  case 16: Sweep(ras, buf, box, MakeTableBlend<agg::comp_op_rgba_overlay>(pr, pg, pb, pa)); break;
  case 17: Sweep(ras, buf, box, MakeTableBlend<agg::comp_op_rgba_darken>(pr, pg, pb, pa)); break;
  case 18: Sweep(ras, buf, box, MakeTableBlend<agg::comp_op_rgba_lighten>(pr, pg, pb, pa)); break;
  case 19: Sweep(ras, buf, box, MakeTableBlend<agg::comp_op_rgba_color_dodge>(pr, pg, pb, pa)); break;
  case 20: Sweep(ras, buf, box, MakeTableBlend<agg::comp_op_rgba_color_burn>(pr, pg, pb, pa)); break;
  case 21: Sweep(ras, buf, box, MakeTableBlend<agg::comp_op_rgba_hard_light>(pr, pg, pb, pa)); break;
  case 22: Sweep(ras, buf, box, MakeTableBlend<agg::comp_op_rgba_soft_light>(pr, pg, pb, pa)); break;
  case 23: Sweep(ras, buf, box, MakeTableBlend<agg::comp_op_rgba_difference>(pr, pg, pb, pa)); break;
  case 24: Sweep(ras, buf, box, MakeTableBlend<agg::comp_op_rgba_exclusion>(pr, pg, pb, pa)); break;
  case 25: Sweep(ras, buf, box, ContrastBlend{pr, pg, pb, pa}); break;
  case 26: Sweep(ras, buf, box, StraightOverBlend{r, g, b, a}); break;
  case 27: Sweep(ras, buf, box, BoostedOverBlend{r, g, b, a}); break;
  default: break; // unknown operations change nothing
  }
}

void AGGRenderHelperRGBA::FillBytes(const Rect& rect, uint8_t value)
{
  if (m_buffer.buf() == nullptr)
    return;
  // The columns may start left of the buffer's origin, so clipping to the writable part is what
  // keeps the row addresses on the surface.
  const Rect area = Rect::Intersect(rect, GetWritableRect());
  if (area.IsEmpty())
    return;
  // Rows are set one by one because the stride can exceed the area's width. One value goes to all
  // four channels, so 0xFF gives opaque white.
  for (int y = area.top; y <= area.bottom; ++y)
    std::memset(m_buffer.row_ptr(y) + area.left * 4, value, static_cast<size_t>(area.Width()) * 4);
}

} // namespace UI
