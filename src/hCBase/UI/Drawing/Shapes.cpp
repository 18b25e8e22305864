#include "UI/Drawing/Shapes.h"

#include "UI/Drawing/PixelMath.h"

#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <utility>

namespace UI {

using namespace PixelMath;

namespace {

inline uint32* PixelAt(uint32* pixels, int stride, int x, int y)
{
  return pixels + static_cast<ptrdiff_t>(y) * stride + x;
}

inline bool Inside(const Rect& clip, long long x, long long y)
{
  return x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
}

void StoreRow(uint32* row, int count, uint32 word)
{
  int x = 0;
  while (x < count && (reinterpret_cast<uintptr_t>(row + x) & 15) != 0)
    row[x++] = word;
  const __m128i words = _mm_set1_epi32(static_cast<int>(word));
  for (; x + 16 <= count; x += 16)
  {
    __m128i* out = reinterpret_cast<__m128i*>(row + x);
    _mm_store_si128(out, words);
    _mm_store_si128(out + 1, words);
    _mm_store_si128(out + 2, words);
    _mm_store_si128(out + 3, words);
  }
  for (; x < count; ++x)
    row[x] = word;
}

// floor(v / 255) for 16-bit lanes holding v <= 65025.
inline __m128i DivideBy255(__m128i v)
{
  const __m128i one = _mm_set1_epi16(1);
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, one), _mm_srli_epi16(v, 8)), 8);
}

// The fill blend of one row: every channel scaled by m / 255 (rounded down), then the colour term
// added with saturation; the colour term's alpha byte of 255 makes the result opaque.
void FillBlendRow(uint32* row, int count, uint32 m, uint32 term)
{
  const uint32 termOpaque = term | kOpaque;
  int x = 0;
  while (x < count && (reinterpret_cast<uintptr_t>(row + x) & 15) != 0)
  {
    row[x] = FillBlend(row[x], m, term);
    ++x;
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i weight = _mm_set1_epi16(static_cast<short>(m));
  const __m128i add = _mm_set1_epi32(static_cast<int>(termOpaque));
  for (; x + 4 <= count; x += 4)
  {
    __m128i* p = reinterpret_cast<__m128i*>(row + x);
    const __m128i d = _mm_load_si128(p);
    const __m128i low = DivideBy255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), weight));
    const __m128i high = DivideBy255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), weight));
    _mm_store_si128(p, _mm_adds_epu8(_mm_packus_epi16(low, high), add));
  }
  for (; x < count; ++x)
    row[x] = FillBlend(row[x], m, term);
}

inline void OverPixel(uint32* pixels, int stride, const Rect& clip, long long x, long long y, uint32 color,
                      int coverage)
{
  if (Inside(clip, x, y))
    PutOver(*PixelAt(pixels, stride, static_cast<int>(x), static_cast<int>(y)), color, coverage);
}

// A rectangle given by 64-bit edges, cut to int and to the clip.
void FillSpan(uint32* pixels, int stride, const Rect& clip, long long left, long long right, long long top,
              long long bottom, uint32 color, uint8 alpha)
{
  const Rect area(static_cast<int>(std::max<long long>(left, clip.left)),
                  static_cast<int>(std::min<long long>(right, clip.right)),
                  static_cast<int>(std::max<long long>(top, clip.top)),
                  static_cast<int>(std::min<long long>(bottom, clip.bottom)));
  if (left > right || top > bottom)
    return;
  FillRectPixels(pixels, stride, clip, area, color, alpha);
}

long long RectWidth(const Rect& rect)
{
  return static_cast<long long>(rect.right) - rect.left + 1;
}

long long RectHeight(const Rect& rect)
{
  return static_cast<long long>(rect.bottom) - rect.top + 1;
}

