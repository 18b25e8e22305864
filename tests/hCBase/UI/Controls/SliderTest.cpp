/*
 * Feeds mouse, key and timer input to a slider through the frame and compares the signals it
 * emits, in order, with an expected string. Record gives each connected signal a number and writes
 * it with its arguments to the log; Joined returns what was logged since its last call and empties
 * the log, so tests call it to drop setup signals before the gesture they measure. m_pPlatform
 * supplies what the events do not carry: the Option key, the mouse position during repeats and the
 * inline editor's answer. Repeats need AdvanceClock followed by OnIdle.
 */
#include "ControlTest.h"
#include "TestSlider.h"

#include "UI/Controls/Text.h"
#include "UI/Keyboard.h"

#include <algorithm>
#include <functional>
#include <string>

namespace {

using hc::test::TestSlider;

// The slider's origin in the frame. On a horizontal slider the pixel offset from kSliderLeft
// equals the position under the mouse.
const int kSliderLeft = 20;
const int kSliderTop = 40;

class SliderTest : public hc::test::ControlTest
{
protected:
  // A horizontal slider of 102 x 10 pixels (positions 0 to 100) or a vertical one of 10 x 102.
  TestSlider* MakeSlider(UI::Orientation orientation)
  {
    TestSlider* slider = new TestSlider(m_pFrame.get(), nullptr, String("Slider"), orientation);
    if (orientation == 0)
      slider->SetRect(kSliderLeft, kSliderTop, 102, 10);
    else
      slider->SetRect(kSliderLeft, 0, 10, 102);
    // Connected after SetRect, so the first layout leaves nothing in the log.
    Record(*slider);
    return slider;
  }

  // The numbers are the keys to the expected strings below. A drag by one pixel logs "1:51 2:51":
  // first that the position changed, then that the user moved it. A position set by code logs only
  // the 1.
  void Record(UI::Slider& s)
  {
    s.m_positionChanged.Connect([this](int p) { Log("1:" + std::to_string(p)); });
    s.m_userMoved.Connect([this](int p) { Log("2:" + std::to_string(p)); });
    s.m_fineDrag.Connect([this](int p, int d) { Log("3:" + std::to_string(p) + "," + std::to_string(d)); });
    s.m_released.Connect([this]() { Log("4"); });
    s.m_editRequested.Connect([this]() { Log("5"); });
    s.m_readoutTextEntered.Connect([this](const String& t) { Log(std::string("6:") + t.c_str()); });
    s.m_gestureBegan.Connect([this]() { Log("7"); });
    s.m_gestureEnded.Connect([this]() { Log("8"); });
    s.m_rightPressed.Connect([this]() { Log("9"); });
    s.m_stepButtonPressed.Connect([this](bool up, int p, bool r) { Log(Step("10", up, p, r)); });
    s.m_trackPaging.Connect([this](bool up, int p, bool r) { Log(Step("11", up, p, r)); });
    // An empty step level is written as "none", which Home and End produce.
    s.m_keyStep.Connect([this](bool up, const checked_value<int>& n, bool r) {
      Log(std::string("12:") + (up ? "up," : "down,") + (n.IsValid() ? std::to_string(n.GetValue()) : "none") +
          (r ? ",repeat" : ""));
    });
    s.m_keyReleased.Connect([this]() { Log("13"); });
    s.m_doubleClicked.Connect([this]() { Log("14"); });
    s.m_resetRequested.Connect([this]() { Log("15"); });
    s.m_focusRequested.Connect([this]() { Log("16"); });
    s.m_focusGained.Connect([this]() { Log("17"); });
    s.m_focusLost.Connect([this]() { Log("18"); });
    s.m_pressed.Connect([this]() { Log("19"); });
    s.m_pressHandled.Connect([this]() { Log("20"); });
  }
  // Writes signals 10 and 11 alike, for example "11:up,50,repeat".
  static std::string Step(const char* n, bool up, int p, bool r)
  {
    return std::string(n) + ":" + (up ? "up," : "down,") + std::to_string(p) + (r ? ",repeat" : "");
  }
  void Log(const std::string& s) { m_log.push_back(s); }
  // Returns the entries since the last call, parted by spaces because the entries themselves
  // contain commas, and empties the log.
  std::string Joined()
  {
    std::string out;
    for (const std::string& e : m_log)
      out += (out.empty() ? "" : " ") + e;
    m_log.clear();
    return out;
  }
  bool Key(unsigned int key, unsigned int flags = 0)
  {
    return m_pFrame->OnKeyEvent(UI::kKeyEventPress, key, 0, flags, false);
  }

