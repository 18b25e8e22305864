/*
 * Drives a slider group bound to a recording parameter and compares the parameter's value, its
 * logged gesture steps and the signals the group emits. Table-driven tests make a fresh group per
 * row, apply the row's settings, then read the result or trigger an input, either by emitting a
 * signal of the inner slider or by sending events through the frame. Log() empties the signal log
 * as it reads it, so the place of each call decides what the next one sees. A row's group is
 * deleted before the parameter it points to goes out of scope.
 */
#include "ControlTest.h"
#include "RecordingParam.h"
#include "TestSliderGroup.h"

#include "TestMenu.h"
#include "UI/Keyboard.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using hc::test::RecordingParam;
using hc::test::TestSliderGroup;

// The group's origin in the frame. Mouse tests add offsets inside the group to it, because events
// are sent in frame coordinates.
const int kGroupLeft = 10;
const int kGroupTop = 10;

class SliderGroupTest : public hc::test::ControlTest
{
protected:
  TestSliderGroup* MakeGroup(RecordingParam& param, int sliderWidth = 102)
  {
    // The default width of 102 gives positions 0 to 100, so on a range of 0 to 10 one position is
    // worth 0.1. The signals are connected before Refresh, so whatever it emits also lands in
    // m_log; tests that need a clean start call Log() and drop the result.
    TestSliderGroup* g = new TestSliderGroup(m_pFrame.get(), nullptr, String("Group"), &param, sliderWidth);
    g->SetRect(kGroupLeft, kGroupTop, 180, 40);
    g->m_valueChangedByUser.Connect([this]() { m_log.push_back("user"); });
    g->m_valueText.Connect([this](const String& t) { m_log.push_back(std::string("text ") + t.c_str()); });
    g->m_resetToDefault.Connect([this](UI::SliderGroup*) { m_log.push_back("reset"); });
    g->Refresh();
    return g;
  }
  // Returns the entries gathered since the previous call, oldest first, and empties the log.
  std::string Log()
  {
    std::string out;
    for (const std::string& e : m_log)
      out += (out.empty() ? "" : ",") + e;
    m_log.clear();
    return out;
  }

  std::vector<std::string> m_log;
};

TEST_F(SliderGroupTest, ReadoutExamples)
{
  struct Row
  {
    float lo, hi;
    int type, decimals, maxDecimals;
    bool autoDecimals;
    // -1 becomes an empty checked_value, which sets no digit limit. With a limit of 4, 123.456
    // reads 123.5.
    int maxDigits;
    bool plus;
    float value;
    const char* readout;
  };
  // With automatic decimals 5 reads 5.00 but 12 reads 12.0. A value rounded to zero loses its
  // minus sign at one decimal (-0.04) and keeps it at two (-0.004), and a zero gets no plus sign.
  // Type 2 shows a ratio below 1 as its reciprocal in brackets: 1 / 0.3 reads (3.33). The last row
  // is a true tie, since -23.25 is exact in binary, so it fixes the rounding direction.
  const Row rows[] = {
    {-24, 24, 0, 1, 2, true, -1, false, 0.05f, "0.05"},
    {-24, 24, 0, 1, 2, true, -1, false, 5, "5.00"},
    {-24, 24, 0, 1, 2, true, -1, false, 12, "12.0"},
    {-24, 24, 0, 1, 2, true, -1, false, 0.000001f, "0"},
    {0, 1, 0, 1, 2, true, -1, false, 0.5f, "0.50"},
    {0, 1, 0, 1, 3, true, -1, false, 0.004f, "0.004"},
    {0, 10, 0, 1, 2, true, -1, false, 1, "1.00"},
    {0, 100, 0, 1, 2, true, -1, false, 100, "100.0"},
    {0, 1000, 0, 1, 2, false, 4, false, 123.456f, "123.5"},
    {-10, 10, 0, 2, 2, false, 3, false, -5.5f, "-5.5"},
    {-1, 1, 0, 1, 2, false, -1, false, -0.04f, "0.0"},
    {-1, 1, 0, 2, 2, false, -1, false, -0.004f, "-0.00"},
    {-10, 10, 0, 1, 2, false, -1, true, 3, "+3.0"},
    {-10, 10, 0, 1, 2, false, -1, true, 0, "0.0"},
    {0.25f, 4, 2, 1, 2, false, -1, false, 0.5f, "(2.0)"},
    {0.25f, 4, 3, 1, 2, false, -1, false, 2, "2.0"},
    {0.25f, 4, 2, 2, 2, false, -1, false, 0.3f, "(3.33)"},
    {0.25f, 4, 2, 1, 2, false, -1, false, 1, "1.0"},
    {-100, 10, 6, 1, 2, false, -1, false, -23.25f, "-23.2"},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.readout);
    // The third argument is the default and the fourth the current value: a parameter made with
    // (0, 10, 2, 0) starts at 0 and resets to 2.
    RecordingParam param(r.lo, r.hi, r.lo, r.value);
    TestSliderGroup* g = MakeGroup(param);
    g->SetTaperType(r.type);
    g->SetAutoDecimals(r.autoDecimals);
    g->SetPlusSign(r.plus);
    g->SetMaxDecimals(r.maxDecimals);
    g->SetMaxDigits(r.maxDigits < 0 ? checked_value<int>() : checked_value<int>(r.maxDigits));
    g->SetDecimals(r.decimals);
    EXPECT_EQ(g->GetSlider()->GetReadoutText(), String(r.readout));
    delete g;
  }

  RecordingParam param(-60, 0, 0, -60);
  TestSliderGroup* g = MakeGroup(param);
  // With 30 decimals the readout is not rewritten, so it still shows the old -60.0 after the value
  // has moved to -50. The later SetDecimals(4) brings it up to date, and because -50 is the value
  // named in SetLowEndText it reads Off rather than a number.
  g->SetDecimals(30);
  param.Set(-50);
  EXPECT_EQ(g->GetSlider()->GetReadoutText(), String("-60.0")) << "more than 25 decimals change nothing";
  g->SetLowEndText(-50.0f, String("Off"));
  g->SetDecimals(4);
  EXPECT_EQ(g->GetSlider()->GetReadoutText(), String("Off"));
  g->SetTaperType(7);
  param.Set(-30);
  EXPECT_EQ(g->GetSlider()->GetReadoutText(), String("Off")) << "a type outside the laws leaves the readout";
}

