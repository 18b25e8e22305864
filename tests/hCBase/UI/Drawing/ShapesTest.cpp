/*
 * Checks the pixel-level shape functions against a slow reference that plots one pixel at a time.
 * A test usually draws on the surface of a ShapeCanvas, repeats the shape on its expected image
 * through a Plotter or a reference routine, and compares the two with Matches. Both images keep
 * what earlier calls drew, so a step on one needs its counterpart on the other, in the same order.
 * For radii too large for the rectangle, only the pixels outside it are checked.
 */
#include "ReferencePixels.h"

#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/Shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using UI::Rect;
using UI::Size;
using UI::Native::DIBSection;

const uint32 kShapeBackground = 0xFF204060u;

// A surface of the given size filled with a background, and the same as a reference image.
struct ShapeCanvas
{
  // Must stay declared before expected, whose initializer asks the surface for its stride.
  DIBSection surface;
  ref::Image expected;
  explicit ShapeCanvas(int size, uint32 fill = kShapeBackground)
    : surface(Size(size, size))
    , expected(size, size, fill, surface.GetStride())
  {
    std::fill(surface.GetPixels(), surface.GetPixels() + surface.GetStride() * size, fill);
  }
  ::testing::AssertionResult Matches() const { return ref::SamePixels(surface.GetPixels(), surface.GetStride(), expected); }
};

// Reference plotting, clipped.
struct Plotter
{
  // Held by reference, so plotting changes the caller's image directly.
  ref::Image& image;
  Rect clip;
  uint32 color;
  uint8 alpha;
  // Clip edges are inclusive. The image test lets a clip or shape reach past the canvas, and the
  // wide coordinates keep sums with huge radii from overflowing.
  bool Visible(long long x, long long y) const
  {
    return x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom && image.Inside(x, y);
  }
  void Fill(long long x, long long y)
  {
    // Alpha 255 stores the color as given, top byte included, while a blend forces the top byte to
    // 255. Filling a pixel twice blends it twice, so callers split a shape into pieces that do not
    // overlap.
    if (Visible(x, y))
      image.at(x, y) = alpha == 255 ? color : ref::FillBlend(color, image.at(x, y), alpha);
  }
  void FillRect(long long left, long long right, long long top, long long bottom)
  {
    for (long long y = top; y <= bottom; ++y)
      for (long long x = left; x <= right; ++x)
        Fill(x, y);
  }
  // Used for edge pixels. Coverage already includes the shape's alpha; 0 or less leaves the pixel
  // alone and 255 or more writes the color fully opaque, whatever its own top byte says.
  void Over(long long x, long long y, int coverage)
  {
    if (!Visible(x, y) || coverage <= 0)
      return;
    image.at(x, y) = coverage >= 255 ? (0xFF000000u | (color & 0xFFFFFF)) : ref::Over(color, image.at(x, y), coverage);
  }
};

