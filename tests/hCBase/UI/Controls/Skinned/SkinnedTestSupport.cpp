/*
 * Joins log entries with commas, loads the packed picture resources and computes the blended
 * pixels that tests expect.
 */
#include "SkinnedTestSupport.h"

namespace hc::test {

std::string Join(const std::vector<std::string>& log)
{
  std::string out;
  for (const std::string& entry : log)
    out += (out.empty() ? "" : ",") + entry;
  return out;
}

bool LoadTestPictures()
{
  return LoadPackedResources();
}

uint32_t Blend(uint32_t src, uint32_t dst, int alpha)
{
  // Full alpha needs its own case: the formula below would turn a channel of 255 into (255 * 255 +
  // 128) >> 8 = 254.
  if (alpha >= 255)
    return 0xFF000000u | (src & 0xFFFFFFu);
  if (alpha <= 0)
    return 0xFF000000u | (dst & 0xFFFFFFu);
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
  {
    const int s = static_cast<int>((src >> shift) & 0xFF);
    const int d = static_cast<int>((dst >> shift) & 0xFF);
    out |= static_cast<uint32_t>((s * alpha + d * (255 - alpha) + 128) >> 8) << shift;
  }
  return out;
}

} // namespace hc::test
