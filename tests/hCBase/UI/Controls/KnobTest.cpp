/*
 * Sends mouse, wheel and key input through the frame to a knob and compares three results: the
 * integer position, the sequence of calls that its parameter received and the sequence of signals
 * it emitted. The parameter brackets changes with Begin and End, and the tests check that the
 * bracket is closed however a gesture finishes: by release, by loss of capture or focus, or by
 * deletion of the knob. Other tests cover the mapping between value, position and angle, the
 * texts, the inline editor and the drawn pixels. The fixture collects the signals of knobs made by
 * MakeKnob in one list, which tests clear before the part they check.
 */
#include "ControlTest.h"
#include "RecordingParam.h"

#include "UI/Controls/Knob.h"
#include "TestMenu.h"
#include "UI/Controls/Text.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Keyboard.h"

#include <algorithm>
#include <functional>
#include <string>

namespace {

using hc::test::RecordingParam;
using UI::Knob;

const int kLeft = 10;
const int kTop = 30;

class KnobTest : public hc::test::ControlTest
{
protected:
  // The knob keeps using the parameter after this call, so the parameter must outlive it. The
  // recording slots are connected first, so a slot that a test adds later joins them.
  Knob* MakeKnob(RecordingParam& param)
  {
    // The last argument is the number of decimals in the texts: 2 gives "0.50", while the
    // logarithmic knob below passes 1 and shows "632.5".
    Knob* knob = new Knob(m_pFrame.get(), nullptr, String("Gain"), String("Gain"), &param, 2);
    knob->SetRect(kLeft, kTop, 80, 40);
    knob->SetStatusName(String("Gain"));
    knob->SetUnits(String(" dB"));
    knob->m_positionChanged.Connect([this](int p) { m_signals.push_back("changed " + std::to_string(p)); });
    knob->m_userMoved.Connect([this](int p) { m_signals.push_back("moved " + std::to_string(p)); });
    knob->m_resetToDefault.Connect([this]() { m_signals.push_back("reset"); });
    knob->m_contextMenuRequested.Connect([this]() { m_signals.push_back("menu"); });
    knob->m_dragStarted.Connect([this]() { m_signals.push_back("dragStarted"); });
    knob->m_dragEnded.Connect([this]() { m_signals.push_back("dragEnded"); });
    knob->m_statusText.Connect([this](const String& t) { m_signals.push_back(std::string("status ") + t.c_str()); });
    // Key events sent to the frame reach the focused window, so Key would miss the knob without
    // this.
    m_pFrame->SetFocusedWindow(knob);
    return knob;
  }

  // Mouse events at knob-local points.
  void Press(int x, int y, unsigned int flags = 0) { Mouse(UI::kMouseLeftDown, kLeft + x, kTop + y, flags); }
  void Release(int x, int y) { Mouse(UI::kMouseLeftUp, kLeft + x, kTop + y, 0); }
  void Move(int x, int y, unsigned int flags = UI::kInputLeftButton) { Mouse(UI::kMouseMove, kLeft + x, kTop + y, flags); }
  void DoubleClick(int x, int y) { Mouse(UI::kMouseLeftDblClk, kLeft + x, kTop + y, 0); }
  void Wheel(int delta, unsigned int flags) { m_pFrame->OnMouseEvent(UI::kMouseWheel, UI::Point(kLeft + 10, kTop + 10), flags, delta); }
  // The release matters as much as the press, because the press leaves a gesture open on the
  // parameter.
  void Key(unsigned int key, unsigned int flags = 0)
  {
    m_pFrame->OnKeyEvent(UI::kKeyEventPress, key, 0, flags, false);
    m_pFrame->OnKeyEvent(UI::kKeyEventRelease, key, 0, flags, false);
  }
  // Drags up by pixels, in steps of 10, from the disc.
  void DragUp(int pixels, unsigned int flags = UI::kInputLeftButton)
  {
    Press(10, 35);
    // The step is cut to what remains, so the last move lands exactly on the target. For 100
    // pixels y runs 25, 15 and so on to -65, above the knob, where only the capture still brings
    // the events to it. For 0 pixels no move is sent.
    for (int y = 35; y > 35 - pixels;)
    {
      y -= std::min(10, y - (35 - pixels));
      Move(10, y, flags);
    }
    Release(10, 35 - pixels);
  }