// The rounded rectangle, one corner at a time as the rule describes it.
void ReferenceRoundRect(ref::Image& image, const Rect& clip, const Rect& rect, int r, bool fill, uint32 color, uint8 alpha)
{
  Plotter p{image, clip, color, alpha};
  const int left = rect.left, right = rect.right, top = rect.top, bottom = rect.bottom;
  // Edges are inclusive, hence the + 1: left 2 and right 40 make a width of 39.
  const int width = right - left + 1, height = bottom - top + 1;
  if (r == 0)
  {
    if (fill)
      p.FillRect(left, right, top, bottom);
    return;
  }
  // The side bands lie between the corners. When 2r equals the height the corners meet and no row
  // is left for them.
  if (2 * r < height)
  {
    p.FillRect(left, left + r - 1, top + r, bottom - r);
    p.FillRect(right - r + 1, right, top + r, bottom - r);
  }
  if (2 * r < width)
  {
    p.FillRect(left + r, right - r, top, top + r - 1);
    p.FillRect(left + r, right - r, bottom - r + 1, bottom);
  }
  // The row pass below covers only the K rows nearest the corner's center; the column pass adds
  // the rest of the arc. Radius 6 gives K = ceil(4.5) = 5, so the outermost row is left to the
  // columns.
  const int K = static_cast<int>(std::ceil(0.75f * static_cast<float>(r)));
  for (int j = 0; j < K; ++j)
  {
    // Half the chord through the middle of row j: n whole pixels, then one edge pixel weighted by
    // the fraction. With r = 6, j = 0 and alpha 255, q is about 5.979, so five pixels are filled
    // and the sixth gets coverage 250.
    const float q = std::sqrt(static_cast<float>(r * r) - (j + 0.5f) * (j + 0.5f));
    const int n = static_cast<int>(q);
    const int cover = ref::Rint((q - n) * alpha);
    // For r = 1, q is about 0.87 and n is 0, so neither pass draws and the corner pixel stays
    // empty.
    if (n >= 1)
    {
      for (int row : {top + r - 1 - j, bottom - r + 1 + j})
      {
        for (int x = right - r + 1; x <= right - r + n; ++x)
          p.Fill(x, row);
        p.Over(right - r + n + 1, row, cover);
        for (int x = left + r - n; x <= left + r - 1; ++x)
          p.Fill(x, row);
        p.Over(left + r - 1 - n, row, cover);
      }
    }
    // Mirrors the arc across the diagonal for columns that rise above the K rows. Filling starts
    // beyond row K so that no pixel of the row pass is blended again. With r = 6 this holds for j
    // = 0 to 2, where n = 5: the fill loops are empty and only the edge pixel in the outermost row
    // is drawn.
    if (n >= K)
    {
      for (int column : {right - r + 1 + j, left + r - 1 - j})
      {
        for (int y = top + r - n; y <= top + r - K - 1; ++y)
          p.Fill(column, y);
        p.Over(column, top + r - 1 - n, cover);
        for (int y = bottom - r + K + 1; y <= bottom - r + n; ++y)
          p.Fill(column, y);
        p.Over(column, bottom - r + 1 + n, cover);
      }
    }
  }
  if (fill)
    p.FillRect(left + r, right - r, top + r, bottom - r);
}

// The thickness shapes only the straight bands; the corners are a thin antialiased arc whatever
// its value. The bands come first because the arc is composited over their end pixels.
void ReferenceRoundFrame(ref::Image& image, const Rect& clip, const Rect& rect, long long r, int t, uint32 color,
                         uint8 alpha)
{
  Plotter p{image, clip, color, alpha};
  const long long left = rect.left, right = rect.right, top = rect.top, bottom = rect.bottom;
  const long long width = right - left + 1, height = bottom - top + 1;
  if (r == 0)
    return;
  if (t > 0)
  {
    if (2 * r < height)
    {
      p.FillRect(left, left + t - 1, top + r, bottom - r);
      p.FillRect(right - t + 1, right, top + r, bottom - r);
    }
    if (2 * r < width)
    {
      p.FillRect(left + r, right - r, top, top + t - 1);
      p.FillRect(left + r, right - r, bottom - t + 1, bottom);
    }
  }
  // Mirrors one arc step into all four corners and across each diagonal. At i = 0 the arc lands on
  // the end pixels of the bands, so a translucent color is applied there twice.
  auto eight = [&](long long k, long long i, int coverage) {
    const long long cx[2] = {right - r, left + r};
    const long long sx[2] = {1, -1};
    const long long cy[2] = {top + r, bottom - r};
    const long long sy[2] = {-1, 1};
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 2; ++b)
      {
        p.Over(cx[a] + sx[a] * k, cy[b] + sy[b] * i, coverage);
        p.Over(cx[a] + sx[a] * i, cy[b] + sy[b] * k, coverage);
      }
  };
  long long k = r;
  int previous = 0;
  long long i = 0;
  do
  {
    // Walks an eighth of the circle: s is the exact distance from the center at step i, and c is
    // its gap to the next whole pixel, scaled to 0..255. Pixel k receives 255 - c and its inner
    // neighbour c, so together they carry one full pixel of coverage.
    const float s = std::sqrt(static_cast<float>(r) * static_cast<float>(r) - static_cast<float>(i) * static_cast<float>(i));
    const int c = static_cast<int>(std::floor((std::ceil(s) - s) * 255.0f + 0.5f));
    // A falling c means that s has passed a whole number, so the outer pixel moves inward. For r =
    // 5, c runs 0, 26, 106, 0 for i = 0 to 3; the last drop takes k from 5 to 4, and the walk ends
    // because i has reached k.
    if (c < previous)
      --k;
    if (c < 255)
      eight(k, i, ref::Rint((255 - c) / 255.0f * alpha));
    if (c >= 1)
      eight(k - 1, i, ref::Rint(c / 255.0f * alpha));
    previous = c;
    ++i;
  } while (i < k);
}

