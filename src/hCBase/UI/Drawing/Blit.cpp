/*
 * Copies and blends rectangles of 32-bit pixels between images and surfaces. The public wrappers
 * pass a core blit as a function pointer to Wrap(), which drops null buffers, has ClipBlitRects()
 * cut both rectangles, and calls the core with the cut source rectangle and the destination's top
 * left corner. The cores bound only the columns, through BlitColumns(), so a direct caller must
 * have clipped the rows. Rectangles have inclusive right and bottom edges, and strides count
 * pixels, not bytes. BlitPixels() blends through an SSE2 row routine, while the other blends go
 * pixel by pixel in ForEachPixel().
 */
#include "UI/Drawing/Blit.h"

#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/PixelMath.h"
#include "Util/Random.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace UI {

using namespace PixelMath;

namespace {

// The part of a pre-clipped blit that both buffers' strides allow: the number of columns, 0 for none.
int BlitColumns(int sourceStride, const Rect& sourceRect, int destStride, const Point& destPoint)
{
  if (sourceRect.IsEmpty() || sourceRect.left < 0 || destPoint.x < 0)
    return 0;
  // Edges are inclusive, so left 2 and right 5 give 4 columns. The sum is formed in 64 bits
  // because the span of two ints can exceed an int.
  long long columns = static_cast<long long>(sourceRect.right) - sourceRect.left + 1;
  columns = std::min<long long>(columns, static_cast<long long>(sourceStride) - sourceRect.left);
  columns = std::min<long long>(columns, static_cast<long long>(destStride) - destPoint.x);
  return columns > 0 ? static_cast<int>(columns) : 0;
}

const uint32* SourceRow(const uint32* source, int stride, const Rect& rect, int y)
{
  // The row number is widened before the multiplication, so the offset into a large buffer is not
  // formed in int.
  return source + static_cast<ptrdiff_t>(rect.top + y) * stride + rect.left;
}

uint32* DestRow(uint32* dest, int stride, const Point& point, int y)
{
  return dest + static_cast<ptrdiff_t>(point.y + y) * stride + point.x;
}

// The weight of a source pixel at global alpha below 255, as the scalar path forms it.
inline uint32 FadedWeight(uint32 sourceAlpha, uint32 alpha, float k1)
{
  return static_cast<uint32>(RoundFloat(static_cast<float>(sourceAlpha) * k1 * static_cast<float>(alpha)));
}

// One pixel of cases 2 and 3: copy at weight 255, nothing at 0, mix otherwise.
inline void BlendOne(uint32 source, uint32& dest, uint32 weight)
{
  // The two end weights bypass the mix because its shift by 8 divides by 256, not 255, and would
  // darken them. At weight 255 the source's alpha byte is copied along with its colour.
  if (weight == 255)
    dest = source;
  else if (weight != 0)
    dest = Mix(source, dest, weight);
}

// Half of a four-pixel mix in 16-bit lanes: (s w + d (255 - w) + 128) >> 8 written as
// (255 d + (s - d) w + 128) >> 8, whose true value stays below 65536, so the wrapping lanes give it exactly.
inline __m128i MixHalf(__m128i s, __m128i d, __m128i w)
{
  // With s = 200, d = 100 and w = 128: 25500 + 12800 + 128 = 38428, and shifted by 8 that is 150.
  // When s is below d the difference and the product wrap, but the sum comes back into range. The
  // final shift must be the logical one, since sums above 32767 would count as negative in an
  // arithmetic shift.
  const __m128i d255 = _mm_sub_epi16(_mm_slli_epi16(d, 8), d);
  const __m128i sum = _mm_add_epi16(_mm_add_epi16(d255, _mm_mullo_epi16(_mm_sub_epi16(s, d), w)), _mm_set1_epi16(128));
  return _mm_srli_epi16(sum, 8);
}

// Four pixels of cases 2 and 3 with SSE2: the weights come as 16-bit lanes, one per channel.
inline __m128i BlendFour(__m128i source, __m128i dest, __m128i sLow, __m128i sHigh, __m128i wLow, __m128i wHigh,
                         __m128i weight)
{
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = MixHalf(sLow, _mm_unpacklo_epi8(dest, zero), wLow);
  const __m128i high = MixHalf(sHigh, _mm_unpackhi_epi8(dest, zero), wHigh);
  // Each lane is at most 255 by now, so the saturating pack changes nothing. The mixed alpha is
  // overridden by kOpaque.
  __m128i mixed = _mm_or_si128(_mm_packus_epi16(low, high), _mm_set1_epi32(static_cast<int>(kOpaque)));
  // Mixing alone is not exact at the ends: at weight 255 a source channel of 255 gives (65025 +
  // 128) >> 8 = 254. These masks therefore put back the untouched source at 255 and the untouched
  // destination at 0, which keeps the result in step with BlendOne().
  const __m128i isFull = _mm_cmpeq_epi32(weight, _mm_set1_epi32(255));
  const __m128i isNone = _mm_cmpeq_epi32(weight, zero);
  mixed = _mm_or_si128(_mm_and_si128(isFull, source), _mm_andnot_si128(isFull, mixed));
  return _mm_or_si128(_mm_and_si128(isNone, dest), _mm_andnot_si128(isNone, mixed));
}

// Four pixels with their own alpha as the weight: the alpha lane of each unpacked pixel is spread over
// its channels.
inline __m128i BlendFourByAlpha(__m128i source, __m128i dest)
{
  const __m128i zero = _mm_setzero_si128();
  const __m128i sLow = _mm_unpacklo_epi8(source, zero);
  const __m128i sHigh = _mm_unpackhi_epi8(source, zero);
  // In each half register the alpha is word 3 of its pixel, and the selector 0xFF picks word 3 for
  // all four places, first in the low pixel, then in the high one.
  const __m128i wLow = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sLow, 0xFF), 0xFF);
  const __m128i wHigh = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sHigh, 0xFF), 0xFF);
  return BlendFour(source, dest, sLow, sHigh, wLow, wHigh, _mm_srli_epi32(source, 24));
}