  std::string Signals() const
  {
    std::string out;
    for (const std::string& s : m_signals)
      out += (out.empty() ? "" : ",") + s;
    return out;
  }

  std::vector<std::string> m_signals;
};

TEST_F(KnobTest, GestureTable)
{
  struct Row
  {
    const char* name;
    float start;
    std::function<void()> gesture;
    // Positions run from 1 to 20000, so a value v in 0 to 1 maps to 1 + v * 19999, rounded: 0.25
    // gives 5000.75 and so 5001, and 0.5 gives 10001.
    int position;
    // A negative number means that the value is not compared, only the position.
    float value;
    // A drag holds one bracket around all its sets. A key press that changes the value logs a
    // complete bracket for the change and then opens a second one, which lasts until the key is
    // released.
    const char* param;
    // Drags, wheel steps and stepping keys emit "moved" after "changed"; Home, End and the clicks
    // that set a value emit "changed" alone. The status text comes after the change, and after
    // dragEnded for a drag.
    const char* signals;
  };
  // A drag moves 200 positions per pixel, so each 10 px step adds 2000 and the tenth is clamped
  // from 20001 to 20000. A wheel notch adds 500, an arrow key 200 and a page key 2000. Shift
  // multiplies the wheel and page steps by 10 and Command divides the drag, wheel and arrow steps
  // by 10, so 100 px with Command gives only 2001.
  const Row rows[] = {
    {"drag 100 px up", 0.0f, [this]() { DragUp(100); }, 20000, 1.0f,
     "Begin,Set,Set,Set,Set,Set,Set,Set,Set,Set,Set,End",
     "dragStarted,changed 2001,moved 2001,changed 4001,moved 4001,changed 6001,moved 6001,changed 8001,moved 8001,"
     "changed 10001,moved 10001,changed 12001,moved 12001,changed 14001,moved 14001,changed 16001,moved 16001,"
     "changed 18001,moved 18001,changed 20000,moved 20000,dragEnded,status Gain: 1.00 dB"},
    {"Command drag 100 px", 0.0f,
     [this]() {
       m_pPlatform->m_bCommandDown = true;
       Press(10, 35);
       // A single 100 px move gives the same total as smaller steps would.
       Move(10, -65);
       Release(10, -65);
     },
     2001, 0.1f, "Begin,Set,End", "dragStarted,changed 2001,moved 2001,dragEnded,status Gain: 0.10 dB"},
    {"drag with the right button held", 0.5f,
     [this]() { DragUp(30, UI::kInputLeftButton | UI::kInputRightButton); }, 10001, 0.5f, "Begin,End",
     "dragStarted,dragEnded"},
    {"press without moving", 0.5f, [this]() { DragUp(0); }, 10001, 0.5f, "Begin,End", "dragStarted,dragEnded"},
    {"wheel", 0.0f, [this]() { Wheel(120, 0); }, 501, -1, "Begin,Set,End",
     "changed 501,moved 501,status Gain: 0.03 dB"},
    {"Shift wheel", 0.0f, [this]() { Wheel(120, UI::kInputShift); }, 5001, -1, "Begin,Set,End",
     "changed 5001,moved 5001,status Gain: 0.25 dB"},
    {"Command wheel", 0.0f, [this]() { Wheel(120, UI::kInputCommand); }, 51, -1, "Begin,Set,End",
     "changed 51,moved 51,status Gain: 0.00 dB"},
    {"wheel down at the minimum", 0.0f, [this]() { Wheel(-120, 0); }, 1, 0.0f, "", "status Gain: 0.00 dB"},
    {"Page Up", 0.0f, [this]() { Key(UI::Keyboard::kKeyPageUp); }, 2001, -1, "Begin,Set,End,Begin,End",
     "changed 2001,moved 2001,status Gain: 0.10 dB"},
    {"Shift Page Up", 0.0f, [this]() { Key(UI::Keyboard::kKeyPageUp, UI::kInputShift); }, 20000, 1.0f,
     "Begin,Set,End,Begin,End", "changed 20000,moved 20000,status Gain: 1.00 dB"},
    {"Up", 0.0f, [this]() { Key(UI::Keyboard::kKeyUp); }, 201, -1, "Begin,Set,End,Begin,End",
     "changed 201,moved 201,status Gain: 0.01 dB"},
    {"Command Right", 0.0f, [this]() { Key(UI::Keyboard::kKeyRight, UI::kInputCommand); }, 21, -1,
     "Begin,Set,End,Begin,End", "changed 21,moved 21,status Gain: 0.00 dB"},
    {"Down at the minimum", 0.0f, [this]() { Key(UI::Keyboard::kKeyDown); }, 1, 0.0f, "Begin,End", ""},
    {"Home", 0.0f, [this]() { Key(UI::Keyboard::kKeyHome); }, 20000, 1.0f, "Begin,Set,End,Begin,End",
     "changed 20000,status Gain: 1.00 dB"},
    {"End", 1.0f, [this]() { Key(UI::Keyboard::kKeyEnd); }, 1, 0.0f, "Begin,Set,End,Begin,End",
     "changed 1,status Gain: 0.00 dB"},
    {"a key that is not the knob's", 0.5f,
     [this]() { m_pFrame->OnKeyEvent(UI::kKeyEventPress, 'A', 0, 0, false); }, 10001, 0.5f, "", ""},
    {"Shift twice after a drag", 0.0f,
     [this]() {
       // The drag goes from 1 to 2001 and the knob remembers the value it had before. Each Shift
       // click swaps the current value with the remembered one: the first returns to 1, the second
       // to 2001.
       DragUp(10);
       // Only the signals are cleared, so the expected parameter log still starts with the bracket
       // of the drag.
       m_signals.clear();
       m_pPlatform->m_bShiftDown = true;
       Press(10, 35);
       Press(10, 35);
     },
     2001, 0.1f, "Begin,Set,End,Begin,Set,End,Begin,Set,End",
     "changed 1,status Gain: 0.00 dB,changed 2001,status Gain: 0.10 dB"},
    {"Option click", 0.5f,
     [this]() {
       m_pPlatform->m_bOptionDown = true;
       // Option sets the default of 0.25 and then emits reset; the double click in the next row
       // sets the same default without that signal.
       Press(10, 35);
     },
     5001, 0.25f, "Begin,Set,End", "changed 5001,status Gain: 0.25 dB,reset"},
    {"double click on the disc", 0.5f, [this]() { DoubleClick(10, 35); }, 5001, 0.25f, "Begin,Set,End",
     "changed 5001,status Gain: 0.25 dB"},
    {"right click", 0.5f,
     [this]() {
       Mouse(UI::kMouseRightDown, kLeft + 10, kTop + 35);
       // The menu is requested on the release, and the parameter is not touched.
       Mouse(UI::kMouseRightUp, kLeft + 10, kTop + 35);
     },
     10001, 0.5f, "", "menu"},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    RecordingParam param(0.0f, 1.0f, 0.25f, row.start);
    // Rows leave modifier keys down, and the next row must start without them.
    m_pPlatform->m_bShiftDown = m_pPlatform->m_bOptionDown = m_pPlatform->m_bCommandDown = false;
    Knob* knob = MakeKnob(param);
    // Drops whatever the construction logged, so the row sees its gesture alone.
    param.m_log.clear();
    m_signals.clear();
    row.gesture();
    EXPECT_EQ(knob->GetPosition(), row.position);
    if (row.value >= 0)
    {
      // The tolerance covers the grid of positions: 2001 stands for 2000 / 19999 = 0.100005 and
      // not for exactly 0.1.
      EXPECT_NEAR(param.m_value, row.value, 1e-4f);
    }
    EXPECT_EQ(param.Joined(), row.param);
    EXPECT_EQ(Signals(), row.signals);
    EXPECT_FALSE(param.IsGrabbed());
    EXPECT_EQ(m_pFrame->GetMouseCapture(), nullptr);
    // The knob goes before the parameter it points to, which ends with this pass of the loop.
    delete knob;
  }
}

TEST_F(KnobTest, PositionFollowsTheValueThroughTheTaper)
{
  // Without a parameter argument the knob supplies its own controller, reached through
  // GetController.
  Knob* knob = new Knob(m_pFrame.get(), nullptr, String("Default"), String("Label"), 2);
  EXPECT_EQ(knob->GetPosition(), 1);
  knob->SetPositionFromUser(20000);
  EXPECT_EQ(knob->GetPosition(), 20000);
  EXPECT_FLOAT_EQ(knob->GetController()->Get(), 1.0f);
  knob->GetController()->Set(7.0f);
  EXPECT_EQ(knob->GetPosition(), 20000) << "a value outside the range still gives a position inside";
  knob->GetController()->Set(-7.0f);
  EXPECT_EQ(knob->GetPosition(), 1);

  RecordingParam param(20.0f, 20000.0f, 1000.0f, 632.4555f);
  Knob* log = new Knob(m_pFrame.get(), nullptr, String("Log"), String("Label"), &param, 1);
  log->SetPositionRange(std::make_pair(0, 100));
  log->SetTaper(1);
  // 632.4555 is the square root of 20 * 20000, the middle of the range on a logarithmic scale,
  // hence 50 of 0 to 100.
  EXPECT_EQ(log->GetPosition(), 50);
  EXPECT_EQ(log->GetReadout()->GetText(), String("632.5"));
  log->SetValueRange(std::make_pair(20.0f, 200.0f));
  EXPECT_FLOAT_EQ(param.m_value, 200.0f) << "a narrower range clamps the value";
  EXPECT_EQ(log->GetPosition(), 100);
  log->SetTaper(9);
  EXPECT_EQ(log->GetPosition(), 0) << "types above 6 are bipolar: no zero inside gives p0";
  log->SetTaper(-1);
  EXPECT_EQ(log->GetPosition(), 100) << "types below 0 are linear";

  // The pointer sweeps 270 degrees, from 225 degrees (3.92699) at the lowest position down to -45
  // degrees (-0.785398) at the highest, so a larger angle means a smaller position.
  EXPECT_FLOAT_EQ(knob->GetAngleForPosition(1), 3.92699f);
  EXPECT_FLOAT_EQ(knob->GetAngleForPosition(20000), -0.785398f);
  // A quarter turn, straight up, is the middle: 1 + 0.5 * 19999 = 10000.5, which rounds to 10001.
  EXPECT_EQ(knob->GetPositionForAngle(1.5707964f), 10001);
  // Angles are clamped, not wrapped: 100 is beyond the start angle and gives the lowest position,
  // though whole turns taken off would bring it into the sweep.
  EXPECT_EQ(knob->GetPositionForAngle(100.0f), 1);
}

TEST_F(KnobTest, ReadoutAndStatusTexts)
{
  RecordingParam param(-1.0f, 1.0f, 0.0f, 0.5f);
  Knob* knob = MakeKnob(param);
  knob->SetShowPlusSign(true);
  knob->UpdateReadout();
  EXPECT_EQ(knob->GetReadout()->GetText(), String("+0.50"));
  param.Set(0.0f);
  // Zero gets no plus sign, even with the option on. Setting the parameter refreshes the readout
  // without a call to UpdateReadout.
  EXPECT_EQ(knob->GetReadout()->GetText(), String("0.00"));
  param.Set(-0.25f);
  EXPECT_EQ(knob->GetReadout()->GetText(), String("-0.25"));
  m_signals.clear();
  knob->EmitStatusText();
  knob->ShowReadout(false);
  // A fixed readout text, or a hidden readout, does not change the status text, which is built
  // from the value and the units.
  knob->SetReadoutText(String("Off"));
  EXPECT_EQ(knob->GetReadout()->GetText(), String("Off"));
  knob->EmitStatusText();
  EXPECT_EQ(Signals(), "status Gain: -0.25 dB,status Gain: -0.25 dB");
}

TEST_F(KnobTest, LayoutAndDisabledOpacity)
{
  RecordingParam param(0.0f, 1.0f, 0.0f, 0.0f);
  Knob* knob = MakeKnob(param);
  // The disc occupies the left 40 px, and both texts start right after it.
  EXPECT_EQ(knob->GetReadout()->GetRect().left, 40);
  EXPECT_EQ(knob->GetReadout()->GetRect().top, 1);
  EXPECT_EQ(knob->GetLabelText()->GetRect().left, 40);
  // The bottom edge is inclusive: row 39 is the last of the 40, and a margin of one row leaves 38.
  EXPECT_EQ(knob->GetLabelText()->GetRect().bottom, 40 - 1 - 1);
  EXPECT_EQ(knob->m_layoutMode, 1);
  EXPECT_EQ(knob->GetReadout()->m_layoutMode, 4);
  knob->SetEnabled(false);
  EXPECT_EQ(knob->GetOpacity(), 90);
  knob->SetEnabled(true);
  EXPECT_EQ(knob->GetOpacity(), 255);
}

TEST_F(KnobTest, LosingTheCaptureOrFocusEndsTheGesture)
{
  RecordingParam param(0.0f, 1.0f, 0.0f, 0.0f);
  Knob* knob = MakeKnob(param);
  UI::Window* other = new UI::Window(m_pFrame.get(), nullptr, String("Other"));
  param.m_log.clear();

  Press(10, 35);
  Move(10, 25);
  // The loss of the capture ends the drag with the same log and signals as a release would.
  m_pFrame->SetMouseCapture(other);
  EXPECT_FALSE(param.IsGrabbed()) << "the drag gesture ended with the capture";
  EXPECT_EQ(param.Joined(), "Begin,Set,End");
  EXPECT_EQ(Signals(), "dragStarted,changed 2001,moved 2001,dragEnded,status Gain: 0.10 dB");
  Move(10, 0);
  EXPECT_EQ(knob->GetPosition(), 2001) << "moves after the loss belong to the other window";
  // The other window still holds the capture and would receive the right click that follows.
  m_pFrame->ReleaseMouseCapture();

  // A right click whose capture is taken asks for no menu.
  m_signals.clear();
  Mouse(UI::kMouseRightDown, kLeft + 10, kTop + 35);
  m_pFrame->SetMouseCapture(other);
  Mouse(UI::kMouseRightUp, kLeft + 10, kTop + 35);
  EXPECT_EQ(Signals(), "");
  m_pFrame->ReleaseMouseCapture();

  // The key release would go to the window that took the focus.
  param.m_log.clear();
  // Only the press is sent, so the gesture is still open when the focus moves away.
  m_pFrame->OnKeyEvent(UI::kKeyEventPress, UI::Keyboard::kKeyUp, 0, 0, false);
  EXPECT_TRUE(knob->IsKeyGestureOpen());
  EXPECT_TRUE(param.IsGrabbed());
  m_pFrame->SetFocusedWindow(other);
  EXPECT_FALSE(knob->IsKeyGestureOpen());
  EXPECT_FALSE(param.IsGrabbed());
  // The final End comes from the loss of focus, since no key release was sent.
  EXPECT_EQ(param.Joined(), "Begin,Set,End,Begin,End");

  m_pFrame->SetFocusedWindow(knob);
  m_pFrame->OnKeyEvent(UI::kKeyEventPress, UI::Keyboard::kKeyUp, 0, 0, false);
  EXPECT_TRUE(param.IsGrabbed());
  delete knob;
  EXPECT_FALSE(param.IsGrabbed()) << "destruction closes the key gesture";
}

// Slots that destroy the knob from inside its own gestures.
TEST_F(KnobTest, SlotsMayDeleteTheKnob)
{
  struct Row
  {
    const char* name;
    // Connects the given action to one signal of the knob; signals with an argument need a small
    // wrapper that drops it.
    std::function<void(Knob*, std::function<void()>)> connect;
    std::function<void()> gesture;
  };
  const Row rows[] = {
    {"dragStarted", [](Knob* k, std::function<void()> f) { k->m_dragStarted.Connect(f); },
     [this]() { DragUp(20); }},
    {"userMoved while dragging", [](Knob* k, std::function<void()> f) { k->m_userMoved.Connect([f](int) { f(); }); },
     [this]() { DragUp(20); }},
    {"positionChanged by a key", [](Knob* k, std::function<void()> f) { k->m_positionChanged.Connect([f](int) { f(); }); },
     [this]() { Key(UI::Keyboard::kKeyUp); }},
    {"dragEnded", [](Knob* k, std::function<void()> f) { k->m_dragEnded.Connect(f); }, [this]() { DragUp(20); }},
    {"status after the wheel", [](Knob* k, std::function<void()> f) { k->m_statusText.Connect([f](const String&) { f(); }); },
     [this]() { Wheel(120, 0); }},
    {"reset", [](Knob* k, std::function<void()> f) { k->m_resetToDefault.Connect(f); },
     [this]() {
       m_pPlatform->m_bOptionDown = true;
       Press(10, 35);
       // The platform is shared by the rows, so the modifier is cleared for those that follow.
       m_pPlatform->m_bOptionDown = false;
     }},
    {"status after a Shift click", [](Knob* k, std::function<void()> f) { k->m_statusText.Connect([f](const String&) { f(); }); },
     [this]() {
       m_pPlatform->m_bShiftDown = true;
       Press(10, 35);
       m_pPlatform->m_bShiftDown = false;
     }},
    {"menu", [](Knob* k, std::function<void()> f) { k->m_contextMenuRequested.Connect(f); },
     [this]() {
       Mouse(UI::kMouseRightDown, kLeft + 10, kTop + 35);
       Mouse(UI::kMouseRightUp, kLeft + 10, kTop + 35);
     }},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    RecordingParam param(0.0f, 1.0f, 0.5f, 0.0f);
    Knob* knob = MakeKnob(param);
    bool deleted = false;
    row.connect(knob, [&deleted, knob]() {
      // The signal may fire again within the same gesture, and a second delete would be undefined
      // behaviour.
      if (!deleted)
      {
        deleted = true;
        delete knob;
      }
    });
    row.gesture();
    EXPECT_TRUE(deleted);
    // The parameter outlives the knob, so a gesture left open by the deletion would show here.
    EXPECT_FALSE(param.IsGrabbed());
  }
}

TEST_F(KnobTest, EditorEntryAndCommands)
{
  RecordingParam param(0.0f, 1.0f, 0.25f, 0.5f);
  Knob* knob = MakeKnob(param);
  const UI::Rect readout = knob->GetReadout()->GetRect();
  const UI::Rect editor = knob->GetReadoutEditorRect();
  // Both edges are inclusive, so the width is right - left + 1; the editor is 50 px wide and
  // centred on the readout.
  EXPECT_EQ(editor.right - editor.left + 1, 50);
  EXPECT_EQ(editor.left, readout.left + knob->GetReadout()->GetWidth() / 2 - 25);

  // A double click on the readout edits; the typed value is trimmed, read and clamped.
  m_pPlatform->m_bInlineEditorAccepts = true;
  // Read as 1000 after trimming, then clamped to the maximum of 1.
  m_pPlatform->m_sInlineEditorText = String(" 1E3 ");
  m_signals.clear();
  // The platform receives the centre in frame coordinates, so the knob's origin is added to the
  // readout's local position.
  const UI::Point centre(kLeft + readout.left + knob->GetReadout()->GetWidth() / 2,
                         kTop + readout.top + knob->GetReadout()->GetHeight() / 2);
  DoubleClick(editor.left, readout.top);
  EXPECT_EQ(m_pPlatform->CallCount("RunInlineEditor"), 1u);
  // The editor opens with the value alone, without the units.
  EXPECT_EQ(m_pPlatform->m_sLastInlineEditorText, String("0.50"));
  EXPECT_EQ(m_pPlatform->m_lastInlineEditorWidth.GetValue(), 60);
  EXPECT_EQ(m_pPlatform->m_lastInlineEditorCentre, centre);
  EXPECT_EQ(m_pPlatform->m_lastInlineEditorRefused, Knob::RefusedEditorCharacters());
  EXPECT_FLOAT_EQ(param.m_value, 1.0f);
  // An edit also remembers the value it replaced.
  EXPECT_FLOAT_EQ(knob->GetRememberedValue(), 0.5f);
  EXPECT_EQ(Signals(), "changed 20000,status Gain: 1.00 dB");

  struct Typed
  {
    const char* text;
    float value;
  };
  // Numbers are clamped to the range, and text that is not a finite number ends at 0; "inf" in
  // particular does not become the maximum.
  const Typed typed[] = {{"0.75", 0.75f}, {"-3", 0.0f}, {"abc", 0.0f}, {"nan", 0.0f}, {"inf", 0.0f}, {"", 0.0f}};
  for (const Typed& t : typed)
  {
    param.Set(0.0f);
    m_pPlatform->m_sInlineEditorText = String(t.text);
    knob->EditValue();
    EXPECT_FLOAT_EQ(param.m_value, t.value) << t.text;
  }

  // Cancelled: only the focus moves.
  UI::Window* other = new UI::Window(m_pFrame.get(), nullptr, String("Other"));
  m_pFrame->SetFocusedWindow(other);
  m_pPlatform->m_bInlineEditorAccepts = false;
  param.m_log.clear();
  knob->EditValue();
  // Focus returns to the knob even on a cancel, while the empty log shows that no bracket was
  // opened.
  EXPECT_EQ(m_pFrame->GetFocusedWindow(), knob);
  EXPECT_EQ(param.Joined(), "");

  // Edit needs the frame's popup menu, which it hides.
  const size_t edits = m_pPlatform->CallCount("RunInlineEditor");
  knob->ExecuteCommand(Knob::kEdit);
  EXPECT_EQ(m_pPlatform->CallCount("RunInlineEditor"), edits);
  UI::Menu* menu = new hc::test::TestMenu(m_pFrame.get(), nullptr, String("Popup"));
  m_pFrame->m_pPopupMenu = menu;
  menu->AddItem(String("Copy"));
  menu->Show();
  knob->ExecuteCommand(Knob::kEdit);
  EXPECT_EQ(m_pPlatform->CallCount("RunInlineEditor"), edits + 1);
  EXPECT_FALSE(menu->IsVisible());
  // A command number that the knob does not know is ignored.
  knob->ExecuteCommand(7);
  EXPECT_EQ(m_pPlatform->CallCount("RunInlineEditor"), edits + 1);
}

TEST_F(KnobTest, RefusedCharactersOfTheEditor)
{
  const std::vector<uint8_t> refused = Knob::RefusedEditorCharacters();
  std::string allowed;
  // Control codes (below 32, 127 and 128 to 159) are left out of the comparison, so only printable
  // characters have to match the expected list.
  for (int c = 0; c < 255; ++c)
    if (std::find(refused.begin(), refused.end(), static_cast<uint8_t>(c)) == refused.end() && c >= 32 && c != 127 &&
        !(c >= 128 && c < 160))
      allowed += static_cast<char>(c);
  EXPECT_EQ(allowed, ",-.0123456789\xB2\xB3\xB9\xBC\xBD\xBE");
  EXPECT_TRUE(std::is_sorted(refused.begin(), refused.end()));
}

// The renderer stores an opaque colour premultiplied: each channel becomes (channel * 255) >> 8.
uint32_t Stored(uint32_t channel)
{
  // 255 is stored as 254 and 33 as 32, so painted pixels have to be compared with the stored form
  // and not with the colour itself.
  const uint32_t c = (channel * 255) >> 8;
  return 0xFF000000u | c << 16 | c << 8 | c;
}

TEST_F(KnobTest, Pixels)
{
  RecordingParam param(0.0f, 1.0f, 0.0f, 0.0f);
  Knob* knob = MakeKnob(param);
  // The texts would start at local x = 40, exactly where the background is sampled below, so both
  // are hidden.
  knob->ShowReadout(false);
  knob->ShowLabel(false);
  // R = 16 around (20, 20); the pointer dot, radius 3, at 10.4 px from the centre.
  const int cx = kLeft + 20;
  const int cy = kTop + 20;
  // On a diagonal, 10.4 px from the centre is about 7 px along each axis, which puts these points
  // inside the dot.
  const int lowerLeftX = kLeft + 20 - 7, lowerRightX = kLeft + 20 + 7, lowerY = kTop + 20 + 7;
  auto image = Paint(0xFF0000FFu);
  EXPECT_EQ(PixelAt(*image, cx, cy), Stored(0x21));
  EXPECT_EQ(PixelAt(*image, lowerLeftX, lowerY), Stored(0xFF)) << "position 1 points to the lower left";
  EXPECT_EQ(PixelAt(*image, lowerRightX, lowerY), Stored(0x21));
  EXPECT_EQ(PixelAt(*image, cx + 20, cy), 0xFF0000FFu) << "outside the disc";
  // The mask keeps the green channel: the background has none and the body has 0x21, so a higher
  // number can only come from the outline.
  EXPECT_GT(PixelAt(*image, cx + 16, cy) & 0xFF00u, 0x2100u) << "the outline";

  knob->SetPositionFromUser(20000);
  image = Paint(0xFF0000FFu);
  EXPECT_EQ(PixelAt(*image, lowerRightX, lowerY), Stored(0xFF)) << "position 20000 points to the lower right";
  EXPECT_EQ(PixelAt(*image, lowerLeftX, lowerY), Stored(0x21));

  knob->SetAlpha(128);
  image = Paint(0xFF0000FFu);
  // a = round(255 * 128 / 255) = 128: body (33 * 128 + 128) >> 8 = 17, pointer (255 * 128 + 128) >> 8 = 128.
  EXPECT_EQ(PixelAt(*image, cx, cy), Stored(17)) << "a fading knob darkens and stays opaque";
  EXPECT_EQ(PixelAt(*image, lowerRightX, lowerY), Stored(128));
}

} // namespace