TEST(FillRectTest, OpaqueTranslucentAndClipped)
{
  // Rect takes left, right, top and bottom, all inclusive.
  ShapeCanvas canvas(20);
  UI::FillRectPixels(canvas.surface.GetPixels(), canvas.surface.GetStride(), Rect(0, 19, 0, 19), Rect(2, 18, 3, 5),
                     0xFF0A0B0Cu, 255);
  Plotter{canvas.expected, Rect(0, 19, 0, 19), 0xFF0A0B0Cu, 255}.FillRect(2, 18, 3, 5);
  // The fills pile up on the same canvas, so each alpha blends over the previous result. The
  // rectangle sticks out on both sides and relies on the clip to keep it in columns 4 to 15.
  for (uint8 alpha : {0, 1, 77, 128, 254})
  {
    UI::FillRectPixels(canvas.surface.GetPixels(), canvas.surface.GetStride(), Rect(4, 15, 0, 19), Rect(-3, 30, 4, 9),
                       0xFFF0E0D0u, alpha);
    Plotter{canvas.expected, Rect(4, 15, 0, 19), 0xFFF0E0D0u, alpha}.FillRect(-3, 30, 4, 9);
    ASSERT_TRUE(canvas.Matches()) << int(alpha);
  }
  // The opaque fill stores the color unchanged, so its top byte 0x01 must arrive in the surface as
  // well.
  UI::FillRectOpaque(canvas.surface.GetPixels(), canvas.surface.GetStride(), Rect(0, 19, 0, 19), Rect(7, 7, 0, 30),
                     0x01020304u);
  UI::FillRectOpaque(canvas.surface.GetPixels(), canvas.surface.GetStride(), Rect(0, 19, 10, 12), Rect(0, 30, 0, 30),
                     0x05060708u);
  // The expected image repeats the call order: rows 10 to 12 were filled last and overwrite column
  // 7 there.
  for (int y = 0; y < 20; ++y)
    canvas.expected.at(7, y) = 0x01020304u;
  for (int y = 10; y <= 12; ++y)
    for (int x = 0; x < 20; ++x)
      canvas.expected.at(x, y) = 0x05060708u;
  EXPECT_TRUE(canvas.Matches());
}

// Every destination value at a spread of alphas, starting off the 16-byte grid so that both the
// four-pixel path and the single pixels around it run.
TEST(FillRectTest, FillBlendForEveryDestinationValue)
{
  DIBSection surface(Size(260, 1));
  // White over 255 at alpha 50 gives 206 + 50 = 256, which must be held at 255. Alpha 0 is no
  // empty operation here: the color channels stay, but the top byte becomes 255.
  for (uint32 color : {0xFFFFFFFFu, 0xFF000000u, 0xFF7F80FEu, 0xFF0102FDu})
    for (uint8 alpha : {1, 2, 50, 127, 128, 129, 200, 253, 254, 0})
    {
      // All four channels of pixel i hold the value i. The row is refilled on every pass because
      // the fill overwrites it.
      for (int i = 0; i < 256; ++i)
        surface.GetPixels()[3 + i] = static_cast<uint32>(i) << 24 | static_cast<uint32>(i) * 0x010101u;
      UI::FillRectPixels(surface.GetPixels(), surface.GetStride(), Rect(0, 259, 0, 0), Rect(3, 258, 0, 0), color,
                         alpha);
      for (int i = 0; i < 256; ++i)
      {
        const uint32 before = static_cast<uint32>(i) << 24 | static_cast<uint32>(i) * 0x010101u;
        ASSERT_EQ(ref::FillBlend(color, before, alpha), surface.GetPixels()[3 + i])
          << std::hex << color << std::dec << " alpha " << int(alpha) << " value " << i;
      }
    }
}

