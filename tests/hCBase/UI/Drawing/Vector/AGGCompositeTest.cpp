// The compositing blender: each operation against AGG's named function or the formulas of the two
// own operations, and the scanline loop against the per-pixel function.
#include "UI/Drawing/AGGRenderHelperGrey8.h"
#include "UI/Drawing/AGGRenderHelperRGBA.h"

#include <agg_pixfmt_rgba.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

typedef void (*BlendPix)(agg::int8u*, agg::int8u, agg::int8u, agg::int8u, agg::int8u, agg::cover_type);
typedef agg::rgba8 C;
typedef agg::order_bgra O;

// Operations 0 to 24 by name, as the system numbers them.
const BlendPix kNamed[] = {
  agg::comp_op_rgba_clear<C, O>::blend_pix,      agg::comp_op_rgba_src<C, O>::blend_pix,
  agg::comp_op_rgba_dst<C, O>::blend_pix,        agg::comp_op_rgba_src_over<C, O>::blend_pix,
  agg::comp_op_rgba_dst_over<C, O>::blend_pix,   agg::comp_op_rgba_src_in<C, O>::blend_pix,
  agg::comp_op_rgba_dst_in<C, O>::blend_pix,     agg::comp_op_rgba_src_out<C, O>::blend_pix,
  agg::comp_op_rgba_dst_out<C, O>::blend_pix,    agg::comp_op_rgba_src_atop<C, O>::blend_pix,
  agg::comp_op_rgba_dst_atop<C, O>::blend_pix,   agg::comp_op_rgba_xor<C, O>::blend_pix,
  agg::comp_op_rgba_plus<C, O>::blend_pix,       agg::comp_op_rgba_minus<C, O>::blend_pix,
  agg::comp_op_rgba_multiply<C, O>::blend_pix,   agg::comp_op_rgba_screen<C, O>::blend_pix,
  agg::comp_op_rgba_overlay<C, O>::blend_pix,    agg::comp_op_rgba_darken<C, O>::blend_pix,
  agg::comp_op_rgba_lighten<C, O>::blend_pix,    agg::comp_op_rgba_color_dodge<C, O>::blend_pix,
  agg::comp_op_rgba_color_burn<C, O>::blend_pix, agg::comp_op_rgba_hard_light<C, O>::blend_pix,
  agg::comp_op_rgba_soft_light<C, O>::blend_pix, agg::comp_op_rgba_difference<C, O>::blend_pix,
  agg::comp_op_rgba_exclusion<C, O>::blend_pix,
};

// Pixels in memory order blue, green, red, alpha; colours straight r, g, b, alpha.
const std::array<uint8_t, 4> kPixels[] = {{0, 0, 0, 255}, {200, 100, 50, 255}, {40, 80, 120, 128}, {0, 0, 0, 0}};
const std::array<unsigned, 4> kColours[] = {{255, 0, 0, 128}, {255, 255, 255, 255}, {10, 200, 90, 77}};
const unsigned kCovers[] = {0, 1, 128, 254, 255};

std::array<uint8_t, 4> Composite(int op, std::array<uint8_t, 4> pixel, const std::array<unsigned, 4>& c, unsigned cover)
{
  UI::AGGRenderHelperRGBA::CompositePixel(op, pixel.data(), c[0], c[1], c[2], c[3], cover);
  return pixel;
}

TEST(AGGComposite, Operations0To24AreAGGsNamedFunctionsOnThePremultipliedColour)
{
  for (int op = 0; op <= 24; ++op)
    for (const auto& pixel : kPixels)
      for (const auto& c : kColours)
        for (unsigned cover : kCovers)
        {
          std::array<uint8_t, 4> expected = pixel;
          kNamed[op](expected.data(), static_cast<uint8_t>(c[0] * c[3] >> 8), static_cast<uint8_t>(c[1] * c[3] >> 8),
                     static_cast<uint8_t>(c[2] * c[3] >> 8), static_cast<uint8_t>(c[3]),
                     static_cast<agg::cover_type>(cover));
          EXPECT_EQ(expected, Composite(op, pixel, c, cover)) << "op " << op << " cover " << cover;
        }
}

