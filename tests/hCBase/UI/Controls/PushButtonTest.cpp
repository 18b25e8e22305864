/*
 * Exercises two kinds of push button by building them in a test frame, painting the frame to a
 * bitmap and reading single pixels back. The first group covers the button whose label is a
 * separate window beside it: placement, wrapping, locking, fading and lifetime, then its images
 * and its cached caption. The second group drives the simple button with mouse input and compares
 * its face, shadow and caption with computed colours. The last test repeats the drawing by hand in
 * a second context and demands equal pixels. Most steps depend on order, because a change shows
 * only in a paint made after it.
 */
#include "ControlTest.h"

#include "UI/Controls/Borders.h"
#include "UI/Controls/MultiText.h"
#include "UI/Controls/PushButton.h"
#include "UI/Controls/SimplePushButton.h"
#include "UI/Controls/Text.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Text/Font.h"
#include "Util/PropertyTypeRegistry.h"

#include <string>

namespace {

// Gives the buttons a parent window over the whole client area, since the label is looked up and
// positioned as a child of that parent.
class PushButtonTest : public hc::test::ControlTest
{
protected:
  void SetUp() override
  {
    // An override replaces the base version, so the base has to be called explicitly, and before
    // m_pFrame is used below.
    ControlTest::SetUp();
    m_pParent = new UI::Window(m_pFrame.get(), nullptr, String("Parent"));
    m_pParent->SetRect(0, 0, kClientWidth, kClientHeight);
  }

  // An empty checked_value stands for an argument not given, which differs from an empty string:
  // text passed here is locked against a layout. The button covers x 20 to 119 and y 60 to 79, the
  // numbers that the tests below add to. The caller need not delete it, as it goes with its
  // parent.
  UI::PushButton* Make(checked_value<String> caption = checked_value<String>(),
                       checked_value<String> label = checked_value<String>())
  {
    UI::PushButton* button = new UI::PushButton(m_pFrame.get(), m_pParent, String("PB"), caption, label);
    button->SetRect(20, 60, 100, 20);
    return button;
  }

  static boost::shared_ptr<UI::DIBits> Solid(int width, int height, uint32_t color)
  {
    return UI::DIBits::Create(UI::Size(width, height), checked_value<uint32>(color));
  }

