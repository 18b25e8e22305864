/*
 * Paints banners, check boxes and edit fields into an offscreen image and compares exact pixels
 * with values worked out from the blending rules. Tests place a control at a known rectangle, so
 * they can probe its first and last pixels and the neighbours just outside, which must keep the
 * backdrop. A scripted platform stands in for the inline editor so that the field can be painted
 * while an edit is in progress. Input handling is covered where the check box differs by refusing
 * keys.
 */
#include "SkinnedTestSupport.h"

#include "UI/Controls/Borders.h"
#include "UI/Controls/MultiText.h"
#include "UI/Controls/SimpleBannerBG.h"
#include "UI/Controls/SimpleCheckBox.h"
#include "UI/Controls/SimpleEdit.h"
#include "UI/Controls/Text.h"
#include "UI/Drawing/DIBits.h"
#include "UI/PlatformSupport.h"

#include <functional>

namespace {

using hc::test::BannerPixel;

// Repeats one level in red, green and blue under an opaque alpha: Grey(115) is 0xFF737373. The
// level must lie in 0 to 255, or it would spill into the next channel.
uint32_t Grey(int level)
{
  return 0xFF000000u | static_cast<uint32_t>(level) * 0x010101u;
}

// A line of the border painter over an opaque grey: (s x a + d x (256 - a) + 128) >> 8 per channel.
int LineOver(int source, int dest, int alpha)
{
  // Black over 0xE6 (230) at weight 128 gives (0 + 230 x 128 + 128) >> 8 = 115. The added 128
  // rounds to nearest.
  return (source * alpha + dest * (256 - alpha) + 128) >> 8;
}

// An inline editor that runs a script while it "covers" the field.
class ScriptedEditorPlatform : public hc::test::FakePlatform
{
public:
  bool RunInlineEditor(UI::Frame*, const UI::Point&, String&, const checked_value<int>&, const std::vector<uint8_t>&,
                       bool, int) override
  {
    ++m_nRuns;
    // Runs inside the call that opened the editor, so the field is still in its editing state
    // while the script paints.
    if (m_script)
      m_script();
    // The text reference is left as it was, so the field's content does not change.
    return false;
  }

  int m_nRuns = 0;
  std::function<void()> m_script;
};

class SkinnedDrawingTest : public hc::test::ControlTest
{
protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    ASSERT_TRUE(hc::test::LoadTestPictures());
  }
};

TEST_F(SkinnedDrawingTest, BannerFillsAndDrawsItsPicture)
{
  UI::SimpleBannerBG* banner =
    new UI::SimpleBannerBG(m_pFrame.get(), nullptr, String("background"), checked_value<unsigned int>(0xFFCDCDCDu),
                           checked_value<String>(String("Test/Skinned/Banner.png")));
  banner->SetRect(10, 10, 40, 30);
  EXPECT_EQ(4, banner->m_layoutMode);
  ASSERT_TRUE(banner->m_pImage);
  boost::shared_ptr<UI::DIBits> image = Paint();
  for (int y = 0; y < 30; ++y)
  {
    for (int x = 0; x < 40; ++x)
    {
      // The 6 x 4 picture sits unscaled in the top left corner; the fill colour takes the rest.
      const uint32_t expected = x < 6 && y < 4 ? BannerPixel(x, y) : 0xFFCDCDCDu;
      ASSERT_EQ(expected, PixelAt(*image, 10 + x, 10 + y)) << x << "," << y;
    }
  }
  // The banner covers columns 10 to 49 and rows 10 to 39, so these three points lie just outside
  // it on the left, right and bottom.
  EXPECT_EQ(0xFF000000u, PixelAt(*image, 9, 10));
  EXPECT_EQ(0xFF000000u, PixelAt(*image, 50, 39));
  EXPECT_EQ(0xFF000000u, PixelAt(*image, 49, 40));

  // Smaller than its picture: the window's own clip cuts it.
  banner->SetRect(10, 10, 4, 3);
  image = Paint();
  // At 4 x 3 the last visible picture pixel is (3, 2); the picture's remaining columns and row
  // must not leak out.
  EXPECT_EQ(BannerPixel(3, 2), PixelAt(*image, 13, 12));
  EXPECT_EQ(0xFF000000u, PixelAt(*image, 14, 10));
  EXPECT_EQ(0xFF000000u, PixelAt(*image, 10, 13));
}

