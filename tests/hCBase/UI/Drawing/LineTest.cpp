/*
 * Checks the line rasterizer against slow walks written out here that visit every step of a line.
 * A Canvas pairs the surface the rasterizer draws into with an expected image. Draw changes the
 * surface, Reference changes the image, and Matches compares them, so both need the same
 * arguments. Two tests list their pixels by hand, and the huge line uses a closed formula in place
 * of a walk.
 */
#include "ReferencePixels.h"

#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/LineParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <climits>
#include <cstdlib>

namespace {

using UI::Point;
using UI::Rect;
using UI::Size;
using UI::Native::DIBSection;

const uint32 kBackground = 0xFF204060u;
const uint32 kColor = 0xFFF0C080u;

struct Canvas
{
  // Must stay declared before expected, whose initializer reads the stride of this surface;
  // members are initialized in declaration order.
  DIBSection surface;
  ref::Image expected;
  explicit Canvas(int size)
    : surface(Size(size, size))
    , expected(size, size, kBackground, surface.GetStride())
  {
    std::fill(surface.GetPixels(), surface.GetPixels() + surface.GetStride() * size, kBackground);
  }
  ::testing::AssertionResult Matches() const { return ref::SamePixels(surface.GetPixels(), surface.GetStride(), expected); }
};

// Clip edges are inclusive, so Rect(0, 7, 0, 7) covers an 8 by 8 canvas. Coordinates stay 64 bits
// wide because the walks run far off the canvas, and the walks ask here before they touch a pixel.
bool Visible(const ref::Image& image, const Rect& clip, long long x, long long y)
{
  return x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom && image.Inside(x, y);
}

// The aliased walk, every step, no shortcuts.
void ReferenceAliased(ref::Image& image, const Rect& clip, long long x0, long long y0, long long x1, long long y1, uint8 alpha)
{
  // Straight lines and single points are filled as a rectangle one pixel thick, in either
  // direction. They blend with FillBlend where the sloped walk uses Mix, and alpha 0 is not
  // skipped here. Returning early also keeps n above zero below.
  if (y0 == y1 || x0 == x1)
  {
    for (long long y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
      for (long long x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
        if (Visible(image, clip, x, y))
          image.at(x, y) = alpha == 255 ? kColor : ref::FillBlend(kColor, image.at(x, y), alpha);
    return;
  }
  const long long dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
  const long long sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
  const long long n = std::max(dx, dy);
  // Starting both accumulators at half of n rounds the minor axis to the nearest pixel. The longer
  // axis adds n each time and so moves on every step.
  long long ex = n >> 1, ey = n >> 1, x = x0, y = y0;
  for (long long i = 0; i <= n; ++i)
  {
    if (Visible(image, clip, x, y) && alpha != 0)
      image.at(x, y) = alpha == 255 ? kColor : ref::Mix(kColor, image.at(x, y), alpha);
    ey += dy;
    if (ey >= n)
    {
      ey -= n;
      y += sy;
    }
    ex += dx;
    if (ex >= n)
    {
      ex -= n;
      x += sx;
    }
  }
}

// Distance 0 is the centre of the line and gives full strength; the square of the scaled distance
// fades it, so the sign does not matter. Mode 2 ignores colour and alpha and overwrites the pixel
// with a grey, black at the centre.
void PlotSmooth(ref::Image& image, const Rect& clip, int mode, long long x, long long y, float distance, uint8 alpha)
{
  if (!Visible(image, clip, x, y))
    return;
  const float a = distance * ref::Bits(0x3F2AAAABu);
  uint32& pixel = image.at(x, y);
  if (mode == 2)
  {
    const double g = std::min(255.0, std::max(0.0, std::trunc(255.0 * a * a)));
    pixel = 0xFF000000u | static_cast<uint32>(g) * 0x010101u;
    return;
  }
  // With alpha 100 at distance 0, b is 0 + 155 and c is 100, the plain alpha. Once b passes 255
  // the pixel is too far away and stays untouched.
  const long long b = static_cast<long long>(alpha * a * a) + (255 - alpha);
  const int c = b > 255 ? 0 : static_cast<int>(255 - b);
  if (c == 255)
    pixel = kColor;
  else if (c != 0)
    pixel = ref::Mix(kColor, pixel, c);
}

// The antialiased walk, every step.
void ReferenceSmooth(ref::Image& image, const Rect& clip, int mode, long long x0, long long y0, long long x1, long long y1,
                     uint8 alpha)
{
  const long long dx = x1 - x0, dy = y1 - y0;
  const bool xMajor = std::llabs(dx) > std::llabs(dy);
  const long long M = xMajor ? std::llabs(dx) : std::llabs(dy);
  const long long m = xMajor ? std::llabs(dy) : std::llabs(dx);
  const long long majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const long long minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
  // d decides when the minor axis steps, and v * u is the signed distance from the current pixel
  // to the ideal line. For (0,0) to (4,2), M is 4, m is 2 and d starts at 0, so the first step
  // moves to (1,1) with v = -4. The length is about 4.47, giving -0.447: the pixel lies half a row
  // past the line, measured at right angles.
  long long d = 2 * m - M, v = 0;
  const float L = static_cast<float>(std::sqrt(double(M) * M + double(m) * m));
  const float D = L < 0.001f ? 0.002f : 2 * L;
  const float u = 1.0f / D;
  const float w = static_cast<float>(2 * M) * u;
  long long x = x0, y = y0;
  for (long long step = 0; step <= M; ++step)
  {
    const float vu = static_cast<float>(v) * u;
    PlotSmooth(image, clip, mode, x, y, vu, alpha);
    if (xMajor)
    {
      PlotSmooth(image, clip, mode, x, y + minorStep, w - vu, alpha);
      PlotSmooth(image, clip, mode, x, y - minorStep, w + vu, alpha);
    }
    else
    {
      PlotSmooth(image, clip, mode, x + minorStep, y, w - vu, alpha);
      PlotSmooth(image, clip, mode, x - minorStep, y, w + vu, alpha);
    }
    if (d < 0)
    {
      // v takes the old d, before the next line changes it, and belongs to the pixel of the
      // following step.
      v = d + M;
      d += 2 * m;
    }
    else
    {
      v = d - M;
      d += 2 * (m - M);
      (xMajor ? y : x) += minorStep;
    }
    (xMajor ? x : y) += majorStep;
  }
}

void Draw(Canvas& canvas, int mode, const Rect& clip, Point from, Point to, uint8 alpha)
{
  UI::LineParams params;
  params.x0 = from.x;
  params.y0 = from.y;
  params.x1 = to.x;
  params.y1 = to.y;
  params.mode = mode;
  params.colour = kColor;
  params.alpha = alpha;
  params.pixels = canvas.surface.GetPixels();
  params.stride = canvas.surface.GetStride();
  params.clipLeft = clip.left;
  params.clipTop = clip.top;
  params.clipRight = clip.right;
  params.clipBottom = clip.bottom;
  UI::RasterizeLine(params);
}

// Blends into the expected image just as Draw blends into the surface, so at partial alpha the two
// must be called equally often.
void Reference(Canvas& canvas, int mode, const Rect& clip, Point from, Point to, uint8 alpha)
{
  if (mode == 0)
    ReferenceAliased(canvas.expected, clip, from.x, from.y, to.x, to.y, alpha);
  else
    ReferenceSmooth(canvas.expected, clip, mode, from.x, from.y, to.x, to.y, alpha);
}

// n is 4 and the y accumulator starts at 2. Adding 2 per step gives 4, 2, 4, 2, and y moves on at
// each 4, after subtracting n: rows 0, 1, 1, 2, 2.
TEST(LineTest, AliasedStepsAsDescribed)
{
  Canvas canvas(8);
  UI::LinePixels(canvas.surface.GetPixels(), canvas.surface.GetStride(), Rect(0, 7, 0, 7), Point(0, 0), Point(4, 2),
                 kColor, 255);
  for (const Point& p : {Point(0, 0), Point(1, 1), Point(2, 1), Point(3, 2), Point(4, 2)})
    canvas.expected.at(p.x, p.y) = kColor;
  EXPECT_TRUE(canvas.Matches());
}

TEST(LineTest, ZeroLengthAntialiasedLineDrawsThreePixels)
{
  Canvas canvas(8);
  UI::AntialiasedLinePixels(canvas.surface.GetPixels(), canvas.surface.GetStride(), Rect(0, 7, 0, 7), Point(3, 4),
                            Point(3, 4), kColor, 255);
  // With no length, neither axis is longer and the walk counts as vertical, so the side pixels lie
  // left and right. All three have distance 0 and get full strength.
  for (int x : {2, 3, 4})
    canvas.expected.at(x, 4) = kColor;
  EXPECT_TRUE(canvas.Matches());
  Canvas faded(8);
  UI::AntialiasedLinePixels(faded.surface.GetPixels(), faded.surface.GetStride(), Rect(0, 7, 0, 7), Point(3, 4),
                            Point(3, 4), kColor, 100);
  for (int x : {2, 3, 4})
    faded.expected.at(x, 4) = ref::Mix(kColor, kBackground, 100);
  EXPECT_TRUE(faded.Matches());
}

// Golden images of all three modes in every direction, at full and partial alpha, clipped and not.
TEST(LineTest, GoldenImagesOfTheThreeModes)
{
  // Covers both directions, both major axes, exact diagonals, straight lines, ends outside the
  // canvas and a single point.
  const Point ends[][2] = {{Point(3, 5), Point(60, 20)},  {Point(60, 20), Point(3, 5)},   {Point(10, 2), Point(20, 61)},
                           {Point(50, 60), Point(5, 40)}, {Point(5, 5), Point(40, 40)},   {Point(40, 5), Point(5, 40)},
                           {Point(2, 30), Point(61, 30)}, {Point(30, 61), Point(30, 2)},  {Point(-20, -7), Point(80, 70)},
                           {Point(7, 7), Point(7, 7)}};
  const Rect clips[] = {Rect(0, 63, 0, 63), Rect(12, 44, 9, 37)};
  for (int mode = 0; mode <= 2; ++mode)
    for (uint8 alpha : {255, 140})
      for (const Rect& clip : clips)
        for (const auto& end : ends)
        {
          Canvas canvas(64);
          Draw(canvas, mode, clip, end[0], end[1], alpha);
          Reference(canvas, mode, clip, end[0], end[1], alpha);
          ASSERT_TRUE(canvas.Matches()) << "mode " << mode << " alpha " << int(alpha) << " from " << end[0].x << ","
                                        << end[0].y << " to " << end[1].x << "," << end[1].y << " clip "
                                        << clip.ToString().c_str();
        }
}

// Walking only the part of a long line inside the clip gives the pixels of the whole walk.
TEST(LineTest, ClippedWalkMatchesTheWholeWalk)
{
  ref::Noise noise(5);
  for (int round = 0; round < 60; ++round)
  {
    auto coordinate = [&]() { return static_cast<int>(noise.Next() % 40001) - 20000; };
    Point from(coordinate(), coordinate());
    // The other end is chosen so that the line crosses the canvas.
    Point through(static_cast<int>(noise.Next() % 64), static_cast<int>(noise.Next() % 64));
    // Extends the line past the canvas by a third of its first part: from -3000 through 30 ends at
    // 30 + 1010 = 1040.
    Point to(through.x + (through.x - from.x) / 3, through.y + (through.y - from.y) / 3);
    if (round % 5 == 0)
      std::swap(from, to);
    for (int mode = 0; mode <= 2; ++mode)
    {
      Canvas canvas(64);
      const Rect clip(4, 59, 6, 57);
      Draw(canvas, mode, clip, from, to, 200);
      Reference(canvas, mode, clip, from, to, 200);
      ASSERT_TRUE(canvas.Matches()) << "mode " << mode << " from " << from.x << "," << from.y << " to " << to.x << ","
                                    << to.y;
    }
  }
}

// A line across two billion pixels finishes at once and draws the pixels its formula gives.
TEST(LineTest, HugeLinesAreClippedBeforeTheWalk)
{
  const long long x0 = -1000000000, y0 = -3, x1 = 1000000000, y1 = 60;
  Canvas canvas(64);
  Draw(canvas, 0, Rect(0, 63, 0, 63), Point(x0, y0), Point(x1, y1), 255);
  const long long n = x1 - x0, dy = y1 - y0, half = n >> 1;
  for (long long x = 0; x < 64; ++x)
  {
    const long long i = x - x0;
    // Same rounding as the accumulators that start at n >> 1. At x = 0, i is 1000000000, so (63 +
    // 1) billion over 2 billion is 32 and y is 29.
    const long long y = y0 + static_cast<long long>((static_cast<__int128>(i) * dy + half) / n);
    if (y >= 0 && y < 64)
      canvas.expected.at(x, y) = kColor;
  }
  EXPECT_TRUE(canvas.Matches());
  // The ends of the int range, in all three modes, touch nothing outside the clip.
  for (int mode = 0; mode <= 2; ++mode)
  {
    Canvas extreme(64);
    Draw(extreme, mode, Rect(10, 20, 10, 20), Point(INT_MIN, INT_MIN), Point(INT_MAX, INT_MAX), 255);
    Draw(extreme, mode, Rect(10, 20, 10, 20), Point(INT_MAX, INT_MIN), Point(INT_MIN, INT_MAX - 5), 255);
    Draw(extreme, mode, Rect(10, 20, 10, 20), Point(INT_MIN, 15), Point(INT_MAX, 15), 255);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
      {
        if (x < 10 || x > 20 || y < 10 || y > 20)
        {
          ASSERT_EQ(kBackground, extreme.surface.GetPixels()[y * extreme.surface.GetStride() + x]) << mode;
        }
      }
    // The diagonal and the horizontal line both cross (15, 15). In mode 2 the pixel is a grey,
    // which cannot equal a background whose colour bytes differ.
    EXPECT_NE(kBackground, extreme.surface.GetPixels()[15 * extreme.surface.GetStride() + 15]) << mode;
  }
}

} // namespace
