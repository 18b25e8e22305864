/*
 * Drives buttons of the types Push, Sticky, FireOnPress and Toggle with mouse and key events and
 * checks their state and signals. MakeButton connects a new button's signals to one shared log,
 * Run plays a gesture string one letter at a time, and the table test compares the outcome for
 * each type, gesture and set of switches. Mouse events are sent by position, so hit testing and
 * capture take part, while keys go straight to the button. The remaining tests cover key answers,
 * deletion from a slot, the hit rectangle, programmatic clicks, disabling and focus.
 */
#include "ControlTest.h"

#include "UI/Controls/Button.h"

#include <string>

namespace {

class TestButton : public UI::Button
{
public:
  TestButton(UI::Frame* frame, UI::Window* parent, const String& name, Type type)
    : UI::Button(frame, parent, name, type)
  {
  }
  void Draw(UI::DrawContext&) override {}
  // Counts the notifications, so a test can tell a real change from a repeated SetDown.
  void OnDownChanged() override { ++m_nDownChanges; }
  int m_nDownChanges = 0;
};

class ButtonTest : public hc::test::ControlTest
{
protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    m_pOther = new TestButton(m_pFrame.get(), nullptr, String("Other"), UI::Button::Push);
    // Covers 150 to 169 across and 60 to 79 down, clear of each point that Run uses, so this
    // button only matters when it is given the capture or the focus.
    m_pOther->SetRect(150, 60, 20, 20);
  }

  TestButton* MakeButton(UI::Button::Type type)
  {
    TestButton* button = new TestButton(m_pFrame.get(), nullptr, String("Button"), type);
    // Covers 10 to 59 across and 10 to 29 down: the points (20, 15) and (25, 20) in Run are
    // inside, and (100, 80) is outside.
    button->SetRect(10, 10, 50, 20);
    button->m_clicked.Connect(m_log.Recorder("clicked"));
    button->m_doubleClicked.Connect(m_log.Recorder("double"));
    button->m_rightClicked.Connect(m_log.Recorder("right"));
    button->m_optionClicked.Connect(m_log.Recorder("option"));
    button->m_pressed.Connect(m_log.Recorder("pressed"));
    button->m_released.Connect(m_log.Recorder("released"));
    return button;
  }

  // One letter per step: P/p press inside/outside, M/m move inside/outside, R/r release inside/outside,
  // D double click inside, Q/q right press/release inside, O press with Option, K activate key,
  // A/a activate key/Return with Option, S activate key with Shift, E Return, U key release, L another
  // window takes the capture.
  void Run(UI::Button& button, const std::string& gesture)
  {
    for (char step : gesture) {
      switch (step) {
      case 'P': Mouse(UI::kMouseLeftDown, 20, 15); break;
      case 'p': Mouse(UI::kMouseLeftDown, 100, 80); break;
      case 'M': Mouse(UI::kMouseMove, 25, 20, 1); break;
      case 'm': Mouse(UI::kMouseMove, 100, 80, 1); break;
      case 'R': Mouse(UI::kMouseLeftUp, 20, 15); break;
      case 'r': Mouse(UI::kMouseLeftUp, 100, 80); break;
      case 'D': Mouse(UI::kMouseLeftDblClk, 20, 15); break;
      case 'Q': Mouse(UI::kMouseRightDown, 20, 15); break;
      case 'q': Mouse(UI::kMouseRightUp, 20, 15); break;
      case 'O':
        m_pPlatform->m_bOptionDown = true;
        Mouse(UI::kMouseLeftDown, 20, 15);
        // Option is held for this one event only; left on, it would turn the later steps of the
        // gesture into option clicks.
        m_pPlatform->m_bOptionDown = false;
        break;
      case 'K': m_lastKeyHandled = button.OnKeyPress(4096, 0, false); break;
      case 'A':
      case 'a':
        m_pPlatform->m_bOptionDown = true;
        m_lastKeyHandled = button.OnKeyPress(step == 'A' ? 4096 : 13, 0, false);
        m_pPlatform->m_bOptionDown = false;
        break;
      case 'S': m_lastKeyHandled = button.OnKeyPress(4096, 0x10, false); break;
      case 'E': m_lastKeyHandled = button.OnKeyPress(13, 0, false); break;
      case 'U': m_lastKeyHandled = button.OnKeyRelease(65, 0); break;
      case 'L': m_pFrame->SetMouseCapture(m_pOther); break;
      // FAIL returns from Run alone, so the caller still goes on to its own checks.
      default: FAIL() << "unknown step " << step;
      }
    }
  }