TEST_F(SkinnedDrawingTest, BannerWithoutPictureOrColour)
{
  // The path names no picture, so only the fill is drawn. The colour has a zero alpha byte on
  // purpose.
  UI::SimpleBannerBG* missing =
    new UI::SimpleBannerBG(m_pFrame.get(), nullptr, String("Missing"), checked_value<unsigned int>(0x00336699u),
                           checked_value<String>(String("Test/Skinned/NoSuchPicture.png")));
  missing->SetRect(0, 0, 20, 20);
  EXPECT_FALSE(missing->m_pImage);
  UI::SimpleBannerBG* plain = new UI::SimpleBannerBG(m_pFrame.get(), nullptr, String("Plain"));
  plain->SetRect(30, 0, 20, 20);
  EXPECT_FALSE(plain->m_pImage);
  boost::shared_ptr<UI::DIBits> image = Paint();
  // The colour's alpha byte is forced opaque.
  EXPECT_EQ(0xFF336699u, PixelAt(*image, 0, 0));
  EXPECT_EQ(0xFF336699u, PixelAt(*image, 19, 19));
  // A banner without a colour of its own takes the frame's default colour 2, also made opaque.
  EXPECT_EQ(0xFF000000u | m_pFrame->GetDefaultColor(2), PixelAt(*image, 30, 0));
  EXPECT_EQ(0xFF000000u | m_pFrame->GetDefaultColor(2), PixelAt(*image, 49, 19));
}

// Expected pixels for one combination: the one-pixel outline and the area within it.
struct CheckRow
{
  bool enabled;
  bool checked;
  uint32_t outline;
  uint32_t inside;
};

TEST_F(SkinnedDrawingTest, SkinnedCheckBoxPixels)
{
  // Disabled: opacity 135, box alpha 135 + 80 = 215, fill alpha 255. Over black: 255 x 215 -> 214.
  const int faded = (255 * 215 + 128) >> 8;
  // Disabling fades only the outline; the checked fill stays full white.
  const CheckRow rows[] = {
    { true, false, 0xFFFFFFFFu, 0xFF000000u },
    { true, true, 0xFFFFFFFFu, 0xFFFFFFFFu },
    { false, false, Grey(faded), 0xFF000000u },
    { false, true, Grey(faded), 0xFFFFFFFFu },
  };
  for (const CheckRow& row : rows)
  {
    SCOPED_TRACE(testing::Message() << "enabled " << row.enabled << " checked " << row.checked);
    // Lives for one row only, so the next row's paint does not contain this box.
    UI::SimpleCheckBox box(m_pFrame.get(), nullptr, String("Skinned"), String(""));
    box.SetRect(10, 10, 16, 16);
    // With an empty label the box must keep its bare 16 pixels of width.
    box.FitToLabel();
    ASSERT_EQ(16, box.GetWidth());
    box.SetChecked(row.checked);
    box.SetEnabled(row.enabled);
    EXPECT_EQ(row.enabled ? 255 : 135, box.GetOpacity());
    boost::shared_ptr<UI::DIBits> image = Paint();
    // The four corners and two edge points. The box covers 10 to 25 both ways, so the outline lies
    // on exactly those columns and rows.
    for (const UI::Point& p : { UI::Point(10, 10), UI::Point(25, 10), UI::Point(10, 25), UI::Point(25, 25),
                                UI::Point(17, 10), UI::Point(10, 17) })
      EXPECT_EQ(row.outline, PixelAt(*image, p.x, p.y)) << p.x << "," << p.y;
    for (const UI::Point& p : { UI::Point(11, 11), UI::Point(24, 24), UI::Point(17, 18) })
      EXPECT_EQ(row.inside, PixelAt(*image, p.x, p.y)) << p.x << "," << p.y;
    EXPECT_EQ(0xFF000000u, PixelAt(*image, 26, 17));
    EXPECT_EQ(0xFF000000u, PixelAt(*image, 9, 17));
  }
}