// The straight sides of a rounded rectangle between its corners of radius r: bands tw pixels wide at
// the left and right, th pixels high at the top and bottom, each only where the corners leave room.
void FillEdgeBands(uint32* pixels, int stride, const Rect& clip, const Rect& rect, long long r, long long tw,
                   long long th, uint32 color, uint8 alpha)
{
  const long long left = rect.left, right = rect.right, top = rect.top, bottom = rect.bottom;
  if (2 * r < RectHeight(rect))
  {
    FillSpan(pixels, stride, clip, left, left + tw - 1, top + r, bottom - r, color, alpha);
    FillSpan(pixels, stride, clip, right - tw + 1, right, top + r, bottom - r, color, alpha);
  }
  if (2 * r < RectWidth(rect))
  {
    FillSpan(pixels, stride, clip, left + r, right - r, top, top + th - 1, color, alpha);
    FillSpan(pixels, stride, clip, left + r, right - r, bottom - th + 1, bottom, color, alpha);
  }
}

} // namespace

void FillRectPixels(uint32* pixels, int stride, const Rect& clip, const Rect& rect, uint32 color, uint8 alpha)
{
  const Rect area = Rect::Intersect(rect, clip);
  if (pixels == nullptr || area.IsEmpty())
    return;
  const int count = area.right - area.left + 1;
  if (alpha == 255)
  {
    for (int y = area.top; y <= area.bottom; ++y)
      StoreRow(PixelAt(pixels, stride, area.left, y), count, color);
    return;
  }
  const uint32 m = FillDestWeight(alpha);
  const uint32 term = FillColorTerm(color, alpha);
  for (int y = area.top; y <= area.bottom; ++y)
    FillBlendRow(PixelAt(pixels, stride, area.left, y), count, m, term);
}

void FillRectOpaque(uint32* pixels, int stride, const Rect& clip, const Rect& rect, uint32 word)
{
  const Rect area = Rect::Intersect(rect, clip);
  if (pixels == nullptr || area.IsEmpty())
    return;
  const int count = area.right - area.left + 1;
  for (int y = area.top; y <= area.bottom; ++y)
  {
    if (count == 1)
      *PixelAt(pixels, stride, area.left, y) = word;
    else
      StoreRow(PixelAt(pixels, stride, area.left, y), count, word);
  }
}

void FrameRectPixels(uint32* pixels, int stride, const Rect& clip, const Rect& rect, uint32 color, uint8 alpha)
{
  const Rect area = Rect::Intersect(rect, clip);
  if (pixels == nullptr || area.IsEmpty() || alpha == 0)
    return;
  auto put = [&](int x, int y) {
    uint32& pixel = *PixelAt(pixels, stride, x, y);
    pixel = alpha == 255 ? color : FrameMix(color, pixel, alpha);
  };
  const bool top = rect.top >= clip.top;
  const bool bottom = rect.bottom <= clip.bottom && !(top && area.bottom == area.top);
  const bool left = rect.left >= clip.left;
  const bool right = rect.right <= clip.right && !(left && area.right == area.left);
  if (top)
    for (int x = area.left; x <= area.right; ++x)
      put(x, area.top);
  if (bottom)
    for (int x = area.left; x <= area.right; ++x)
      put(x, area.bottom);
  const int firstRow = top ? area.top + 1 : area.top;
  const int lastRow = bottom ? area.bottom - 1 : area.bottom;
  for (int y = firstRow; y <= lastRow; ++y)
  {
    if (left)
      put(area.left, y);
    if (right)
      put(area.right, y);
  }
}