TEST_F(SliderGroupTest, ValueTextAndInvertedPositions)
{
  RecordingParam param(0, 10, 0, 1.5f);
  TestSliderGroup* g = MakeGroup(param);
  g->SetDisplayName(String("Gain"));
  g->SetUnitsSuffix(String(" dB"));
  // The value text must not depend on the readout being visible, so the first one is taken while
  // it is hidden. The plus sign is also switched on while hidden and has to appear in the second
  // text.
  g->ShowReadout(false);
  g->EmitValueText();
  g->SetPlusSign(true);
  g->Refresh();
  g->ShowReadout(true);
  g->EmitValueText();
  EXPECT_EQ(Log(), "text Gain: 1.5 dB,text Gain: +1.5 dB");

  EXPECT_EQ(g->ValueToPosition(0), 0);
  g->SetInverted(true);
  EXPECT_EQ(g->ValueToPosition(0), 100) << "an inverted group puts the low end at the last position";
  EXPECT_FLOAT_EQ(g->PositionToValue(100), 0.0f);
  // 1.5 on 0 to 10 is position 15, which the inversion turns into 100 - 15 = 85.
  EXPECT_EQ(g->GetSlider()->m_nPosition, 85);

  // Integer values: a change to a value the thumb already stands for leaves the thumb.
  g->SetInverted(false);
  g->SetIntegerValues(true);
  // Position 33 stands for 3.3, which rounds to 3. Setting the parameter to 3 must therefore leave
  // the thumb at 33 instead of pulling it to 30, while 7 is a different integer and moves it to
  // 70.
  g->GetSlider()->SetPosition(33);
  Log();
  param.Set(3.0f);
  EXPECT_EQ(g->GetSlider()->m_nPosition, 33);
  param.Set(7.0f);
  EXPECT_EQ(g->GetSlider()->m_nPosition, 70);
  EXPECT_EQ(Log(), "") << "moves made by the group are not the user's";

  // The marker is kept as a position: 5 on 0 to 10 is 50. An empty value removes it.
  g->SetReferenceValue(5.0f);
  EXPECT_EQ(g->GetSlider()->m_referenceMarker.GetValue(), 50);
  g->SetReferenceValue(checked_value<float>());
  EXPECT_FALSE(g->GetSlider()->m_referenceMarker.IsValid());
}