// Four pixels with weights given as 32-bit lanes.
inline __m128i BlendFourByWeights(__m128i source, __m128i dest, __m128i weight)
{
  const __m128i zero = _mm_setzero_si128();
  // Weights stay within 0 to 255, so the signed pack keeps them. Doubling twice turns w0 w1 w2 w3
  // into four copies of w0 and w1 in the low half and of w2 and w3 in the high half, one copy per
  // channel.
  const __m128i w16 = _mm_packs_epi32(weight, weight);
  const __m128i w16pairs = _mm_unpacklo_epi16(w16, w16);
  return BlendFour(source, dest, _mm_unpacklo_epi8(source, zero), _mm_unpackhi_epi8(source, zero),
                   _mm_unpacklo_epi32(w16pairs, w16pairs), _mm_unpackhi_epi32(w16pairs, w16pairs), weight);
}

// The weights of four source pixels at a global alpha below 255: rint(sA x alpha x k1) with the
// integer product formed first.
inline __m128i FadedWeights(__m128i source, __m128i alpha, __m128 k1)
{
  // SSE2 has no low 32-bit multiply, but a 16-bit one is enough: the largest product is 255 x 254
  // = 64770, and the upper word of each lane is zero, so the lane reads as a positive 32-bit
  // number.
  const __m128i product = _mm_mullo_epi16(_mm_srli_epi32(source, 24), alpha);
  return _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(product), k1));
}