void RoundRectPixels(uint32* pixels, int stride, const Rect& clip, const Rect& rect, int radius, bool fill,
                     uint32 color, uint8 alpha)
{
  if (pixels == nullptr || rect.IsEmpty())
    return;
  // A negative radius is none; one beyond the rectangle would put corner pixels outside it.
  const long long width = RectWidth(rect);
  const long long height = RectHeight(rect);
  const long long r = std::min<long long>(std::max(radius, 0), std::min(width, height));
  if (r == 0)
  {
    if (fill)
      FillRectPixels(pixels, stride, clip, rect, color, alpha);
    return;
  }
  const long long left = rect.left, right = rect.right, top = rect.top, bottom = rect.bottom;

  FillEdgeBands(pixels, stride, clip, rect, r, r, r, color, alpha);

  const float rf = static_cast<float>(r);
  const long long K = static_cast<long long>(std::ceil(0.75f * rf));
  // The square rounded once to single precision, as the integer square converted would be, without
  // overflowing for radii of huge rectangles.
  const float radiusSquared = rf * rf;
  // Step j draws one row and one column of each corner; only the steps whose row or column meets the
  // clip can draw anything, so only they run, in their order (a huge rectangle costs no more than its
  // visible part).
  const long long rowsAt[2][2] = {{top + r - 1, -1}, {bottom - r + 1, 1}};    // row of step j: a + b j
  const long long columnsAt[2][2] = {{left + r - 1, -1}, {right - r + 1, 1}}; // column of step j
  std::pair<long long, long long> steps[4];
  int stepCount = 0;
  auto addSteps = [&](const long long line[2], long long low, long long high) {
    // a + b j in [low, high]
    long long first = line[1] > 0 ? low - line[0] : line[0] - high;
    long long last = line[1] > 0 ? high - line[0] : line[0] - low;
    first = std::max(first, 0LL);
    last = std::min(last, K - 1);
    if (first <= last)
      steps[stepCount++] = std::make_pair(first, last);
  };
  for (int i = 0; i < 2; ++i)
  {
    addSteps(rowsAt[i], clip.top, clip.bottom);
    addSteps(columnsAt[i], clip.left, clip.right);
  }
  // At most four ranges: put them in order by hand.
  for (int a = 1; a < stepCount; ++a)
    for (int b = a; b > 0 && steps[b] < steps[b - 1]; --b)
      std::swap(steps[b], steps[b - 1]);
  long long next = 0;
  for (int index = 0; index < stepCount; ++index)
  {
    const std::pair<long long, long long>& range = steps[index];
    for (long long j = std::max(next, range.first); j <= range.second; ++j)
    {
      const float offset = static_cast<float>(j) + 0.5f;
      const float q = std::sqrt(radiusSquared - offset * offset);
      const long long n = static_cast<long long>(q);
      const int coverage = RoundFloat((q - static_cast<float>(n)) * static_cast<float>(alpha));
      for (int vertical = 0; vertical < 2; ++vertical)
      {
        const long long row = rowsAt[vertical][0] + rowsAt[vertical][1] * j;
        for (int side = 0; side < 2; ++side)
        {
          const long long inner = columnsAt[side][0];
          const long long out = columnsAt[side][1];
          if (n >= 1)
          {
            // Row j of the corner: n pixels from the centre line, then the partly covered one.
            FillSpan(pixels, stride, clip, std::min(inner, inner + out * (n - 1)), std::max(inner, inner + out * (n - 1)),
                     row, row, color, alpha);
            OverPixel(pixels, stride, clip, inner + out * n, row, color, coverage);
          }
          if (n >= K)
          {
            // Column j: the part of the quarter disc beyond the rows above.
            const long long column = inner + out * j;
            const long long rowInner = rowsAt[vertical][0];
            const long long rowOut = rowsAt[vertical][1];
            if (n > K)
              FillSpan(pixels, stride, clip, column, column, std::min(rowInner + rowOut * K, rowInner + rowOut * (n - 1)),
                       std::max(rowInner + rowOut * K, rowInner + rowOut * (n - 1)), color, alpha);
            OverPixel(pixels, stride, clip, column, rowInner + rowOut * n, color, coverage);
          }
        }
      }
    }
    next = std::max(next, range.second + 1);
  }

  if (fill)
    FillSpan(pixels, stride, clip, left + r, right - r, top + r, bottom - r, color, alpha);
}