TEST_F(SliderGroupTest, FineDrag)
{
  struct Row
  {
    const char* name;
    float lo, hi;
    bool inverted, integers;
    int press, delta;
    float expected;
  };
  // A slider of 302 pixels has positions 0 to 300, so a span of 48 gives 0.16 a position, and fine
  // dragging moves 0.01 a pixel: 25 pixels from the centre give 0.25. In the last row position 150
  // is exactly 5, and its neighbour, 5.03, rounds to 5 as well, so the value has no slope there.
  const Row rows[] = {
    {"0.16 a position: steps of 0.01", -24, 24, false, false, 150, 25, 0.25f},
    {"downwards", -24, 24, false, false, 150, -3, -0.03f},
    {"clamped", -24, 24, false, false, 299, 5000, 24.0f},
    {"inverted runs the other way", -24, 24, true, false, 150, 25, -0.25f},
    {"a flat spot moves nothing", 0, 10, false, true, 150, 25, 5.0f},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    RecordingParam param(r.lo, r.hi, 0, 0);
    TestSliderGroup* g = MakeGroup(param, 302);
    g->SetInverted(r.inverted);
    g->SetIntegerValues(r.integers);
    // The arguments are the position at the press and the pixels travelled since then. The value
    // is worked out from that press position, not from the parameter's current 0, which is why the
    // flat-spot row ends at 5.
    g->GetSlider()->m_fineDrag.Emit(r.press, r.delta);
    EXPECT_NEAR(param.m_value, r.expected, 1e-5f);
    // A flat spot has a step of zero, so this catches an infinity or NaN from dividing by it.
    EXPECT_TRUE(std::isfinite(param.m_value));
    delete g;
  }
}