// Blends one row in three stages: single pixels until dest is 16-byte aligned, blocks of 16, then
// single pixels for the rest. With 40 pixels and dest 4 bytes past a boundary that is 3, then 32,
// then 5. When faded is false, alpha is not used and each pixel's own alpha is the weight.
void BlendRow(const uint32* source, uint32* dest, int count, bool faded, uint32 alpha)
{
  const float k1 = K1();
  int x = 0;
  // The block loop uses aligned loads and stores on dest, which fault on any other address. The
  // source may have a different alignment and is read with unaligned loads.
  while (x < count && (reinterpret_cast<uintptr_t>(dest + x) & 15) != 0)
  {
    const uint32 sA = source[x] >> 24;
    BlendOne(source[x], dest[x], faded ? FadedWeight(sA, alpha, k1) : sA);
    ++x;
  }
  const __m128i alphaLanes = _mm_set1_epi32(static_cast<int>(alpha));
  const __m128 k1Lanes = _mm_set1_ps(k1);
  for (; x + 16 <= count; x += 16)
  {
    __m128i s[4];
    for (int group = 0; group < 4; ++group)
      s[group] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x + 4 * group));
    // These shortcuts hold only without fading, where the alpha byte is itself the weight; a faded
    // opaque pixel still has to be mixed.
    if (!faded)
    {
      // Whole runs of opaque or clear pixels are common in images: copy or skip them.
      const __m128i allAlpha = _mm_and_si128(_mm_and_si128(s[0], s[1]), _mm_and_si128(s[2], s[3]));
      const __m128i anyAlpha = _mm_or_si128(_mm_or_si128(s[0], s[1]), _mm_or_si128(s[2], s[3]));
      const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
      // The AND of all 16 pixels keeps an alpha of 255 only if every one of them has it, and the
      // mask is 0xFFFF only if all four lanes compare equal.
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(allAlpha, alphaMask), alphaMask)) == 0xFFFF)
      {
        for (int group = 0; group < 4; ++group)
          _mm_store_si128(reinterpret_cast<__m128i*>(dest + x + 4 * group), s[group]);
        continue;
      }
      // The OR has a zero alpha only if all 16 pixels are clear, and then dest stays as it was.
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(anyAlpha, alphaMask), _mm_setzero_si128())) == 0xFFFF)
        continue;
    }
    for (int group = 0; group < 4; ++group)
    {
      __m128i* d = reinterpret_cast<__m128i*>(dest + x + 4 * group);
      const __m128i before = _mm_load_si128(d);
      _mm_store_si128(d, faded ? BlendFourByWeights(s[group], before, FadedWeights(s[group], alphaLanes, k1Lanes))
                               : BlendFourByAlpha(s[group], before));
    }
  }
  for (; x < count; ++x)
  {
    const uint32 sA = source[x] >> 24;
    BlendOne(source[x], dest[x], faded ? FadedWeight(sA, alpha, k1) : sA);
  }
}

// Per-pixel blits on a clipped rectangle; blend(source, dest&) handles one pixel.
template <class Blend>
void ForEachPixel(const uint32* source, int sourceStride, const Rect& sourceRect, uint32* dest, int destStride,
                  const Point& destPoint, Blend blend)
{
  // Pixels are visited row by row from the top and left to right. The dithered blit depends on
  // this order, because its noise is drawn as the pixels come.
  const int columns = BlitColumns(sourceStride, sourceRect, destStride, destPoint);
  if (columns == 0)
    return;
  for (int y = 0; y < sourceRect.Height(); ++y)
  {
    const uint32* from = SourceRow(source, sourceStride, sourceRect, y);
    uint32* to = DestRow(dest, destStride, destPoint, y);
    for (int x = 0; x < columns; ++x)
      blend(from[x], to[x]);
  }
}

// Copies whole pixels, alpha bytes included. The source and destination rows must not overlap, as
// memcpy requires.
void CopyRows(const uint32* source, int sourceStride, const Rect& sourceRect, uint32* dest, int destStride,
              const Point& destPoint)
{
  const int columns = BlitColumns(sourceStride, sourceRect, destStride, destPoint);
  if (columns == 0)
    return;
  for (int y = 0; y < sourceRect.Height(); ++y)
    std::memcpy(DestRow(dest, destStride, destPoint, y), SourceRow(source, sourceStride, sourceRect, y),
                static_cast<size_t>(columns) * sizeof(uint32));
}

// The one-pixel-at-a-time fade shared by MergePixels() and BlitPixelsDithered(). The source alpha
// always takes part in the weight, whatever the caller's useSourceAlpha says.
void FadedRows(const uint32* source, int sourceStride, const Rect& sourceRect, uint32* dest, int destStride,
               const Point& destPoint, uint8 alpha)
{
  const float k1 = K1();
  ForEachPixel(source, sourceStride, sourceRect, dest, destStride, destPoint, [=](uint32 s, uint32& d) {
    BlendOne(s, d, FadedWeight(s >> 24, alpha, k1));
  });
}

// Keeps the source's extent with inclusive edges: source columns 2 to 5 placed at x = 10 become 10
// to 13.
Rect DestRectAt(const Point& destPoint, const Rect& sourceRect)
{
  return Rect(destPoint.x, static_cast<int>(static_cast<long long>(destPoint.x) + sourceRect.right - sourceRect.left),
              destPoint.y, static_cast<int>(static_cast<long long>(destPoint.y) + sourceRect.bottom - sourceRect.top));
}

