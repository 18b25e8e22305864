/*
 * Checks UI::OnOffButton: its click and reset gestures, its membership of a PulseOverlayTimer, and
 * the pixels it paints. Parameter edits and signals go into one log so that their order can be
 * compared, while painting tests read single pixels from a rendered canvas. The value is the hub:
 * turning it on, by mouse, by call or through the parameter, registers a button that has an
 * overlay with its timer, and turning it off removes it. Overlay tests set the clock and tick the
 * animator before they paint, because the pulse alpha depends on both.
 */
#include "SkinnedTestSupport.h"

#include "UI/AnimationHandler.h"
#include "UI/Controls/OnOffButton.h"
#include "UI/Controls/PulseOverlayTimer.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/StretchableBits.h"

#include <string>
#include <vector>

namespace {

using hc::test::Join;
using hc::test::RecordingBoolParam;

// Flat pictures make each expected pixel computable by hand; the colour is given as alpha, red,
// green, blue.
boost::shared_ptr<UI::DIBits> Solid(int width, int height, uint32_t color)
{
  return UI::DIBits::Create(UI::Size(width, height), checked_value<uint32>(color));
}

class OnOffButtonTest : public hc::test::ControlTest
{
protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    // Made after the base set-up, which provides the frame. Tests hand it to SetPulseOverlay
    // themselves, so a button starts without a pulse.
    m_pTimer = new UI::PulseOverlayTimer(m_pFrame.get(), nullptr, String("Pulse Timer"));
  }

  UI::OnOffButton* MakeButton(RecordingBoolParam* param)
  {
    UI::OnOffButton* button = new UI::OnOffButton(m_pFrame.get(), nullptr, String("Switch"), param);
    // The rectangle covers (25, 25), where Click presses. A test that gives the button smaller
    // pictures shrinks it, so it has to choose its own points.
    button->SetRect(20, 20, 30, 20);
    button->m_toggled.Connect([this]() { m_log.push_back("toggled"); });
    button->m_statusTextChanged.Connect(
      [this](const String& text) { m_log.push_back(std::string("status:") + text.c_str()); });
    return button;
  }

  // Option is down for the whole press and release, and cleared afterwards so the next click is
  // plain.
  void Click(bool option = false)
  {
    m_pPlatform->m_bOptionDown = option;
    Mouse(UI::kMouseLeftDown, 25, 25);
    Mouse(UI::kMouseLeftUp, 25, 25);
    m_pPlatform->m_bOptionDown = false;
  }

  // Takes a time measured from the start of the test, not a step, so calls do not add up:
  // TickAt(814) then TickAt(816) moves the clock by 2 ms.
  void TickAt(uint32_t at)
  {
    m_now = m_start + at;
    m_pFrame->GetAnimator()->Tick();
  }

  std::vector<std::string> m_log;
  UI::PulseOverlayTimer* m_pTimer = nullptr;
  // Captured while the fixture is being constructed, before SetUp runs, and used as the zero point
  // for TickAt.
  uint32_t m_start = m_now;
};

// One scripted scenario: how the button is configured, the steps to play, the exact log and
// whether the button is still on the timer at the end.
struct ClickRow
{
  const char* name;
  bool value;
  // Where an Option-click goes when no reset value is set.
  bool defaultValue;
  // -1 none, 0 or 1: the reset value
  int resetValue;
  bool toggleOnClick;
  bool statusName;
  // c click, o Option-click, g open a gesture first, 1 / 0 SetOn
  const char* steps;
  const char* expected;
  // Equals the final value of the switch, since each row's button has an overlay and is registered
  // exactly while it is on.
  bool registeredAfter;
};

// The two Option-click routes differ. Going to the parameter's default skips toggled, writes even
// when the value is already there, and sends the status text only on a change. Going to a reset
// value behaves like SetOn: it emits toggled, sends no status text and does nothing if the value
// already matches. A plain click emits toggled and then the status text.
const ClickRow kClicks[] = {
  { "click turns on", false, false, -1, true, false, "c", "Begin,Set(1),End,toggled", true },
  { "second click turns off", false, false, -1, true, false, "cc", "Begin,Set(1),End,toggled,Begin,Set(0),End,toggled",
    false },
  { "status text after a click", false, false, -1, true, true, "c", "Begin,Set(1),End,toggled,status:Power: On", true },
  { "click inside an open gesture", false, false, -1, true, false, "gc", "Begin,Set(1),toggled,End", true },
  { "no toggling on click", false, false, -1, false, true, "c", "", false },
  { "option to the default", true, false, -1, true, true, "o", "Begin,Set(0),End,status:Power: Off", false },
  { "option at the default", false, false, -1, true, true, "o", "Begin,Set(0),End", false },
  { "option to the reset value", false, false, 1, true, true, "o", "Begin,Set(1),End,toggled", true },
  { "option at the reset value", true, false, 1, true, true, "o", "", true },
  { "set on", false, false, -1, true, true, "1", "Begin,Set(1),End,toggled", true },
  { "set on when on", true, false, -1, true, true, "1", "", true },
  { "set off inside a gesture", true, false, -1, true, false, "g0", "Begin,Set(0),toggled,End", false },
};