TEST_F(SliderGroupTest, KeySteps)
{
  struct Row
  {
    const char* name;
    float lo, hi, value;
    std::function<void(TestSliderGroup&)> setup;
    bool up;
    int level; // -1: none (Home, End)
    float expected;
    bool gesture;
  };
  const auto none = [](TestSliderGroup&) {};
  // At one decimal, levels 0, 1 and 2 move 0.1, 1 and 10. A step size replaces the 1, so level 2
  // with 0.5 moves 5, and an exponent offset of -1 divides the step by ten. Ratios step in the
  // number shown: 0.5 reads as 2, one step towards unity gives 1. The snap positions are unsorted
  // on purpose of the search: from 20 the next one up is 50. Leaving the low end moves one
  // position, 60 / 100 = 0.6, and opens no gesture.
  const Row rows[] = {
    {"level 1 moves 1 with one decimal", -24, 24, 0, none, true, 1, 1, true},
    {"level 0 moves 0.1", -24, 24, 0, none, true, 0, 0.1f, true},
    {"level 2 moves 10", -24, 24, 0, none, false, 2, -10, true},
    {"no level: to the end", -24, 24, 0, none, true, -1, 24, true},
    {"inverted", -24, 24, 0, [](TestSliderGroup& g) { g.SetInverted(true); }, true, 1, -1, true},
    {"step size", -24, 24, 0, [](TestSliderGroup& g) { g.SetStepSize(0.5f); }, true, 2, 5, true},
    {"exponent offset", -24, 24, 0, [](TestSliderGroup& g) { g.SetStepExponentOffset(-1.0f); }, true, 1, 0.1f, true},
    {"ratio: 0.5 up to 1", 0.25f, 4, 0.5f, [](TestSliderGroup& g) { g.SetTaperType(2); }, true, 1, 1, true},
    {"ratio: 1 down to 0.5", 0.25f, 4, 1, [](TestSliderGroup& g) { g.SetTaperType(2); }, false, 1, 0.5f, true},
    {"snaps", 0, 100, 20, [](TestSliderGroup& g) { g.GetSlider()->m_snapPositions = { 50, 20, 80 }; }, true, 1, 50, true},
    {"low end: up leaves it", -60, 0, -60,
     [](TestSliderGroup& g) { g.SetLowEndText(-100.0f, String("Off")); }, true, 1, -59.4f, false},
    {"low end: down stays", -60, 0, -60,
     [](TestSliderGroup& g) { g.SetLowEndText(-100.0f, String("Off")); }, false, 1, -60, false},
    {"at the value already: the gesture opens anyway", -24, 24, 24, none, true, 1, 24, true},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    RecordingParam param(r.lo, r.hi, 0, r.value);
    TestSliderGroup* g = MakeGroup(param);
    r.setup(*g);
    g->SetDisplayName(String("Gain"));
    Log();
    param.m_log.clear();
    // An empty level is what the slider sends for Home and End, and it means going all the way to
    // that end.
    g->GetSlider()->m_keyStep.Emit(r.up, r.level < 0 ? checked_value<int>() : checked_value<int>(r.level), false);
    EXPECT_NEAR(param.m_value, r.expected, 1e-5f);
    EXPECT_EQ(g->m_bKeyGestureOpen, r.gesture);
    EXPECT_EQ(param.IsGrabbed(), r.gesture);
    // The release must leave the parameter free in both cases, whether or not the step opened a
    // gesture.
    g->GetSlider()->m_keyReleased.Emit();
    EXPECT_FALSE(param.IsGrabbed());
    delete g;
  }

  // Real keys: the key series is one gesture, closed by the release or by the focus leaving.
  RecordingParam param(-24, 24, 0, 0);
  TestSliderGroup* g = MakeGroup(param);
  g->SetDisplayName(String("Gain"));
  m_pFrame->SetFocusedWindow(g);
  // Focus given to the group is handed on to its slider, which is the window that receives the
  // keys below.
  EXPECT_EQ(m_pFrame->GetFocusedWindow(), g->GetSlider());
  Log();
  param.m_log.clear();
  m_pFrame->OnKeyEvent(UI::kKeyEventPress, UI::Keyboard::kKeyUp, 0, UI::kInputShift, false);
  m_pFrame->OnKeyEvent(UI::kKeyEventPress, UI::Keyboard::kKeyUp, 0, UI::kInputShift, true);
  m_pFrame->OnKeyEvent(UI::kKeyEventRelease, UI::Keyboard::kKeyUp, 0, UI::kInputShift, false);
  EXPECT_FLOAT_EQ(param.m_value, 20.0f);
  // Shift makes each press a step of 10, so two presses reach 20. The parameter stays grabbed
  // after a press; the repeated press ends that grab before beginning its own, and the release
  // ends the last one. The value text is emitted once, at the release, while the user signal comes
  // with each step.
  EXPECT_EQ(param.Joined(), "Begin,Set,End,Begin,Set,End");
  EXPECT_EQ(Log(), "user,user,text Gain: 20.0");
  m_pFrame->OnKeyEvent(UI::kKeyEventPress, UI::Keyboard::kKeyDown, 0, 0, false);
  EXPECT_TRUE(param.IsGrabbed());
  // Without a key release, losing the focus has to end the grab, or the parameter would stay held.
  m_pFrame->SetFocusedWindow(nullptr);
  EXPECT_FALSE(param.IsGrabbed());
  EXPECT_FALSE(g->m_bKeyGestureOpen);
}

