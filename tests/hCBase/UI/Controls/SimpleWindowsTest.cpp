/*
 * Tests three small windows that show an image, a rectangle and a line, by painting them into a
 * frame and comparing pixels with computed values. The bitmap tests build on an image whose pixels
 * tell their own position, so that a shift or a wrong crop is visible. Others look at the state
 * left by construction, such as the default rectangle, the layout mode and the colour taken from a
 * palette. Rectangles are written as left, right, top, bottom, with both ends inside the window.
 */
#include "ControlTest.h"

#include "UI/Controls/Bitmap.h"
#include "UI/Controls/Box.h"
#include "UI/Controls/Line.h"
#include "UI/Drawing/DIBits.h"

#include <string>

namespace {

// Puts x * 16 + y into the low byte, so pixels differ as long as y stays below 16: (1, 1) is 17,
// and (9, 9) in the largest image is 153. Rows are stepped by the stride, which need not equal the
// width.
boost::shared_ptr<UI::DIBits> Checker(int width, int height)
{
  boost::shared_ptr<UI::DIBits> image = UI::DIBits::Create(UI::Size(width, height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image->GetPixels()[y * image->m_nStride + x] = 0xFF000000u | static_cast<uint32_t>(x * 16 + y);
  return image;
}

class SimpleWindowsTest : public hc::test::ControlTest
{
};

TEST_F(SimpleWindowsTest, BitmapIsCentredAndClippedWithNegativeOffsets)
{
  struct Row
  {
    int windowWidth, windowHeight, imageWidth, imageHeight;
  };
  // The first two rows have a window larger than the image, the last two an image larger than the
  // window, which gives negative offsets.
  const Row rows[] = { { 20, 10, 6, 4 }, { 21, 11, 6, 4 }, { 4, 3, 9, 8 }, { 5, 5, 10, 10 } };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.windowWidth) + "x" + std::to_string(row.windowHeight) + " image " +
                 std::to_string(row.imageWidth) + "x" + std::to_string(row.imageHeight));
    boost::shared_ptr<UI::DIBits> image = Checker(row.imageWidth, row.imageHeight);
    UI::Bitmap* bitmap = new UI::Bitmap(m_pFrame.get(), nullptr, String("Bitmap"), image, UI::Point(30, 40), 0);
    // Has to come before SetRect, because a bitmap that sizes itself keeps its image's size
    // whatever rectangle it is given.
    bitmap->SetAutoSize(false);
    bitmap->SetRect(30, 40, row.windowWidth, row.windowHeight);
    auto painted = Paint(0xFF00FF00u);
    // The halves are taken separately, which matters for odd sizes: 5 / 2 - 10 / 2 is -3, whereas
    // (5 - 10) / 2 would be -2.
    const int dx = row.windowWidth / 2 - row.imageWidth / 2;
    const int dy = row.windowHeight / 2 - row.imageHeight / 2;
    for (int y = 0; y < row.windowHeight; ++y) {
      for (int x = 0; x < row.windowWidth; ++x) {
        // Back from window to image coordinates. With dx at -3, window column 0 shows image column
        // 3, so the surplus is cropped on both sides.
        const int ix = x - dx, iy = y - dy;
        const bool inside = ix >= 0 && iy >= 0 && ix < row.imageWidth && iy < row.imageHeight;
        const uint32_t expected = inside ? image->GetPixels()[iy * image->m_nStride + ix] : 0xFF00FF00u;
        ASSERT_EQ(PixelAt(*painted, 30 + x, 40 + y), expected) << x << "," << y;
      }
    }
    // Nothing outside the window.
    EXPECT_EQ(PixelAt(*painted, 29, 40), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(*painted, 30 + row.windowWidth, 40), 0xFF00FF00u);
    // The next row's bitmap stands at the same place, and this one would otherwise still be
    // painted there.
    delete bitmap;
  }
}