  hc::test::SignalLog m_log;
  TestButton* m_pOther = nullptr;
  bool m_lastKeyHandled = false;
};

// One gesture and what it must leave behind. The three flags are read after the last step only, so
// it is the signals that show what happened on the way.
struct Row
{
  UI::Button::Type type;
  const char* gesture;
  const char* switches; // e: emit press and release, d: double clicks, q: right clicks, r: Return activates
  bool down;
  bool highlighted;
  bool capture;
  // Recorder names from MakeButton, joined by commas in the order of emission; empty when nothing
  // may be emitted.
  const char* signals;
};

// Push clicks on a release inside, and leaving the button lifts it until the mouse returns. Sticky
// goes down on the press and stays down: "PRPR" clicks once, and "Pr" leaves it down without a
// click. FireOnPress clicks on the press and does not stay down. Toggle flips on each press, so
// "PRP" clicks twice and ends up. A right click lifts a Sticky or Toggle button that is down.
TEST_F(ButtonTest, TypeByGestureTable)
{
  using B = UI::Button;
  // With "ed", "PRDR" gives pressed, released, clicked for the first pair; the double click then
  // emits double in place of pressed, and its release adds released and clicked. Without "d" the
  // second pair adds nothing. "PL" shows that losing the capture releases the button without a
  // click, and "KU" that a key release clears the highlight set by the activate key.
  const Row rows[] = {
    { B::Push, "P", "e", true, false, true, "pressed" },
    { B::Push, "PR", "e", false, false, false, "pressed,released,clicked" },
    { B::Push, "PR", "", false, false, false, "clicked" },
    { B::Push, "Pm", "e", false, false, true, "pressed" },
    { B::Push, "PmM", "e", true, false, true, "pressed" },
    { B::Push, "Pmr", "e", false, false, false, "pressed,released" },
    { B::Push, "PmMR", "e", false, false, false, "pressed,released,clicked" },
    { B::Push, "pr", "e", false, false, false, "" },
    { B::Push, "O", "e", false, false, false, "option" },
    { B::Push, "PRDR", "e", false, false, false, "pressed,released,clicked" },
    { B::Push, "PRDR", "ed", false, false, false, "pressed,released,clicked,double,released,clicked" },
    { B::Push, "Qq", "", false, false, false, "" },
    { B::Push, "Qq", "q", false, false, false, "right" },
    { B::Push, "K", "", false, true, false, "clicked" },
    { B::Push, "S", "", false, true, false, "right" },
    { B::Push, "KU", "", false, false, false, "clicked" },
    { B::Push, "E", "", false, false, false, "" },
    { B::Push, "E", "r", false, true, false, "clicked" },
    { B::Push, "A", "", false, false, false, "option" },
    { B::Push, "a", "r", false, false, false, "option" },
    { B::Push, "a", "", false, false, false, "" },
    { B::Push, "PL", "e", false, false, false, "pressed,released" },
    { B::Sticky, "PR", "", true, false, false, "clicked" },
    { B::Sticky, "PRPR", "", true, false, false, "clicked" },
    { B::Sticky, "Pr", "", true, false, false, "" },
    { B::Sticky, "O", "", false, false, false, "option" },
    { B::Sticky, "A", "", false, false, false, "option" },
    { B::Sticky, "K", "", true, true, false, "clicked" },
    { B::Sticky, "KK", "", true, true, false, "clicked" },
    { B::Sticky, "PRQq", "q", false, false, false, "clicked,right" },
    { B::FireOnPress, "P", "e", false, false, false, "clicked" },
    { B::FireOnPress, "PR", "e", false, false, false, "clicked" },
    { B::FireOnPress, "S", "", false, true, false, "right" },
    { B::FireOnPress, "O", "", false, false, false, "option" },
    { B::FireOnPress, "A", "", false, false, false, "option" },
    { B::Toggle, "P", "", true, false, false, "clicked" },
    { B::Toggle, "PRP", "", false, false, false, "clicked,clicked" },
    { B::Toggle, "K", "", true, true, false, "clicked" },
    { B::Toggle, "A", "", false, false, false, "option" },
    { B::Toggle, "KK", "", false, false, false, "clicked,clicked" },
    { B::Toggle, "D", "ed", true, false, true, "double" },
    { B::Toggle, "DR", "ed", true, false, false, "double,released" },
    { B::Toggle, "PQq", "q", false, false, false, "clicked,right" },
  };
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE("row " + std::to_string(index++) + " type " + std::to_string(row.type) + " gesture " +
                 row.gesture + " switches " + row.switches);
    // The buttons of all rows share this log, so it must be empty before each gesture.
    m_log.Clear();
    TestButton* button = MakeButton(row.type);
    const std::string switches = row.switches;
    // Each switch is set from the row, so a missing letter turns it off whatever its default.
    button->m_bEmitPressRelease = switches.find('e') != std::string::npos;
    button->m_bDoubleClickEnabled = switches.find('d') != std::string::npos;
    button->m_bRightClickEnabled = switches.find('q') != std::string::npos;
    button->m_bReturnActivates = switches.find('r') != std::string::npos;
    Run(*button, row.gesture);
    EXPECT_EQ(button->m_bDown, row.down);
    EXPECT_EQ(button->m_bHighlighted, row.highlighted);
    EXPECT_EQ(m_pFrame->GetMouseCapture() == button, row.capture);
    // Compared before the capture is given back, because losing it can itself emit released, as
    // the "PL" row shows.
    EXPECT_EQ(m_log.Joined(), row.signals);
    // A row such as "P" ends with the capture held. It is given back while the button still
    // exists, and the next row starts without it.
    m_pFrame->ReleaseMouseCapture();
    delete button;
  }
}