TEST_F(SliderGroupTest, Wheel)
{
  struct Row
  {
    const char* name;
    float lo, hi, value;
    std::function<void(TestSliderGroup&)> setup;
    int delta;
    unsigned int flags;
    float expected;
  };
  const auto none = [](TestSliderGroup&) {};
  // A delta of 120 is one notch. Below unity the reciprocal steps: 0.5 reads as 2, a Command notch
  // down makes it 2.1, so the value becomes 1 / 2.1. When the wheel steps positions, 0.5 is
  // position 50 and even a tenth of a notch moves to 51, or 0.51; with Command the step is 0.001,
  // finer than a position. The low end value of -100 is reachable although the range stops at -60.
  const Row rows[] = {
    {"a notch is 1 with one decimal", -24, 24, 0, none, 120, 0, 1},
    {"Command a tenth", -24, 24, 0, none, 120, UI::kInputCommand, 0.1f},
    {"Shift ten", -24, 24, 0, none, -120, UI::kInputShift, -10},
    {"inverted", -24, 24, 0, [](TestSliderGroup& g) { g.SetInverted(true); }, 120, 0, -1},
    {"step size", -24, 24, 0, [](TestSliderGroup& g) { g.SetStepSize(0.5f); }, 120, 0, 0.5f},
    {"clamped", -24, 24, 23.5f, none, 120, 0, 24},
    {"ratio below unity steps the reciprocal", 0.25f, 4, 0.5f, [](TestSliderGroup& g) { g.SetTaperType(2); }, -120,
     UI::kInputCommand, 1.0f / 2.1f},
    {"positions", 0, 1, 0.5f, [](TestSliderGroup& g) { g.SetWheelStepsPositions(true); }, 120, 0, 0.51f},
    {"a fraction of a notch still moves a position", 0, 1, 0.5f,
     [](TestSliderGroup& g) { g.SetWheelStepsPositions(true); }, 12, 0, 0.51f},
    {"and downwards", 0, 1, 0.5f, [](TestSliderGroup& g) { g.SetWheelStepsPositions(true); }, -12, 0, 0.49f},
    {"positions with Command step values", 0, 1, 0.5f, [](TestSliderGroup& g) { g.SetWheelStepsPositions(true); },
     120, UI::kInputCommand, 0.501f},
    {"down to the low end value", -60, 0, -60, [](TestSliderGroup& g) { g.SetLowEndText(-100.0f, String("Off")); },
     -120, 0, -100},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    RecordingParam param(r.lo, r.hi, 0, r.value);
    TestSliderGroup* g = MakeGroup(param);
    r.setup(*g);
    g->SetDisplayName(String("Gain"));
    Log();
    // The point lies right of the 102 pixel slider but inside the group, so the wheel has to work
    // over the whole group.
    EXPECT_TRUE(m_pFrame->OnMouseEvent(UI::kMouseWheel, UI::Point(kGroupLeft + 150, kGroupTop + 35), r.flags, r.delta));
    EXPECT_NEAR(param.m_value, r.expected, 1e-5f);
    EXPECT_EQ(Log(), "user,text Gain: " + std::string(g->GetSlider()->GetReadoutText().c_str()));
    delete g;
  }
}

TEST_F(SliderGroupTest, TypedValues)
{
  struct Row
  {
    float lo, hi;
    int type;
    const char* typed;
    float expected; // NaN: nothing changes
  };
  // NaN marks the rows where nothing may change. It never compares equal to anything, itself
  // included, so the loop tests for it with isnan.
  const float same = std::numeric_limits<float>::quiet_NaN();
  // For type 2 both brackets and a minus sign mean a reciprocal, so (4) and -4 give 0.25. On a
  // range without positive values a typed 6 is taken as -6, and 100 as -100, clamped to -60. Case
  // and outer spaces do not matter. The end texts give their own values, -100 and 12, without
  // clamping. -1e39 does not fit a float and is refused.
  const Row rows[] = {
    {0.25f, 4, 2, "(4)", 0.25f},  {0.25f, 4, 2, "-4", 0.25f},  {0.25f, 4, 3, "4", 4.0f},
    {-60, 0, 0, "6", -6.0f},      {-60, 0, 0, "100", -60.0f},  {-24, 24, 0, " 1E1 ", 10.0f},
    {-24, 24, 0, "abc", same},    {-24, 24, 0, "nan", same},   {-24, 24, 0, "inf", same},
    {-24, 24, 0, "-1e39", same},  {-24, 24, 0, "", same},      {-60, 0, 0, "oFF ", -100.0f},
    {-60, 0, 0, "MAX", 12.0f},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.typed);
    RecordingParam param(r.lo, r.hi, 0, r.lo);
    TestSliderGroup* g = MakeGroup(param);
    g->SetTaperType(r.type);
    g->SetLowEndText(-100.0f, String("Off"));
    g->SetHighEndText(12.0f, String("Max"));
    param.m_log.clear();
    Log();
    g->GetSlider()->m_readoutTextEntered.Emit(String(r.typed));
    if (std::isnan(r.expected))
    {
      EXPECT_EQ(param.m_value, r.lo);
      EXPECT_EQ(param.Joined(), "");
    }
    else
    {
      EXPECT_NEAR(param.m_value, r.expected, 1e-6f);
      // An accepted entry stores the earlier value, so that a later Shift-click can swap back to
      // it.
      EXPECT_FLOAT_EQ(g->m_fValueAtPress, r.lo);
    }
    delete g;
  }
}

