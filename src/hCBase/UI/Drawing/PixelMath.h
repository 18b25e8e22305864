#pragma once

#include "Util/Types.h"

#include <xmmintrin.h>

#include <cmath>
#include <cstring>

// The blend rules shared by the raster primitives (internal to the drawing code). Pixels are
// 0xAARRGGBB words with straight colour; red and blue are computed together in one word, green alone.
namespace UI {
namespace PixelMath {

const uint32 kOpaque = 0xFF000000u;

inline float FloatFromBits(uint32 bits)
{
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

// 0.00392157, for global alpha.
inline float K1()
{
  return FloatFromBits(0x3B808083u);
}

// 0.0039215684, for the over operator.
inline float K2()
{
  return FloatFromBits(0x3B808080u);
}

// rint in single precision: to nearest, ties to even (the processor's default mode), in one
// instruction where the library call would cost more than the blend around it.
inline int RoundFloat(float value)
{
  return _mm_cvtss_si32(_mm_set_ss(value));
}

// (s x a + d x inverse + 128) >> 8 per channel, alpha 255.
inline uint32 WeightedMix(uint32 source, uint32 dest, uint32 a, uint32 inverse)
{
  const uint32 rb =
    (((source & 0x00FF00FFu) * a + (dest & 0x00FF00FFu) * inverse + 0x00800080u) >> 8) & 0x00FF00FFu;
  const uint32 g = (((source & 0x0000FF00u) * a + (dest & 0x0000FF00u) * inverse + 0x00008000u) >> 8) & 0x0000FF00u;
  return kOpaque | rb | g;
}

// (s x a + d x (255 - a) + 128) >> 8 per channel, alpha 255.
inline uint32 Mix(uint32 source, uint32 dest, uint32 a)
{
  return WeightedMix(source, dest, a, 255 - a);
}

// (s x a + d x (256 - a) + 128) >> 8 per channel, alpha 255.
inline uint32 FrameMix(uint32 source, uint32 dest, uint32 a)
{
  return WeightedMix(source, dest, a, 256 - a);
}

// The fill blend of a colour at alpha a: the colour term floor(c x a / 255) per channel, alpha byte 0.
inline uint32 FillColorTerm(uint32 color, uint32 a)
{
  const uint32 r = ((color >> 16) & 0xFF) * a / 255;
  const uint32 g = ((color >> 8) & 0xFF) * a / 255;
  const uint32 b = (color & 0xFF) * a / 255;
  return (r << 16) | (g << 8) | b;
}

// The destination's weight in the fill blend: 256 - a, or 255 at a = 0.
inline uint32 FillDestWeight(uint32 a)
{
  return a == 0 ? 255 : 256 - a;
}

// min(255, floor(d x m / 255) + term) per channel, alpha 255.
inline uint32 FillBlend(uint32 dest, uint32 m, uint32 term)
{
  uint32 result = kOpaque;
  for (int shift = 0; shift <= 16; shift += 8)
  {
    const uint32 d = ((dest >> shift) & 0xFF) * m / 255 + ((term >> shift) & 0xFF);
    result |= (d > 255 ? 255u : d) << shift;
  }
  return result;
}

// The over operator: colour with coverage a (1 to 254) onto a destination that keeps a translucent
// alpha translucent.
inline uint32 Over(uint32 color, uint32 dest, uint32 a)
{
  const float k2 = K2();
  const uint32 dA = dest >> 24;
  const int b = RoundFloat(static_cast<float>((255 - a) * dA) * k2);
  const float x = 255.0f / static_cast<float>(static_cast<int>(a) + b);
  const uint32 wd = static_cast<uint32>(RoundFloat(static_cast<float>(b) * x)) & 0xFF;
  const uint32 ws = static_cast<uint32>(RoundFloat(x * static_cast<float>(a))) & 0xFF;
  const uint32 alpha = 255 - static_cast<uint32>(RoundFloat(static_cast<float>((255 - dA) * (255 - a)) * k2));
  uint32 result = (alpha & 0xFF) << 24;
  for (int shift = 0; shift <= 16; shift += 8)
  {
    const uint32 c = (((dest >> shift) & 0xFF) * wd + ((color >> shift) & 0xFF) * ws + 128) >> 8;
    result |= (c & 0xFF) << shift;
  }
  return result;
}

// Coverage 255 stores the colour opaque, 0 leaves the pixel, others composite over it.
inline void PutOver(uint32& pixel, uint32 color, int coverage)
{
  if (coverage >= 255)
    pixel = kOpaque | (color & 0x00FFFFFFu);
  else if (coverage > 0)
    pixel = Over(color, pixel, static_cast<uint32>(coverage));
}

} // namespace PixelMath
} // namespace UI
