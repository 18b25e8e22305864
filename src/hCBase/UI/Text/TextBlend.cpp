/*
 * Does the pixel arithmetic for drawing text: BlendOver puts a colour over one pixel, and the
 * other functions work out how strong that colour should be. EstimateBackground supplies the
 * brightness that Exponent takes, and Exponent the power that Coverage applies. ScaleAlpha then
 * fits a value to an overall alpha.
 */
#include "UI/Text/TextBlend.h"

#include <algorithm>
#include <cmath>

namespace UI {
namespace TextBlend {
namespace {

// The single-precision number nearest to 1/255, and the one just below it.
const float kInv255 = 1.0f / 255.0f;
const float kInv255Below = std::nextafter(1.0f / 255.0f, 0.0f);

} // namespace

namespace {

// Over an opaque destination (the usual case) both weights depend on a alone.
struct OpaqueWeights
{
  uint8 wd[256];
  uint8 ws[256];
  OpaqueWeights()
  {
    for (int a = 0; a < 256; ++a)
    {
      // With an opaque destination b is 255 - a, so the weights sum to 255: a = 100 gives wd 155
      // and ws 100.
      const uint32 b = static_cast<uint32>(std::rint(static_cast<float>((255u - a) * 255u) * kInv255Below)) & 0xFF;
      const float f = a + b == 0 ? 0.0f : 255.0f / static_cast<float>(a + b);
      wd[a] = static_cast<uint8>(static_cast<uint32>(std::rint(static_cast<float>(b) * f)) & 0xFF);
      ws[a] = static_cast<uint8>(static_cast<uint32>(std::rint(f * static_cast<float>(a))) & 0xFF);
    }
  }
};

} // namespace

uint32 BlendOver(uint32 dest, uint32 rgb, uint8 a)
{
  const uint32 destAlpha = dest >> 24;
  if (destAlpha == 255)
  {
    static const OpaqueWeights weights;
    const uint32 wd = weights.wd[a];
    const uint32 ws = weights.ws[a];
    // Red and blue share one multiplication. With weights summing to 255, each stays below 65536
    // and cannot spill into its neighbour. Source 255 over 0 at a = 128 gives (32640 + 128) >> 8 =
    // 128.
    const uint32 redBlue = (((dest & 0xFF00FFu) * wd + 0x800080u + ws * (rgb & 0xFF00FFu)) >> 8) & 0xFF00FFu;
    const uint32 green = (((dest & 0xFF00u) * wd + 0x8000u + ws * (rgb & 0xFF00u)) >> 8) & 0xFF00u;
    return 0xFF000000u | redBlue | green;
  }
  // The destination keeps b, its alpha reduced by a, and f stretches both weights to a sum of
  // about 255. For a destination alpha and a of 128, b is 64, f is 1.328, and the weights are 85
  // and 170.
  const uint32 b = static_cast<uint32>(std::rint(static_cast<float>((255u - a) * destAlpha) * kInv255Below)) & 0xFF;
  const float f = 255.0f / static_cast<float>(a + b);
  const uint32 wd = static_cast<uint32>(std::rint(static_cast<float>(b) * f)) & 0xFF;
  const uint32 ws = static_cast<uint32>(std::rint(f * static_cast<float>(a))) & 0xFF;
  const uint32 redBlue = (((dest & 0xFF00FFu) * wd + 0x800080u + ws * (rgb & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  const uint32 green = (((dest & 0xFF00u) * wd + 0x8000u + ws * (rgb & 0xFF00u)) >> 8) & 0xFF00u;
  // The transparencies multiply: 128 over 128 gives 255 - 127 * 127 / 255, rounded to 192.
  const uint32 alpha =
    static_cast<uint32>(std::rint(255.0f - static_cast<float>((255u - destAlpha) * (255u - a)) * kInv255Below));
  return (alpha << 24) | redBlue | green;
}

unsigned int EstimateBackground(const uint32* pixels, int stride, int left, int top, int width, int height)
{
  uint64 sum = 0;
  for (int y = 0; y < height; ++y)
  {
    // The stride counts pixels, not bytes.
    const uint32* row = pixels + static_cast<long>(top + y) * stride + left;
    for (int x = 0; x < width; ++x)
    {
      const uint32 p = row[x];
      // The weights 1, 3 and 2 add up to the 6 in count, so uniform white gives 255 and 0xFF0000
      // gives 85.
      sum += (p & 0xFF) + 3u * ((p >> 8) & 0xFF) + 2u * ((p >> 16) & 0xFF);
    }
  }
  const uint64 count = 6ull * static_cast<uint64>(width) * static_cast<uint64>(height);
  const unsigned int estimate = count == 0 ? 0u : static_cast<unsigned int>(sum / count);
  // An empty area or a black one reports 64.
  return estimate == 0 ? 64u : estimate;
}

float Exponent(uint32 rgb, unsigned int background)
{
  // The signed casts matter, since the difference may be negative. White on 64 gives about 0.78,
  // which raises partial coverage; black on 255 gives 1.3, which lowers it.
  const int maxC = static_cast<int>(std::max({(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF}));
  return 1.0f + (-0.3f * static_cast<float>(maxC - static_cast<int>(background))) / 255.0f;
}

int Coverage(int grey, int mono, float blendFactor, float exponent)
{
  // A factor of 0 takes mono and 1 takes grey; grey 200 and mono 100 at 0.5 give 150 before the
  // power.
  const float c = (static_cast<float>(grey - mono) * blendFactor + static_cast<float>(mono)) * kInv255;
  return static_cast<int>(std::rint(std::pow(c, exponent) * 255.0f));
}

uint8 ScaleAlpha(int value, uint8 alpha)
{
  // Alpha 255 keeps a value from 0 to 255 as it is; 128 at alpha 128 gives 64.
  return static_cast<uint8>(static_cast<int>(std::rint(static_cast<float>(value * alpha) * kInv255)));
}

} // namespace TextBlend
} // namespace UI