  // Set to null by the test that deletes the parent itself, so that no dangling pointer stays in
  // the fixture.
  UI::Window* m_pParent = nullptr;
};

TEST_F(PushButtonTest, DefaultButtonImage)
{
  UI::PushButton* button = new UI::PushButton(m_pFrame.get(), m_pParent, String("PB"));
  // Two sizes in a row: the second has to win outright, and the pixels below show that no part of
  // the larger face remains.
  button->SetRect(10, 10, 500, 500);
  button->SetRect(10, 10, 100, 20);
  EXPECT_EQ(button->GetWidth(), 100);
  EXPECT_EQ(button->GetHeight(), 20);
  EXPECT_TRUE(button->m_bEmitPressRelease);
  EXPECT_EQ(button->GetWindowType(), String("PushButton"));
  auto painted = Paint(0xFF336699u);
  for (int y = 10; y < 30; ++y) {
    for (int x = 10; x < 110; ++x) {
      // The button spans x 10 to 109 and y 10 to 29, both ends included, so the white frame lies
      // on these four lines and the black face inside them.
      const bool edge = x == 10 || x == 109 || y == 10 || y == 29;
      ASSERT_EQ(PixelAt(*painted, x, y), edge ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
    }
  }
  // One pixel past the right edge, then one row below the bottom: both still show the background.
  EXPECT_EQ(PixelAt(*painted, 110, 15), 0xFF336699u);
  EXPECT_EQ(PixelAt(*painted, 50, 30), 0xFF336699u);
}

TEST_F(PushButtonTest, LabelIsASiblingAboveTheButton)
{
  UI::PushButton* button = Make();
  EXPECT_EQ(button->GetLabel(), nullptr);
  EXPECT_TRUE(button->SetProperty(String("Label Text"), String("Volume")));
  UI::MultiText* label = button->GetLabel();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetName(), String("PB Label Text"));
  EXPECT_EQ(label->m_pParent, m_pParent);
  EXPECT_EQ(m_pParent->FindChild(String("PB Label Text")), label);
  EXPECT_EQ(label->m_layoutMode, 4);
  // The first text sets the width, so the label is exactly as wide as the string and one line
  // high.
  EXPECT_EQ(label->GetWidth(), Font0().GetStringWidth(String("Volume")));
  EXPECT_EQ(label->GetHeight(), Font0().GetHeight());
  // One pixel in from the button's left edge at 20; the bottom lies 4 above its top edge at 60.
  EXPECT_EQ(label->m_rect.left, 21);
  EXPECT_EQ(label->m_rect.bottom, 60 - 4);
  EXPECT_EQ(button->GetLabelWidth(), label->GetWidth());

  // The offset is added to the resting place: 21 + 10 = 31 across and 56 - 5 = 51 down.
  button->SetProperty(String("Label Offset"), UI::Point(10, -5));
  EXPECT_EQ(label->m_rect.left, 31);
  EXPECT_EQ(label->m_rect.bottom, 60 - 4 - 5);
  // The label is no child of the button, so the button has to carry it along. The offset stays in
  // force: 40 + 1 + 10 = 51 and 70 - 4 - 5 = 61.
  button->SetRect(40, 70, 100, 20);
  EXPECT_EQ(label->m_rect.left, 51);
  EXPECT_EQ(label->m_rect.bottom, 70 - 4 - 5);
}

TEST_F(PushButtonTest, ALongerLabelWrapsAtTheEarlierWidth)
{
  UI::PushButton* button = Make();
  button->SetProperty(String("Label Text"), String("Short one"));
  // This width becomes the limit for later texts. The longer one breaks into several lines instead
  // of widening the label.
  const int fitted = button->GetLabel()->GetWidth();
  button->SetProperty(String("Label Text"), String("Short one and then a good deal more text"));
  EXPECT_LE(button->GetLabel()->GetWidth(), fitted);
  EXPECT_GT(button->GetLabel()->GetLineCount(), 1u);
}

TEST_F(PushButtonTest, AnEmptiedLabelTakesTwoLinesAgain)
{
  UI::PushButton* button = Make();
  button->SetProperty(String("Label Text"), String("Text"));
  // Emptying the text brings the width to 0. The next text must be fitted afresh, because wrapping
  // at the old width of 0 would leave it no room.
  button->SetProperty(String("Label Text"), String(""));
  ASSERT_NE(button->GetLabel(), nullptr);
  EXPECT_EQ(button->GetLabel()->GetWidth(), 0);
  button->SetProperty(String("Label Text"), String("first\nsecond"));
  ASSERT_EQ(button->GetLabel()->GetLineCount(), 2u);
  EXPECT_STREQ(button->GetLabel()->GetLine(1)->GetText().c_str(), "second");
  EXPECT_EQ(button->GetLabel()->GetHeight(), 2 * Font0().GetHeight());
}

TEST_F(PushButtonTest, ACaptionFromTheConstructorIsLocked)
{
  // Texts given here are refused when a layout is read and left out when one is written, so a
  // layout can neither replace them nor store them.
  UI::PushButton* button = Make(checked_value<String>(String("Send")), checked_value<String>(String("Label")));
  Util::PropertyTypeRegistry* types = m_pCanvas->GetPropertyTypes();
  ASSERT_NE(types, nullptr);
  // False reports that the property was not applied; the caption checked below is still the first
  // one.
  EXPECT_FALSE(types->Deserialize(*button, String("Caption Text"), String("String"), String("Other")));
  EXPECT_FALSE(types->Deserialize(*button, String("Label Text"), String("String"), String("Other")));
  EXPECT_STREQ(button->GetCaptionText().c_str(), "Send");
  std::vector<Util::PropertyTypeRegistry::SerializedProperty> written;
  types->SerializeAll(*button, written);
  for (const auto& property : written) {
    EXPECT_NE(property.name, String("Caption Text"));
    EXPECT_NE(property.name, String("Label Text"));
  }
  // A button made without a caption takes one from a layout.
  UI::PushButton* open = new UI::PushButton(m_pFrame.get(), m_pParent, String("Open"));
  EXPECT_TRUE(types->Deserialize(*open, String("Caption Text"), String("String"), String("From layout")));
  EXPECT_STREQ(open->GetCaptionText().c_str(), "From layout");
  // The constructor's label was created at once under the parent.
  ASSERT_NE(button->GetLabel(), nullptr);
  EXPECT_STREQ(button->GetLabel()->GetLine(0)->GetText().c_str(), "Label");
}

// The fade is applied to the label's alpha, 150 when disabled and 255 when enabled, while the
// button's own opacity stays at 255. Hiding and showing must be passed on as well, since a sibling
// does not inherit them from the button.
TEST_F(PushButtonTest, DisablingFadesTheLabelOnly)
{
  UI::PushButton* button = Make();
  button->SetProperty(String("Label Text"), String("Label"));
  button->SetEnabled(false);
  EXPECT_EQ(button->m_uOpacity, 255);
  EXPECT_EQ(button->GetLabel()->m_uAlpha, 150);
  button->SetEnabled(true);
  EXPECT_EQ(button->GetLabel()->m_uAlpha, 255);
  button->Hide();
  EXPECT_FALSE(button->GetLabel()->IsVisible());
  button->Show();
  EXPECT_TRUE(button->GetLabel()->IsVisible());
}

// The label is created on the first text, after the calls that would have passed on the state, so
// its creation has to read the button's current visibility and enabled state.
TEST_F(PushButtonTest, ALabelMadeWhileHiddenOrDisabledFollowsTheButton)
{
  UI::PushButton* button = Make();
  button->Hide();
  button->SetEnabled(false);
  button->SetProperty(String("Label Text"), String("Late"));
  EXPECT_FALSE(button->GetLabel()->IsVisible());
  EXPECT_EQ(button->GetLabel()->m_uAlpha, 150);
}

TEST_F(PushButtonTest, TheLabelGoesWithTheButtonAndIsNeverTouchedWhenGone)
{
  UI::PushButton* button = Make();
  button->SetProperty(String("Label Text"), String("Label"));
  // Taken before the delete; the weak pointer then tells whether the label is gone without
  // touching its memory.
  boost::weak_ptr<void> label = button->GetLabel()->GetTrackingToken();
  delete button;
  EXPECT_TRUE(label.expired());
  EXPECT_EQ(m_pParent->FindChild(String("PB Label Text")), nullptr);

  // The label destroyed first (by its parent or anybody): the button no longer reaches it.
  button = Make();
  button->SetProperty(String("Label Text"), String("Label"));
  delete button->GetLabel();
  EXPECT_EQ(button->GetLabel(), nullptr);
  // These three calls would reach for the label to move it, hide it or shift it. With GetLabel()
  // null they have to leave it alone, as does the destructor after them.
  button->SetRect(0, 0, 100, 20);
  button->Hide();
  button->SetProperty(String("Label Offset"), UI::Point(1, 1));
  delete button;

  // The parent going first takes both.
  button = Make();
  button->SetProperty(String("Label Text"), String("Label"));
  delete m_pParent;
  // The pointer is dangling after the delete. The paint that follows shows that the frame keeps no
  // trace of the deleted windows.
  m_pParent = nullptr;
  Paint();
}

TEST_F(PushButtonTest, OnlyANormalImageDrawsNothingWhilePressed)
{
  UI::PushButton* button = Make();
  button->SetImage(Solid(10, 6, 0xFFFF0000u));
  auto painted = Paint();
  // A 10 by 6 image in a 100 by 20 button is centred at (100 - 10) / 2 = 45 and (20 - 6) / 2 = 7.
  // This is its first pixel, and the column to its left is already outside.
  EXPECT_EQ(PixelAt(*painted, 20 + 45, 60 + 7), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(*painted, 20 + 44, 60 + 7), 0xFF000000u);
  button->SetDown(true);
  painted = Paint();
  EXPECT_EQ(PixelAt(*painted, 20 + 45, 60 + 7), 0xFF000000u);
  button->SetImages(Solid(10, 6, 0xFFFF0000u), Solid(4, 4, 0xFF00FF00u), UI::Point(0, 0), UI::Point(3, -2));
  button->Invalidate();
  painted = Paint();
  // The pressed image is 4 by 4, so it centres at 48 and 8, then moves by its own offset of (3,
  // -2).
  EXPECT_EQ(PixelAt(*painted, 20 + 48 + 3, 60 + 8 - 2), 0xFF00FF00u);
}

TEST_F(PushButtonTest, PreRenderedCaptionStandsWhereTheTextWould)
{
  UI::PushButton* button = Make(checked_value<String>(String("Send")));
  // Painted before the property is switched on, as the reference for the cached version.
  auto direct = Paint();
  button->SetProperty(String("Enable Pre-rendered Caption Text"), true);
  EXPECT_TRUE(button->IsPrerenderedCaptionEnabled());
  auto cached = Paint();
  ASSERT_TRUE(button->GetPrerenderedCaption());
  EXPECT_EQ(button->GetPrerenderedCaption()->m_nWidth, Font0().GetStringWidth(String("Send")));
  // Holds the largest difference in the low colour byte over the button's rectangle. The casts to
  // int matter: an unsigned subtraction would wrap when the cached pixel is the brighter one. One
  // step is tolerated, since drawing through an image may round differently.
  int worst = 0;
  for (int y = 60; y < 80; ++y)
    for (int x = 20; x < 120; ++x)
      worst = std::max(worst, std::abs(static_cast<int>(PixelAt(*direct, x, y) & 0xFF) -
                                       static_cast<int>(PixelAt(*cached, x, y) & 0xFF)));
  EXPECT_LE(worst, 1);
  // A caption change drops the image; the next paint builds it anew.
  button->SetProperty(String("Caption Text"), String("Ignore"));
  EXPECT_FALSE(button->GetPrerenderedCaption());
  Paint();
  ASSERT_TRUE(button->GetPrerenderedCaption());
  EXPECT_EQ(button->GetPrerenderedCaption()->m_nWidth, Font0().GetStringWidth(String("Ignore")));
}

TEST_F(PushButtonTest, PerformClickAndStatusText)
{
  UI::PushButton* button = Make();
  int clicks = 0;
  String status;
  // Both handlers hold references to locals of this test, so no click may come after its body
  // ends.
  button->m_clicked.Connect([&clicks]() { ++clicks; });
  button->m_statusTextChanged.Connect([&status](const String& s) { status = s; });
  EXPECT_TRUE(button->PerformClick());
  EXPECT_EQ(clicks, 1);
  // Without a status text the signal is not sent, so the string keeps its null state.
  EXPECT_TRUE(status.IsNull());
  button->m_statusText = String("Sends the report");
  button->PerformClick();
  EXPECT_STREQ(status.c_str(), "Sends the report");
  // An index of 5 is not taken over here; the button stays on font 0.
  button->SetFont(5);
  EXPECT_EQ(button->m_uFontIndex, 0u);
}

class SimplePushButtonTest : public hc::test::ControlTest
{
protected:
  // Placed without a parent window and without a caption, so the face can be sampled undisturbed.
  // The button covers x 10 to 49 and y 10 to 25.
  UI::SimplePushButton* Make()
  {
    UI::SimplePushButton* button =
      new UI::SimplePushButton(m_pFrame.get(), nullptr, String("Simple"), String(""), String(""));
    button->SetRect(10, 10, 40, 16);
    button->SetOutlineColor(0xFF000000u);
    return button;
  }
};

// Over white: a fill of 0x88 at alpha a gives floor(255 x (256 - a) / 255) + floor(136 x a / 255), a
// stored colour at 255; a black shadow line of alpha a gives 256 - a.
int FaceOverWhite(int a) { return a == 255 ? 0x88 : (255 * (256 - a)) / 255 + (136 * a) / 255; }

TEST_F(SimplePushButtonTest, UpPressedAndPressedOutside)
{
  UI::SimplePushButton* button = Make();
  EXPECT_EQ(button->m_uColor, 0xFF888888u);
  auto up = Paint(0xFFFFFFFFu);
  // With alpha 191 the formula gives 255 x 65 / 255 = 65 plus 136 x 191 / 255 = 101, together 166.
  EXPECT_EQ(PixelAt(*up, 10 + 5, 10 + 6) & 0xFF, static_cast<uint32_t>(FaceOverWhite(191)));
  // The shadow lines along the bottom and the right.
  EXPECT_EQ(PixelAt(*up, 10 + 20, 10 + 15) & 0xFF, static_cast<uint32_t>(256 - 12));
  // The shadow fades outwards: alpha 39 on the inner row leaves 217, alpha 12 on the outermost row
  // leaves 244.
  EXPECT_EQ(PixelAt(*up, 10 + 20, 10 + 14) & 0xFF, static_cast<uint32_t>(256 - 39));
  EXPECT_EQ(PixelAt(*up, 10 + 39, 10 + 8) & 0xFF, static_cast<uint32_t>(256 - 12));
  // The rounded frame two pixels in from the right and bottom.
  EXPECT_EQ(PixelAt(*up, 10 + 20, 10) & 0xFF, 0u);
  // The last row is 15, so the frame's lower line is at 13 and the two rows beneath it are left to
  // the shadow.
  EXPECT_EQ(PixelAt(*up, 10 + 20, 10 + 13) & 0xFF, 0u);

  Mouse(UI::kMouseLeftDown, 15, 15);
  ASSERT_TRUE(button->m_bDown);
  auto pressed = Paint(0xFFFFFFFFu);
  // Pressed, the face is opaque and the plain 0x88 comes through. The shadow rows and column go
  // back to the white background.
  EXPECT_EQ(PixelAt(*pressed, 10 + 5, 10 + 6) & 0xFF, static_cast<uint32_t>(FaceOverWhite(255)));
  EXPECT_EQ(PixelAt(*pressed, 10 + 20, 10 + 15), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(*pressed, 10 + 20, 10 + 14), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(*pressed, 10 + 39, 10 + 8), 0xFFFFFFFFu);

  // Dragged outside: no longer down, still holding the capture, still pressed-looking.
  Mouse(UI::kMouseMove, 150, 80, 1);
  // The look cannot follow m_bDown alone: it is false here while the capture is held, and the face
  // still has to be painted as pressed.
  ASSERT_FALSE(button->m_bDown);
  ASSERT_EQ(m_pFrame->GetMouseCapture(), button);
  auto outside = Paint(0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(*outside, 10 + 5, 10 + 6) & 0xFF, static_cast<uint32_t>(FaceOverWhite(255)));
  EXPECT_EQ(PixelAt(*outside, 10 + 20, 10 + 15), 0xFFFFFFFFu);
  // Releasing outside ends the press, which brings back the translucent face at 166.
  Mouse(UI::kMouseLeftUp, 150, 80);
  auto released = Paint(0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(*released, 10 + 5, 10 + 6) & 0xFF, static_cast<uint32_t>(FaceOverWhite(191)));
}

TEST_F(SimplePushButtonTest, FillColoursAndCaption)
{
  UI::SimplePushButton* button = Make();
  button->SetOffFillColor(0xFF0000FFu);
  button->SetOnFillColor(0xFF00FF00u);
  auto up = Paint(0xFF000000u);
  EXPECT_EQ(PixelAt(*up, 10 + 5, 10 + 6), 0xFF0000FFu);
  button->SetDown(true);
  auto down = Paint(0xFF000000u);
  EXPECT_EQ(PixelAt(*down, 10 + 5, 10 + 6), 0xFF00FF00u);

  UI::SimplePushButton* send =
    new UI::SimplePushButton(m_pFrame.get(), nullptr, String("Send"), String("Send"), String(""));
  send->SetRect(100, 40, 60, 24);
  send->SetTextColor(0xFFFF0000u);
  auto painted = Paint(0xFF000000u);
  int red = 0;
  // Adds one for a pixel strong in red and weak in blue. A grey has equal channels and cannot pass
  // both limits, so only the red caption is counted.
  for (int y = 40; y < 64; ++y)
    for (int x = 100; x < 160; ++x)
      red += ((PixelAt(*painted, x, y) >> 16) & 0xFF) > 200 && (PixelAt(*painted, x, y) & 0xFF) < 60;
  EXPECT_GT(red, 10);
  EXPECT_EQ(UI::NewSimplePushButton(m_pFrame.get(), nullptr, String("Made"), String("c"), String(""))->GetCaptionText(),
            String("c"));
}

// A button keeps its caption as an image between paints: every paint, whole or partial, gives exactly
// the pixels of the face, border and text drawn straight, for each face and text colour, and follows
// changes of caption, colour, state and size.
TEST_F(SimplePushButtonTest, KeptCaptionPaintsTheStraightPixels)
{
  UI::SimplePushButton* send =
    new UI::SimplePushButton(m_pFrame.get(), nullptr, String("Send"), String("Send"), String(""));
  send->SetOnFillColor(0xFFE6E6E6u);
  send->SetOffFillColor(0xFFB3B3B3u);
  send->SetOutlineColor(0xFF999999u);

  // The face colour repeats what the state should select, the on fill when pressed and the off
  // fill otherwise, so the reference drawing does not ask the button for it.
  struct Case
  {
    const char* caption;
    int width;
    bool pressed;
    uint32_t textColor;
    uint32_t face;
  };
  const Case cases[] = {
    {"Send", 100, false, 0xFF000000u, 0xFFB3B3B3u},
    {"Send", 100, true, 0xFF000000u, 0xFFE6E6E6u},
    {"Send", 100, false, 0xFFFF0000u, 0xFFB3B3B3u},
    {"Don't Send", 90, false, 0xFFFFFFFFu, 0xFFB3B3B3u},
  };
  const uint32_t background = 0xFF204060u;
  // Sides come in the order left, right, top, bottom, ends included. The area starts 20 pixels
  // left of the button and ends inside it, so the clip cuts through the face.
  const UI::Rect part(40, 95, 45, 52);
  boost::shared_ptr<UI::DIBits> previous;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.caption) + (c.pressed ? " pressed" : " up"));
    send->SetRect(60, 40, c.width, 20);
    send->SetProperty(String("Caption Text"), String(c.caption));
    send->SetTextColor(c.textColor);
    send->SetDown(c.pressed);
    // Fills the frame over black first. Only the given part is repainted with the new background,
    // so the rest may keep old pixels and the partial comparison must stay within that part.
    Paint(0xFF000000u);
    m_pFrame->SetBackgroundColor(checked_value<unsigned int>(background));
    m_pFrame->Invalidate(part, false);
    m_pFrame->Paint(true);
    auto partly = m_pDrawContext->CopyToDIBits();
    auto painted = Paint(background);
    boost::shared_ptr<UI::DIBits> image = send->GetCaptionImage();
    ASSERT_TRUE(image);
    // A changed caption, state or colour needs a new image, and an unchanged pointer here would
    // mean stale pixels. For the first case the previous pointer is null.
    EXPECT_NE(image, previous);
    previous = image;

    // The straight drawing: face, border and text over the background.
    UI::MemoryDrawContext expected(String("Expected"));
    expected.SetSize(UI::Size(kClientWidth, kClientHeight));
    expected.DrawRect(UI::Rect(0, kClientWidth - 1, 0, kClientHeight - 1), 1, background, 255);
    // From here on, coordinates are relative to the button's corner, like those of its own
    // drawing.
    expected.SetOrigin(UI::Point(60, 40));
    expected.DrawRoundRect(UI::Rect(1, c.width - 4, 1, 20 - 4), 2, 1, c.face, 255);
    // Pressed, the border ends two pixels earlier on the right and at the bottom, where the shadow
    // lines of the raised form would be.
    UI::Borders border(send, c.pressed ? 4 : 5, checked_value<uint32>(0xFF999999u),
                       checked_value<UI::Rect>(c.pressed ? UI::Rect(0, c.width - 3, 0, 20 - 3)
                                                         : UI::Rect(0, c.width - 1, 0, 20 - 1)));
    border.Draw(expected);
    const int textWidth = Font0().GetStringWidth(String(c.caption));
    // The text is centred in the size less 2, with integer division: a text 30 wide in a width of
    // 100 starts at (100 - 2 - 30) / 2 = 34.
    const UI::Point at((c.width - 2 - textWidth) / 2, (20 - 2 - Font0().GetHeight()) / 2);
    expected.DrawText(Font0(), at, String(c.caption), c.textColor, 255);
    auto reference = expected.CopyToDIBits();
    int differing = 0;
    int partlyDiffering = 0;
    int inked = 0;
    for (int y = 0; y < kClientHeight; ++y)
      for (int x = 0; x < kClientWidth; ++x) {
        differing += PixelAt(*painted, x, y) != PixelAt(*reference, x, y);
        const bool inPart = x >= part.left && x <= part.right && y >= part.top && y <= part.bottom;
        partlyDiffering += inPart && PixelAt(*partly, x, y) != PixelAt(*reference, x, y);
        // Counts pixels in the text's box that differ from the face. Without it, two drawings that
        // both lost the caption would agree and pass.
        inked += y >= 40 + at.y && y < 40 + at.y + Font0().GetHeight() && x >= 60 + at.x &&
                 x < 60 + at.x + textWidth && PixelAt(*painted, x, y) != c.face;
      }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(partlyDiffering, 0);
    EXPECT_GT(inked, 20);
  }
  // Painting again reuses the image.
  Paint(0xFF000000u);
  EXPECT_EQ(send->GetCaptionImage(), previous);

  // A translucent face lets the parent show under the text: no image, the text is drawn each time.
  UI::SimplePushButton* plain =
    new UI::SimplePushButton(m_pFrame.get(), nullptr, String("Plain"), String("Go"), String(""));
  plain->SetRect(10, 70, 40, 20);
  Paint(0xFF000000u);
  EXPECT_FALSE(plain->GetCaptionImage());
}

} // namespace
