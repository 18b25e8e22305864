/*
 * Draws UI::Borders into an off-screen bitmap and compares sampled pixels with alphas worked out
 * separately in this test. DrawBorders paints an opaque background and lets the border draw over
 * it, Channel reads one grey value back, and the small formula functions predict that value from
 * the owner's alpha, the colour's alpha and the grade of the line. The later tests cover types and
 * colours that draw nothing, and how the rectangle, type and colour are chosen and changed.
 */
#include "ControlTest.h"

#include "UI/Controls/Borders.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Drawing/Size.h"
#include "UI/Window.h"

#include <cmath>
#include <string>

namespace {

// The alphas from the formulas, computed here on their own: full = nearest(A x Ca / 255); graded by k
// = nearest(A x roundHalfAway(Ca x k / 255) / 255), single precision, nearest with ties to even.
int Nearest(float v) { return static_cast<int>(std::nearbyint(v)); }
// For example, owner 200 and colour 128 give 25600 / 255 = 100.39, so 100.
int Full(int ownerAlpha, int colorAlpha) { return Nearest(float(ownerAlpha) * float(colorAlpha) / 255.0f); }
int Graded(int ownerAlpha, int colorAlpha, int k)
{
  // Rounding twice matters. For owner 200, colour 128 and k 220, the colour's alpha becomes 110
  // and the result 86, whereas rounding once at the end would give 87.
  const int a = static_cast<int>(std::floor(float(colorAlpha) * float(k) / 255.0f + 0.5f)) & 0xFF;
  return Nearest(float(ownerAlpha) * float(a) / 255.0f);
}

// An aliased horizontal or vertical line is a fill: over black a white stroke of alpha a leaves a in
// every channel; over white a black stroke leaves 256 - a (255 for a = 0, 0 for 255).
int WhiteOverBlack(int a) { return a; }
int BlackOverWhite(int a) { return a == 0 ? 255 : a == 255 ? 0 : 256 - a; }

class BordersTest : public hc::test::ControlTest
{
protected:
  boost::shared_ptr<UI::DIBits> DrawBorders(UI::Borders& borders, uint32_t background)
  {
    UI::MemoryDrawContext dc(String("Borders"));
    dc.SetSize(UI::Size(40, 30));
    // The inclusive edges 0 to 39 and 0 to 29 cover the whole bitmap, so any later difference from
    // the background comes from the border.
    dc.DrawRect(UI::Rect(0, 39, 0, 29), 1, background, 255);
    dc.SetOrigin(UI::Point(0, 0));
    borders.Draw(dc);
    return dc.CopyToDIBits();
  }

  // The tests here draw only black and white, so one channel is enough. The checks report a pixel
  // that is not opaque or has picked up a tint, but they do not stop the test, and the lowest byte
  // is still returned.
  int Channel(const UI::DIBits& image, int x, int y)
  {
    const uint32_t p = PixelAt(image, x, y);
    EXPECT_EQ(p >> 24, 0xFFu) << x << "," << y;
    EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF) << x << "," << y;
    EXPECT_EQ(p & 0xFF, (p >> 16) & 0xFF) << x << "," << y;
    return static_cast<int>(p & 0xFF);
  }
};

