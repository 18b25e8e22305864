/*
 * Checks box-filter scaling and the nine-patch images built from fixed borders and a stretched
 * middle. SourceRange gives the source indices behind one destination index, and ReferenceStretch
 * averages them over both axes to predict what StretchBlit writes. The StretchableBits tests read
 * their image through the resource override that SetUp installs, so it has to be in place before
 * an image is loaded. They compare pointers as well as pixels, because loaded images and built
 * results are shared.
 */
#include "PngFixtures.h"
#include "ReferencePixels.h"

#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/EmbeddedPNG.h"
#include "UI/Drawing/StretchBlit.h"
#include "UI/Drawing/StretchableBits.h"

#include <gtest/gtest.h>

namespace {

using UI::DIBits;
using UI::Rect;
using UI::Size;

// The box filter of one axis, restated: destination index k averages the source indices it returns.
std::vector<int> SourceRange(int k, int destCount, int sourceCount)
{
  const float s = static_cast<float>(sourceCount) / static_cast<float>(destCount);
  // Rounds halves away from zero, for negative values too; a plain cast would cut toward zero.
  auto round = [](float v) { return static_cast<int>(v < 0 ? v - 0.5f : v + 0.5f); };
  auto clamp = [sourceCount](int v) { return std::min(sourceCount - 1, std::max(0, v)); };
  // The window is s wide but starts half a destination pixel early. From 8 to 4 pixels, s = 2 and
  // k = 1 gives the window 1 to 3.
  const float t0 = (k - 0.5f) * s;
  const int a = clamp(round(t0));
  const int b = clamp(round(t0 + s));
  if (a == b)
    return {a};
  // Only one end of a..b is kept: the upper one if the window reaches at least as far past b as b
  // lies past its start. For the window 1 to 3 that is 0 against 2, so f = 0 and the range is 1,
  // 2. It holds b - a indices, so it is never empty here.
  const int f = (t0 + s - b) >= (b - t0) ? 1 : 0;
  std::vector<int> range;
  for (int i = a + f; i <= b + f - 1; ++i)
    range.push_back(i);
  return range;
}

ref::Image ReferenceStretch(const DIBits& source, const Rect& from, int destWidth, int destHeight)
{
  ref::Image out(destWidth, destHeight, 0);
  for (int y = 0; y < destHeight; ++y)
    for (int x = 0; x < destWidth; ++x)
    {
      const std::vector<int> rows = SourceRange(y, destHeight, from.Height());
      const std::vector<int> columns = SourceRange(x, destWidth, from.Width());
      // Alpha is summed like the other channels, and colors are not weighted by it.
      uint32 sums[4] = {0, 0, 0, 0};
      for (int row : rows)
        for (int column : columns)
          for (int c = 0; c < 4; ++c)
            sums[c] += (source.m_pPixels[(from.top + row) * source.m_nStride + from.left + column] >> (8 * c)) & 0xFF;
      const int count = static_cast<int>(rows.size() * columns.size());
      uint32 pixel = 0;
      // A single source pixel is copied exactly. Larger blocks multiply by the reciprocal and
      // round to nearest, which a truncating integer division would not match.
      for (int c = 0; c < 4; ++c)
        pixel |= static_cast<uint32>(count >= 2 ? ref::Rint(sums[c] * (1.0f / count)) : sums[c]) << (8 * c);
      out.at(x, y) = pixel;
    }
  return out;
}

TEST(StretchBlitTest, ExamplesOfTheRule)
{
  boost::shared_ptr<DIBits> one = DIBits::Create(Size(1, 1), 0x7F123456u);
  boost::shared_ptr<DIBits> big = DIBits::Create(Size(5, 5), 0u);
  UI::StretchBlit(one, one->GetRect(), big, big->GetRect());
  for (int i = 0; i < 25; ++i)
    ASSERT_EQ(0x7F123456u, big->m_pPixels[i]);

  // [0, 100, 200, 50] to two pixels: [0, 150], the last source pixel unused.
  boost::shared_ptr<DIBits> row = DIBits::Create(Size(4, 1));
  // The values sit in the lowest channel with alpha 0, so the average also shows that transparent
  // pixels count in full.
  const uint32 values[4] = {0, 100, 200, 50};
  for (int i = 0; i < 4; ++i)
    row->m_pPixels[i] = values[i];
  boost::shared_ptr<DIBits> half = DIBits::Create(Size(2, 1), 0u);
  UI::StretchBlit(row, row->GetRect(), half, half->GetRect());
  EXPECT_EQ(0u, half->m_pPixels[0]);
  EXPECT_EQ(150u, half->m_pPixels[1]);

  // The half-pixel shift when halving: destination k >= 1 takes sources 2k - 1 and 2k.
  boost::shared_ptr<DIBits> ramp = DIBits::Create(Size(8, 1));
  // The first destination pixel takes source 0 alone, since its window starts before the image.
  // The next averages 10 and 20 to 15.
  for (int i = 0; i < 8; ++i)
    ramp->m_pPixels[i] = 10u * i;
  boost::shared_ptr<DIBits> quarter = DIBits::Create(Size(4, 1), 0u);
  UI::StretchBlit(ramp, ramp->GetRect(), quarter, quarter->GetRect());
  EXPECT_EQ((std::vector<uint32>{0, 15, 35, 55}),
            (std::vector<uint32>{quarter->m_pPixels[0], quarter->m_pPixels[1], quarter->m_pPixels[2], quarter->m_pPixels[3]}));

  // Equal sizes copy exactly, alpha 0 included, and carry the transparency flag.
  boost::shared_ptr<DIBits> clear = DIBits::Create(Size(2, 2), 0x00ABCDEFu);
  clear->m_bHasTransparency = true;
  boost::shared_ptr<DIBits> target = DIBits::Create(Size(4, 4), 0xFFFFFFFFu);
  UI::StretchBlit(clear, clear->GetRect(), target, Rect(1, 2, 1, 2));
  // Index 5 is pixel (1, 1), the top left of the destination rectangle.
  EXPECT_EQ(0x00ABCDEFu, target->m_pPixels[5]);
  EXPECT_EQ(0xFFFFFFFFu, target->m_pPixels[0]);
  EXPECT_TRUE(target->m_bHasTransparency);
  // Null images and a source rectangle wholly outside the image must leave the target as it was.
  UI::StretchBlit(static_cast<const DIBits*>(nullptr), Rect(0, 1, 0, 1), target.get(), Rect(0, 1, 0, 1));
  UI::StretchBlit(clear.get(), Rect(0, 1, 0, 1), nullptr, Rect(0, 1, 0, 1));
  UI::StretchBlit(clear, Rect(5, 9, 5, 9), target, target->GetRect());
  EXPECT_EQ(0xFFFFFFFFu, target->m_pPixels[0]);
}

TEST(StretchBlitTest, MatchesTheBoxFilterForMixedScales)
{
  ref::Noise noise(3);
  boost::shared_ptr<DIBits> source = DIBits::Create(Size(37, 23));
  for (int i = 0; i < 37 * 23; ++i)
    source->m_pPixels[i] = noise.Next();
  // The cases mix shrinking and enlarging per axis: 37 by 23 to 13 by 40 shrinks the width and
  // enlarges the height. Rect(5, 5, 0, 22) is a single column.
  const struct
  {
    Rect from;
    int width, height;
  } cases[] = {{Rect(0, 36, 0, 22), 11, 7},  {Rect(0, 36, 0, 22), 13, 40}, {Rect(3, 30, 2, 20), 70, 9},
               {Rect(5, 5, 0, 22), 4, 3},    {Rect(0, 36, 0, 22), 36, 22}, {Rect(1, 8, 1, 8), 3, 3}};
  for (const auto& c : cases)
  {
    // The extra two columns and one row form a margin that the blit must not touch; the comparison
    // starts past it.
    boost::shared_ptr<DIBits> dest = DIBits::Create(Size(c.width + 2, c.height + 1), 0x11111111u);
    UI::StretchBlit(source, c.from, dest, Rect(2, c.width + 1, 1, c.height));
    const ref::Image expected = ReferenceStretch(*source, c.from, c.width, c.height);
    EXPECT_TRUE(ref::SamePixels(dest->GetPixels() + dest->m_nStride + 2, dest->m_nStride, expected))
      << c.from.ToString().c_str() << " to " << c.width << "x" << c.height;
    EXPECT_EQ(0x11111111u, dest->m_pPixels[0]);
  }
  // Blocks of more than 257 source pixels, and columns of more than 257 rows.
  boost::shared_ptr<DIBits> tall = DIBits::Create(Size(40, 700));
  for (int i = 0; i < 40 * 700; ++i)
    tall->m_pPixels[i] = noise.Next();
  // 257 bytes of 255 add up to 65535, so longer sums no longer fit 16 bits. For 2 by 1, the first
  // pixel already averages 10 columns by 350 rows.
  for (const Size& size : {Size(2, 1), Size(1, 3), Size(3, 2)})
  {
    boost::shared_ptr<DIBits> dest = DIBits::Create(size, 0u);
    UI::StretchBlit(tall, tall->GetRect(), dest, dest->GetRect());
    EXPECT_TRUE(ref::SamePixels(dest->GetPixels(), dest->m_nStride,
                                ReferenceStretch(*tall, tall->GetRect(), size.width, size.height)))
      << size.width << "x" << size.height;
  }
}

class StretchableBitsTest : public ::testing::Test
{
protected:
  // Runs before each test of this class, ahead of the first image load.
  void SetUp() override { fixture::UseAsResources(); }
};

// The pixel of the fixture nine-patch (borders 3) at a position of a result of width w and height h.
uint32 NinePatchAt(int x, int y, int w, int h)
{
  // Corners must be tested before edges, since a corner pixel also satisfies the plain top or left
  // test.
  const bool left = x < 3, right = x >= w - 3, top = y < 3, bottom = y >= h - 3;
  if (top && left)
    return 0x80FF0000u;
  if (top && right)
    return 0x8000FF00u;
  if (bottom && left)
    return 0x800000FFu;
  if (bottom && right)
    return 0x80FFFFFFu;
  if (top)
    return 0xFF646464u;
  if (bottom)
    return 0xFF787878u;
  if (left)
    return 0xFF8C8C8Cu;
  if (right)
    return 0xFFA0A0A0u;
  return 0xFFC8C8C8u;
}

TEST_F(StretchableBitsTest, BuildsAtTheImageSizeAndStretchesTheMiddle)
{
  UI::StretchableBits bits("ninepatch.png", 3, 3, 3, 3);
  EXPECT_EQ(Size(12, 12), bits.GetSourceSize());
  ASSERT_EQ(Size(12, 12), bits.GetSize());
  // Holding this pointer keeps the first result alive, so its pixels can be checked after the
  // rebuild.
  boost::shared_ptr<DIBits> first = bits.GetDIBits();
  EXPECT_TRUE(first->m_bHasTransparency);
  bits.SetSize(12, 12);
  EXPECT_EQ(first, bits.GetDIBits()) << "the same size builds nothing";
  bits.SetSize(30, 20);
  ASSERT_NE(first, bits.GetDIBits());
  EXPECT_EQ(Rect(0, 29, 0, 19), bits.GetRect());
  EXPECT_EQ(30, bits.GetWidth());
  EXPECT_EQ(20, bits.GetHeight());
  ref::Image expected(30, 20, 0);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x)
      expected.at(x, y) = NinePatchAt(x, y, 30, 20);
  EXPECT_TRUE(ref::SamePixels(bits.GetBits()->GetPixels(), 30, expected));
  EXPECT_EQ(0x80FF0000u, first->m_pPixels[0]) << "an earlier result stays as it was";
  EXPECT_EQ(12, first->m_nWidth);
  // Changing the width alone keeps the height of 20.
  bits.SetWidth(14);
  EXPECT_EQ(Size(14, 20), bits.GetSize());
}