TEST(FrameRectTest, SidesCutByTheClipAreNotDrawnAndPixelsBlendOnce)
{
  for (uint8 alpha : {255, 128, 0})
  {
    ShapeCanvas canvas(12);
    const Rect clip(0, 8, 2, 11);
    UI::FrameRectPixels(canvas.surface.GetPixels(), canvas.surface.GetStride(), clip, Rect(1, 10, 0, 6), 0xFFFFFFFFu,
                        alpha);
    // Frames round differently from fills, hence FrameMix. Alpha 255 needs its own case: mixing
    // white over channel value 32 would give (65025 + 32 + 128) >> 8 = 254, not 255.
    auto put = [&](int x, int y) {
      canvas.expected.at(x, y) = alpha == 255 ? 0xFFFFFFFFu : ref::FrameMix(0xFFFFFFFFu, canvas.expected.at(x, y), alpha);
    };
    if (alpha != 0)
    {
      // Top and right sides are cut off; bottom row 6 spans 1..8, the left column rows 2..5.
      for (int x = 1; x <= 8; ++x)
        put(x, 6);
      for (int y = 2; y <= 5; ++y)
        put(1, y);
    }
    EXPECT_TRUE(canvas.Matches()) << int(alpha);
  }
  // Top and bottom sides fall on the same row here, so drawing both would blend twice.
  ShapeCanvas line(6);
  UI::FrameRectPixels(line.surface.GetPixels(), line.surface.GetStride(), Rect(0, 5, 0, 5), Rect(1, 4, 2, 2), 0xFFFFFFFFu,
                      128);
  for (int x = 1; x <= 4; ++x)
    line.expected.at(x, 2) = ref::FrameMix(0xFFFFFFFFu, kShapeBackground, 128);
  EXPECT_TRUE(line.Matches()) << "a one-row rectangle blends each pixel once";
}

TEST(RoundRectTest, GoldenImages)
{
  // The expected images are computed by ReferenceRoundRect at run time, not stored. The radii stay
  // within half the shorter side, because beyond that the reference would plot overlapping
  // corners. Radius 24 in a 48-pixel square is the limit where only the four corners remain.
  const struct
  {
    Rect rect;
    int radius;
    bool fill;
    uint8 alpha;
    Rect clip;
  } cases[] = {
    {Rect(2, 40, 3, 30), 6, true, 255, Rect(0, 63, 0, 63)},
    {Rect(2, 40, 3, 30), 6, false, 255, Rect(0, 63, 0, 63)},
    {Rect(5, 60, 5, 50), 13, true, 160, Rect(0, 63, 0, 63)},
    {Rect(5, 60, 5, 50), 13, false, 90, Rect(10, 40, 0, 30)},
    {Rect(0, 20, 0, 9), 5, true, 255, Rect(0, 63, 0, 63)}, // 2r equals the height: no side bands
    {Rect(0, 9, 0, 30), 4, true, 200, Rect(0, 63, 0, 63)},
    {Rect(3, 50, 3, 50), 24, true, 255, Rect(0, 63, 0, 63)},
    {Rect(3, 50, 3, 60), 1, true, 255, Rect(0, 63, 0, 63)},
  };
  for (const auto& c : cases)
  {
    ShapeCanvas canvas(64);
    UI::RoundRectPixels(canvas.surface.GetPixels(), canvas.surface.GetStride(), c.clip, c.rect, c.radius, c.fill,
                        0xFFE0C0A0u, c.alpha);
    ReferenceRoundRect(canvas.expected, c.clip, c.rect, c.radius, c.fill, 0xFFE0C0A0u, c.alpha);
    EXPECT_TRUE(canvas.Matches()) << c.rect.ToString().c_str() << " radius " << c.radius << " fill " << c.fill;
  }
}

