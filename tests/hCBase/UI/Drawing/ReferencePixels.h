#pragma once

// Pixel rules restated one channel at a time from their formulas, to check the drawing code against.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ref {

inline float Bits(uint32_t bits)
{
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

inline float K1() { return Bits(0x3B808083u); }
inline float K2() { return Bits(0x3B808080u); }

inline int Rint(float value) { return static_cast<int>(std::nearbyintf(value)); }

inline uint32_t Channel(uint32_t pixel, int index) { return (pixel >> (8 * index)) & 0xFF; }

inline uint32_t Make(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// Builds a pixel from a per-channel function of (source channel, destination channel) and an alpha.
template <class F>
uint32_t PerChannel(uint32_t s, uint32_t d, uint32_t alpha, F f)
{
  uint32_t out = alpha << 24;
  for (int c = 0; c < 3; ++c)
    out |= (f(Channel(s, c), Channel(d, c)) & 0xFF) << (8 * c);
  return out;
}

inline uint32_t Mix(uint32_t s, uint32_t d, uint32_t a)
{
  return PerChannel(s, d, 255, [a](uint32_t sc, uint32_t dc) { return (sc * a + dc * (255 - a) + 128) >> 8; });
}

inline uint32_t FrameMix(uint32_t s, uint32_t d, uint32_t a)
{
  return PerChannel(s, d, 255, [a](uint32_t sc, uint32_t dc) { return (sc * a + dc * (256 - a) + 128) >> 8; });
}

inline uint32_t FillBlend(uint32_t s, uint32_t d, uint32_t a)
{
  const uint32_t m = a == 0 ? 255 : 256 - a;
  return PerChannel(s, d, 255, [a, m](uint32_t sc, uint32_t dc) {
    const uint32_t v = dc * m / 255 + sc * a / 255;
    return v > 255 ? 255u : v;
  });
}

inline uint32_t Over(uint32_t s, uint32_t d, uint32_t a)
{
  const uint32_t dA = d >> 24;
  const int b = Rint(static_cast<float>((255 - a) * dA) * K2());
  const float x = 255.0f / static_cast<float>(static_cast<int>(a) + b);
  const uint32_t wd = static_cast<uint32_t>(Rint(static_cast<float>(b) * x)) & 0xFF;
  const uint32_t ws = static_cast<uint32_t>(Rint(x * static_cast<float>(a))) & 0xFF;
  const uint32_t alpha = 255 - static_cast<uint32_t>(Rint(static_cast<float>((255 - dA) * (255 - a)) * K2()));
  return PerChannel(s, d, alpha & 0xFF, [wd, ws](uint32_t sc, uint32_t dc) { return (dc * wd + sc * ws + 128) >> 8; });
}

// A blit pixel: copy at weight 255, unchanged at 0, mix otherwise.
inline uint32_t Blend(uint32_t s, uint32_t d, uint32_t weight)
{
  if (weight == 255)
    return s;
  if (weight == 0)
    return d;
  return Mix(s, d, weight);
}

// The weight of a pixel at a global alpha below 255, as the scalar path forms it.
inline uint32_t Faded(uint32_t sA, uint32_t alpha)
{
  return static_cast<uint32_t>(Rint(static_cast<float>(sA) * K1() * static_cast<float>(alpha)));
}

// A plain image for expected results.
struct Image
{
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<uint32_t> pixels;

  Image() = default;
  Image(int w, int h, uint32_t fill, int strideValue = 0)
    : width(w), height(h), stride(strideValue ? strideValue : w), pixels(static_cast<size_t>(stride) * h, fill)
  {
  }
  uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * stride + x]; }
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * stride + x]; }
  bool Inside(long long x, long long y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Compares width x height pixels of two buffers and names the first difference.
inline ::testing::AssertionResult SamePixels(const uint32_t* actual, int actualStride, const Image& expected)
{
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x)
    {
      const uint32_t a = actual[static_cast<size_t>(y) * actualStride + x];
      const uint32_t e = expected.at(x, y);
      if (a != e)
      {
        char text[128];
        std::snprintf(text, sizeof(text), "pixel (%d, %d): got 0x%08X, expected 0x%08X", x, y, a, e);
        return ::testing::AssertionFailure() << text;
      }
    }
  return ::testing::AssertionSuccess();
}

// Seeded noise for test images.
struct Noise
{
  uint32_t state;
  explicit Noise(uint32_t seed) : state(seed) {}
  uint32_t Next()
  {
    state = state * 1664525u + 1013904223u;
    return state;
  }
};

} // namespace ref