// Clips a wrapper's rectangles; false when nothing is left to draw.
bool Clip(Rect& sourceRect, Rect& destRect, const Point& destPoint, int sourceWidth, int sourceHeight,
          const Size& destSize, const checked_value<Rect>& clip)
{
  if (sourceRect.IsEmpty())
    return false;
  destRect = DestRectAt(destPoint, sourceRect);
  ClipBlitRects(sourceRect, destRect, sourceWidth, sourceHeight, destSize, clip);
  return !destRect.IsEmpty() && !sourceRect.IsEmpty();
}

// The signature that BlitPixels(), MergePixels() and BlitPixelsDithered() share, so that one
// Wrap() can clip for all three.
typedef void (*CoreBlit)(bool, const uint32*, int, const Rect&, uint32*, int, const Point&, uint8);

// Takes sourceRect by value because clipping rewrites it; the caller's rectangle stays whole.
void Wrap(CoreBlit core, bool useSourceAlpha, const uint32* source, int sourceStride, int sourceWidth,
          int sourceHeight, Rect sourceRect, uint32* dest, int destStride, const Size& destSize,
          const Point& destPoint, uint8 alpha, const checked_value<Rect>& clip)
{
  if (source == nullptr || dest == nullptr)
    return;
  Rect destRect;
  if (!Clip(sourceRect, destRect, destPoint, sourceWidth, sourceHeight, destSize, clip))
    return;
  // The core gets only a corner of the destination and takes the size from sourceRect, so this
  // relies on both rectangles having been cut alike.
  core(useSourceAlpha, source, sourceStride, sourceRect, dest, destStride, Point(destRect.left, destRect.top), alpha);
}

// A rectangle moved by (dx, dy) in 64 bits, cut back to int.
Rect Moved(const Rect& rect, long long dx, long long dy)
{
  // Values past either end of the int range stick to that end instead of wrapping to the other
  // side.
  auto clampInt = [](long long v) {
    return static_cast<int>(std::min<long long>(INT32_MAX, std::max<long long>(INT32_MIN, v)));
  };
  return Rect(clampInt(rect.left + dx), clampInt(rect.right + dx), clampInt(rect.top + dy), clampInt(rect.bottom + dy));
}

// The rectangle of a position and a size, its far edges cut at the end of the int range.
Rect RectAt(const Point& position, const Size& size)
{
  // At x = 2147483640 a width of 100 ends at 2147483647, which leaves 8 columns. A width of 0 puts
  // right one below left.
  return Moved(Rect(0, size.width - 1, 0, size.height - 1), position.x, position.y);
}

} // namespace

// Only the left and top of the incoming destRect are read; its size follows from the source. For a
// 50 pixel wide source at 0 to 49 drawn at x = -10, dx is -10: the moved rectangle -10 to 39 is
// cut to 0 to 39, and moving it back gives source columns 10 to 49.
void ClipBlitRects(Rect& sourceRect, Rect& destRect, int sourceWidth, int sourceHeight, const Size& destSize,
                   const checked_value<Rect>& clip)
{
  // The offset is taken before any cutting, since it ties each source pixel to its destination
  // pixel and must stay the same in both directions.
  const long long dx = static_cast<long long>(destRect.left) - sourceRect.left;
  const long long dy = static_cast<long long>(destRect.top) - sourceRect.top;
  Rect s = Rect::Intersect(sourceRect, Rect(0, sourceWidth - 1, 0, sourceHeight - 1));
  Rect d = Rect::Intersect(Moved(s, dx, dy), Rect(0, destSize.width - 1, 0, destSize.height - 1));
  if (clip.m_bValid)
    d = Rect::Intersect(d, clip.m_val);
  sourceRect = Moved(d, -dx, -dy);
  destRect = d;
}

// useSourceAlpha matters only at alpha 255. Below that the source's alpha byte always scales the
// weight, so a source whose alpha bytes are 0 draws nothing when faded, even if the flag is false.
void BlitPixels(bool useSourceAlpha, const uint32* source, int sourceStride, const Rect& sourceRect, uint32* dest,
                int destStride, const Point& destPoint, uint8 alpha)
{
  if (alpha == 255 && !useSourceAlpha)
  {
    CopyRows(source, sourceStride, sourceRect, dest, destStride, destPoint);
    return;
  }
  const int columns = BlitColumns(sourceStride, sourceRect, destStride, destPoint);
  if (columns == 0)
    return;
  for (int y = 0; y < sourceRect.Height(); ++y)
    BlendRow(SourceRow(source, sourceStride, sourceRect, y), DestRow(dest, destStride, destPoint, y), columns,
             alpha != 255, alpha);
}