TEST_F(StretchableBitsTest, BordersAsLargeAsTheSizeDrawOnlyCorners)
{
  UI::StretchableBits bits("ninepatch.png", 4, 4, 4, 4);
  boost::shared_ptr<DIBits> source = UI::LoadEmbeddedPNG("ninepatch.png", true, 0.0f);
  bits.SetSize(8, 8);
  ASSERT_EQ(Size(8, 8), bits.GetSize());
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
    {
      // The borders use up all 8 pixels, so the middle four source columns drop out: column 4 of
      // the result comes from column 8 of the source.
      const int sx = x < 4 ? x : x + 4;
      const int sy = y < 4 ? y : y + 4;
      ASSERT_EQ(source->m_pPixels[sy * 12 + sx], bits.GetBits()->m_pPixels[y * 8 + x]) << x << "," << y;
    }
  boost::shared_ptr<DIBits> built = bits.GetDIBits();
  // A width of 7 is below the 8 that the borders need, so the call is ignored although the height
  // would fit.
  bits.SetSize(7, 20);
  EXPECT_EQ(built, bits.GetDIBits()) << "smaller than the borders: ignored";
}

// Pieces whose source is empty are skipped; what they would have covered stays transparent.
TEST_F(StretchableBitsTest, UncoveredPixelsAreTransparent)
{
  // Borders of 6 and 6 use up the 12-pixel source, so there is nothing to stretch into rows and
  // columns 6 to 13.
  UI::StretchableBits bits("ninepatch.png", 6, 6, 6, 6);
  bits.SetSize(20, 20);
  ASSERT_EQ(Size(20, 20), bits.GetSize());
  const DIBits* result = bits.GetBits();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
    {
      const bool middle = (x >= 6 && x < 14) || (y >= 6 && y < 14);
      if (middle)
      {
        ASSERT_EQ(0u, result->m_pPixels[y * 20 + x]) << x << "," << y;
      }
    }
  EXPECT_EQ(0x80FF0000u, result->m_pPixels[0]);
}