TEST_F(SkinnedDrawingTest, SkinnedCheckBoxTakesNoKeys)
{
  UI::SimpleCheckBox* box = new UI::SimpleCheckBox(m_pFrame.get(), nullptr, String("Skinned"), String("Agree"));
  box->SetRect(10, 10, 16, 16);
  box->FitToLabel();
  EXPECT_TRUE(box->GetFocusRect().IsEmpty());
  EXPECT_EQ(0, box->GetFocusRect().left);
  // An empty rectangle has right one less than left, because both edges count as inside: -1 - 0 +
  // 1 gives a width of 0.
  EXPECT_EQ(-1, box->GetFocusRect().right);
  for (unsigned int key : { 4096u, 13u, 32u, 9u, 37u, 38u, 39u, 40u, 65u })
  {
    EXPECT_FALSE(box->OnKeyPress(key, 0, false)) << key;
    EXPECT_FALSE(box->OnKeyPress(key, 0x10, false)) << key;
    EXPECT_FALSE(box->OnKeyRelease(key, 0)) << key;
    EXPECT_FALSE(box->OnChar(key, 0, false)) << key;
  }
  // Even with this flag on, key 13 is refused and the box stays unchecked.
  box->m_bReturnActivates = true;
  EXPECT_FALSE(box->OnKeyPress(13, 0, false));
  EXPECT_FALSE(box->IsChecked());

  // The mouse toggles it; Option-click restores the default (off).
  Mouse(UI::kMouseLeftDown, 15, 15);
  Mouse(UI::kMouseLeftUp, 15, 15);
  EXPECT_TRUE(box->IsChecked());
  // The box is checked at this point, so a click that restores the default is seen as a change to
  // off. It would also be off after a plain toggle.
  m_pPlatform->m_bOptionDown = true;
  Mouse(UI::kMouseLeftDown, 15, 15);
  Mouse(UI::kMouseLeftUp, 15, 15);
  m_pPlatform->m_bOptionDown = false;
  EXPECT_FALSE(box->IsChecked());
}

TEST_F(SkinnedDrawingTest, EmailFieldSunkenBorder)
{
  // The field covers columns 20 to 79 and rows 20 to 39, so 39 is its bottom row and 79 its right
  // column.
  UI::SimpleEdit* edit = new UI::SimpleEdit(m_pFrame.get(), nullptr, String("Email Edit"), String(""));
  edit->SetRect(20, 20, 60, 20);
  edit->SetBorderType(3);
  edit->SetBorderColor(checked_value<uint32_t>(0xFF000000u));
  edit->SetBackgroundColor(0xFFE6E6E6u);
  EXPECT_EQ(0, edit->GetTextInset());
  // A blue backdrop tells untouched pixels apart from the black border and the grey field.
  boost::shared_ptr<UI::DIBits> image = Paint(0xFF0000FFu);
  const int bg = 0xE6;
  // The top rows from the edge, as the weights 128, 64 and 21 give them.
  EXPECT_EQ(Grey(115), PixelAt(*image, 50, 20));
  EXPECT_EQ(Grey(173), PixelAt(*image, 50, 21));
  EXPECT_EQ(Grey(211), PixelAt(*image, 50, 22));
  // The same three rows again through the formula, so the literals and LineOver confirm each
  // other.
  EXPECT_EQ(Grey(LineOver(0, bg, 128)), PixelAt(*image, 50, 20));
  EXPECT_EQ(Grey(LineOver(0, bg, 64)), PixelAt(*image, 50, 21));
  EXPECT_EQ(Grey(LineOver(0, bg, 21)), PixelAt(*image, 50, 22));
  EXPECT_EQ(Grey(bg), PixelAt(*image, 50, 23));
  EXPECT_EQ(Grey(bg), PixelAt(*image, 50, 38));
  // The bottom edge has a single line at the weakest weight, where the top has three.
  EXPECT_EQ(Grey(LineOver(0, bg, 21)), PixelAt(*image, 50, 39));
  // Left columns 128, 64, 21 below their diagonal; the right column 21.
  EXPECT_EQ(Grey(LineOver(0, bg, 128)), PixelAt(*image, 20, 30));
  EXPECT_EQ(Grey(LineOver(0, bg, 64)), PixelAt(*image, 21, 30));
  EXPECT_EQ(Grey(LineOver(0, bg, 21)), PixelAt(*image, 22, 30));
  EXPECT_EQ(Grey(bg), PixelAt(*image, 23, 30));
  EXPECT_EQ(Grey(LineOver(0, bg, 21)), PixelAt(*image, 79, 30));
  EXPECT_EQ(Grey(bg), PixelAt(*image, 78, 30));
  // Outside: untouched.
  EXPECT_EQ(0xFF0000FFu, PixelAt(*image, 19, 30));
  EXPECT_EQ(0xFF0000FFu, PixelAt(*image, 80, 30));
  EXPECT_EQ(0xFF0000FFu, PixelAt(*image, 50, 40));

  // No border colour: background alone.
  edit->SetBorderColor(checked_value<uint32_t>());
  // An empty colour is not the same as black: the edge pixels show the plain field.
  image = Paint(0xFF0000FFu);
  EXPECT_EQ(Grey(bg), PixelAt(*image, 50, 20));
  EXPECT_EQ(Grey(bg), PixelAt(*image, 79, 39));
}