TEST_F(BordersTest, GradedLinesFollowColourAndOwnerAlpha)
{
  UI::Window* owner = new UI::Window(m_pFrame.get(), nullptr, String("Owner"));
  owner->SetRect(0, 0, 40, 30);
  // L 2, R 37, T 3, B 26: every line is sampled away from the others.
  const UI::Rect rect(2, 37, 3, 26);
  const int midX = 20, midY = 15;
  // With owner alpha 0 the formulas all give 0, so black must stay 0 and white 255.
  for (int ownerAlpha : { 255, 200, 0 }) {
    owner->SetAlpha(static_cast<uint8_t>(ownerAlpha));
    for (int colorAlpha : { 255, 128 }) {
      SCOPED_TRACE("owner " + std::to_string(ownerAlpha) + " colour " + std::to_string(colorAlpha));
      // The alpha goes into the top byte above white, so 128 gives 0x80FFFFFF.
      const uint32_t white = (static_cast<uint32_t>(colorAlpha) << 24) | 0x00FFFFFFu;
      // Type 2 is strongest at the top: four rows graded 220, full, 117 and 29 going down. The
      // bottom has 91 and 26 and the sides 170 and 56, both counted from the outer edge inward.
      UI::Borders raised(owner, 2, checked_value<uint32>(white), checked_value<UI::Rect>(rect));
      auto image = DrawBorders(raised, 0xFF000000u);
      EXPECT_EQ(Channel(*image, midX, 3), WhiteOverBlack(Graded(ownerAlpha, colorAlpha, 220)));
      EXPECT_EQ(Channel(*image, midX, 4), WhiteOverBlack(Full(ownerAlpha, colorAlpha)));
      EXPECT_EQ(Channel(*image, midX, 5), WhiteOverBlack(Graded(ownerAlpha, colorAlpha, 117)));
      EXPECT_EQ(Channel(*image, midX, 6), WhiteOverBlack(Graded(ownerAlpha, colorAlpha, 29)));
      EXPECT_EQ(Channel(*image, midX, 26), WhiteOverBlack(Graded(ownerAlpha, colorAlpha, 91)));
      EXPECT_EQ(Channel(*image, midX, 25), WhiteOverBlack(Graded(ownerAlpha, colorAlpha, 26)));
      EXPECT_EQ(Channel(*image, 2, midY), WhiteOverBlack(Graded(ownerAlpha, colorAlpha, 170)));
      EXPECT_EQ(Channel(*image, 3, midY), WhiteOverBlack(Graded(ownerAlpha, colorAlpha, 56)));
      EXPECT_EQ(Channel(*image, 37, midY), WhiteOverBlack(Graded(ownerAlpha, colorAlpha, 170)));
      EXPECT_EQ(Channel(*image, 36, midY), WhiteOverBlack(Graded(ownerAlpha, colorAlpha, 56)));
      EXPECT_EQ(Channel(*image, midX, midY), 0);

      // Type 3 turns this round: the left columns, like the top rows, fade inward through 128, 64
      // and 21, while the outermost line at the bottom and right has only 21.
      UI::Borders sunken(owner, 3, checked_value<uint32>(white), checked_value<UI::Rect>(rect));
      image = DrawBorders(sunken, 0xFF000000u);
      EXPECT_EQ(Channel(*image, midX, 3), WhiteOverBlack(Graded(ownerAlpha, colorAlpha, 128)));
      EXPECT_EQ(Channel(*image, midX, 4), WhiteOverBlack(Graded(ownerAlpha, colorAlpha, 64)));
      EXPECT_EQ(Channel(*image, midX, 5), WhiteOverBlack(Graded(ownerAlpha, colorAlpha, 21)));
      EXPECT_EQ(Channel(*image, midX, 26), WhiteOverBlack(Graded(ownerAlpha, colorAlpha, 21)));
      EXPECT_EQ(Channel(*image, 2, midY), WhiteOverBlack(Graded(ownerAlpha, colorAlpha, 128)));
      EXPECT_EQ(Channel(*image, 3, midY), WhiteOverBlack(Graded(ownerAlpha, colorAlpha, 64)));
      EXPECT_EQ(Channel(*image, 4, midY), WhiteOverBlack(Graded(ownerAlpha, colorAlpha, 21)));
      EXPECT_EQ(Channel(*image, 37, midY), WhiteOverBlack(Graded(ownerAlpha, colorAlpha, 21)));
      // The top row starts one pixel in from the left edge, which belongs to the left column alone.
      EXPECT_EQ(Channel(*image, 2, 3), WhiteOverBlack(Graded(ownerAlpha, colorAlpha, 128)));

      // Type 4 is a single line at full strength; the row just inside it stays black.
      UI::Borders rounded(owner, 4, checked_value<uint32>(white), checked_value<UI::Rect>(rect));
      image = DrawBorders(rounded, 0xFF000000u);
      EXPECT_EQ(Channel(*image, midX, 3), WhiteOverBlack(Full(ownerAlpha, colorAlpha)));
      EXPECT_EQ(Channel(*image, midX, 26), WhiteOverBlack(Full(ownerAlpha, colorAlpha)));
      EXPECT_EQ(Channel(*image, midX, 4), 0);

      // The shadowed frame over white: the frame 2 pixels in, black shadow lines whose alpha depends
      // on the owner alone.
      UI::Borders shadowed(owner, 5, checked_value<uint32>(white & 0xFF000000u),
                           checked_value<UI::Rect>(rect));
      image = DrawBorders(shadowed, 0xFFFFFFFFu);
      // The rectangle's bottom is 26, so the frame's own line lies at 24 with the shadow below it.
      // With owner alpha 255 the shadow reads 256 - 39 = 217 at row 25 and 256 - 12 = 244 at row
      // 26.
      EXPECT_EQ(Channel(*image, midX, 24), BlackOverWhite(Full(ownerAlpha, colorAlpha)));
      EXPECT_EQ(Channel(*image, midX, 26), BlackOverWhite(Full(ownerAlpha, 12)));
      EXPECT_EQ(Channel(*image, midX, 25), BlackOverWhite(Full(ownerAlpha, 39)));
      EXPECT_EQ(Channel(*image, 37, midY), BlackOverWhite(Full(ownerAlpha, 12)));
      EXPECT_EQ(Channel(*image, 36, midY), BlackOverWhite(Full(ownerAlpha, 39)));
    }
  }
}