TEST(RoundRectTest, SmallRadiiAndTheMends)
{
  // Radius 1: the corner pixels stay empty.
  ShapeCanvas one(8);
  UI::RoundRectPixels(one.surface.GetPixels(), one.surface.GetStride(), Rect(0, 7, 0, 7), Rect(0, 4, 0, 4), 1, true,
                      0xFFFFFFFFu, 255);
  for (int y = 0; y <= 4; ++y)
    for (int x = 0; x <= 4; ++x)
      if (!((x == 0 || x == 4) && (y == 0 || y == 4)))
        one.expected.at(x, y) = 0xFFFFFFFFu;
  EXPECT_TRUE(one.Matches());

  // Radius 0 without fill draws nothing; a negative radius acts as 0.
  ShapeCanvas zero(8);
  UI::RoundRectPixels(zero.surface.GetPixels(), zero.surface.GetStride(), Rect(0, 7, 0, 7), Rect(1, 5, 1, 5), 0, false,
                      0xFFFFFFFFu, 255);
  UI::RoundRectPixels(zero.surface.GetPixels(), zero.surface.GetStride(), Rect(0, 7, 0, 7), Rect(1, 5, 1, 5), -4, false,
                      0xFFFFFFFFu, 255);
  EXPECT_TRUE(zero.Matches());
  UI::RoundRectPixels(zero.surface.GetPixels(), zero.surface.GetStride(), Rect(0, 7, 0, 7), Rect(1, 5, 1, 5), -4, true,
                      0xFFFFFFFFu, 255);
  Plotter{zero.expected, Rect(0, 7, 0, 7), 0xFFFFFFFFu, 255}.FillRect(1, 5, 1, 5);
  EXPECT_TRUE(zero.Matches());

  // A radius beyond the rectangle never draws outside it.
  for (int radius : {7, 12, 40, 1000000})
    for (bool fill : {false, true})
    {
      ShapeCanvas big(64);
      // The rectangle is 12 by 10 pixels, so even the smallest radius, 7, is more than half of
      // either side.
      const Rect rect(20, 31, 24, 33);
      UI::RoundRectPixels(big.surface.GetPixels(), big.surface.GetStride(), Rect(0, 63, 0, 63), rect, radius, fill,
                          0xFFFFFFFFu, 200);
      // Pixels inside the rectangle are not checked, since the test fixes only the limit of the
      // drawing.
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
          if (!rect.Contains(UI::Point(x, y)))
          {
            ASSERT_EQ(kShapeBackground, big.surface.GetPixels()[y * 64 + x]) << x << "," << y << " radius " << radius;
          }
        }
    }
}