TEST_F(OnOffButtonTest, ClicksAndOptionClicks)
{
  for (const ClickRow& row : kClicks)
  {
    SCOPED_TRACE(row.name);
    m_log.clear();
    RecordingBoolParam param(m_log, row.value, row.defaultValue);
    UI::OnOffButton* button = MakeButton(&param);
    // The pressed overlay is left empty; one picture is enough for the button to take part in the
    // pulse.
    button->SetPulseOverlay(m_pTimer, Solid(2, 2, 0xFFFFFFFFu), boost::shared_ptr<UI::DIBits>(), UI::Point(0, 0),
                            UI::Point(0, 0));
    // Attaching an overlay to a button that is already on registers it at once, without waiting
    // for a change.
    EXPECT_EQ(row.value, button->IsPulseRegistered());
    // Left unset for -1, which keeps the Option-click on the parameter's default.
    if (row.resetValue >= 0)
      button->m_resetValue = row.resetValue == 1;
    button->m_bToggleOnClick = row.toggleOnClick;
    if (row.statusName)
      button->SetStatusName(String("Power"));
    // Drops whatever the set-up above recorded, so the comparison covers the steps alone.
    m_log.clear();
    bool gesture = false;
    for (const char* step = row.steps; *step; ++step)
    {
      switch (*step)
      {
      case 'c': Click(); break;
      case 'o': Click(true); break;
      case 'g': button->BeginEdit(); gesture = true; break;
      case '1': button->SetOn(true); break;
      case '0': button->SetOn(false); break;
      }
    }
    if (gesture)
      button->EndEdit();
    EXPECT_EQ(row.expected, Join(m_log));
    EXPECT_EQ(row.registeredAfter, button->IsPulseRegistered());
    // The timer's own count is checked beside the button's flag, so the two sides cannot disagree
    // about membership.
    EXPECT_EQ(row.registeredAfter ? 1u : 0u, m_pTimer->GetClientCount());
    // Deleted while the parameter is still alive. A button that is on must also take itself off
    // the timer, or the timer would keep a dead client.
    delete button;
    EXPECT_EQ(0u, m_pTimer->GetClientCount());
  }
}

TEST_F(OnOffButtonTest, RegistrationFollowsTheValue)
{
  RecordingBoolParam param(m_log);
  UI::OnOffButton* button = MakeButton(&param);
  button->SetPulseOverlay(m_pTimer, Solid(2, 2, 0xFFFFFFFFu), boost::shared_ptr<UI::DIBits>(), UI::Point(0, 0),
                          UI::Point(0, 0));
  EXPECT_FALSE(button->IsPulseRegistered());
  // The value is changed through the parameter, not the button, so registration has to follow the
  // parameter's notification.
  param.Set(true);
  EXPECT_TRUE(button->IsPulseRegistered());
  EXPECT_EQ(1, m_pTimer->GetState());  // an on/off button joins visible
  param.Set(false);
  EXPECT_FALSE(button->IsPulseRegistered());
  // Losing its one client puts the timer back in state 0.
  EXPECT_EQ(0, m_pTimer->GetState());

  // Moving to another timer leaves the first.
  param.Set(true);
  // A local timer, so the button is deleted further down, before this goes out of scope.
  UI::PulseOverlayTimer other(m_pFrame.get(), nullptr, String("Other Timer"));
  button->SetPulseOverlay(&other, Solid(2, 2, 0xFFFFFFFFu), boost::shared_ptr<UI::DIBits>(), UI::Point(0, 0),
                          UI::Point(0, 0));
  EXPECT_EQ(0u, m_pTimer->GetClientCount());
  EXPECT_EQ(1u, other.GetClientCount());
  delete button;
  EXPECT_EQ(0u, other.GetClientCount());
}

// The alpha expected at one moment: the timer's raw pulse, then what each kind of button makes of
// it.
struct OverlayRow
{
  uint32_t at;
  int pulseAlpha;
  // With a single overlay picture the alpha does not drop below 95, so the overlay dims but stays
  // visible.
  int singleAlpha;
  // With a separate pressed picture there is no lower limit and the overlay fades out fully.
  int pairAlpha;
};