TEST_F(ButtonTest, KeysAnswerHandledOnlyForActivation)
{
  TestButton* button = MakeButton(UI::Button::Push);
  EXPECT_TRUE(button->OnKeyPress(4096, 0, true));
  // Return is not taken while m_bReturnActivates keeps its default.
  EXPECT_FALSE(button->OnKeyPress(13, 0, false));
  EXPECT_FALSE(button->OnKeyPress(32, 0, false));
  // Every key release is handled, also of keys the button never took.
  EXPECT_TRUE(button->OnKeyRelease(32, 0));
  EXPECT_FALSE(button->OnChar('a', 0, false));
}

TEST_F(ButtonTest, AnActivateKeyWhoseSlotDeletesTheButtonTouchesNothingAfter)
{
  for (UI::Button::Type type : { UI::Button::Push, UI::Button::FireOnPress, UI::Button::Sticky, UI::Button::Toggle })
  {
    TestButton* button = MakeButton(type);
    // The slot runs inside OnKeyPress, so that call returns from a button that is already gone. It
    // must still answer true without reading a member, and the test must not delete the button
    // again.
    button->m_clicked.Connect([button] { delete button; });
    EXPECT_TRUE(button->OnKeyPress(4096, 0, false)) << type;
  }
}

TEST_F(ButtonTest, DownChangesAreReportedOncePerChange)
{
  TestButton* button = MakeButton(UI::Button::Push);
  Run(*button, "PmMmMR");
  // P presses, m lifts, M presses, m lifts, M presses and R lifts: six changes.
  EXPECT_EQ(button->m_nDownChanges, 6);
  // The button is already up, so this reports nothing; the SetDown(true) after it is the seventh
  // change.
  button->SetDown(false);
  EXPECT_EQ(button->m_nDownChanges, 6);
  button->SetDown(true);
  EXPECT_EQ(button->m_nDownChanges, 7);
}