TEST(RoundFrameTest, GoldenImages)
{
  // Thickness 0 leaves out the straight bands and draws the arcs alone. Radius 5 in a height of 10
  // leaves no rows for the side bands.
  const struct
  {
    Rect rect;
    int radius;
    int thickness;
    uint8 alpha;
    Rect clip;
  } cases[] = {
    {Rect(2, 40, 3, 30), 6, 1, 255, Rect(0, 63, 0, 63)},
    {Rect(2, 40, 3, 30), 6, 3, 255, Rect(0, 63, 0, 63)},
    {Rect(5, 60, 5, 50), 17, 2, 150, Rect(0, 63, 0, 63)},
    {Rect(5, 60, 5, 50), 17, 0, 255, Rect(8, 40, 0, 30)},
    {Rect(0, 20, 0, 9), 5, 2, 255, Rect(0, 63, 0, 63)},
    {Rect(3, 50, 3, 50), 23, 1, 255, Rect(0, 63, 0, 63)},
    {Rect(3, 50, 3, 50), 2, 1, 255, Rect(0, 63, 0, 63)},
  };
  for (const auto& c : cases)
  {
    ShapeCanvas canvas(64);
    UI::RoundFramePixels(canvas.surface.GetPixels(), canvas.surface.GetStride(), c.clip, c.rect, c.radius, c.thickness,
                         0xFF30F080u, c.alpha);
    ReferenceRoundFrame(canvas.expected, c.clip, c.rect, c.radius, c.thickness, 0xFF30F080u, c.alpha);
    EXPECT_TRUE(canvas.Matches()) << c.rect.ToString().c_str() << " radius " << c.radius << " thickness " << c.thickness;
  }
}

// Radii beyond 2^23, where single precision holds only whole roots: every early step has the coverage
// 0 and keeps k at the radius, so near the axis the corner is a straight run of full-coverage pixels
// one column left of the band. The steps that cannot reach the canvas are passed over, so this takes no
// time. (Checked once against the plain step-by-step walk for radii of 9 and 20 million, on and off the
// axes; that walk takes a minute, too long for the suite.)
TEST(RoundFrameTest, HugeRadiiFinishAtOnce)
{
  for (int r : {100000000, 1000000000})
  {
    ShapeCanvas canvas(64);
    // The upper left corner's center lies at row 30, so the left band runs down from there and the
    // arc runs up. The right edge is 5 + 2r, at most 2000000005, which still fits an int.
    const Rect rect(5, 5 + 2 * r, 30 - r, 30 + r + 100);
    UI::RoundFramePixels(canvas.surface.GetPixels(), canvas.surface.GetStride(), Rect(0, 63, 0, 63), rect, r, 2,
                         0xFFFFFFFFu, 230);
    Plotter plot{canvas.expected, Rect(0, 63, 0, 63), 0xFFFFFFFFu, 230};
    plot.FillRect(5, 6, 30, 63);
    // Row 30 belongs to both band and arc, so its pixel in column 5 is blended twice, after the
    // band as in ReferenceRoundFrame.
    for (int y = 0; y <= 30; ++y)
      plot.Over(5, y, 230);
    EXPECT_TRUE(canvas.Matches()) << "radius " << r;
  }
}

TEST(RoundFrameTest, RadiusZeroDrawsNothingAndLargeValuesStayInside)
{
  // Both calls share the canvas, which must still be plain background after them.
  ShapeCanvas canvas(16);
  UI::RoundFramePixels(canvas.surface.GetPixels(), canvas.surface.GetStride(), Rect(0, 15, 0, 15), Rect(1, 14, 1, 14), 0,
                       5, 0xFFFFFFFFu, 255);
  UI::RoundFramePixels(canvas.surface.GetPixels(), canvas.surface.GetStride(), Rect(0, 15, 0, 15), Rect(1, 14, 1, 14), -3,
                       5, 0xFFFFFFFFu, 255);
  EXPECT_TRUE(canvas.Matches());
  for (int radius : {3, 9, 50, 1000000})
    for (int thickness : {1, 8, 100, 1000000})
    {
      ShapeCanvas big(64);
      // At 12 by 10 pixels, a thickness of 100 or more is wider than the whole rectangle and must
      // be cut to it.
      const Rect rect(20, 31, 24, 33);
      UI::RoundFramePixels(big.surface.GetPixels(), big.surface.GetStride(), Rect(0, 63, 0, 63), rect, radius, thickness,
                           0xFFFFFFFFu, 255);
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
          if (!rect.Contains(UI::Point(x, y)))
          {
            ASSERT_EQ(kShapeBackground, big.surface.GetPixels()[y * 64 + x])
              << x << "," << y << " radius " << radius << " thickness " << thickness;
          }
        }
    }
}

} // namespace
