/*
 * Checks the pixels and hot spots of CursorBitmap without opening a window. The expected images
 * are worked out or written down here and compared with what ToARGB returns, row by row from the
 * top left. Together the two tests cover the drawn badges, the mapping of two one-bit planes to
 * colours, and the built-in kinds with their variants.
 */
#include "UI/Native/CursorBitmap.h"

#include <gtest/gtest.h>

#include <vector>

using UI::Point;
using UI::Native::CursorBitmap;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kClear = 0u;

uint32_t At(const std::vector<uint32_t>& pixels, int x, int y)
{
  // Fits bitmaps 32 pixels wide only: (11, 11) is index 11 * 32 + 11 = 363.
  return pixels[static_cast<size_t>(y * 32 + x)];
}

} // namespace

TEST(CursorBitmapTest, BadgesArePlusOrMinusWithAShadowOnePixelRightAndDown)
{
  const CursorBitmap empty(32, 32, nullptr, nullptr);
  CursorBitmap plus = empty;
  ASSERT_TRUE(plus.DrawBadge(1, Point(8, 8)));
  const std::vector<uint32_t> p = plus.ToARGB();
  // Expected independently: the plus arms and their shadow, everything else left transparent.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
    {
      const int dx = x - 8, dy = y - 8;
      uint32_t expected = kClear;
      // White is tested first because the plus covers its own shadow where they meet: offset (2,
      // 3) belongs to both and must be white.
      if (dx >= 0 && dx <= 4 && dy >= 0 && dy <= 4 && (dx == 2 || dy == 2))
        expected = kWhite;
      else if (dx >= 1 && dx <= 5 && dy >= 1 && dy <= 5 && (dx == 3 || dy == 3))
        expected = kBlack;
      ASSERT_EQ(expected, At(p, x, y)) << x << "," << y;
    }
  EXPECT_EQ(kWhite, At(p, 10, 10));
  EXPECT_EQ(kBlack, At(p, 11, 11));

  CursorBitmap minus = empty;
  ASSERT_TRUE(minus.DrawBadge(2, Point(10, 10)));
  const std::vector<uint32_t> m = minus.ToARGB();
  int white = 0, black = 0;
  for (uint32_t pixel : m)
  {
    white += pixel == kWhite;
    black += pixel == kBlack;
  }
  // The bar lies on row 12 from x 10 to 14 and its shadow on row 13 from x 11 to 15. They share no
  // pixel, so all five of each remain visible.
  EXPECT_EQ(5, white);
  EXPECT_EQ(5, black);
  EXPECT_EQ(kWhite, At(m, 10, 12));
  EXPECT_EQ(kBlack, At(m, 15, 13));
  EXPECT_EQ(kClear, At(m, 10, 13));

  // A bitmap of 12 by 12 refuses the badge, even at its top left corner.
  CursorBitmap narrow(12, 12, nullptr, nullptr);
  EXPECT_FALSE(narrow.DrawBadge(1, Point(0, 0)));
}

TEST(CursorBitmapTest, PlanesMapToArgbAndBuiltInKindsHaveTheirHotSpotsAndVariants)
{
  // First plane: set bit transparent; second plane: set bit white.
  uint8_t first[2] = {0x0F, 0xFF};
  uint8_t second[2] = {0x30, 0x00};
  // Each byte is one row of eight pixels, highest bit leftmost. In row 0, 0x0F leaves the first
  // four pixels opaque and 0x30 makes the third and fourth of them white; in row 1, 0xFF clears
  // everything.
  const CursorBitmap bitmap(8, 2, first, second);
  const std::vector<uint32_t> pixels = bitmap.ToARGB();
  const std::vector<uint32_t> expected = {kBlack, kBlack, kWhite, kWhite, kClear, kClear, kClear, kClear,
                                          kClear, kClear, kClear, kClear, kClear, kClear, kClear, kClear};
  EXPECT_EQ(expected, pixels);

  struct Case
  {
    int kind;
    Point hotSpot;
    bool bVariants;
    bool bVisible;
  };
  const std::vector<Case> kinds = {
    {8, Point(0, 0), false, false},  {10, Point(8, 3), false, false}, {12, Point(5, 5), false, true},
    {13, Point(5, 5), false, true},  {14, Point(4, 7), true, true},   {15, Point(7, 3), true, true},
    {16, Point(6, 7), true, true},   {17, Point(8, 3), false, true},  {19, Point(0, 0), true, true},
    {20, Point(7, 6), true, true},
  };
  for (const Case& c : kinds)
  {
    // Starts at a point no case expects, so the kinds whose hot spot is (0, 0) pass only if
    // BuiltIn really wrote it.
    Point hot(-1, -1);
    const CursorBitmap plain = CursorBitmap::BuiltIn(c.kind, 0, &hot);
    ASSERT_EQ(32, plain.GetWidth()) << c.kind;
    EXPECT_EQ(c.hotSpot, hot) << c.kind;
    const std::vector<uint32_t> argb = plain.ToARGB();
    bool bAnyOpaque = false;
    for (uint32_t pixel : argb)
      bAnyOpaque |= pixel != kClear;
    EXPECT_EQ(c.bVisible, bAnyOpaque) << c.kind;
    // A kind without variants must give an empty bitmap for 1 and 2; a kind with them must give an
    // image that differs from the plain one.
    for (int variant = 1; variant <= 2; ++variant)
    {
      const CursorBitmap badged = CursorBitmap::BuiltIn(c.kind, variant);
      EXPECT_EQ(c.bVariants, !badged.IsEmpty()) << c.kind << " variant " << variant;
      if (c.bVariants)
      {
        EXPECT_NE(argb, badged.ToARGB()) << c.kind << " variant " << variant;
      }
    }
    EXPECT_TRUE(CursorBitmap::BuiltIn(c.kind, 3).IsEmpty());
  }
  EXPECT_TRUE(CursorBitmap::BuiltIn(0, 0).IsEmpty());
  EXPECT_TRUE(CursorBitmap::BuiltIn(21, 0).IsEmpty());

  // The I-beam is 15 pixels high.
  const std::vector<uint32_t> ibeam = CursorBitmap::BuiltIn(14, 0).ToARGB();
  // Fifteen rows are 0 to 14, so row 14 is the last one drawn and row 15 is already clear.
  EXPECT_EQ(kBlack, At(ibeam, 4, 14));
  EXPECT_EQ(kClear, At(ibeam, 4, 15));
}
