/*
 * Checks a text control by its size, its state and the pixels it paints. MakeText builds the
 * control in the fixture's frame, setters change it, and Paint returns the resulting picture.
 * Expected pictures come from Reference, which makes the drawing calls directly, or from blend
 * values worked out in the test; MaxChannelDifference then reduces two pictures to one number.
 * Setters act on state that the next paint reads, so the order of setter, Paint and check matters
 * throughout.
 */
#include "ControlTest.h"

#include "UI/Controls/Text.h"
#include "UI/Drawing/Size.h"
#include "UI/Text/Font.h"

#include <cstdlib>
#include <string>

namespace {

class TextTest : public hc::test::ControlTest
{
protected:
  // The control sits at (10, 20), and the reference drawings use the same offset. The default
  // colour is opaque white.
  UI::Text* MakeText(const String& text, checked_value<unsigned int> color = checked_value<unsigned int>(0xFFFFFFFFu),
                     bool autoSize = true)
  {
    return new UI::Text(m_pFrame.get(), nullptr, String("Text"), text, checked_value<unsigned int>(), 0,
                        checked_value<UI::Point>(UI::Point(10, 20)), color, checked_value<String>(), autoSize);
  }

  // The reference: the same calls a text window makes, drawn straight into a surface of the client's size.
  boost::shared_ptr<UI::DIBits> Reference(const std::function<void(UI::MemoryDrawContext&)>& draw)
  {
    UI::MemoryDrawContext dc(String("Reference"));
    dc.SetSize(UI::Size(kClientWidth, kClientHeight));
    // The rectangle takes left, right, top and bottom with inclusive ends, hence the - 1. It must
    // come before draw, or it would cover what draw paints.
    dc.DrawRect(UI::Rect(0, kClientWidth - 1, 0, kClientHeight - 1), 1, 0xFF000000u, 255);
    draw(dc);
    return dc.CopyToDIBits();
  }