TEST_F(SimpleWindowsTest, BitmapSizesToItsImageAndReportsClicksOnceEnabled)
{
  UI::Bitmap* bitmap = new UI::Bitmap(m_pFrame.get(), nullptr, String("Bitmap"));
  bitmap->SetRect(0, 0, 30, 20);
  // Without an image there is nothing to size to, so the rectangle is kept as given.
  EXPECT_EQ(bitmap->GetWidth(), 30);
  EXPECT_FALSE(bitmap->IsEnabled());
  auto painted = Paint(0xFF123456u);
  EXPECT_EQ(PixelAt(*painted, 5, 5), 0xFF123456u);
  bitmap->SetImage(Checker(7, 5));
  EXPECT_EQ(bitmap->GetWidth(), 7);
  EXPECT_EQ(bitmap->GetHeight(), 5);
  // Once an image is set the size is fixed by it, and the request for 50 by 50 leaves the width at
  // 7.
  bitmap->SetRect(0, 0, 50, 50);
  EXPECT_EQ(bitmap->GetWidth(), 7);

  hc::test::SignalLog log;
  bitmap->m_clicked.Connect(log.Recorder("clicked"));
  bitmap->m_doubleClicked.Connect(log.Recorder("double"));
  bitmap->m_rightClicked.Connect(log.Recorder("right"));
  Mouse(UI::kMouseLeftDown, 2, 2);
  // A bitmap starts out disabled and reports nothing until it is enabled.
  EXPECT_EQ(log.Joined(), "");
  bitmap->SetEnabled(true);
  EXPECT_TRUE(Mouse(UI::kMouseLeftDown, 2, 2));
  Mouse(UI::kMouseLeftUp, 2, 2);
  EXPECT_TRUE(Mouse(UI::kMouseLeftDblClk, 2, 2));
  Mouse(UI::kMouseRightDown, 2, 2);
  // The press, release and double click together log two clicks before the double one.
  EXPECT_EQ(log.Joined(), "clicked,clicked,double,right");
  // With the flag off the bitmap no longer claims the press, so the mouse call returns false.
  bitmap->m_bConsumesClicks = false;
  EXPECT_FALSE(Mouse(UI::kMouseLeftDown, 2, 2));
}

TEST_F(SimpleWindowsTest, TintingChangesOnlyTheBitmapsOwnCopy)
{
  boost::shared_ptr<UI::DIBits> shared = Checker(4, 4);
  shared->GetPixels()[0] = 0x80FF0000u;
  UI::Bitmap* first = new UI::Bitmap(m_pFrame.get(), nullptr, String("First"), shared, UI::Point(0, 0), 0);
  UI::Bitmap* second = new UI::Bitmap(m_pFrame.get(), nullptr, String("Second"), shared, UI::Point(10, 0), 0);
  // Replaces the colour and keeps the alpha of the pixel: 0x80FF0000 becomes 0x800000FF. The image
  // is shared by two bitmaps, so this one must copy it before writing.
  first->SetImageRGB(0x0000FF);
  EXPECT_EQ(first->GetImage()->GetPixels()[0], 0x800000FFu);
  EXPECT_EQ(first->GetImage()->GetPixels()[5], 0xFF0000FFu);
  EXPECT_EQ(shared->GetPixels()[0], 0x80FF0000u);
  // The second bitmap still holds the very same image object, not an equal copy.
  EXPECT_EQ(second->GetImage(), shared);
  EXPECT_EQ(second->GetImage()->GetPixels()[5], static_cast<uint32_t>(0xFF000000u | (1 * 16 + 1)));
}

TEST_F(SimpleWindowsTest, BoxFillsOrOutlinesAtTheEffectiveAlpha)
{
  // The first flag asks for an outline, so false gives a filled box. It covers x 2 to 11 and y 3
  // to 8, which makes x 12 the first column outside.
  UI::Box* filled = new UI::Box(m_pFrame.get(), nullptr, String("Filled"), false, 0,
                                checked_value<unsigned int>(0xFFFFFFFFu), checked_value<UI::Rect>(UI::Rect(2, 11, 3, 8)));
  UI::Box* outlined = new UI::Box(m_pFrame.get(), nullptr, String("Outlined"), true, 0,
                                  checked_value<unsigned int>(0xFFFFFFFFu),
                                  checked_value<UI::Rect>(UI::Rect(20, 29, 3, 8)));
  filled->SetAlpha(128);
  auto painted = Paint(0xFF000000u);
  // A fill of white at 128 over black is 128 per channel.
  EXPECT_EQ(PixelAt(*painted, 2, 3), 0xFF808080u);
  EXPECT_EQ(PixelAt(*painted, 11, 8), 0xFF808080u);
  EXPECT_EQ(PixelAt(*painted, 12, 8), 0xFF000000u);
  EXPECT_EQ(PixelAt(*painted, 20, 3), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(*painted, 29, 8), 0xFFFFFFFFu);
  // A point inside the outlined box, black until SetFilled turns the same window into a filled
  // one.
  EXPECT_EQ(PixelAt(*painted, 25, 5), 0xFF000000u);
  outlined->SetFilled(true);
  painted = Paint(0xFF000000u);
  EXPECT_EQ(PixelAt(*painted, 25, 5), 0xFFFFFFFFu);
}