void MergePixels(bool useSourceAlpha, const uint32* source, int sourceStride, const Rect& sourceRect, uint32* dest,
                 int destStride, const Point& destPoint, uint8 alpha)
{
  if (alpha == 255 && !useSourceAlpha)
  {
    CopyRows(source, sourceStride, sourceRect, dest, destStride, destPoint);
    return;
  }
  // Fading takes precedence over the merge rule: below 255 the result follows BlendOne() and the
  // larger alpha is not kept.
  if (alpha != 255)
  {
    FadedRows(source, sourceStride, sourceRect, dest, destStride, destPoint, alpha);
    return;
  }
  ForEachPixel(source, sourceStride, sourceRect, dest, destStride, destPoint, [](uint32 s, uint32& d) {
    const uint32 sA = s >> 24;
    if (sA == 0)
      return;
    const uint32 resultAlpha = std::max(sA, d >> 24) << 24;
    // Below 128 the doubled alpha serves as the mix weight: source alpha 64 over destination alpha
    // 32 mixes at 128 and stores alpha 64. From 128 on, doubling would pass 255, so the colour is
    // taken whole.
    if (sA >= 128)
      d = resultAlpha | (s & 0x00FFFFFFu);
    else
      d = resultAlpha | (Mix(s, d, 2 * sA) & 0x00FFFFFFu);
  });
}

// Here alpha 0 selects the unfaded paths, while every other value, 255 included, goes through
// FadedRows() without noise.
void BlitPixelsDithered(bool useSourceAlpha, const uint32* source, int sourceStride, const Rect& sourceRect,
                        uint32* dest, int destStride, const Point& destPoint, uint8 alpha)
{
  if (alpha == 0 && !useSourceAlpha)
  {
    CopyRows(source, sourceStride, sourceRect, dest, destStride, destPoint);
    return;
  }
  if (alpha != 0)
  {
    FadedRows(source, sourceStride, sourceRect, dest, destStride, destPoint, alpha);
    return;
  }
  // A local generator with a fixed seed keeps repeated draws identical. Only translucent pixels
  // draw from it, so the noise at a pixel depends on the translucent pixels before it in the
  // clipped rectangle, and a different clip shifts the pattern.
  Util::Random random(1u);
  random.SetSeed(1u);
  ForEachPixel(source, sourceStride, sourceRect, dest, destStride, destPoint, [&](uint32 s, uint32& d) {
    const uint32 sA = s >> 24;
    if (sA == 255)
    {
      d = s;
      return;
    }
    if (sA == 0)
      return;
    // The difference of two draws gives the triangular spread around zero. Separate statements fix
    // which draw comes first.
    const int r1 = static_cast<int>(random.Next());
    const int r2 = static_cast<int>(random.Next());
    // The noise wraps as a signed byte: its one value of 128 becomes -128.
    const int noise = static_cast<int8>(static_cast<uint8>(RoundFloat(static_cast<float>(r1 - r2) * 128.0f *
                                                                      (1.0f / 32767.0f))));
    uint32 result = kOpaque;
    for (int shift = 0; shift <= 16; shift += 8)
    {
      // One noise value serves all three channels of the pixel. With noise from -128 to 127 the
      // sum stays in range: at most 65025 + 127 + 128 = 65280, which shifts to 255, and at least 0
      // - 128 + 128 = 0. The result therefore needs no clamping.
      const int c = (static_cast<int>((s >> shift) & 0xFF) * static_cast<int>(sA) +
                     static_cast<int>((d >> shift) & 0xFF) * (255 - static_cast<int>(sA)) + noise + 128) >>
                    8;
      result |= static_cast<uint32>(c & 0xFF) << shift;
    }
    d = result;
  });
}