  // Returns the largest gap found in the three low colour bytes, so 0 means equal colours and
  // 0xFF0000 against 0xFE0000 gives 1. Picture b is read at a's coordinates and must be at least
  // as large.
  static int MaxChannelDifference(const UI::DIBits& a, const UI::DIBits& b)
  {
    int worst = 0;
    for (int y = 0; y < a.m_nHeight; ++y)
      for (int x = 0; x < a.m_nWidth; ++x)
        for (int shift = 0; shift < 24; shift += 8) {
          const int pa = static_cast<int>((PixelAt(a, x, y) >> shift) & 0xFF);
          const int pb = static_cast<int>((PixelAt(b, x, y) >> shift) & 0xFF);
          worst = std::max(worst, std::abs(pa - pb));
        }
    return worst;
  }
};

TEST_F(TextTest, ConstructionAutoSizeAndDefaults)
{
  UI::Text* text = new UI::Text(m_pFrame.get(), nullptr, String("Text"), String("Hello"));
  // A new text starts disabled, which is why the mouse test enables its control first.
  EXPECT_FALSE(text->IsEnabled());
  EXPECT_EQ(text->m_uColor, 0xFFFFFFFFu);
  EXPECT_EQ(text->GetWidth(), Font0().GetStringWidth(String("Hello")));
  EXPECT_EQ(text->GetHeight(), Font0().GetHeight());
  // Auto-size locks the size against placements.
  text->SetRect(3, 4, 500, 500);
  EXPECT_EQ(text->GetWidth(), Font0().GetStringWidth(String("Hello")));
  // Only the size is locked: the position still follows SetRect.
  EXPECT_EQ(text->m_rect.left, 3);

  UI::Text* empty = new UI::Text(m_pFrame.get(), nullptr, String("Empty"), String(""));
  EXPECT_EQ(empty->GetWidth(), 0);
  EXPECT_EQ(empty->GetHeight(), Font0().GetHeight());

  UI::Text* coloured = MakeText(String("x"), checked_value<unsigned int>(0x80FF0000u));
  // The colour argument is split: its top byte 0x80 becomes the alpha, and the stored colour gets
  // 0xFF in its place.
  EXPECT_EQ(coloured->m_uColor, 0xFFFF0000u);
  EXPECT_EQ(coloured->m_uAlpha, 0x80);
  EXPECT_EQ(coloured->m_rect.left, 10);
  EXPECT_EQ(coloured->m_rect.top, 20);
}

TEST_F(TextTest, ShadowsInBothDirections)
{
  struct Row
  {
    int dx, dy, textX, textY, shadowX, shadowY;
  };
  // The control grows by 2 each way for both signs. With a negative offset the text itself moves
  // by (2, 2), so that the shadow still starts at the control's corner.
  for (const Row& row : { Row{ 2, 2, 0, 0, 2, 2 }, Row{ -2, -2, 2, 2, 0, 0 } }) {
    SCOPED_TRACE(std::to_string(row.dx));
    UI::Text* text = MakeText(String("Wave"));
    text->SetShadow(checked_value<unsigned int>(0xFFFF0000u), UI::Point(row.dx, row.dy));
    EXPECT_EQ(text->GetWidth(), Font0().GetStringWidth(String("Wave")) + 2);
    EXPECT_EQ(text->GetHeight(), Font0().GetHeight() + 2);
    auto painted = Paint();
    auto expected = Reference([&](UI::MemoryDrawContext& dc) {
      // The shadow is drawn first because the text has to cover it where they overlap.
      dc.DrawText(Font0(), UI::Point(10 + row.shadowX, 20 + row.shadowY), String("Wave"), 0xFFFF0000u, 191);
      dc.DrawText(Font0(), UI::Point(10 + row.textX, 20 + row.textY), String("Wave"), 0xFFFFFFFFu, 255);
    });
    EXPECT_EQ(MaxChannelDifference(*painted, *expected), 0);
    // Removed before the next row, whose picture would otherwise hold both texts.
    delete text;
  }
}

TEST_F(TextTest, BackgroundFadeRings)
{
  // Auto-size is off, since it would keep SetRect from giving the control its 20 by 12 area.
  UI::Text* text = MakeText(String(""), checked_value<unsigned int>(0xFFFFFFFFu), false);
  text->SetRect(10, 20, 20, 12);
  text->SetBackgroundColor(checked_value<unsigned int>(0xFF0000FFu), 3);
  auto painted = Paint();
  // Ring alphas from the outside in. Over black the d term is 0, so the blues are 43, 128 and 212;
  // the last is 54443 >> 8.
  const int ringAlphas[] = { 43, 128, 213 };
  for (int i = 0; i < 3; ++i) {
    // One-pixel outlines blend by the frame mix: (s x a + d x (256 - a) + 128) >> 8.
    const uint32_t blue = static_cast<uint32_t>((255 * ringAlphas[i] + 128) >> 8);
    // The control covers x 10 to 29 and y 20 to 31. Row 26 and column 20 stay clear of the
    // corners, so a probe meets one ring only.
    EXPECT_EQ(PixelAt(*painted, 10 + i, 26), 0xFF000000u | blue) << "ring " << i;
    EXPECT_EQ(PixelAt(*painted, 29 - i, 26), 0xFF000000u | blue) << "ring " << i;
    EXPECT_EQ(PixelAt(*painted, 20, 20 + i), 0xFF000000u | blue) << "ring " << i;
  }
  // Three pixels in, the rings end and the full colour starts: x 13 and 26 and y 28 are the first
  // and last such positions, while x 9 lies outside the control.
  EXPECT_EQ(PixelAt(*painted, 13, 26), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(*painted, 26, 28), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(*painted, 9, 26), 0xFF000000u);
}

TEST_F(TextTest, PreRenderedPaintsLikeDirectText)
{
  UI::Text* text = MakeText(String("Halcyra Crash Reporter"));
  auto direct = Paint();
  text->SetPreRendered(true);
  auto preRendered = Paint();
  ASSERT_TRUE(text->GetPreRenderedImage());
  EXPECT_LE(MaxChannelDifference(*direct, *preRendered), 1);
  // Guards the comparison above, which two blank pictures would also pass.
  EXPECT_GT(MaxChannelDifference(*direct, *Reference([](UI::MemoryDrawContext&) {})), 100);

  // Colour changes drop the image; the next paint rebuilds it in the new colour.
  text->SetColor(0xFF00FF00u);
  EXPECT_FALSE(text->GetPreRenderedImage());
  Paint();
  ASSERT_TRUE(text->GetPreRenderedImage());
  // Alpha is masked off because a corner pixel need not be covered by a glyph; its colour bytes
  // carry the text colour all the same.
  EXPECT_EQ(text->GetPreRenderedImage()->GetPixels()[0] & 0x00FFFFFFu, 0x0000FF00u);
}

TEST_F(TextTest, ASizeChangeDropsThePreRenderedImage)
{
  UI::Text* text = MakeText(String("Sized"), checked_value<unsigned int>(0xFFFFFFFFu), false);
  text->SetRect(10, 20, 40, 15);
  text->SetPreRendered(true);
  Paint();
  ASSERT_TRUE(text->GetPreRenderedImage());
  // The second paint must not reuse the 40 by 15 image for a control that is now 47 by 18.
  text->SetRect(10, 20, 47, 18);
  Paint();
  ASSERT_TRUE(text->GetPreRenderedImage());
  EXPECT_EQ(text->GetPreRenderedImage()->m_nWidth, text->GetWidth());
  EXPECT_EQ(text->GetPreRenderedImage()->m_nHeight, text->GetHeight());
}

TEST_F(TextTest, SettersWithUnchangedValuesDoNothing)
{
  UI::Text* text = MakeText(String("Same"));
  Paint();
  // The paint has to leave no dirty rectangles, or the checks below could not tell what the
  // setters added.
  ASSERT_TRUE(m_pFrame->GetDirtyRects().empty());
  text->SetText(String("Same"));
  text->SetFont(checked_value<unsigned int>());
  EXPECT_TRUE(m_pFrame->GetDirtyRects().empty());
  UI::Text* empty = MakeText(String());
  Paint();
  empty->SetText(String(""));
  EXPECT_TRUE(m_pFrame->GetDirtyRects().empty());
  // The counterpart: a real change marks the frame dirty and measures the width again.
  text->SetText(String("Other"));
  EXPECT_FALSE(m_pFrame->GetDirtyRects().empty());
  EXPECT_EQ(text->GetWidth(), Font0().GetStringWidth(String("Other")));
}

TEST_F(TextTest, MouseSignalsAndPalette)
{
  UI::Text* text = MakeText(String("Click"));
  // Auto-size ignores the 1 by 1 size and takes only the position, so (103, 54) falls inside the
  // text.
  text->SetRect(100, 50, 1, 1);
  text->SetEnabled(true);
  UI::Point right;
  int clicks = 0, doubles = 0;
  text->m_rightClicked.Connect([&right](const UI::Point& p) { right = p; });
  text->m_clicked.Connect([&clicks]() { ++clicks; });
  text->m_doubleClicked.Connect([&doubles]() { ++doubles; });
  EXPECT_TRUE(Mouse(UI::kMouseRightDown, 103, 54));
  // The signal carries the point as it was sent, not relative to the control, which would be (3,
  // 4).
  EXPECT_EQ(right, UI::Point(103, 54));
  EXPECT_TRUE(Mouse(UI::kMouseLeftDown, 103, 54));
  EXPECT_TRUE(Mouse(UI::kMouseLeftDblClk, 103, 54));
  // The double click raises its own signal and does not count as a second click.
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(doubles, 1);

  UI::Text* keyed = new UI::Text(m_pFrame.get(), nullptr, String("Keyed"), String("k"), checked_value<unsigned int>(),
                                 0, checked_value<UI::Point>(), checked_value<unsigned int>(),
                                 checked_value<String>(String("Missing")), true);
  EXPECT_EQ(keyed->m_uAlpha, 0);
}

TEST_F(TextTest, EllipsisInTheRealFont)
{
  UI::Text* text = MakeText(String(""));
  const String sample("Caf\xC3\xA9 na\xC3\xAFve r\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC 42");
  const int full = text->GetTextWidth(sample);
  for (int mode : { 0, 1 }) {
    // The last step lands on full or just above it: a full width of 99 ends at 99, one of 100 at
    // 102.
    for (int max = 0; max <= full + 2; max += 3) {
      const String fitted = UI::Text::FitTextWithEllipsis(*text, sample, max, mode);
      const std::string s = fitted.c_str();
      SCOPED_TRACE("mode " + std::to_string(mode) + " max " + std::to_string(max) + " gives " + s);
      // The text stays whole only when max exceeds its width; at exactly that width the checks for
      // a shortened text apply.
      if (max > full) {
        EXPECT_EQ(s, sample.c_str());
        continue;
      }
      EXPECT_LE(text->GetTextWidth(fitted), max);
      if (s.empty())
        continue;
      // Whole characters only: the result is valid UTF-8 with one ellipsis.
      EXPECT_NE(s.find("\xE2\x80\xA6"), std::string::npos);
      EXPECT_FALSE(String::FromPlatform(s.c_str()).IsNull());
    }
  }
}

TEST_F(TextTest, CharIndexAtXAndMeasure)
{
  // The literal is split because \xA9b would be read as a single escape. The bytes are a at 0, the
  // accented letter at 1 and 2, and b at 3.
  UI::Text* text = MakeText(String("a\xC3\xA9" "b"));
  const int a = text->GetTextWidth(String("a"));
  const int ae = text->GetTextWidth(String("a\xC3\xA9"));
  for (int x = -3; x < 60; ++x) {
    const checked_value<unsigned int> index = text->GetCharIndexAtX(x);
    ASSERT_TRUE(index.IsValid());
    // Indices count bytes, and 2 would point into the middle of the two-byte letter.
    EXPECT_NE(index.GetValue(), 2u) << x;
  }
  EXPECT_EQ(text->GetCharIndexAtX(a / 2 - 1).GetValue(), 0u);
  // From the middle of a character onwards the index after it is returned, here 3 for the two-byte
  // letter.
  EXPECT_EQ(text->GetCharIndexAtX((a + ae) / 2).GetValue(), 3u);
  // Beyond the end the result is the byte length, and a negative x is valid too.
  EXPECT_EQ(text->GetCharIndexAtX(1000).GetValue(), 4u);
  const UI::Size size = UI::Text::MeasureText(m_pCanvas.get(), String("abc"));
  EXPECT_EQ(size.width, Font0().GetStringWidth(String("abc")));
  EXPECT_EQ(size.height, Font0().GetHeight());
}

} // namespace