TEST(AGGComposite, WorkedExamples)
{
  struct Case
  {
    const char* what;
    int op;
    std::array<uint8_t, 4> pixel; // b, g, r, a
    std::array<unsigned, 4> colour; // r, g, b, alpha
    unsigned cover;
    std::array<uint8_t, 4> expected;
  } const cases[] = {
    // Source-over with the premultiplied red 127 onto opaque black.
    {"op 3 half red", 3, {0, 0, 0, 255}, {255, 0, 0, 128}, 255, {0, 0, 127, 255}},
    {"op 3 white", 3, {10, 20, 30, 40}, {255, 255, 255, 255}, 255, {254, 254, 254, 255}},
    {"op 3 white over opaque", 3, {200, 100, 50, 255}, {255, 255, 255, 255}, 255, {254, 254, 254, 255}},
    {"op 13 minus", 13, {200, 100, 50, 255}, {100, 100, 100, 255}, 255, {101, 1, 0, 255}},
    {"op 25 contrast keeps alpha", 25, {200, 100, 50, 255}, {255, 255, 255, 255}, 255, {255, 73, 0, 255}},
    {"op 26 onto transparent", 26, {1, 2, 3, 0}, {255, 0, 0, 128}, 255, {0, 0, 255, 128}},
    {"op 26 cover 0 onto transparent", 26, {1, 2, 3, 0}, {255, 0, 0, 128}, 0, {0, 0, 255, 0}},
    {"op 26 opaque colour", 26, {1, 2, 3, 77}, {9, 8, 7, 255}, 255, {7, 8, 9, 255}},
    {"op 26 u 128 over opaque", 26, {0, 0, 0, 255}, {255, 255, 255, 128}, 255, {128, 128, 128, 255}},
    {"op 26 u 0 leaves the pixel", 26, {1, 2, 3, 4}, {255, 255, 255, 0}, 255, {1, 2, 3, 4}},
    {"op 27 t 100 over Da 50", 27, {0, 0, 0, 50}, {255, 255, 255, 100}, 255, {249, 249, 249, 100}},
    {"op 27 t 100 over Da 250", 27, {0, 0, 0, 250}, {255, 255, 255, 100}, 255, {100, 100, 100, 250}},
    {"op 27 t 200 over Da 255", 27, {0, 0, 0, 255}, {255, 255, 255, 200}, 255, {254, 254, 254, 255}},
    {"op 27 onto transparent", 27, {5, 5, 5, 0}, {10, 20, 30, 200}, 128, {30, 20, 10, 100}},
    {"op 27 t 0", 27, {5, 5, 5, 9}, {10, 20, 30, 200}, 0, {5, 5, 5, 9}},
    {"op 2 changes nothing", 2, {1, 2, 3, 4}, {255, 255, 255, 255}, 255, {1, 2, 3, 4}},
    {"op 28 changes nothing", 28, {1, 2, 3, 4}, {255, 255, 255, 255}, 255, {1, 2, 3, 4}},
    {"op -1 changes nothing", -1, {1, 2, 3, 4}, {255, 255, 255, 255}, 255, {1, 2, 3, 4}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, Composite(c.op, c.pixel, c.colour, c.cover)) << c.what;
}

TEST(AGGComposite, Operation26FollowsItsFormulaEverywhere)
{
  // The straight-alpha over: the result alpha is 1 - (1 - Sa)(1 - Da) and the colour the weighted mean.
  for (unsigned da = 1; da < 256; da += 17)
    for (unsigned sa = 1; sa < 255; sa += 23)
    {
      std::array<uint8_t, 4> pixel = {30, 60, 90, static_cast<uint8_t>(da)};
      const auto result = Composite(26, pixel, {250, 10, 128, sa}, 255);
      const double a = 1.0 - (1.0 - sa / 255.0) * (1.0 - da / 255.0);
      EXPECT_NEAR(a * 255.0, result[3], 1.0) << da << " " << sa;
      const double weight = sa / 255.0 / a;
      // The weights are quantised to 8 bits and the sums divided by 256, so a level or two is lost.
      EXPECT_NEAR(250 * weight + 90 * (1 - weight), result[2], 2.5) << da << " " << sa;
      EXPECT_NEAR(10 * weight + 60 * (1 - weight), result[1], 2.5) << da << " " << sa;
    }
}

TEST(AGGComposite, TheScanlineLoopBlendsEachCoveredPixelOnceAndStaysInTheBuffer)
{
  // The same disc as a grey mask gives every pixel's cover; the surface is framed by guard pixels
  // (a wider stride and rows above and below) that the loop must never touch.
  const int width = 24, height = 20, stride = 32;
  UI::AGGRenderHelperGrey8 mask(UI::Size(width, height));
  mask.RasterizeDisc(20.0f, 3.0f, 9.5f);
  mask.RenderSolid(agg::gray8(255, 255));

  for (int op = 0; op <= 28; ++op)
  {
    std::vector<uint32_t> block(static_cast<size_t>(stride) * (height + 2), 0x80604020u);
    uint32_t* surface = block.data() + stride;
    UI::AGGRenderHelperRGBA helper(surface, UI::Size(width, height), stride, UI::Rect(0, width - 1, 0, height - 1));
    helper.SetCompOp(op);
    helper.RasterizeDisc(20.0f, 3.0f, 9.5f);
    helper.Composite(0xC0336699u); // r 0x99, g 0x66, b 0x33, alpha 0xC0

    for (int y = -1; y <= height; ++y)
      for (int x = 0; x < stride; ++x)
      {
        uint32_t expected = 0x80604020u;
        // Uncovered pixels are never visited (some operations would change them even at cover 0).
        if (y >= 0 && y < height && x < width && mask.GetBytes()[y * width + x] > 0)
          UI::AGGRenderHelperRGBA::CompositePixel(op, reinterpret_cast<uint8_t*>(&expected), 0x99, 0x66, 0x33, 0xC0,
                                                  mask.GetBytes()[y * width + x]);
        ASSERT_EQ(expected, surface[y * stride + x]) << "op " << op << " at " << x << "," << y;
      }
  }
}

} // namespace