TEST_F(ButtonTest, HitRectLimitsTheSensitiveArea)
{
  TestButton* button = MakeButton(UI::Button::Push);
  // With no hit rectangle set, the whole 50 by 20 button counts, with inclusive edges.
  EXPECT_EQ(button->GetHitRect(), UI::Rect(0, 49, 0, 19));
  EXPECT_TRUE(button->HitTest(UI::Point(49, 19)));
  EXPECT_FALSE(button->HitTest(UI::Point(50, 19)));
  button->m_hitRect = UI::Rect(5, 9, 5, 9);
  EXPECT_EQ(button->GetHitRect(), UI::Rect(5, 9, 5, 9));
  EXPECT_TRUE(button->HitTest(UI::Point(9, 5)));
  EXPECT_FALSE(button->HitTest(UI::Point(4, 5)));
  // Frame point (11, 11) is (1, 1) inside the button: within its bounds but outside the hit
  // rectangle of 5 to 9, so the press goes unhandled.
  EXPECT_FALSE(Mouse(UI::kMouseLeftDown, 11, 11));
  EXPECT_FALSE(button->m_bDown);
}

TEST_F(ButtonTest, PerformClickPressesAndReleasesAtTheCentre)
{
  TestButton* push = MakeButton(UI::Button::Push);
  EXPECT_TRUE(push->PerformClick());
  // No pressed or released appears, since m_bEmitPressRelease was not switched on.
  EXPECT_EQ(m_log.Joined(), "clicked");
  EXPECT_FALSE(push->m_bDown);
  // The toggle button is given the same rectangle, so the first button has to go before it could
  // catch the second click.
  delete push;
  m_log.Clear();
  TestButton* toggle = MakeButton(UI::Button::Toggle);
  toggle->PerformClick();
  EXPECT_TRUE(toggle->m_bDown);
  EXPECT_EQ(m_log.Joined(), "clicked");
}

TEST_F(ButtonTest, DisablingFadesTheSubtreeAndClearsTheHighlight)
{
  TestButton* button = MakeButton(UI::Button::Push);
  // The activate key without its release leaves the highlight on, which gives SetEnabled something
  // to clear.
  button->OnKeyPress(4096, 0, false);
  ASSERT_TRUE(button->m_bHighlighted);
  button->SetEnabled(false);
  EXPECT_FALSE(button->m_bHighlighted);
  EXPECT_EQ(button->m_uOpacity, 135);
  button->SetEnabled(true);
  EXPECT_EQ(button->m_uOpacity, 255);
}

TEST_F(ButtonTest, FocusSignalAndFocusLoss)
{
  TestButton* button = MakeButton(UI::Button::Push);
  int gained = 0;
  button->m_focusGained.Connect([&gained]() { ++gained; });
  Mouse(UI::kMouseLeftDown, 20, 15);
  Mouse(UI::kMouseLeftUp, 20, 15);
  // The press and release together bring the focus once, not once per event.
  EXPECT_EQ(gained, 1);
  EXPECT_EQ(m_pFrame->GetFocusedWindow(), button);
  // Highlights the button again, so that the loss of focus has something to clear.
  button->OnKeyPress(4096, 0, false);
  m_pFrame->SetFocusedWindow(m_pOther);
  EXPECT_FALSE(button->m_bHighlighted);
}

} // namespace