TEST_F(SliderGroupTest, DragShiftClickAndReset)
{
  RecordingParam param(0, 10, 2, 0);
  TestSliderGroup* g = MakeGroup(param);
  g->SetDisplayName(String("Gain"));
  Log();
  // The slider lies at (0, 20) in the group: a press on its track jumps, a move drags.
  Mouse(UI::kMouseLeftDown, kGroupLeft + 30, kGroupTop + 25);
  // The press at 30 has already set 3.0, and the move sets 5.0, hence two Set entries inside one
  // Begin and End.
  Mouse(UI::kMouseMove, kGroupLeft + 50, kGroupTop + 25, UI::kInputLeftButton);
  Mouse(UI::kMouseLeftUp, kGroupLeft + 50, kGroupTop + 25);
  EXPECT_FLOAT_EQ(param.m_value, 5.0f);
  EXPECT_EQ(param.Joined(), "Begin,Set,Set,End");
  EXPECT_EQ(Log(), "user,user,text Gain: 5.0");
  // The stored value is the one from before the press, not the 3.0 that the jump produced.
  EXPECT_FLOAT_EQ(g->m_fValueAtPress, 0.0f);

  // Shift-clicks on the group itself swap with the value remembered at the press.
  Mouse(UI::kMouseLeftDown, kGroupLeft + 150, kGroupTop + 5, UI::kInputShift);
  // The swap works both ways: the first click takes the stored 0 and stores 5, the second takes
  // the 5 back.
  EXPECT_FLOAT_EQ(param.m_value, 0.0f);
  Mouse(UI::kMouseLeftDown, kGroupLeft + 150, kGroupTop + 5, UI::kInputShift);
  EXPECT_FLOAT_EQ(param.m_value, 5.0f);
  EXPECT_EQ(Log(), "user,text Gain: 0.0,user,text Gain: 5.0");

  // A double click on the track resets.
  Mouse(UI::kMouseLeftDblClk, kGroupLeft + 80, kGroupTop + 25);
  // 2 is the parameter's default. The reset signal comes after the user signal and the value text,
  // so its slots already see the new value.
  EXPECT_FLOAT_EQ(param.m_value, 2.0f);
  EXPECT_EQ(Log(), "user,text Gain: 2.0,reset");
  EXPECT_FALSE(param.IsGrabbed());
}

TEST_F(SliderGroupTest, ContextMenu)
{
  RecordingParam param(0, 10, 2, 0);
  TestSliderGroup* g = MakeGroup(param);
  EXPECT_FALSE(Mouse(UI::kMouseRightDown, kGroupLeft + 5, kGroupTop + 5)) << "no popup menu in the frame";

  UI::Menu* menu = new hc::test::TestMenu(m_pFrame.get(), nullptr, String("Popup"));
  m_pFrame->m_pPopupMenu = menu;
  EXPECT_FALSE(Mouse(UI::kMouseRightDown, kGroupLeft + 150, kGroupTop + 35)) << "outside the slider and the label";
  EXPECT_TRUE(Mouse(UI::kMouseRightDown, kGroupLeft + 5, kGroupTop + 5));
  ASSERT_EQ(menu->GetItems().size(), 2u) << "no Paste without a value on the clipboard";
  EXPECT_EQ(menu->GetItems()[0].m_pText->GetText(), String("Copy"));
  EXPECT_EQ(menu->GetItems()[1].m_pText->GetText(), String("Edit"));
  EXPECT_TRUE(menu->IsVisible());
  EXPECT_EQ(menu->GetRect().left, kGroupLeft + 5);
  EXPECT_EQ(menu->GetHeight(), 41);
  // The opening point is measured inside the menu; here the menu's corner is the click itself.
  EXPECT_EQ(menu->GetOpeningPoint().GetValue(), UI::Point(0, 0));
  EXPECT_EQ(m_pFrame->GetMouseCapture(), menu);
  menu->Clear();
  // The menu was emptied just before, so items would show up if this call filled it again. The
  // call still reports the press as handled.
  EXPECT_TRUE(g->OnRightDown(UI::Point(5, 5), 0)) << "while a capture is held nothing happens";
  EXPECT_TRUE(menu->GetItems().empty());
  m_pFrame->ReleaseMouseCapture();

  // Near the corner the menu moves left and up into the frame.
  g->SetRect(kClientWidth - 20, kClientHeight - 15, 180, 40);
  menu->Hide();
  EXPECT_TRUE(Mouse(UI::kMouseRightDown, kClientWidth - 15, kClientHeight - 10));
  // The menu is pushed back until its right and bottom edges meet those of the frame. The click
  // then no longer lies at its corner, so the opening point becomes the distance from the moved
  // corner to the click.
  EXPECT_EQ(menu->GetRect().left, kClientWidth - menu->GetWidth());
  EXPECT_EQ(menu->GetRect().top, kClientHeight - 41);
  EXPECT_EQ(menu->GetOpeningPoint().GetValue(),
            UI::Point(kClientWidth - 15 - menu->GetRect().left, kClientHeight - 10 - menu->GetRect().top));
  m_pFrame->ReleaseMouseCapture();

  // The Edit item hides the menu and edits the readout.
  m_pPlatform->m_bInlineEditorAccepts = true;
  // The platform's inline editor will return this text as if the user had typed and confirmed it.
  m_pPlatform->m_sInlineEditorText = String("7.5");
  menu->GetItems()[1].m_pActivated->Emit();
  EXPECT_FALSE(menu->IsVisible());
  EXPECT_FLOAT_EQ(param.m_value, 7.5f);

  g->SetMenuItems(false, false);
  menu->Hide();
  // The press counts as handled even though no item is enabled and the menu stays hidden.
  EXPECT_TRUE(Mouse(UI::kMouseRightDown, kClientWidth - 15, kClientHeight - 10));
  EXPECT_TRUE(menu->GetItems().empty());
  EXPECT_FALSE(menu->IsVisible());

  // The items' connections end with the group.
  g->SetMenuItems(true, true);
  EXPECT_TRUE(Mouse(UI::kMouseRightDown, kClientWidth - 15, kClientHeight - 10));
  m_pFrame->ReleaseMouseCapture();
  // The copied shared_ptr keeps the item's signal alive after the group is gone. Emitting it then
  // must not reach a slot that still uses the deleted group.
  boost::shared_ptr<Signal<>> edit = menu->GetItems()[1].m_pActivated;
  delete g;
  edit->Emit();
}