TEST_F(OnOffButtonTest, OverlayAlphaFollowsThePulse)
{
  RecordingBoolParam param(m_log, true);
  UI::OnOffButton* single = MakeButton(&param);
  // Both buttons share one parameter, so they join the pulse together and stay in step.
  UI::OnOffButton* pair = new UI::OnOffButton(m_pFrame.get(), nullptr, String("Pair"), &param);
  pair->SetRect(100, 20, 30, 20);
  const boost::shared_ptr<UI::DIBits> black = Solid(8, 8, 0xFF000000u);
  for (UI::OnOffButton* button : { single, pair })
    button->SetStateImages(black, black, black, black);
  single->SetPulseOverlay(m_pTimer, Solid(2, 2, 0xFFFFFFFFu), boost::shared_ptr<UI::DIBits>(), UI::Point(3, 3),
                          UI::Point(0, 0));
  pair->SetPulseOverlay(m_pTimer, Solid(2, 2, 0xFFFFFFFFu), Solid(2, 2, 0xFF00FF00u), UI::Point(3, 3),
                        UI::Point(5, 5));
  // The 30 x 20 rectangle has given way to the size of the 8 x 8 pictures.
  EXPECT_EQ(8, single->GetWidth());

  // The pulse alpha falls from 255 over 500 ms from 500: 95 at 814, 94 at 816.
  const OverlayRow rows[] = {
    { 0, 255, 255, 255 }, { 500, 255, 255, 255 }, { 814, 95, 95, 95 }, { 816, 94, 95, 94 }, { 1000, 0, 95, 0 },
  };
  for (const OverlayRow& row : rows)
  {
    TickAt(row.at);
    SCOPED_TRACE(testing::Message() << "at " << row.at);
    ASSERT_EQ(row.pulseAlpha, m_pTimer->GetClientAlpha(single));
    EXPECT_EQ(row.singleAlpha, single->GetOverlayAlpha(static_cast<uint8_t>(row.pulseAlpha)));
    EXPECT_EQ(row.pairAlpha, pair->GetOverlayAlpha(static_cast<uint8_t>(row.pulseAlpha)));
    boost::shared_ptr<UI::DIBits> image = Paint();
    // The overlay is 2 x 2 at (3, 3), so on the button at x 20 it covers columns 23 and 24. Column
    // 22, tested below, must keep the plain black face.
    EXPECT_EQ(hc::test::Blend(0xFFFFFFFFu, 0xFF000000u, row.singleAlpha), PixelAt(*image, 23, 23));
    EXPECT_EQ(hc::test::Blend(0xFFFFFFFFu, 0xFF000000u, row.pairAlpha), PixelAt(*image, 103, 24));
    EXPECT_EQ(0xFF000000u, PixelAt(*image, 22, 23));
  }

  // The window's own alpha lowers both ends.
  single->SetAlpha(200);
  // Alpha 200 is 55 below full, and both ends drop by that much: 95 to 40 and 255 to 200. Alpha
  // 100 would take 155 off the lower end, so it stops at 0 and does not wrap.
  EXPECT_EQ(40, single->GetOverlayAlpha(0));
  EXPECT_EQ(200, single->GetOverlayAlpha(255));
  single->SetAlpha(100);
  EXPECT_EQ(0, single->GetOverlayAlpha(0));

  // While down the pressed overlay picture and position are used.
  Mouse(UI::kMouseLeftDown, 101, 21);
  ASSERT_TRUE(pair->IsDown());
  boost::shared_ptr<UI::DIBits> image = Paint();
  EXPECT_EQ(0xFF000000u, PixelAt(*image, 103, 23));
  EXPECT_EQ(0xFF000000u, PixelAt(*image, 105, 25));  // pulse alpha 0: fully faded
  Mouse(UI::kMouseLeftUp, 101, 21);

  // Off: no overlay at all.
  param.Set(false);
  // Both buttons leave the timer through the one shared parameter.
  EXPECT_EQ(0u, m_pTimer->GetClientCount());
  image = Paint();
  EXPECT_EQ(0xFF000000u, PixelAt(*image, 23, 23));
  // The buttons go before the parameter and the pictures they were given leave scope.
  delete single;
  delete pair;
}

