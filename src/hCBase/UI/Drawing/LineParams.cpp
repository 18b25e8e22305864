#include "UI/Drawing/LineParams.h"

#include "UI/Drawing/PixelMath.h"
#include "UI/Drawing/Shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace UI {

using namespace PixelMath;

namespace {

typedef __int128 Wide;

// Floor and ceiling of a / b for b > 0.
Wide FloorDiv(Wide a, Wide b)
{
  Wide q = a / b;
  if ((a % b != 0) && (a < 0))
    --q;
  return q;
}

Wide CeilDiv(Wide a, Wide b)
{
  return -FloorDiv(-a, b);
}

// The steps i in [first, last] of a walk whose offset along one axis after i steps is
// floor((start + i x slope) / n) (n > 0, slope >= 0), moving in direction sign from origin, that keep
// the coordinate within [low, high]. Narrows [first, last]; first > last when none.
void KeepWithin(Wide& first, Wide& last, Wide origin, int sign, Wide start, Wide slope, Wide n, Wide low, Wide high)
{
  // The offset must lie in [a, b].
  const Wide a = sign > 0 ? low - origin : origin - high;
  const Wide b = sign > 0 ? high - origin : origin - low;
  if (b < 0 || a > b)
  {
    last = first - 1;
    return;
  }
  if (slope == 0)
  {
    const Wide offset = FloorDiv(start, n);
    if (offset < a || offset > b)
      last = first - 1;
    return;
  }
  // offset >= a  <=>  start + i x slope >= a x n
  first = std::max(first, CeilDiv(a * n - start, slope));
  // offset <= b  <=>  start + i x slope <= (b + 1) x n - 1
  last = std::min(last, FloorDiv((b + 1) * n - 1 - start, slope));
}

inline void PlotAliased(const LineParams& p, long long x, long long y)
{
  if (x < p.clipLeft || x > p.clipRight || y < p.clipTop || y > p.clipBottom)
    return;
  uint32& pixel = p.pixels[static_cast<ptrdiff_t>(y) * p.stride + x];
  if (p.alpha == 255)
    pixel = p.colour;
  else if (p.alpha != 0)
    pixel = Mix(p.colour, pixel, p.alpha);
}

void RasterizeAliased(const LineParams& p)
{
  const Rect clip(p.clipLeft, p.clipRight, p.clipTop, p.clipBottom);
  if (p.y0 == p.y1)
  {
    FillRectPixels(p.pixels, p.stride, clip, Rect(std::min(p.x0, p.x1), std::max(p.x0, p.x1), p.y0, p.y0), p.colour,
                   p.alpha);
    return;
  }
  if (p.x0 == p.x1)
  {
    FillRectPixels(p.pixels, p.stride, clip, Rect(p.x0, p.x0, std::min(p.y0, p.y1), std::max(p.y0, p.y1)), p.colour,
                   p.alpha);
    return;
  }
  const long long dx = std::llabs(static_cast<long long>(p.x1) - p.x0);
  const long long dy = std::llabs(static_cast<long long>(p.y1) - p.y0);
  const int sx = p.x1 < p.x0 ? -1 : 1;
  const int sy = p.y1 < p.y0 ? -1 : 1;
  const long long n = std::max(dx, dy);
  const long long half = n >> 1;
  // Step i plots (x0 + sx floor((half + i dx) / n), y0 + sy floor((half + i dy) / n)); walk only the
  // steps that can land inside the clip.
  Wide first = 0, last = n;
  KeepWithin(first, last, p.x0, sx, half, dx, n, p.clipLeft, p.clipRight);
  KeepWithin(first, last, p.y0, sy, half, dy, n, p.clipTop, p.clipBottom);
  if (first > last)
    return;
  const long long i0 = static_cast<long long>(first);
  long long ex = static_cast<long long>((half + static_cast<Wide>(i0) * dx) % n);
  long long ey = static_cast<long long>((half + static_cast<Wide>(i0) * dy) % n);
  long long x = p.x0 + sx * static_cast<long long>((half + static_cast<Wide>(i0) * dx) / n);
  long long y = p.y0 + sy * static_cast<long long>((half + static_cast<Wide>(i0) * dy) / n);
  for (long long i = i0; i <= static_cast<long long>(last); ++i)
  {
    PlotAliased(p, x, y);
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

inline void PlotSmooth(const LineParams& p, long long x, long long y, float distance)
{
  if (x < p.clipLeft || x > p.clipRight || y < p.clipTop || y > p.clipBottom)
    return;
  uint32& pixel = p.pixels[static_cast<ptrdiff_t>(y) * p.stride + x];
  const float a = distance * FloatFromBits(0x3F2AAAABu);
  if (p.mode == 2)
  {
    double g = std::trunc(255.0 * static_cast<double>(a) * static_cast<double>(a));
    g = std::min(255.0, std::max(0.0, g));
    pixel = kOpaque | (static_cast<uint32>(g) * 0x010101u);
    return;
  }
  const long long b = static_cast<long long>(static_cast<float>(p.alpha) * a * a) + (255 - p.alpha);
  const int coverage = b > 255 ? 0 : static_cast<int>(255 - b);
  if (coverage == 255)
    pixel = p.colour;
  else if (coverage != 0)
    pixel = Mix(p.colour, pixel, static_cast<uint32>(coverage));
}

void RasterizeSmooth(const LineParams& p)
{
  const long long dx = static_cast<long long>(p.x1) - p.x0;
  const long long dy = static_cast<long long>(p.y1) - p.y0;
  const bool xMajor = std::llabs(dx) > std::llabs(dy);
  const long long M = xMajor ? std::llabs(dx) : std::llabs(dy);
  const long long m = xMajor ? std::llabs(dy) : std::llabs(dx);
  const int majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const int minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const long long incrE = 2 * m;
  const long long incrNE = 2 * (m - M);

  const float length = static_cast<float>(std::sqrt(static_cast<double>(M) * M + static_cast<double>(m) * m));
  const float D = length < 0.001f ? 0.002f : 2.0f * length;
  const float u = 1.0f / D;
  const float w = static_cast<float>(2 * M) * u;

  // Steps run along the major axis; at step i the minor offset is floor((2 m i + M) / 2M). Only the
  // steps whose pixel or one of its two neighbours across the line can be inside the clip are walked.
  const long long major0 = xMajor ? p.x0 : p.y0;
  const long long minor0 = xMajor ? p.y0 : p.x0;
  const long long majorLow = xMajor ? p.clipLeft : p.clipTop;
  const long long majorHigh = xMajor ? p.clipRight : p.clipBottom;
  const long long minorLow = (xMajor ? p.clipTop : p.clipLeft) - 1LL;
  const long long minorHigh = (xMajor ? p.clipBottom : p.clipRight) + 1LL;
  Wide first = 0, last = M;
  if (M > 0)
  {
    KeepWithin(first, last, major0, majorStep, 0, 1, 1, majorLow, majorHigh);
    KeepWithin(first, last, minor0, minorStep, M, 2 * m, 2 * M, minorLow, minorHigh);
  }
  else if (!(major0 >= majorLow && major0 <= majorHigh && minor0 >= minorLow && minor0 <= minorHigh))
  {
    return;
  }
  if (first > last)
    return;

  const long long i0 = static_cast<long long>(first);
  long long k = M > 0 ? static_cast<long long>((static_cast<Wide>(2 * m) * i0 + M) / (2 * M)) : 0;
  long long d = 0;
  long long v = 0;
  if (i0 > 0)
  {
    // The decision value that step i0 - 1 saw decides the v that step i0 starts with.
    const long long kBefore = static_cast<long long>((static_cast<Wide>(2 * m) * (i0 - 1) + M) / (2 * M));
    const long long dBefore = static_cast<long long>(static_cast<Wide>(2 * m) * i0 - M - static_cast<Wide>(2 * M) * kBefore);
    v = dBefore < 0 ? dBefore + M : dBefore - M;
  }
  d = static_cast<long long>(static_cast<Wide>(2 * m) * (i0 + 1) - M - static_cast<Wide>(2 * M) * k);
  long long major = major0 + majorStep * i0;
  long long minor = minor0 + minorStep * k;
  for (long long i = i0; i <= static_cast<long long>(last); ++i)
  {
    const float vu = static_cast<float>(v) * u;
    if (xMajor)
    {
      PlotSmooth(p, major, minor, vu);
      PlotSmooth(p, major, minor + minorStep, w - vu);
      PlotSmooth(p, major, minor - minorStep, w + vu);
    }
    else
    {
      PlotSmooth(p, minor, major, vu);
      PlotSmooth(p, minor + minorStep, major, w - vu);
      PlotSmooth(p, minor - minorStep, major, w + vu);
    }
    if (d < 0)
    {
      v = d + M;
      d += incrE;
    }
    else
    {
      v = d - M;
      d += incrNE;
      minor += minorStep;
    }
    major += majorStep;
  }
}

LineParams MakeParams(uint32* pixels, int stride, const Rect& clip, const Point& from, const Point& to,
                      uint32 color, uint8 alpha, int mode)
{
  LineParams params;
  params.x0 = from.x;
  params.y0 = from.y;
  params.x1 = to.x;
  params.y1 = to.y;
  params.mode = mode;
  params.colour = color;
  params.alpha = alpha;
  params.pixels = pixels;
  params.stride = stride;
  params.clipLeft = clip.left;
  params.clipTop = clip.top;
  params.clipRight = clip.right;
  params.clipBottom = clip.bottom;
  return params;
}

} // namespace

void RasterizeLine(const LineParams& params)
{
  if (params.pixels == nullptr || params.clipRight < params.clipLeft || params.clipBottom < params.clipTop)
    return;
  if (params.mode == 0)
    RasterizeAliased(params);
  else
    RasterizeSmooth(params);
}

void LinePixels(uint32* pixels, int stride, const Rect& clip, const Point& from, const Point& to, uint32 color,
                uint8 alpha)
{
  RasterizeLine(MakeParams(pixels, stride, clip, from, to, color, alpha, 0));
}

void AntialiasedLinePixels(uint32* pixels, int stride, const Rect& clip, const Point& from, const Point& to,
                           uint32 color, uint8 alpha)
{
  RasterizeLine(MakeParams(pixels, stride, clip, from, to, color, alpha, 1));
}

void GreyLinePixels(uint32* pixels, int stride, const Rect& clip, const Point& from, const Point& to, uint8 alpha)
{
  RasterizeLine(MakeParams(pixels, stride, clip, from, to, 0, alpha, 2));
}

} // namespace UI