TEST_F(SimpleWindowsTest, BoxAndLineWithoutRectAreHundredSquare)
{
  UI::Box* box = new UI::Box(m_pFrame.get(), nullptr, String("Box"), false, 3);
  // Both ends count, so 0 to 99 is a width of 100.
  EXPECT_EQ(box->m_rect, UI::Rect(0, 99, 0, 99));
  EXPECT_EQ(box->m_layoutMode, 3);
  EXPECT_TRUE(box->IsEnabled());
  UI::Line* line = new UI::Line(m_pFrame.get(), nullptr, String("Line"), 4);
  EXPECT_EQ(line->m_rect, UI::Rect(0, 99, 0, 99));
  EXPECT_EQ(line->m_layoutMode, 4);
  EXPECT_FALSE(line->IsEnabled());
}

TEST_F(SimpleWindowsTest, LineRunsCornerToCorner)
{
  // Top and bottom are the same row, which gives a line one pixel high that includes both end
  // columns.
  UI::Line* horizontal = new UI::Line(m_pFrame.get(), nullptr, String("H"), 0,
                                      checked_value<UI::Rect>(UI::Rect(5, 14, 2, 2)),
                                      checked_value<unsigned int>(0xFFFF0000u));
  UI::Line* diagonal = new UI::Line(m_pFrame.get(), nullptr, String("D"), 0,
                                    checked_value<UI::Rect>(UI::Rect(30, 34, 10, 12)),
                                    checked_value<unsigned int>(0xFF00FF00u));
  (void)horizontal;
  (void)diagonal;
  auto painted = Paint(0xFF000000u);
  for (int x = 5; x <= 14; ++x)
    EXPECT_EQ(PixelAt(*painted, x, 2), 0xFFFF0000u) << x;
  EXPECT_EQ(PixelAt(*painted, 15, 2), 0xFF000000u);
  EXPECT_EQ(PixelAt(*painted, 5, 3), 0xFF000000u);
  // (0, 0) to (4, 2) plots (0, 0), (1, 1), (2, 1), (3, 2), (4, 2).
  const int plotted[][2] = { { 0, 0 }, { 1, 1 }, { 2, 1 }, { 3, 2 }, { 4, 2 } };
  for (const auto& p : plotted)
    EXPECT_EQ(PixelAt(*painted, 30 + p[0], 10 + p[1]), 0xFF00FF00u) << p[0] << "," << p[1];
  // The line passes exactly halfway between rows at offset 1, since 1 x 2 / 4 = 0.5. The lower
  // pixel at (1, 1) is taken, so this upper one must stay black.
  EXPECT_EQ(PixelAt(*painted, 31, 10), 0xFF000000u);
}

TEST_F(SimpleWindowsTest, PaletteRulesOfBoxAndLine)
{
  // The stored colour carries its own alpha. Box and line split it, keeping an opaque colour and
  // 0x80 as the window's alpha.
  m_pCanvas->SetPaletteColor(String("Half"), 0x80102030u);
  UI::Box* box = new UI::Box(m_pFrame.get(), nullptr, String("Box"), false, 0,
                             checked_value<unsigned int>(0xFF445566u), checked_value<UI::Rect>(),
                             checked_value<String>(String("Half")));
  // The palette name wins over the explicit colour when the name is known.
  EXPECT_EQ(box->m_uColor, 0xFF102030u);
  EXPECT_EQ(box->m_uAlpha, 0x80);
  UI::Box* unknownBox = new UI::Box(m_pFrame.get(), nullptr, String("Box2"), false, 0,
                                    checked_value<unsigned int>(0xFF445566u), checked_value<UI::Rect>(),
                                    checked_value<String>(String("Missing")));
  // With an unknown name the box falls back to the explicit colour at full alpha, unlike the line
  // below.
  EXPECT_EQ(unknownBox->m_uColor, 0xFF445566u);
  EXPECT_EQ(unknownBox->m_uAlpha, 255);

  UI::Line* line = new UI::Line(m_pFrame.get(), nullptr, String("Line"), 0, checked_value<UI::Rect>(),
                                checked_value<unsigned int>(0xFF445566u), checked_value<String>(String("Half")));
  EXPECT_EQ(line->m_uColor, 0xFF102030u);
  EXPECT_EQ(line->m_uAlpha, 0x80);
  UI::Line* unknownLine = new UI::Line(m_pFrame.get(), nullptr, String("Line2"), 0, checked_value<UI::Rect>(),
                                       checked_value<unsigned int>(0xFF445566u),
                                       checked_value<String>(String("Missing")));
  // A line whose palette colour is missing vanishes.
  EXPECT_EQ(unknownLine->m_uAlpha, 0);
  // The mask leaves out the top byte, so only the red, green and blue parts are required to be
  // zero.
  EXPECT_EQ(unknownLine->m_uColor & 0x00FFFFFFu, 0u);
}

} // namespace