TEST_F(OnOffButtonTest, CaptionColours)
{
  RecordingBoolParam param(m_log);
  UI::OnOffButton* button = MakeButton(&param);
  // The 60 x 24 face also sets the button's size, so the loops over 20..79 and 20..43 below cover
  // the whole button.
  const boost::shared_ptr<UI::DIBits> white = Solid(60, 24, 0xFFFFFFFFu);
  button->SetStateImages(white, white, white, white);
  button->SetCaption(String("HHHH"));
  EXPECT_EQ("HHHH", std::string(button->GetCaption().c_str()));
  EXPECT_EQ("HHHH", std::string(button->GetBoundParameterName().c_str()));

  // Counts exact matches, so blended glyph edges are left out and only fully covered pixels score.
  // Each call paints afresh and so sees the current state.
  auto count = [this](uint32_t color) {
    boost::shared_ptr<UI::DIBits> image = Paint();
    int found = 0;
    for (int y = 20; y < 44; ++y)
      for (int x = 20; x < 80; ++x)
        found += PixelAt(*image, x, y) == color ? 1 : 0;
    return found;
  };
  // Never set: black, down to the antialiased edges (every pixel grey).
  EXPECT_GT(count(0xFF000000u), 5);
  boost::shared_ptr<UI::DIBits> image = Paint();
  for (int y = 20; y < 44; ++y)
  {
    for (int x = 20; x < 80; ++x)
    {
      const uint32_t p = PixelAt(*image, x, y);
      // Black text blended onto white gives equal red, green and blue in each pixel; a coloured
      // fringe would break the equality.
      ASSERT_TRUE((p & 0xFF) == ((p >> 8) & 0xFF) && (p & 0xFF) == ((p >> 16) & 0xFF)) << x << "," << y;
    }
  }
  // The first three colours are for on and up, on and down, and off and up, as the checks below
  // show by changing one condition at a time.
  button->SetCaptionColors(0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF00FFFFu);
  EXPECT_EQ(0, count(0xFF000000u));
  EXPECT_GT(count(0xFF0000FFu), 5);  // off and up
  param.Set(true);
  EXPECT_GT(count(0xFFFF0000u), 5);  // on and up
  Mouse(UI::kMouseLeftDown, 22, 22);
  EXPECT_GT(count(0xFF00FF00u), 5);  // on and down
  Mouse(UI::kMouseLeftUp, 22, 22);

  button->SetCaption(String(""));
  // The caption serves as the bound parameter's name while there is one; once it is empty the
  // window's own name takes its place.
  EXPECT_EQ("Switch", std::string(button->GetBoundParameterName().c_str()));
  EXPECT_EQ(0, count(0xFFFF0000u));
}

TEST_F(OnOffButtonTest, StretchablePicturesFollowTheSize)
{
  // The named pictures have to be loaded before the button asks for them.
  ASSERT_TRUE(hc::test::LoadTestPictures());
  RecordingBoolParam param(m_log);
  UI::OnOffButton* button = MakeButton(&param);
  button->SetStretchableStateImages(String("Test/Skinned/StretchOn.png"), String("Test/Skinned/StretchOnPressed.png"),
                                    String("Test/Skinned/StretchOff.png"),
                                    String("Test/Skinned/StretchOffPressed.png"), 3, 3, 3, 3);
  // Stretchable pictures reverse the usual relation: the button keeps its 30 x 20 and the pictures
  // are made to fit.
  EXPECT_FALSE(button->m_bAutoSize);
  ASSERT_TRUE(button->GetStateImage());
  EXPECT_EQ(30, button->GetStateImage()->m_nWidth);
  EXPECT_EQ(20, button->GetStateImage()->m_nHeight);

  button->SetRect(20, 20, 40, 16);
  // Two different pictures are checked, neither of them the one on show, so the resize has to
  // reach more than the current state.
  EXPECT_EQ(40, button->m_pOnStretchImage->GetWidth());
  EXPECT_EQ(16, button->m_pOffPressedStretchImage->GetHeight());
  boost::shared_ptr<UI::DIBits> image = Paint();
  EXPECT_EQ(0xFFC80000u, PixelAt(*image, 20, 20));   // corner
  EXPECT_EQ(0xFF00C800u, PixelAt(*image, 40, 20));   // top edge
  EXPECT_EQ(0xFF5A5A5Au, PixelAt(*image, 40, 28));   // off centre
  // The button spans columns 20 to 59 and rows 20 to 35, so this is its last pixel and column 60
  // already belongs to the background.
  EXPECT_EQ(0xFFC80000u, PixelAt(*image, 59, 35));   // far corner
  EXPECT_EQ(0xFF000000u, PixelAt(*image, 60, 35));

  param.Set(true);
  EXPECT_EQ(0xFF0000DCu, PixelAt(*Paint(), 40, 28));  // on centre
  // Pressing changes the picture but not yet the value, so the on-pressed picture shows here. The
  // release turns the button off, which is why the second press shows the off-pressed one.
  Mouse(UI::kMouseLeftDown, 40, 28);
  EXPECT_EQ(0xFF000078u, PixelAt(*Paint(), 40, 28));  // on and pressed
  Mouse(UI::kMouseLeftUp, 40, 28);
  EXPECT_FALSE(button->IsOn());
  Mouse(UI::kMouseLeftDown, 40, 28);
  EXPECT_EQ(0xFF282828u, PixelAt(*Paint(), 40, 28));  // off and pressed
  Mouse(UI::kMouseLeftUp, 40, 28);
}