TEST_F(StretchableBitsTest, WithoutASourceEverythingIsEmpty)
{
  UI::StretchableBits bits("missing nine-patch.png", 3, 3, 3, 3);
  // Each call must be harmless without an image, and sizes read -1 rather than 0.
  bits.SetSize(40, 40);
  bits.Rebuild(40, 40);
  bits.SetWidth(50);
  bits.Reload(10.0f);
  bits.SetRGB(0xFFFFFFFFu);
  EXPECT_FALSE(bits.GetDIBits());
  EXPECT_EQ(nullptr, bits.GetBits());
  EXPECT_TRUE(bits.GetRect().IsEmpty());
  EXPECT_EQ(Size(-1, -1), bits.GetSize());
  EXPECT_EQ(-1, bits.GetWidth());
  EXPECT_EQ(-1, bits.GetHeight());
  EXPECT_EQ(Size(-1, -1), bits.GetSourceSize());
  // An image smaller than its borders is never built either.
  UI::StretchableBits small("ninepatch.png", 8, 8, 1, 1);
  EXPECT_EQ(Size(12, 12), small.GetSize()) << "the result is the shared source itself";
}

TEST_F(StretchableBitsTest, SetRGBTintsAPrivateCopy)
{
  // Loaded before the tint, to show afterwards that the shared image kept its pixels.
  boost::shared_ptr<DIBits> cached = UI::LoadEmbeddedPNG("ninepatch.png", true, 0.0f);
  UI::StretchableBits bits("ninepatch.png", 3, 3, 3, 3);
  bits.SetSize(16, 16);
  bits.SetRGB(0xFF123456u);
  EXPECT_EQ(0x80FF0000u, cached->m_pPixels[0]) << "the cached image is shared and stays";
  // Only the color is replaced: the corner keeps its alpha 0x80 although the argument has 0xFF.
  EXPECT_EQ(0x80123456u, bits.GetBits()->m_pPixels[0]);
  EXPECT_EQ(0xFF123456u, bits.GetBits()->m_pPixels[8 * 16 + 8]);
  bits.SetSize(18, 18);
  EXPECT_EQ(0xFF123456u, bits.GetBits()->m_pPixels[9 * 18 + 9]) << "later builds use the tinted source";
  UI::StretchableBits other("ninepatch.png", 3, 3, 3, 3);
  EXPECT_EQ(0x80FF0000u, other.GetBits()->m_pPixels[0]);
  // Unbuilt: the result was the cached image itself, which must not change either.
  UI::StretchableBits unbuilt("ninepatch.png", 8, 8, 1, 1);
  unbuilt.SetRGB(0xFF000000u);
  EXPECT_EQ(0x80FF0000u, cached->m_pPixels[0]);
  EXPECT_EQ(0x80000000u, unbuilt.GetBits()->m_pPixels[0]);
}

TEST_F(StretchableBitsTest, ReloadRebuildsAtTheNewBrightness)
{
  UI::StretchableBits bits("ninepatch.png", 3, 3, 3, 3);
  bits.SetSize(20, 20);
  bits.Reload(100.0f);
  ASSERT_EQ(Size(20, 20), bits.GetSize());
  uint8 table[256];
  UI::MakeBrightnessTable(100.0f, table);
  // The middle of the nine-patch is grey 200, so each color channel becomes table[200] while alpha
  // stays 255.
  EXPECT_EQ(0xFF000000u | table[200] * 0x010101u, bits.GetBits()->m_pPixels[10 * 20 + 10]);
}

} // namespace