// Has no global alpha and no copy mode: each pixel's own alpha decides, and only those from 1 to
// 254 go through Over().
void CompositePixels(const uint32* source, int sourceStride, const Rect& sourceRect, uint32* dest, int destStride,
                     const Point& destPoint)
{
  ForEachPixel(source, sourceStride, sourceRect, dest, destStride, destPoint, [](uint32 s, uint32& d) {
    const uint32 sA = s >> 24;
    if (sA == 255)
      d = s;
    else if (sA != 0)
      d = Over(s, d, sA);
  });
}

// An image not flagged as transparent is copied whole at alpha 255, its alpha bytes included.
void BlitDIBits(const DIBits& source, Native::DIBSection& dest, const Rect& sourceRect, const Point& destPoint,
                uint8 alpha, const checked_value<Rect>& clip)
{
  Wrap(&BlitPixels, source.m_bHasTransparency, source.GetPixels(), source.m_nStride, source.m_nWidth,
       source.m_nHeight, sourceRect, dest.GetPixels(), dest.GetStride(), dest.GetSize(), destPoint, alpha, clip);
}

void BlitDIBits(const boost::shared_ptr<DIBits>& source, const boost::shared_ptr<Native::DIBSection>& dest,
                const Rect& sourceRect, const Point& destPoint, uint8 alpha, const checked_value<Rect>& clip)
{
  // If either pointer is empty, nothing is drawn and no error is raised.
  if (source && dest)
    BlitDIBits(*source, *dest, sourceRect, destPoint, alpha, clip);
}

void BlitDIBitsToDIBits(const DIBits& source, DIBits& dest, const Rect& sourceRect, const Point& destPoint,
                        uint8 alpha, const checked_value<Rect>& clip)
{
  Wrap(&BlitPixels, source.m_bHasTransparency, source.GetPixels(), source.m_nStride, source.m_nWidth,
       source.m_nHeight, sourceRect, dest.GetPixels(), dest.m_nStride, dest.GetSize(), destPoint, alpha, clip);
}

// Unlike the image wrappers, which read the source's transparency flag, the surface wrappers leave
// it to the caller to say whether source alpha counts.
void BlitSurface(const Native::DIBSection& source, Native::DIBSection& dest, const Point& sourcePosition,
                 const Size& sourceSize, const Point& destPoint, bool useSourceAlpha, uint8 alpha,
                 const checked_value<Rect>& clip)
{
  const Rect sourceRect = RectAt(sourcePosition, sourceSize);
  Wrap(&BlitPixels, useSourceAlpha, source.GetPixels(), source.GetStride(), source.GetWidth(), source.GetHeight(),
       sourceRect, dest.GetPixels(), dest.GetStride(), dest.GetSize(), destPoint, alpha, clip);
}

void MergeSurface(const Native::DIBSection& source, Native::DIBSection& dest, const Point& sourcePosition,
                  const Size& sourceSize, const Point& destPoint, bool useSourceAlpha, uint8 alpha,
                  const checked_value<Rect>& clip)
{
  const Rect sourceRect = RectAt(sourcePosition, sourceSize);
  Wrap(&MergePixels, useSourceAlpha, source.GetPixels(), source.GetStride(), source.GetWidth(), source.GetHeight(),
       sourceRect, dest.GetPixels(), dest.GetStride(), dest.GetSize(), destPoint, alpha, clip);
}

void BlitSurfaceToDIBits(const Native::DIBSection& source, DIBits& dest, const Rect& sourceRect,
                         const Point& destPoint, bool useSourceAlpha, uint8 alpha, const checked_value<Rect>& clip)
{
  Wrap(&BlitPixels, useSourceAlpha, source.GetPixels(), source.GetStride(), source.GetWidth(), source.GetHeight(),
       sourceRect, dest.GetPixels(), dest.m_nStride, dest.GetSize(), destPoint, alpha, clip);
}

// Passes alpha on unchanged, so an unfaded draw needs 0 here where BlitDIBits() needs 255.
void BlitDIBitsDithered(const DIBits& source, Native::DIBSection& dest, const Rect& sourceRect,
                        const Point& destPoint, uint8 alpha, const checked_value<Rect>& clip)
{
  Wrap(&BlitPixelsDithered, source.m_bHasTransparency, source.GetPixels(), source.m_nStride, source.m_nWidth,
       source.m_nHeight, sourceRect, dest.GetPixels(), dest.GetStride(), dest.GetSize(), destPoint, alpha, clip);
}

} // namespace UI