TEST_F(OnOffButtonTest, StatePicturesAndIcons)
{
  RecordingBoolParam param(m_log);
  UI::OnOffButton* button = MakeButton(&param);
  // Only the off picture fixes the size.
  button->SetStateImages(Solid(12, 10, 0xFF111111u), Solid(4, 4, 0xFF222222u), boost::shared_ptr<UI::DIBits>(),
                         boost::shared_ptr<UI::DIBits>());
  // The 12 x 10 on picture does not count, so the earlier width stays, and with the button off
  // there is no picture to return.
  EXPECT_EQ(30, button->GetWidth());
  EXPECT_FALSE(button->GetStateImage());
  button->SetStateImages(Solid(12, 10, 0xFF111111u), Solid(4, 4, 0xFF222222u), Solid(16, 14, 0xFF333333u),
                         boost::shared_ptr<UI::DIBits>());
  EXPECT_EQ(16, button->GetWidth());
  EXPECT_EQ(14, button->GetHeight());

  const boost::shared_ptr<UI::DIBits> offIcon = Solid(4, 2, 0xFF0000FFu);
  const boost::shared_ptr<UI::DIBits> onIcon = Solid(6, 6, 0xFFFF0000u);
  // The pixmap button's icon setter does nothing here.
  button->SetIcons(offIcon, onIcon, UI::Point(0, 0), UI::Point(0, 0));
  UI::Point position;
  EXPECT_FALSE(button->GetStateIcon(position));

  button->SetStateIcons(offIcon, onIcon, UI::Point(1, -1), UI::Point(0, 2));
  // Returns the icon for the current value and writes its top-left corner into position.
  EXPECT_EQ(offIcon, button->GetStateIcon(position));
  // The offset is taken from the centre: x is 8 + 1 - 2 = 7 for the 4-wide icon, and y is 7 - 1 -
  // 1 = 5.
  EXPECT_EQ(16 / 2 + 1 - 2, position.x);
  EXPECT_EQ(14 / 2 - 1 - 1, position.y);
  param.Set(true);
  EXPECT_EQ(onIcon, button->GetStateIcon(position));
  EXPECT_EQ(16 / 2 - 3, position.x);
  EXPECT_EQ(14 / 2 + 2 - 3, position.y);
  Mouse(UI::kMouseLeftDown, 22, 22);
  button->GetStateIcon(position);
  // A pressed button moves its icon down by one, from row 6 to row 7.
  EXPECT_EQ(14 / 2 + 2 - 3 + 1, position.y);
  Mouse(UI::kMouseLeftUp, 22, 22);
  EXPECT_FALSE(button->IsOn());
  // The click above turned the button off, so it is turned on again for the icon checks that
  // follow.
  param.Set(true);

  // Here the points are the icon's top-left corner itself, with no centring.
  button->SetStateIconsAt(offIcon, onIcon, UI::Point(2, 3), UI::Point(5, 6));
  EXPECT_EQ(onIcon, button->GetStateIcon(position));
  EXPECT_EQ(5, position.x);
  EXPECT_EQ(6, position.y);
  // One icon now serves both values: the button is on, yet offIcon comes back, centred at 8 - 2
  // and 7 - 1.
  button->SetStateIcon(offIcon, UI::Point(0, 0));
  EXPECT_EQ(offIcon, button->GetStateIcon(position));
  EXPECT_EQ(6, position.x);
  EXPECT_EQ(6, position.y);
}

TEST_F(OnOffButtonTest, NoStatusTextWithoutAStatusName)
{
  RecordingBoolParam param(m_log, true);
  UI::OnOffButton* button = MakeButton(&param);
  m_log.clear();
  Click();
  Click(true);
  // Even a direct request stays silent while no status name is set.
  button->EmitStatusText();
  EXPECT_EQ(std::string::npos, Join(m_log).find("status"));
  button->SetStatusName(String("Loop"));
  button->EmitStatusText();
  // The text is built from the status name and the current value, which the clicks above have left
  // off.
  EXPECT_EQ("status:Loop: Off", m_log.back());
}

} // namespace