TEST_F(SliderGroupTest, DisabledLookAndChildren)
{
  RecordingParam param(0, 10, 2, 0);
  TestSliderGroup* g = MakeGroup(param);
  g->SetEnabled(false);
  EXPECT_EQ(g->GetOpacity(), 255) << "the group itself does not dim";
  EXPECT_EQ(g->GetSlider()->GetOpacity(), 120);
  EXPECT_EQ(g->GetLabel()->GetOpacity(), 90);
  EXPECT_EQ(g->m_pUnits->GetOpacity(), 90);
  // This holds only while no parent dims on top of the slider's own 120.
  EXPECT_GT(g->GetSlider()->GetEffectiveOpacity(), 100);
  g->SetEnabled(true);
  EXPECT_EQ(g->GetSlider()->GetOpacity(), 255);
  EXPECT_EQ(g->GetLabel()->GetOpacity(), 255);

  g->SetColor(0xFF123456u);
  EXPECT_EQ(g->GetLabel()->GetColor(), 0xFF123456u);
  g->SetLabelColor(0xFF00FF00u);
  EXPECT_EQ(g->GetLabel()->GetColor(), 0xFF00FF00u);
  g->SetAlpha(100);
  // The alpha goes to the slider and not to the units text, unlike the opacity of a disabled
  // group, which changes both.
  EXPECT_EQ(g->GetSlider()->GetAlpha(), 100);
  EXPECT_EQ(g->m_pUnits->GetAlpha(), 255);
  g->Hide();
  EXPECT_FALSE(g->GetLabel()->IsVisible());
  EXPECT_FALSE(g->GetSlider()->IsVisible());
  g->Show();
  EXPECT_TRUE(g->m_pUnits->IsVisible());

  // Metrics registered by ConnectSlider and kept by the offset setters.
  ASSERT_EQ(g->GetMetricNames().size(), 6u);
  EXPECT_EQ(g->GetMetricNames()[2], String("Readout X Offset"));
  g->SetLabelOffset(3, 4);
  g->SetReadoutXOffset(5);
  EXPECT_EQ(g->GetMetrics()[0], 3);
  EXPECT_EQ(g->GetMetrics()[2], 5);
  EXPECT_EQ(g->GetSlider()->m_nReadoutOffsetX, 5);
  g->SetMetric(3, 7, true);
  EXPECT_EQ(g->GetSlider()->m_nReadoutOffsetY, 7);
  g->SetMetric(5, 9, true);
  EXPECT_EQ(g->m_nUnitsYOffset, 9);
  // The label offset was set to 3 above, so a 0 shows that it was really put back.
  g->RestoreDefaults();
  EXPECT_EQ(g->m_nLabelXOffset, 0);
  EXPECT_EQ(g->m_nDecimals, 1);
}

