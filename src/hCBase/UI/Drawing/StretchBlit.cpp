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
    for (int x = 0; x < to.Width(); ++x)
    {
      const Range& column = columns[x];
      const int count = column.count * rows[y].count;
      if (count == 1)
      {
        out[x] = top[column.first];
        continue;
      }
      uint32 sums[4] = {0, 0, 0, 0};
      for (int row = 0; row < rows[y].count; ++row)
      {
        const uint32* line = top + static_cast<ptrdiff_t>(row) * sourceStride + column.first;
        for (int i = 0; i < column.count; ++i)
        {
          const uint32 pixel = line[i];
          sums[0] += pixel & 0xFF;
          sums[1] += (pixel >> 8) & 0xFF;
          sums[2] += (pixel >> 16) & 0xFF;
          sums[3] += pixel >> 24;
        }
      }
      const float scale = 1.0f / static_cast<float>(count);
      uint32 result = 0;
      for (int channel = 0; channel < 4; ++channel)
        result |= static_cast<uint32>(PixelMath::RoundFloat(static_cast<float>(sums[channel]) * scale)) << (8 * channel);
      out[x] = result;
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