// Only style 2 with a border colour insets the text. The field covers columns 20 to 59, so an
// inset of 2 must keep 58 and 59 free of ink while 57 still has some.
TEST_F(SkinnedDrawingTest, DeepBorderClipsTheText)
{
  struct Row
  {
    int style;
    bool colour;
    bool textAtEdge;
  };
  const Row rows[] = { { 2, true, false }, { 1, true, true }, { 3, true, true }, { 0, true, true }, { 2, false, true } };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(testing::Message() << "style " << row.style << " colour " << row.colour);
    // The text is long enough to run past the right edge, so without an inset it is cut at the
    // field itself.
    UI::SimpleEdit edit(m_pFrame.get(), nullptr, String("Edit"), String("WWWWWWWWWWWW"));
    edit.SetRect(20, 50, 40, 20);
    edit.SetBorderType(row.style);
    // A transparent border: only its clip can show.
    edit.SetBorderColor(row.colour ? checked_value<uint32_t>(0x00000000u) : checked_value<uint32_t>());
    EXPECT_EQ(row.style == 2 && row.colour ? 2 : 0, edit.GetTextInset());
    boost::shared_ptr<UI::DIBits> image = Paint();
    int edgeInk = 0;
    int innerInk = 0;
    for (int y = 50; y < 70; ++y)
    {
      edgeInk += (PixelAt(*image, 58, y) != 0xFF000000u) + (PixelAt(*image, 59, y) != 0xFF000000u);
      innerInk += PixelAt(*image, 57, y) != 0xFF000000u;
      // Column 60 is outside the field; the text must not reach it in any style.
      EXPECT_EQ(0xFF000000u, PixelAt(*image, 60, y));
    }
    // Shows that text was drawn at all; without it, an empty field would pass the edge check.
    EXPECT_GT(innerInk, 0);
    EXPECT_EQ(row.textAtEdge, edgeInk > 0);
  }
}

TEST_F(SkinnedDrawingTest, NothingDrawnWhileEditingInPlace)
{
  ScriptedEditorPlatform* platform = new ScriptedEditorPlatform();
  platform->m_pKeyWindowView = &m_nativeView;
  UI::Native::SetPlatformSupport(platform);
  // The fixture's pointer has to follow, or its helpers would go on using the platform that was
  // replaced.
  m_pPlatform = platform;

  UI::SimpleEdit* edit = new UI::SimpleEdit(m_pFrame.get(), nullptr, String("Email Edit"), String("me@host"));
  edit->SetRect(20, 20, 80, 20);
  edit->SetBorderType(3);
  edit->SetBorderColor(checked_value<uint32_t>(0xFF000000u));
  edit->SetBackgroundColor(0xFFE6E6E6u);
  edit->SetTextColor(0xFF000000u);

  // Counts the field's pixels that differ from the backdrop. The backdrop colour is one the field
  // does not use, so a fully drawn field gives 80 x 20 = 1600 and an undrawn one 0.
  auto fieldPixels = [this](uint32_t background) {
    boost::shared_ptr<UI::DIBits> image = Paint(background);
    int other = 0;
    for (int y = 20; y < 40; ++y)
      for (int x = 20; x < 100; ++x)
        other += PixelAt(*image, x, y) != background;
    return other;
  };
  EXPECT_EQ(80 * 20, fieldPixels(0xFF102030u));

  // Starts at -1 so that a script that never ran is not mistaken for a field that drew nothing.
  int coveredPixels = -1;
  platform->m_script = [&]() { coveredPixels = fieldPixels(0xFF102030u); };
  // The press opens the editor and returns after the script has run, so the result can be read
  // right below.
  Mouse(UI::kMouseLeftDown, 40, 30);
  EXPECT_EQ(1, platform->m_nRuns);
  EXPECT_EQ(0, coveredPixels);
  // Once the editor returns, the field must draw itself in full again.
  EXPECT_EQ(80 * 20, fieldPixels(0xFF102030u));
}

} // namespace