  std::vector<std::string> m_log;
};

TEST_F(SliderTest, PositionsAlongTheTrackAndResize)
{
  TestSlider* s = MakeSlider(0);
  EXPECT_EQ(s->m_nMaxPosition, 100);
  s->SetPosition(50);
  EXPECT_EQ(Joined(), "1:50");
  // Setting the same position again emits nothing, so the log below holds only the two clamped
  // moves: 150 ends at 100 and -3 at 0.
  s->SetPosition(50);
  s->SetPosition(150);
  s->SetPosition(-3);
  EXPECT_EQ(Joined(), "1:100 1:0") << "a negative position is the start, not the end";
  EXPECT_EQ(s->m_nPosition, 0);

  s->SetPosition(50);
  Joined();
  // The last position is the length less 2, so 52 pixels give 50. The thumb keeps its share of the
  // track: 50 of 100 becomes 25 of 50. With 2 pixels the last position would be 0, leaving nothing
  // to scale by.
  s->SetRect(kSliderLeft, kSliderTop, 52, 10);
  EXPECT_EQ(s->m_nMaxPosition, 50);
  EXPECT_EQ(s->m_nPosition, 25);
  EXPECT_EQ(Joined(), "") << "resizing emits nothing";
  s->SetRect(kSliderLeft, kSliderTop, 2, 10);
  EXPECT_EQ(s->m_nMaxPosition, 50) << "2 pixels or less change nothing";

  // The second argument asks for clamping; without it, points outside the slider give positions
  // outside the range.
  EXPECT_EQ(s->PositionFromPoint(UI::Point(-5, 0), false), -5);
  EXPECT_EQ(s->PositionFromPoint(UI::Point(-5, 0), true), 0);
  // The offset is one less than the distance from the given position: 10 - 2 - 1 = 7.
  EXPECT_EQ(s->GetPixelOffset(UI::Point(10, 0), 2), 7);
  TestSlider* v = MakeSlider(1);
  // A vertical slider counts from the bottom, position = 101 - y, so y = 101 is 0 and y = 1 is
  // 100. The same count gives the offset below: 101 - 90 - 0 - 1 = 10.
  EXPECT_EQ(v->PositionFromPoint(UI::Point(0, 101), true), 0);
  EXPECT_EQ(v->PositionFromPoint(UI::Point(0, 1), true), 100);
  EXPECT_EQ(v->GetPixelOffset(UI::Point(0, 90), 0), 10);
  EXPECT_TRUE(v->m_bHomeEndReversed);
  EXPECT_EQ(v->GetReadoutWidth(), 30);
  EXPECT_EQ(s->GetReadoutWidth(), 50);
  EXPECT_EQ(s->GetWindowType(), String("Slider"));
  EXPECT_EQ(s->GetReadout()->m_layoutMode, 4);
}

TEST_F(SliderTest, SignalOrderPerGesture)
{
  struct Row
  {
    const char* name;
    std::function<void(TestSlider&)> setup;
    std::function<void()> gesture;
    const char* signals;
    int position;
  };
  // A plain press logs focus (17), gesture began (7), pressed (19), the jump if there is one (1
  // and 2), and press handled (20); a release adds 4 and 8. The final number of a row is the
  // position afterwards.
  const Row rows[] = {
    {"press on the thumb, drag 5 right, release", [](TestSlider& s) { s.SetPosition(50); },
     [this]() {
       // The thumb is already at 50, so the press itself moves nothing and the first position
       // logged is 51.
       Mouse(UI::kMouseLeftDown, kSliderLeft + 50, kSliderTop + 5);
       for (int x = 51; x <= 55; ++x)
         Mouse(UI::kMouseMove, kSliderLeft + x, kSliderTop + 5, UI::kInputLeftButton);
       Mouse(UI::kMouseLeftUp, kSliderLeft + 55, kSliderTop + 5);
     },
     "17 7 19 20 1:51 2:51 1:52 2:52 1:53 2:53 1:54 2:54 1:55 2:55 4 8", 55},
    {"track press jumps, then drags past the end", [](TestSlider& s) { s.SetPosition(10); },
     [this]() {
       // The press jumps to 100, the last position. Moves to 150 and 160 clamp to the same 100 and
       // therefore emit nothing.
       Mouse(UI::kMouseLeftDown, kSliderLeft + 100, kSliderTop + 5);
       Mouse(UI::kMouseMove, kSliderLeft + 150, kSliderTop + 5, UI::kInputLeftButton);
       Mouse(UI::kMouseMove, kSliderLeft + 160, kSliderTop + 5, UI::kInputLeftButton);
       Mouse(UI::kMouseLeftUp, kSliderLeft + 160, kSliderTop + 5);
     },
     "17 7 19 1:100 2:100 20 4 8", 100},
    {"drag to x = -5", [](TestSlider& s) { s.SetPosition(10); },
     [this]() {
       Mouse(UI::kMouseLeftDown, kSliderLeft + 10, kSliderTop + 5);
       Mouse(UI::kMouseMove, kSliderLeft - 5, kSliderTop + 5, UI::kInputLeftButton);
       Mouse(UI::kMouseLeftUp, kSliderLeft - 5, kSliderTop + 5);
     },
     "17 7 19 20 1:0 2:0 4 8", 0},
    {"Command drag: travel since the press", [](TestSlider& s) { s.SetPosition(40); },
     [this]() {
       // Travel is counted from the press at 40, not from the previous move: 65 gives 25 and 30
       // gives -10. The slider only reports it and stays at 40.
       Mouse(UI::kMouseLeftDown, kSliderLeft + 40, kSliderTop + 5);
       Mouse(UI::kMouseMove, kSliderLeft + 40, kSliderTop + 5, UI::kInputLeftButton | UI::kInputCommand);
       Mouse(UI::kMouseMove, kSliderLeft + 65, kSliderTop + 5, UI::kInputLeftButton | UI::kInputCommand);
       Mouse(UI::kMouseMove, kSliderLeft + 30, kSliderTop + 5, UI::kInputLeftButton | UI::kInputCommand);
       Mouse(UI::kMouseLeftUp, kSliderLeft + 30, kSliderTop + 5);
     },
     "17 7 19 20 3:40,0 3:40,25 3:40,-10 4 8", 40},
    {"Command drag after a plain step", [](TestSlider& s) { s.SetPosition(40); },
     [this]() {
       // The plain move to 45 becomes the new base, so Command at 47 reports a travel of 2 from 45
       // instead of 7 from 40.
       Mouse(UI::kMouseLeftDown, kSliderLeft + 40, kSliderTop + 5);
       Mouse(UI::kMouseMove, kSliderLeft + 45, kSliderTop + 5, UI::kInputLeftButton);
       Mouse(UI::kMouseMove, kSliderLeft + 47, kSliderTop + 5, UI::kInputLeftButton | UI::kInputCommand);
       Mouse(UI::kMouseLeftUp, kSliderLeft + 47, kSliderTop + 5);
     },
     "17 7 19 20 1:45 2:45 3:45,2 4 8", 45},
    {"Option click", [](TestSlider&) {},
     [this]() {
       // The Option state is read from the platform, not from the event flags, and is cleared so
       // that later rows are not affected. The reset opens no gesture, so 7 and 8 are absent.
       m_pPlatform->m_bOptionDown = true;
       Mouse(UI::kMouseLeftDown, kSliderLeft + 30, kSliderTop + 5);
       m_pPlatform->m_bOptionDown = false;
     },
     "15 19 20", 0},
    {"double click on the track", [](TestSlider&) {},
     [this]() { Mouse(UI::kMouseLeftDblClk, kSliderLeft + 30, kSliderTop + 5); }, "14", 0},
    {"double click on a step button is a press", [](TestSlider& s) { s.m_increment = UI::Rect(102, 111, 0, 9); s.SetRect(kSliderLeft, kSliderTop, 112, 10); s.m_track = UI::Rect(0, 101, 0, 9); },
     [this]() {
       // Offset 105 lies on the increment button, so no 14 is logged. The step comes even before
       // the focus, reports 100 and leaves the position at 0.
       Mouse(UI::kMouseLeftDblClk, kSliderLeft + 105, kSliderTop + 5);
       Mouse(UI::kMouseLeftUp, kSliderLeft + 105, kSliderTop + 5);
     },
     "10:up,100 17 7 19 20 4 8", 0},
    {"right press", [](TestSlider&) {},
     [this]() { Mouse(UI::kMouseRightDown, kSliderLeft + 30, kSliderTop + 5); }, "9", 0},
    {"right press that jumps", [](TestSlider& s) { s.m_bRightClickJumps = true; },
     [this]() { Mouse(UI::kMouseRightDown, kSliderLeft + 30, kSliderTop + 5); }, "9 1:30 2:30", 30},
    {"press that hits nothing, not claimed", [](TestSlider& s) { s.m_track = UI::Rect(0, 50, 0, 9); s.m_bClaimsAllPresses = false; },
     [this]() { Mouse(UI::kMouseLeftDown, kSliderLeft + 80, kSliderTop + 5); }, "", 0},
    {"press that hits nothing, claimed", [](TestSlider& s) { s.m_track = UI::Rect(0, 50, 0, 9); },
     [this]() { Mouse(UI::kMouseLeftDown, kSliderLeft + 80, kSliderTop + 5); }, "19 20", 0},
    {"snaps: jumps land on the nearest, ties to the later", [](TestSlider& s) { s.m_snapPositions = { 10, 20 }; },
     [this]() {
       // 15 is as far from 10 as from 20 and goes to the later one. At 14 the nearest is 10. With
       // snap positions, holding Command gives an ordinary move (1 and 2) and no fine drag (3).
       Mouse(UI::kMouseLeftDown, kSliderLeft + 15, kSliderTop + 5);
       Mouse(UI::kMouseMove, kSliderLeft + 14, kSliderTop + 5, UI::kInputLeftButton | UI::kInputCommand);
       Mouse(UI::kMouseLeftUp, kSliderLeft + 14, kSliderTop + 5);
     },
     "17 7 19 1:20 2:20 20 1:10 2:10 4 8", 10},
    {"takes no focus", [](TestSlider& s) { s.m_bTakesFocus = false; },
     [this]() { Mouse(UI::kMouseLeftDown, kSliderLeft + 0, kSliderTop + 5); }, "16 7 19 20", 0},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    TestSlider* s = MakeSlider(0);
    row.setup(*s);
    // Without this the focus could already lie on the slider, and the press would log no 17.
    m_pFrame->SetFocusedWindow(nullptr);
    Joined();
    row.gesture();
    EXPECT_EQ(Joined(), row.signals);
    EXPECT_EQ(s->m_nPosition, row.position);
    // Some rows press without releasing, so the capture is dropped here. Deleting the slider may
    // log as well, and the last Joined keeps that out of the next row.
    m_pFrame->ReleaseMouseCapture();
    delete s;
    Joined();
  }
}

TEST_F(SliderTest, Keys)
{
  struct Row
  {
    UI::Orientation orientation;
    unsigned int key;
    unsigned int flags;
    bool option;
    const char* signals;
  };
  // Arrows start at level 1 and page keys at 2. Shift raises the level by one and Command lowers
  // it by one, so both together leave an arrow at 1; Option cancels Shift in the same way. On a
  // vertical slider Home goes up and End goes down, the reverse of a horizontal one.
  const Row rows[] = {
    {0, UI::Keyboard::kKeyPageUp, UI::kInputShift, false, "12:up,3"},
    {0, UI::Keyboard::kKeyPageDown, 0, false, "12:down,2"},
    {0, UI::Keyboard::kKeyLeft, UI::kInputCommand, false, "12:down,0"},
    {0, UI::Keyboard::kKeyUp, 0, false, "12:up,1"},
    {0, UI::Keyboard::kKeyRight, UI::kInputShift, true, "12:up,1"},
    {0, UI::Keyboard::kKeyDown, UI::kInputShift | UI::kInputCommand, false, "12:down,1"},
    {0, UI::Keyboard::kKeyEnd, 0, false, "12:up,none"},
    {0, UI::Keyboard::kKeyHome, 0, false, "12:down,none"},
    {1, UI::Keyboard::kKeyEnd, 0, false, "12:down,none"},
    {1, UI::Keyboard::kKeyHome, 0, false, "12:up,none"},
    {0, 113, 0, false, "5"},
    {0, UI::Keyboard::kKeyEnter, 0, false, "5"},
    {0, 113, UI::kInputShift, false, ""},
    {0, 'A', 0, false, ""},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(std::to_string(row.key) + " flags " + std::to_string(row.flags));
    TestSlider* s = MakeSlider(row.orientation);
    m_pFrame->SetFocusedWindow(s);
    Joined();
    m_pPlatform->m_bOptionDown = row.option;
    Key(row.key, row.flags);
    m_pPlatform->m_bOptionDown = false;
    EXPECT_EQ(Joined(), row.signals);
    // These sliders have no readout rectangle set, so an edit key only asks for editing through
    // signal 5 and opens no editor itself.
    EXPECT_EQ(m_pPlatform->CallCount("RunInlineEditor"), 0u);
    delete s;
    Joined();
  }
  TestSlider* s = MakeSlider(0);
  m_pFrame->SetFocusedWindow(s);
  s->AddIgnoredKey(UI::Keyboard::kKeyUp);
  // A key added twice is stored once.
  s->AddIgnoredKey(UI::Keyboard::kKeyUp);
  EXPECT_EQ(s->m_ignoredKeys.size(), 1u);
  Joined();
  // An ignored key is reported as not handled, so it can be used elsewhere. Its release still
  // emits 13.
  EXPECT_FALSE(Key(UI::Keyboard::kKeyUp));
  m_pFrame->OnKeyEvent(UI::kKeyEventRelease, UI::Keyboard::kKeyUp, 0, 0, false);
  EXPECT_EQ(Joined(), "13");
}

TEST_F(SliderTest, PagingRepeatTimeline)
{
  TestSlider* s = MakeSlider(1);
  s->m_bTrackClickPages = true;
  s->SetPosition(20);
  Joined();
  // 30 pixels above the thumb of a vertical slider: position 50.
  const int y = 101 - 50;
  // Repeats read the mouse position from the platform because a timer tick carries none, so it
  // must match the press.
  m_pPlatform->m_mousePosition = UI::Point(kSliderLeft + 5, y);
  Mouse(UI::kMouseLeftDown, kSliderLeft + 5, y);
  EXPECT_EQ(Joined(), "17 7 19 11:up,50 20");
  EXPECT_EQ(s->m_nPressState, UI::Slider::PressState::TrackWaiting);
  // Milliseconds between idle calls. They add up to 499, 500, 599, 600, 700 and 800, so the first
  // repeat comes 500 after the press and the following ones every 100; the calls at 499 and 599
  // are just too early.
  const uint32_t ticks[] = { 499, 1, 99, 1, 100, 100 };
  std::string expected[] = { "", "11:up,50,repeat", "", "11:up,50,repeat", "11:up,50,repeat", "11:up,50,repeat" };
  for (size_t i = 0; i < 6; ++i)
  {
    AdvanceClock(ticks[i]);
    m_pFrame->OnIdle();
    EXPECT_EQ(Joined(), expected[i]) << i;
  }
  EXPECT_EQ(s->m_nPressState, UI::Slider::PressState::TrackRepeating);
  EXPECT_EQ(s->m_nPosition, 20) << "paging moves nothing by itself";
  Mouse(UI::kMouseLeftUp, kSliderLeft + 5, y);
  EXPECT_EQ(Joined(), "4 8");
  // Long enough for several repeats, so silence here means that the release stopped the timer.
  AdvanceClock(1000);
  m_pFrame->OnIdle();
  EXPECT_EQ(Joined(), "");
  EXPECT_TRUE(m_pFrame->GetTimers().empty());
}

TEST_F(SliderTest, StepButtonRepeatsAndCaptureLoss)
{
  TestSlider* s = MakeSlider(0);
  s->SetRect(kSliderLeft, kSliderTop, 112, 10);
  // Set after the resize, so that the track covers the first 102 pixels and leaves offsets 102 to
  // 111 to the two buttons.
  s->m_track = UI::Rect(0, 101, 0, 9);
  s->m_decrement = UI::Rect(102, 106, 0, 9);
  s->m_increment = UI::Rect(107, 111, 0, 9);
  Joined();
  m_pPlatform->m_mousePosition = UI::Point(kSliderLeft + 108, kSliderTop + 5);
  Mouse(UI::kMouseLeftDown, kSliderLeft + 108, kSliderTop + 5);
  EXPECT_EQ(Joined(), "10:up,100 17 7 19 20");
  AdvanceClock(500);
  m_pFrame->OnIdle();
  EXPECT_EQ(Joined(), "10:up,108,repeat") << "each repeat reports the position under the mouse";
  EXPECT_EQ(s->m_nPressState, UI::Slider::PressState::StepRepeating);

  // Another window takes the capture: the press ends as a release does, and its timer goes.
  UI::Window* other = new UI::Window(m_pFrame.get(), nullptr, String("Other"));
  // A timer of another window, to show that the slider removes only its own. The clock advances
  // 700 in all before the last check of it, so it does not come due.
  const int othersTimer = m_pFrame->AddTimer(other, 1000, false);
  m_pFrame->SetMouseCapture(other);
  EXPECT_EQ(Joined(), "4 8");
  EXPECT_EQ(s->m_nPressState, UI::Slider::PressState::Idle);
  ASSERT_EQ(m_pFrame->GetTimers().size(), 1u);
  EXPECT_EQ(m_pFrame->GetTimers()[0].m_nID, othersTimer);
  // Twice the repeat interval, so a timer left behind would have logged a step.
  AdvanceClock(200);
  m_pFrame->OnIdle();
  EXPECT_EQ(Joined(), "");

  // A timer tick without the capture ends the press too.
  m_pFrame->ReleaseMouseCapture();
  Mouse(UI::kMouseLeftDown, kSliderLeft + 103, kSliderTop + 5);
  // No 17 this time, because the slider kept the focus when it lost the capture.
  EXPECT_EQ(Joined(), "10:down,100 7 19 20");
  // Clearing the field directly skips the notice that a slider gets when its capture is taken, so
  // it can find out only at its next tick.
  m_pFrame->m_pCapture = nullptr;
  AdvanceClock(500);
  m_pFrame->OnIdle();
  EXPECT_EQ(Joined(), "4 8");
  ASSERT_EQ(m_pFrame->GetTimers().size(), 1u);
  EXPECT_EQ(m_pFrame->GetTimers()[0].m_pWindow, other);

  // SwitchToDrag turns a paging press into a drag.
  s->m_bTrackClickPages = true;
  Mouse(UI::kMouseLeftDown, kSliderLeft + 60, kSliderTop + 5);
  EXPECT_EQ(s->m_nPressState, UI::Slider::PressState::TrackWaiting);
  // The press at 60 only paged and left the thumb at 0. After the switch the thumb follows the
  // mouse, so moving to 70 gives position 70.
  s->SwitchToDrag();
  EXPECT_EQ(s->m_nPressState, UI::Slider::PressState::Dragging);
  Joined();
  Mouse(UI::kMouseMove, kSliderLeft + 70, kSliderTop + 5, UI::kInputLeftButton);
  EXPECT_EQ(Joined(), "1:70 2:70");
  Mouse(UI::kMouseLeftUp, kSliderLeft + 70, kSliderTop + 5);
}

TEST_F(SliderTest, ReadoutEditorAndLayout)
{
  TestSlider* s = MakeSlider(0);
  // With a readout rectangle and text in place, the edit key opens the inline editor and logs the
  // entered text as 6, instead of the 5 seen in the Keys test.
  s->m_readoutHorizontal = UI::Rect(60, 101, 0, 9);
  s->SetReadoutText(String("1.5"));
  m_pPlatform->m_bInlineEditorAccepts = true;
  m_pPlatform->m_sInlineEditorText = String("2.5");
  m_pFrame->SetFocusedWindow(s);
  Joined();
  Key(113);
  EXPECT_EQ(Joined(), "6:2.5");
  // The editor starts with the current readout text, not with the text it will return.
  EXPECT_EQ(m_pPlatform->m_sLastInlineEditorText, String("1.5"));
  int width = 0;
  UI::Point centre;
  s->GetReadoutEditorPlacement(width, centre);
  // The placement is relative to the slider, while the editor is given a point in the frame, hence
  // the added origin.
  EXPECT_EQ(m_pPlatform->m_lastInlineEditorCentre, UI::Point(kSliderLeft + centre.x, kSliderTop + centre.y));
  EXPECT_EQ(m_pPlatform->m_lastInlineEditorWidth.GetValue(), width);
  const std::vector<uint8_t> refused = UI::Slider::RefusedEditorCharacters();
  for (int c : { 48, 57, 44, 45, 46 })
    EXPECT_EQ(std::count(refused.begin(), refused.end(), static_cast<uint8_t>(c)), 0) << c;
  // A count of exactly 1 also shows that these characters are not listed twice.
  for (int c : { 32, 97, 90, 43, 47, 9, 0xA0, 0xB1, 0xD7, 0xE9 })
    EXPECT_EQ(std::count(refused.begin(), refused.end(), static_cast<uint8_t>(c)), 1) << c;

  // A double click on the readout edits; cancelled, it only takes the focus.
  m_pPlatform->m_bInlineEditorAccepts = false;
  // The focus is cleared so that the double click can log a 17. Offset 70 lies inside the readout
  // rectangle, so no 14 appears, unlike a double click on the bare track.
  m_pFrame->SetFocusedWindow(nullptr);
  Joined();
  Mouse(UI::kMouseLeftDblClk, kSliderLeft + 70, kSliderTop + 5);
  EXPECT_EQ(Joined(), "17");

  // Layout: the horizontal readout sits right of the slider, shifted by the offsets.
  const int rw = s->m_readoutSize.first;
  const int rh = s->m_readoutSize.second;
  EXPECT_EQ(rw, 50);
  EXPECT_EQ(rh, s->GetReadout()->GetHeight() - 2);
  s->SetReadoutOffsetX(3);
  // The readout starts one pixel past the 102 pixel slider, goes back by its width of 50, then
  // forward by its height and the offset of 3.
  EXPECT_EQ(s->GetReadout()->GetRect().left, 102 + 1 - rw + rh + 3);
  s->m_horizontalReadoutHeight = 0;
  // Assigning the height does not lay the readout out again, so the layout is run by hand; a
  // height of 0 hides it.
  s->OnRectChanged();
  EXPECT_FALSE(s->IsReadoutVisible());

  s->m_snapPositions = { 0, 50 };
  s->m_snapTexts = { String("Off") };
  // The thumb is at 0, the first snap position, so it takes the first text. The list may be
  // shorter than the positions: 50 has no text here.
  s->ShowSnapText();
  EXPECT_EQ(s->GetReadoutText(), String("Off"));

  s->SetEnabled(false);
  EXPECT_EQ(s->GetOpacity(), 120);
  s->SetEnabled(true);
  EXPECT_EQ(s->GetOpacity(), 255);
  s->SetAlpha(77);
  EXPECT_EQ(s->GetReadout()->GetAlpha(), 77);
}

TEST_F(SliderTest, SlotsMayDeleteTheSlider)
{
  struct Row
  {
    const char* name;
    std::function<void(UI::Slider*, std::function<void()>)> connect;
    std::function<void()> gesture;
  };
  // For signals without arguments. The others need a wrapper that drops the arguments before it
  // calls the deleting function.
  auto plain = [](Signal<>& sig, std::function<void()> f) { sig.Connect(f); };
  const Row rows[] = {
    {"gesture began", [plain](UI::Slider* s, std::function<void()> f) { plain(s->m_gestureBegan, f); },
     [this]() { Mouse(UI::kMouseLeftDown, kSliderLeft + 30, kSliderTop + 5); }},
    {"moved by a jump", [](UI::Slider* s, std::function<void()> f) { s->m_positionChanged.Connect([f](int) { f(); }); },
     [this]() { Mouse(UI::kMouseLeftDown, kSliderLeft + 30, kSliderTop + 5); }},
    {"released", [plain](UI::Slider* s, std::function<void()> f) { plain(s->m_released, f); },
     [this]() {
       // The press runs through normally here; the slider is deleted only while the release is
       // being handled.
       Mouse(UI::kMouseLeftDown, kSliderLeft + 30, kSliderTop + 5);
       Mouse(UI::kMouseLeftUp, kSliderLeft + 30, kSliderTop + 5);
     }},
    {"reset", [plain](UI::Slider* s, std::function<void()> f) { plain(s->m_resetRequested, f); },
     [this]() {
       m_pPlatform->m_bOptionDown = true;
       Mouse(UI::kMouseLeftDown, kSliderLeft + 30, kSliderTop + 5);
       m_pPlatform->m_bOptionDown = false;
     }},
    {"paging", [](UI::Slider* s, std::function<void()> f) {
       // With paging on, a track press starts a repeat timer, so this row gives the timer check
       // below something to find.
       s->m_bTrackClickPages = true;
       s->m_trackPaging.Connect([f](bool, int, bool) { f(); });
     },
     [this]() { Mouse(UI::kMouseLeftDown, kSliderLeft + 30, kSliderTop + 5); }},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    TestSlider* s = MakeSlider(0);
    bool deleted = false;
    row.connect(s, [&deleted, s]() {
      if (!deleted)
      {
        // Set before the delete, because the slot belongs to a signal of the slider being
        // destroyed, and checked so that a second emission cannot delete it twice.
        deleted = true;
        delete s;
      }
    });
    row.gesture();
    EXPECT_TRUE(deleted);
    // A timer that outlived its slider would later tick into freed memory.
    EXPECT_TRUE(m_pFrame->GetTimers().empty());
    m_pFrame->ReleaseMouseCapture();
  }
}

} // namespace