void RoundFramePixels(uint32* pixels, int stride, const Rect& clip, const Rect& rect, int radius, int thickness,
                      uint32 color, uint8 alpha)
{
  if (pixels == nullptr || rect.IsEmpty())
    return;
  const long long width = RectWidth(rect);
  const long long height = RectHeight(rect);
  // The corner circles reach r pixels from centres r pixels inside the rectangle; a larger radius
  // or band would leave it.
  const long long r = std::min<long long>(std::max(radius, 0), std::min(width, height) - 1);
  if (r <= 0)
    return;
  const long long left = rect.left, right = rect.right, top = rect.top, bottom = rect.bottom;
  if (thickness > 0)
  {
    const long long tw = std::min<long long>(thickness, width);
    const long long th = std::min<long long>(thickness, height);
    FillEdgeBands(pixels, stride, clip, rect, r, tw, th, color, alpha);
  }

  const long long centreX[2] = {left + r, right - r};
  const long long centreY[2] = {top + r, bottom - r};
  const long long direction[2] = {-1, 1};
  // Each pixel at (k, i) from a corner's centre, drawn with its mirror (i, k), in all four corners.
  auto plot = [&](long long k, long long i, int coverage) {
    for (int cx = 0; cx < 2; ++cx)
      for (int cy = 0; cy < 2; ++cy)
      {
        OverPixel(pixels, stride, clip, centreX[cx] + direction[cx] * k, centreY[cy] + direction[cy] * i, color,
                  coverage);
        OverPixel(pixels, stride, clip, centreX[cx] + direction[cx] * i, centreY[cy] + direction[cy] * k, color,
                  coverage);
      }
  };

  // Every later step puts both of its pixels at least i away from the centres along some axis, so once i
  // passes the farthest the clip reaches from any centre nothing more can land in it.
  long long reach = 0;
  for (long long x : {centreX[0], centreX[1]})
    reach = std::max({reach, std::llabs(clip.left - x), std::llabs(clip.right - x)});
  for (long long y : {centreY[0], centreY[1]})
    reach = std::max({reach, std::llabs(clip.top - y), std::llabs(clip.bottom - y)});
  // The steps whose offset i puts a pixel into the clip's rows (pixels (k, i)) or columns (mirrors (i, k)).
  std::pair<long long, long long> spans[4];
  int spanCount = 0;
  auto addSpan = [&](long long centre, long long step, long long low, long long high) {
    const long long first = std::max(0LL, step > 0 ? low - centre : centre - high);
    const long long last = step > 0 ? high - centre : centre - low;
    if (first <= last)
      spans[spanCount++] = std::make_pair(first, last);
  };
  for (int side = 0; side < 2; ++side)
  {
    addSpan(centreY[side], direction[side], clip.top, clip.bottom);
    addSpan(centreX[side], direction[side], clip.left, clip.right);
  }
  auto nextInSpans = [&](long long i) {
    long long next = LLONG_MAX;
    for (int n = 0; n < spanCount; ++n)
      if (spans[n].second >= i)
        next = std::min(next, std::max(i, spans[n].first));
    return next;
  };

  const float radiusSquared = static_cast<float>(r) * static_cast<float>(r);
  auto rootAt = [radiusSquared](long long i) {
    return std::sqrt(radiusSquared - static_cast<float>(i) * static_cast<float>(i));
  };
  // From 2^23 up single precision holds only whole numbers.
  const float wholeOnly = 8388608.0f;
  long long k = r;
  int previous = 0;
  for (long long i = 0; (i == 0 || i < k) && i <= reach;)
  {
    const float s = rootAt(i);
    const int c = static_cast<int>(std::floor((std::ceil(s) - s) * 255.0f + 0.5f));
    if (c < previous)
      --k;
    if (c < 255)
      plot(k, i, RoundFloat(static_cast<float>(255 - c) / 255.0f * static_cast<float>(alpha)));
    if (c >= 1)
      plot(k - 1, i, RoundFloat(static_cast<float>(c) / 255.0f * static_cast<float>(alpha)));
    previous = c;
    long long next = i + 1;
    if (c == 0 && s >= wholeOnly)
    {
      // While the root stays that large every step has c = 0: k stays and only (k, i) and its mirrors are
      // drawn, so the steps whose i reaches no row or column of the clip are passed over.
      long long jump = std::min(nextInSpans(next), k);
      if (jump > next && rootAt(jump - 1) < wholeOnly)
      {
        // Stop at the first step where the root leaves that range.
        long long low = next, high = jump - 1;
        while (low < high)
        {
          const long long middle = low + (high - low) / 2;
          if (rootAt(middle) < wholeOnly)
            high = middle;
          else
            low = middle + 1;
        }
        jump = low;
      }
      next = std::max(next, jump);
    }
    i = next;
  }
}

} // namespace UI