TEST_F(SliderGroupTest, SettersWorkBeforeTheSliderIsConnected)
{
  RecordingParam param(0, 10, 2, 0);
  // A group whose constructor connects no slider, so GetSlider() stays null and each call below
  // has to cope with that.
  class Bare : public UI::SliderGroup
  {
  public:
    Bare(UI::Frame* f, Controller::FloatParam* p)
      : SliderGroup(f, nullptr, String("Bare"), p)
    {
    }
    String GetAccessibleLabel() override { return String(""); }
  };
  Bare* g = new Bare(m_pFrame.get(), &param);
  g->SetTaperType(1);
  g->SetTaperPercent(30);
  g->SetInverted(true);
  g->SetDecimals(2);
  g->SetMaxDigits(3);
  g->SetReferenceValue(1.0f);
  g->SetUnitsText(String("dB"));
  g->SetLabelColor(0xFF00FF00u);
  g->SetLabelFont(1);
  g->SetReadoutColor(0xFF0000FFu);
  g->SetLabelOffset(1, 2);
  g->SetReadoutXOffset(3);
  g->SetReadoutYOffset(4);
  g->SetSliderReadoutMode(0);
  g->SetSliderMarkerSwitch(true);
  g->ShowReadout(false);
  g->FocusSlider();
  g->SetEnabled(false);
  g->SetColor(0xFF112233u);
  g->SetAlpha(10);
  g->Hide();
  g->Show();
  g->RestoreDefaults();
  g->EmitValueText();
  // The handlers are called directly, since without a slider no signal could lead to them.
  g->OnSliderKeyStep(true, 1, false);
  g->ExecuteCommand(UI::SliderGroup::kEdit);
  EXPECT_EQ(g->GetSlider(), nullptr);
  EXPECT_EQ(g->GetWindowType(), String("SliderGroup"));
  EXPECT_EQ(g->m_uClipboardFormat, 1749238099u);
  delete g;
}

TEST_F(SliderGroupTest, SlotsMayDeleteTheGroup)
{
  struct Row
  {
    const char* name;
    std::function<void()> gesture;
  };
  // Each gesture changes the value once in its first event, so the slot deletes the group while
  // the press, key or wheel handler is still running.
  const Row rows[] = {
    {"drag", [this]() { Mouse(UI::kMouseLeftDown, kGroupLeft + 30, kGroupTop + 25); }},
    {"key", [this]() { m_pFrame->OnKeyEvent(UI::kKeyEventPress, UI::Keyboard::kKeyUp, 0, 0, false); }},
    {"wheel", [this]() { m_pFrame->OnMouseEvent(UI::kMouseWheel, UI::Point(kGroupLeft + 150, kGroupTop + 35), 0, 120); }},
    {"Shift-click", [this]() { Mouse(UI::kMouseLeftDown, kGroupLeft + 150, kGroupTop + 5, UI::kInputShift); }},
    {"reset", [this]() { Mouse(UI::kMouseLeftDblClk, kGroupLeft + 80, kGroupTop + 25); }},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    RecordingParam param(0, 10, 2, 1);
    TestSliderGroup* g = MakeGroup(param);
    // The stored value must differ from the current 1, so that the Shift-click swap changes
    // something and reaches the slot.
    g->m_fValueAtPress = 4.0f;
    m_pFrame->SetFocusedWindow(g);
    bool deleted = false;
    g->m_valueChangedByUser.Connect([&deleted, g]() {
      if (!deleted)
      {
        // Set before the delete, because the slot belongs to a signal of the group being
        // destroyed. The flag also stops a second delete if the signal is emitted again.
        deleted = true;
        delete g;
      }
    });
    row.gesture();
    EXPECT_TRUE(deleted);
    // A gesture begun on the parameter must be ended even when the group dies halfway, since the
    // parameter outlives it.
    EXPECT_FALSE(param.IsGrabbed());
    m_pFrame->ReleaseMouseCapture();
  }
}

} // namespace
