#include "UI/Drawing/StretchBlit.h"

#include "UI/Drawing/Blit.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/PixelMath.h"

#include <algorithm>
#include <vector>

namespace UI {

namespace {

struct Range
{
  int first;
  int count;
};

// round() of the box filter: +-0.5 in single precision, then toward zero.
int RoundHalfAway(float value)
{
  return static_cast<int>(value < 0.0f ? value - 0.5f : value + 0.5f);
}

// The source indices that destination index k of an axis averages. The ranges start half a
// destination pixel early: shrinking by 2, destination 0 takes source 0 alone and k >= 1 takes 2k - 1
// and 2k.
std::vector<Range> AxisRanges(int destCount, int sourceCount)
{
  const float scale = static_cast<float>(sourceCount) / static_cast<float>(destCount);
  std::vector<Range> ranges(static_cast<size_t>(destCount));
  for (int k = 0; k < destCount; ++k)
  {
    const float t0 = (static_cast<float>(k) - 0.5f) * scale;
    const int a = std::min(sourceCount - 1, std::max(0, RoundHalfAway(t0)));
    const int b = std::min(sourceCount - 1, std::max(0, RoundHalfAway(t0 + scale)));
    if (a == b)
    {
      ranges[k] = Range{a, 1};
      continue;
    }
    const int f = (t0 + scale - static_cast<float>(b)) >= (static_cast<float>(b) - t0) ? 1 : 0;
    ranges[k] = Range{a + f, b - a};
  }
  return ranges;
}

// The four bytes of a pixel spread into 16-bit lanes (blue, red, green, alpha from the bottom), so that
// up to 257 pixels add without one lane spilling into the next.
inline uint64_t Spread(uint32 pixel)
{
  return (pixel & 0x00FF00FFu) | (static_cast<uint64_t>(pixel & 0xFF00FF00u) << 24);
}

// The mean of each byte over a block of source pixels: sum x (1 / count) in single precision, rint.
uint32 Average(const uint32* top, int stride, const Range& columns, const Range& rows, int count)
{
  uint32 totals[4] = {0, 0, 0, 0}; // blue, red, green, alpha
  uint64_t lanes = 0;
  int inLanes = 0;
  auto flush = [&]() {
    for (int lane = 0; lane < 4; ++lane)
      totals[lane] += static_cast<uint32>(lanes >> (16 * lane) & 0xFFFF);
    lanes = 0;
    inLanes = 0;
  };
  for (int row = 0; row < rows.count; ++row)
  {
    const uint32* line = top + static_cast<ptrdiff_t>(row) * stride + columns.first;
    for (int i = 0; i < columns.count; ++i)
    {
      lanes += Spread(line[i]);
      if (++inLanes == 257)
        flush();
    }
  }
  flush();
  const float scale = 1.0f / static_cast<float>(count);
  auto mean = [scale](uint32 total) { return static_cast<uint32>(PixelMath::RoundFloat(static_cast<float>(total) * scale)); };
  return mean(totals[3]) << 24 | mean(totals[1]) << 16 | mean(totals[2]) << 8 | mean(totals[0]);
}

bool AllSingle(const std::vector<Range>& ranges)
{
  for (const Range& range : ranges)
    if (range.count != 1)
      return false;
  return true;
}

} // namespace

void StretchBlit(const uint32* source, int sourceStride, const Rect& sourceRect, uint32* dest, int destStride,
                 const Rect& destRect)
{
  if (source == nullptr || dest == nullptr || sourceRect.IsEmpty() || destRect.IsEmpty())
    return;
  if (sourceRect.Width() == destRect.Width() && sourceRect.Height() == destRect.Height())
  {
    BlitPixels(false, source, sourceStride, sourceRect, dest, destStride, Point(destRect.left, destRect.top), 255);
    return;
  }
  const Rect from(std::max(0, sourceRect.left), std::min(sourceStride - 1, sourceRect.right), std::max(0, sourceRect.top),
                  sourceRect.bottom);
  const Rect to(std::max(0, destRect.left), std::min(destStride - 1, destRect.right), std::max(0, destRect.top),
                destRect.bottom);
  if (from.IsEmpty() || to.IsEmpty())
    return;
  const std::vector<Range> columns = AxisRanges(to.Width(), from.Width());
  const std::vector<Range> rows = AxisRanges(to.Height(), from.Height());
  const bool nearest = AllSingle(columns) && AllSingle(rows);

  // Sums run separably: each destination row first adds its source rows column by column (in 16-bit
  // lanes, which hold up to 257 pixels), then each pixel adds its columns of that row.
  std::vector<uint64_t> columnSums(nearest ? 0 : static_cast<size_t>(from.Width()));
  for (int y = 0; y < to.Height(); ++y)
  {
    uint32* out = dest + static_cast<ptrdiff_t>(to.top + y) * destStride + to.left;
    const uint32* top = source + static_cast<ptrdiff_t>(from.top + rows[y].first) * sourceStride + from.left;
    if (nearest)
    {
      for (int x = 0; x < to.Width(); ++x)
        out[x] = top[columns[x].first];
      continue;
    }
    const Range& rowRange = rows[y];
    std::fill(columnSums.begin(), columnSums.end(), 0);
    if (rowRange.count <= 257)
    {
      for (int row = 0; row < rowRange.count; ++row)
      {
        const uint32* line = top + static_cast<ptrdiff_t>(row) * sourceStride;
        for (size_t i = 0; i < columnSums.size(); ++i)
          columnSums[i] += Spread(line[i]);
      }
    }
    int lastCount = 0;
    float scale = 1.0f;
    for (int x = 0; x < to.Width(); ++x)
    {
      const Range& column = columns[x];
      const int count = column.count * rowRange.count;
      if (count == 1)
      {
        out[x] = top[column.first];
        continue;
      }
      if (count > 257)
      {
        out[x] = Average(top, sourceStride, column, rowRange, count);
        continue;
      }
      uint64_t lanes = 0;
      for (int i = 0; i < column.count; ++i)
        lanes += columnSums[static_cast<size_t>(column.first + i)];
      if (count != lastCount)
      {
        lastCount = count;
        scale = 1.0f / static_cast<float>(count);
      }
      auto mean = [scale, lanes](int lane) {
        return static_cast<uint32>(PixelMath::RoundFloat(static_cast<float>(lanes >> (16 * lane) & 0xFFFF) * scale));
      };
      out[x] = mean(3) << 24 | mean(1) << 16 | mean(2) << 8 | mean(0);
    }
  }
}

void StretchBlit(const DIBits* source, const Rect& sourceRect, DIBits* dest, const Rect& destRect)
{
  if (source == nullptr || dest == nullptr)
    return;
  dest->m_bHasTransparency = source->m_bHasTransparency;
  const Rect from = Rect::Intersect(sourceRect, source->GetRect());
  const Rect to = Rect::Intersect(destRect, dest->GetRect());
  if (from.IsEmpty() || to.IsEmpty() || !source->m_pPixels || !dest->m_pPixels)
    return;
  StretchBlit(source->GetPixels(), source->m_nStride, from, dest->GetPixels(), dest->m_nStride, to);
}

void StretchBlit(const boost::shared_ptr<DIBits>& source, const Rect& sourceRect, const boost::shared_ptr<DIBits>& dest,
                 const Rect& destRect)
{
  StretchBlit(source.get(), sourceRect, dest.get(), destRect);
}

} // namespace UI