TEST_F(BordersTest, OutlineWithoutColourAndUnknownTypes)
{
  UI::Window* owner = new UI::Window(m_pFrame.get(), nullptr, String("Owner"));
  const UI::Rect rect(2, 37, 3, 26);
  UI::Borders outline(owner, 1, checked_value<uint32>(0xFFFFFFFFu), checked_value<UI::Rect>(rect));
  auto image = DrawBorders(outline, 0xFF000000u);
  // Opposite corners of the inclusive rectangle are both painted, and the pixel one step inside is
  // not.
  EXPECT_EQ(Channel(*image, 2, 3), 255);
  EXPECT_EQ(Channel(*image, 37, 26), 255);
  EXPECT_EQ(Channel(*image, 3, 4), 0);

  // Types on either side of the range 1 to 5 draw nothing. ASSERT ends the test at the first wrong
  // pixel, where EXPECT could report all 1200.
  for (int type : { 0, 6, -1 }) {
    UI::Borders none(owner, type, checked_value<uint32>(0xFFFFFFFFu), checked_value<UI::Rect>(rect));
    image = DrawBorders(none, 0xFF000000u);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        ASSERT_EQ(PixelAt(*image, x, y), 0xFF000000u) << "type " << type;
  }
  // Without a colour nothing is drawn, not even the shadow.
  UI::Borders uncoloured(owner, 5, checked_value<uint32>(), checked_value<UI::Rect>(rect));
  image = DrawBorders(uncoloured, 0xFFFFFFFFu);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(PixelAt(*image, x, y), 0xFFFFFFFFu);
}

TEST_F(BordersTest, DefaultRectSettersAndPalette)
{
  UI::Window* owner = new UI::Window(m_pFrame.get(), nullptr, String("Owner"));
  m_pCanvas->SetPaletteColor(String("BorderColour"), 0x80112233u);
  // Without a rectangle the border takes 0 to 99 both ways, and without a colour it takes the
  // palette entry of the given name.
  UI::Borders borders(owner, 2, checked_value<uint32>(), checked_value<UI::Rect>(),
                      checked_value<String>(String("BorderColour")));
  EXPECT_EQ(borders.GetRect(), UI::Rect(0, 99, 0, 99));
  ASSERT_TRUE(borders.GetColor().IsValid());
  EXPECT_EQ(borders.GetColor().GetValue(), 0x80112233u);
  // A name the palette lacks falls back on the explicit colour; with neither, as in the next case,
  // the colour stays invalid.
  UI::Borders unknown(owner, 2, checked_value<uint32>(0xFF445566u), checked_value<UI::Rect>(),
                      checked_value<String>(String("NoSuchColour")));
  EXPECT_EQ(unknown.GetColor().GetValue(), 0xFF445566u);
  UI::Borders nothing(owner, 2, checked_value<uint32>(), checked_value<UI::Rect>(),
                      checked_value<String>(String("NoSuchColour")));
  EXPECT_FALSE(nothing.GetColor().IsValid());
  borders.SetRect(UI::Rect(1, 2, 3, 4));
  borders.SetType(4);
  // An invalid value clears the colour instead of leaving the old one in place.
  borders.SetColor(checked_value<uint32>());
  EXPECT_EQ(borders.GetRect(), UI::Rect(1, 2, 3, 4));
  EXPECT_EQ(borders.GetType(), 4);
  EXPECT_FALSE(borders.GetColor().IsValid());
}

} // namespace
