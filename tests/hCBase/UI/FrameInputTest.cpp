/*
 * Feeds made-up mouse, key and idle calls straight into a frame and compares what its windows were
 * told with an exact, ordered list of strings. The windows write to that list through a file-level
 * pointer which the fixture sets while a test is alive, so a test clears the list when its setup
 * has already logged something. Hooks on the windows let a test run code in the middle of a
 * dispatch, even delete the window being called. Key-window state and time come from fakes in the
 * scene and have to be set before the frame call that depends on them.
 */
#include "FrameworkTestSupport.h"

#include "UI/Controls/FocusIndicator.h"
#include "UI/Cursor.h"
#include "UI/Keyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using hc::test::FrameworkScene;
using UI::Point;
using UI::Rect;
using UI::Window;

namespace {

// Null outside the life of a fixture. Log checks it, so a window that outlives the list can still
// receive events without writing to it.
std::vector<std::string>* g_pEvents = nullptr;

// A window that logs every event it receives into the test's list, in the form "Name Event".
class InputWindow : public Window
{
public:
  InputWindow(UI::Frame* frame, Window* parent, const String& name, const Rect& rect)
    : Window(frame, parent, name)
  {
    // Rect takes left, right, top, bottom with inclusive edges, while SetRect takes a position and
    // a size, hence the + 1: Rect(10, 49, 10, 49) becomes SetRect(10, 10, 40, 40).
    SetRect(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
  }

  void Log(const std::string& what) const
  {
    if (g_pEvents)
      g_pEvents->push_back(std::string(GetName().c_str()) + " " + what);
  }
  static std::string At(const Point& p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

  bool OnLeftDown(const Point& p, unsigned int) override
  {
    Log("LeftDown" + At(p));
    // Read before the hook runs, so a hook that changes m_bHandles affects the next press and not
    // this one.
    const bool handles = m_bHandles;
    // The hook may delete this window: it runs from a copy, and nothing of the window is read after it.
    if (std::function<void()> hook = m_onLeftDown)
      hook();
    return handles;
  }
  bool OnLeftUp(const Point& p, unsigned int) override
  {
    Log("LeftUp" + At(p));
    return m_bHandles;
  }
  bool OnMouseMove(const Point& p, unsigned int) override
  {
    Log("Move" + At(p));
    return m_bHandles;
  }
  bool OnMouseWheel(const Point& p, int delta, unsigned int) override
  {
    Log("Wheel" + At(p) + " " + std::to_string(delta));
    return m_bHandles;
  }
  void OnMouseEnter() override
  {
    Log("Enter");
    // Deleting the window also destroys m_onEnter; the local copy keeps the running callable and
    // its captures alive until it returns.
    if (std::function<void()> hook = m_onEnter)
      hook();
  }
  void OnMouseLeave() override { Log("Leave"); }
  bool OnKeyPress(unsigned int key, unsigned int, bool) override
  {
    Log("KeyPress " + std::to_string(key));
    // Saved ahead of the hook for the same reason as in OnLeftDown: after the hook this object may
    // be gone.
    const bool handles = m_bHandlesKeys;
    if (std::function<void()> hook = m_onKey)
      hook();
    return handles;
  }
  bool OnChar(unsigned int character, unsigned int, bool) override
  {
    Log("Char " + std::to_string(character));
    return m_bHandlesKeys;
  }
  void OnFocusGained() override { Log("FocusGained"); }
  void OnFocusLost() override { Log("FocusLost"); }

  // The answer to presses, releases, moves and wheel steps. False lets the frame offer the event
  // to the next window, although this one has already logged it.
  bool m_bHandles = true;
  // Off by default, so that a key climbs from the focused window to its parents unless a test
  // stops it.
  bool m_bHandlesKeys = false;
  // The three hooks start empty, and an empty one is skipped.
  std::function<void()> m_onLeftDown;
  std::function<void()> m_onEnter;
  std::function<void()> m_onKey;
};

class InputTest : public ::testing::Test
{
protected:
  InputTest()
    : m_scene(200, 100, true)
  {
    // Set in the body, when m_events is already constructed.
    g_pEvents = &m_events;
  }
  // Members are destroyed in reverse order, so m_events goes before m_scene. Clearing the pointer
  // here keeps windows that log during the scene's teardown away from a dead list.
  ~InputTest() override { g_pEvents = nullptr; }

  UI::Frame* Frame() const { return m_scene.GetFrame(); }
  // Coordinates are the frame's; the log shows them after conversion to the receiving window. The
  // result is the frame's own answer, true when the event was taken.
  bool Mouse(UI::MouseEventType type, int x, int y, unsigned int flags = 0, int delta = 0)
  {
    return Frame()->OnMouseEvent(type, Point(x, y), flags, delta);
  }
  bool Key(unsigned int key, unsigned int flags = 0)
  {
    return Frame()->OnKeyEvent(UI::kKeyEventPress, key, 0, flags, false);
  }

  // Has to stay declared before m_events, or the destructor's reasoning about teardown order no
  // longer holds.
  FrameworkScene m_scene;
  std::vector<std::string> m_events;
};

} // namespace

TEST_F(InputTest, TheTopmostVisibleEnabledChildGetsThePressFirst)
{
  InputWindow* parent = new InputWindow(Frame(), nullptr, "P", Rect(0, 99, 0, 99));
  InputWindow* lower = new InputWindow(Frame(), parent, "Lower", Rect(10, 49, 10, 49));
  InputWindow* upper = new InputWindow(Frame(), parent, "Upper", Rect(30, 69, 30, 69));
  // Hidden and Disabled are created after Upper and cover the whole parent, so they would win the
  // press if visibility and enabling were not checked.
  InputWindow* hidden = new InputWindow(Frame(), parent, "Hidden", Rect(0, 99, 0, 99));
  InputWindow* disabled = new InputWindow(Frame(), parent, "Disabled", Rect(0, 99, 0, 99));
  // This window is itself enabled; its silence shows that a disabled parent shuts out its children
  // too.
  new InputWindow(Frame(), disabled, "InsideDisabled", Rect(0, 99, 0, 99));
  hidden->Hide();
  disabled->SetEnabled(false);
  (void)lower;

  // (40,40) lies in both Upper and Lower. Upper starts at 30, giving the local point (10,10);
  // Lower starts at 10, giving (30,30).
  EXPECT_TRUE(Mouse(UI::kMouseLeftDown, 40, 40));
  EXPECT_EQ(m_events, std::vector<std::string>{ "Upper LeftDown(10,10)" });
  m_events.clear();
  // Upper is still asked first and logs the press, but its refusal passes it on to Lower, which
  // ends the search before P.
  upper->m_bHandles = false;
  EXPECT_TRUE(Mouse(UI::kMouseLeftDown, 40, 40));
  EXPECT_EQ(m_events, (std::vector<std::string>{ "Upper LeftDown(10,10)", "Lower LeftDown(30,30)" }));
}

TEST_F(InputTest, ADoubleClickReachesOnLeftDownAndMissesReturnFalse)
{
  new InputWindow(Frame(), nullptr, "W", Rect(0, 49, 0, 49));
  EXPECT_TRUE(Mouse(UI::kMouseLeftDblClk, 5, 6));
  EXPECT_EQ(m_events, std::vector<std::string>{ "W LeftDown(5,6)" });
  // Counted after the double click, so the difference below belongs to the missed press alone.
  const size_t activations = m_scene.m_platform->CallCount("MakeKeyWindow");
  // With no key view the native window is not key. The press at (150,80) hits no window and
  // returns false, yet it still has to activate the native window once.
  m_scene.m_platform->m_pKeyWindowView = nullptr;
  EXPECT_FALSE(Mouse(UI::kMouseLeftDown, 150, 80));
  EXPECT_EQ(m_scene.m_platform->CallCount("MakeKeyWindow"), activations + 1);
}

TEST_F(InputTest, MovesReachOnlyTrackingCapturingOrPressedWindows)
{
  InputWindow* window = new InputWindow(Frame(), nullptr, "W", Rect(0, 49, 0, 49));
  // A move with no button down, no hover tracking and no capture is dropped before it reaches the
  // window, even though the window would accept it.
  EXPECT_FALSE(Mouse(UI::kMouseMove, 5, 5));
  EXPECT_TRUE(m_events.empty());
  EXPECT_TRUE(Mouse(UI::kMouseMove, 5, 5, UI::kInputLeftButton));
  EXPECT_TRUE(Mouse(UI::kMouseMove, 6, 5, UI::kInputRightButton));
  window->m_bTracksHover = true;
  EXPECT_TRUE(Mouse(UI::kMouseMove, 7, 5));
  EXPECT_EQ(m_events, (std::vector<std::string>{ "W Move(5,5)", "W Move(6,5)", "W Move(7,5)" }));
}

TEST_F(InputTest, TheFocusIndicatorOnTopNeverReceivesTheMouse)
{
  InputWindow* window = new InputWindow(Frame(), nullptr, "W", Rect(0, 49, 0, 49));
  UI::FocusIndicator* indicator = Frame()->GetFocusIndicator();
  ASSERT_NE(indicator, nullptr);
  // The indicator now covers the pressed point, so the press gets to W only if hit testing passes
  // over it.
  indicator->SetRect(0, 0, 100, 100);
  indicator->Show();
  window->m_bHandles = true;
  EXPECT_TRUE(Mouse(UI::kMouseLeftDown, 5, 5));
  EXPECT_EQ(m_events, std::vector<std::string>{ "W LeftDown(5,5)" });
}

TEST_F(InputTest, HoverEntersAndLeavesAlongTheAncestorChain)
{
  // Tells the frame that the pointer is inside before any move, as the other hover tests here do.
  Frame()->OnMouseEntered();
  InputWindow* outer = new InputWindow(Frame(), nullptr, "Outer", Rect(0, 99, 0, 99));
  InputWindow* inner = new InputWindow(Frame(), outer, "Inner", Rect(10, 29, 10, 29));
  InputWindow* plain = new InputWindow(Frame(), outer, "Plain", Rect(50, 69, 50, 69));
  outer->m_bTracksHover = true;
  inner->m_bTracksHover = true;
  // All three refuse, so one move travels from the innermost tracking window outward and both
  // Inner and Outer log it.
  outer->m_bHandles = false;
  inner->m_bHandles = false;
  plain->m_bHandles = false;

  Mouse(UI::kMouseMove, 15, 15);
  // Must stop the test on a short list, since the sort below needs at least two entries.
  ASSERT_EQ(m_events.size(), 4u);
  // The two entries of one update come in no fixed order.
  std::sort(m_events.begin(), m_events.begin() + 2);
  EXPECT_EQ(m_events, (std::vector<std::string>{ "Inner Enter", "Outer Enter", "Inner Move(5,5)",
                                                 "Outer Move(15,15)" }));
  m_events.clear();
  // The point is inside Plain, which does not track hover and so logs neither an entry nor a move.
  // Outer is still under the pointer and therefore gets no second Enter.
  Mouse(UI::kMouseMove, 55, 55);
  EXPECT_EQ(m_events, (std::vector<std::string>{ "Inner Leave", "Outer Move(55,55)" }));
  m_events.clear();
  Frame()->OnMouseExited();
  EXPECT_EQ(m_events, std::vector<std::string>{ "Outer Leave" });
  EXPECT_TRUE(Frame()->GetHoverWindows().empty());
}

TEST_F(InputTest, TheCaptureHolderGetsEverythingAndLosesItWithALeftUp)
{
  InputWindow* holder = new InputWindow(Frame(), nullptr, "Holder", Rect(0, 19, 0, 19));
  InputWindow* other = new InputWindow(Frame(), nullptr, "Other", Rect(100, 149, 0, 49));
  // The events below happen at x = 120 to 122, inside Other and outside Holder. They go to Holder
  // in its own coordinates, unchanged here because its origin is (0,0).
  Frame()->SetMouseCapture(holder);
  EXPECT_TRUE(Mouse(UI::kMouseLeftDown, 120, 10));
  EXPECT_TRUE(Mouse(UI::kMouseMove, 121, 10));
  EXPECT_TRUE(Mouse(UI::kMouseWheel, 122, 10, 0, 120));
  EXPECT_EQ(m_events, (std::vector<std::string>{ "Holder LeftDown(120,10)", "Holder Move(121,10)",
                                                 "Holder Wheel(122,10) 120" }));
  m_events.clear();
  // Handing the capture over sends the old holder a release at (0,0), so a window in mid-drag can
  // end it; the new holder hears nothing.
  Frame()->SetMouseCapture(other);
  EXPECT_EQ(m_events, std::vector<std::string>{ "Holder LeftUp(0,0)" });
  EXPECT_EQ(Frame()->GetMouseCapture(), other);
  Frame()->ReleaseMouseCapture();
  EXPECT_EQ(Frame()->GetMouseCapture(), nullptr);
}

TEST_F(InputTest, TheDeepestWindowWithACursorSetsIt)
{
  hc::test::FakeClock clock;
  InputWindow* outer = new InputWindow(Frame(), nullptr, "Outer", Rect(0, 99, 0, 99));
  InputWindow* inner = new InputWindow(Frame(), outer, "Inner", Rect(10, 29, 10, 29));
  // The windows refuse events and do not track hover, so a true result below comes from a cursor
  // having been found.
  outer->m_bHandles = false;
  inner->m_bHandles = false;
  outer->SetCursor(UI::Cursor(UI::Cursor::kIBeam));
  inner->SetCursor(UI::Cursor(UI::Cursor::kPointingHand));
  EXPECT_TRUE(Mouse(UI::kMouseMove, 15, 15));
  EXPECT_EQ(UI::Cursor::GetCurrent(), UI::Cursor(UI::Cursor::kPointingHand));
  // Outside Inner but inside Outer, so the search falls back to the parent's cursor.
  EXPECT_TRUE(Mouse(UI::kMouseMove, 50, 50));
  EXPECT_EQ(UI::Cursor::GetCurrent(), UI::Cursor(UI::Cursor::kIBeam));
  // No window lies here, so the cursor returns to the default instead of keeping the last one set.
  EXPECT_FALSE(Mouse(UI::kMouseMove, 150, 50));
  EXPECT_EQ(UI::Cursor::GetCurrent(), UI::Cursor());
}

TEST_F(InputTest, KeysGoUpTheFocusChainAndFallBackToTheKeyFallbackFrame)
{
  InputWindow* parent = new InputWindow(Frame(), nullptr, "Parent", Rect(0, 99, 0, 99));
  InputWindow* child = new InputWindow(Frame(), parent, "Child", Rect(0, 9, 0, 9));
  child->SetFocus();
  // Drops what SetFocus logged, leaving just the key events to compare.
  m_events.clear();
  EXPECT_FALSE(Key('A'));
  EXPECT_EQ(m_events, (std::vector<std::string>{ "Child KeyPress 65", "Parent KeyPress 65" }));
  m_events.clear();
  parent->m_bHandlesKeys = true;
  EXPECT_TRUE(Key('B'));
  EXPECT_EQ(m_events, (std::vector<std::string>{ "Child KeyPress 66", "Parent KeyPress 66" }));
  // Setting the focus alone does not show the indicator; the key presses above did.
  EXPECT_TRUE(Frame()->IsFocusIndicatorShown());

  // The root window is asked first and ends the chain below it.
  m_events.clear();
  parent->m_bHandlesKeys = false;
  Frame()->SetRootWindow(parent);
  // Parent is both the root and an ancestor of Child, yet it is asked once: its early turn
  // replaces the one at the end of the chain.
  EXPECT_FALSE(Key('C'));
  EXPECT_EQ(m_events, (std::vector<std::string>{ "Parent KeyPress 67", "Child KeyPress 67" }));
}

TEST_F(InputTest, AWindowDestroyedByItsOwnKeyHandlerEndsTheChainSafely)
{
  InputWindow* parent = new InputWindow(Frame(), nullptr, "Parent", Rect(0, 99, 0, 99));
  InputWindow* child = new InputWindow(Frame(), parent, "Child", Rect(0, 9, 0, 9));
  child->SetFocus();
  // Deletes the focused window while the frame is still walking up from it. The walk must already
  // know the parent, because Child can't be asked for it afterwards.
  child->m_onKey = [&]() { delete child; };
  m_events.clear();
  EXPECT_FALSE(Key('A'));
  EXPECT_EQ(m_events, (std::vector<std::string>{ "Child KeyPress 65", "Parent KeyPress 65" }));
  // The frame and the surviving ancestor must both let go of the deleted window, or later keys
  // would start from a dangling pointer.
  EXPECT_EQ(Frame()->GetFocusedWindow(), nullptr);
  EXPECT_FALSE(parent->m_bContainsFocus);
}

TEST_F(InputTest, TabFirstRevealsTheIndicatorThenWrapsAndSkipsUnusableEntries)
{
  InputWindow* a = new InputWindow(Frame(), nullptr, "A", Rect(0, 9, 0, 9));
  InputWindow* b = new InputWindow(Frame(), nullptr, "B", Rect(20, 29, 0, 9));
  InputWindow* c = new InputWindow(Frame(), nullptr, "C", Rect(40, 49, 0, 9));
  InputWindow* d = new InputWindow(Frame(), nullptr, "D", Rect(60, 69, 0, 9));
  // C stays in the tab order but is disabled, so tabbing has to step over it.
  c->SetEnabled(false);
  Frame()->SetTabOrder({ a, b, c, d });
  a->SetFocus();
  ASSERT_FALSE(Frame()->IsFocusIndicatorShown());

  // The first Tab uses itself up on showing the indicator around A; the focus does not move.
  EXPECT_TRUE(Key(UI::Keyboard::kKeyTab));
  EXPECT_EQ(Frame()->GetFocusedWindow(), a);
  EXPECT_TRUE(Frame()->IsFocusIndicatorShown());
  EXPECT_EQ(Frame()->GetFocusIndicator()->m_rect, Rect(0, 9, 0, 9));

  // From here Tab moves: A to B, B to D past C, then D wraps to A. With Shift, A wraps backwards
  // to D.
  Key(UI::Keyboard::kKeyTab);
  EXPECT_EQ(Frame()->GetFocusedWindow(), b);
  Key(UI::Keyboard::kKeyTab);
  EXPECT_EQ(Frame()->GetFocusedWindow(), d);
  Key(UI::Keyboard::kKeyTab);
  EXPECT_EQ(Frame()->GetFocusedWindow(), a);
  Key(UI::Keyboard::kKeyTab, UI::kInputShift);
  EXPECT_EQ(Frame()->GetFocusedWindow(), d);

  // D is now the one usable entry, so the search goes all the way round and ends where it began.
  b->Hide();
  a->SetEnabled(false);
  Key(UI::Keyboard::kKeyTab);
  EXPECT_EQ(Frame()->GetFocusedWindow(), d);
}

TEST_F(InputTest, TheFocusIndicatorHidesAfterItsTimeoutEvenAcrossAClockWrap)
{
  // Set before the indicator is shown, so its start time lies 256 ms before the 32-bit clock
  // wraps. Elapsed time must be an unsigned difference: 0x100 - 0xFFFFFF00 wraps to 0x200, which
  // is 512.
  m_scene.m_clock.Set(0xFFFFFF00u);
  InputWindow* a = new InputWindow(Frame(), nullptr, "A", Rect(0, 9, 0, 9));
  a->SetFocus();
  Frame()->ShowFocusIndicator();
  ASSERT_TRUE(Frame()->GetFocusIndicator()->m_bVisible);
  m_scene.m_clock.Set(0x00000100u); // 512 ms later
  Frame()->OnIdle();
  EXPECT_TRUE(Frame()->GetFocusIndicator()->m_bVisible);
  // Brings the total to 3512 ms, so the default timeout lies between 512 and that. The hiding is
  // done by OnIdle, not by the clock itself.
  m_scene.m_clock.Advance(3000);
  Frame()->OnIdle();
  EXPECT_FALSE(Frame()->IsFocusIndicatorShown());
  EXPECT_FALSE(Frame()->GetFocusIndicator()->m_bVisible);
}

TEST_F(InputTest, FocusChangesWaitWhileTheNativeWindowIsNotKey)
{
  InputWindow* a = new InputWindow(Frame(), nullptr, "A", Rect(0, 9, 0, 9));
  InputWindow* b = new InputWindow(Frame(), nullptr, "B", Rect(20, 29, 0, 9));
  a->SetFocus();
  // From now on a focus request is parked as pending. A still loses the focus at once, while B
  // logs no FocusGained.
  m_scene.m_platform->m_pKeyWindowView = nullptr;
  m_events.clear();
  b->SetFocus();
  EXPECT_EQ(m_events, std::vector<std::string>{ "A FocusLost" });
  EXPECT_EQ(Frame()->GetFocusedWindow(), nullptr);
  EXPECT_EQ(Frame()->GetPendingFocus(), b);
  // Has to come before the restore, because a request made while the window is not key would only
  // wait again.
  m_scene.m_platform->m_pKeyWindowView = m_scene.m_pHost->GetNativeView();
  Frame()->RestorePendingFocus();
  EXPECT_EQ(Frame()->GetFocusedWindow(), b);
}

TEST_F(InputTest, AWindowLeavingTheFrameIsForgottenWithItsSubtree)
{
  UI::Frame* frame = Frame();
  InputWindow* parent = new InputWindow(frame, nullptr, "Parent", Rect(0, 99, 0, 99));
  InputWindow* child = new InputWindow(frame, parent, "Child", Rect(0, 49, 0, 49));
  // Needed for the hover entry checked below. The following steps put Child into the frame's other
  // records: capture, focus, tab order and timers.
  child->m_bTracksHover = true;
  frame->OnMouseEntered();
  Mouse(UI::kMouseMove, 5, 5);
  ASSERT_EQ(frame->GetHoverWindows().count(child), 1u);
  frame->SetMouseCapture(child);
  child->SetFocus();
  frame->SetTabOrder({ child });
  frame->AddTimer(child, 10, false);

  // Moving the subtree to another frame drops everything the old frame held on it.
  hc::test::FakeHostWindow otherHost(m_scene.m_pCanvas.get(), "Other");
  UI::Frame* other = otherHost.GetFrame();
  // Only Parent is moved by name; Child has to follow it, and the old frame must drop its
  // references to Child although the call never mentions it.
  parent->SetParent(nullptr, other);
  EXPECT_TRUE(frame->GetHoverWindows().empty());
  EXPECT_EQ(frame->GetMouseCapture(), nullptr);
  EXPECT_EQ(frame->GetFocusedWindow(), nullptr);
  EXPECT_TRUE(frame->GetTabOrder().empty());
  EXPECT_TRUE(frame->GetTimers().empty());
  EXPECT_EQ(child->GetFrame(), other);
  EXPECT_EQ(other->FindWindow("Parent"), parent);
  EXPECT_EQ(frame->FindWindow("Parent"), nullptr);
}

TEST_F(InputTest, AWindowDestroyedByItsPressHandlerDoesNotDecideTheCursor)
{
  InputWindow* victim = new InputWindow(Frame(), nullptr, "Victim", Rect(0, 49, 0, 49));
  victim->SetCursor(UI::Cursor(UI::Cursor::kIBeam));
  victim->m_bTracksHover = true;
  Frame()->OnMouseEntered();
  // The deletion runs inside the hover update of the move itself, before the move is delivered or
  // the cursor chosen.
  victim->m_onEnter = [&]() { delete victim; };
  // With Victim gone nothing takes the move, so the result is false, the I-beam is not applied and
  // the hover set holds no dead pointer.
  EXPECT_FALSE(Mouse(UI::kMouseMove, 5, 5));
  EXPECT_EQ(UI::Cursor::GetCurrent(), UI::Cursor());
  EXPECT_TRUE(Frame()->GetHoverWindows().empty());
}

TEST_F(InputTest, InputIsIgnoredWhileDisabledOrWithoutAView)
{
  new InputWindow(Frame(), nullptr, "W", Rect(0, 49, 0, 49));
  {
    // Input is blocked for the life of this object; leaving the braces turns it back on.
    UI::Canvas::FrameInputBlocker blocker(m_scene.m_pCanvas.get(), nullptr);
    EXPECT_FALSE(Frame()->IsInputEnabled());
    EXPECT_FALSE(Mouse(UI::kMouseLeftDown, 5, 5));
    EXPECT_FALSE(Key('A'));
  }
  EXPECT_TRUE(Frame()->IsInputEnabled());
  EXPECT_TRUE(Mouse(UI::kMouseLeftDown, 5, 5));
  // The list was not cleared, so the single entry also proves that the blocked press left no
  // trace.
  EXPECT_EQ(m_events, std::vector<std::string>{ "W LeftDown(5,5)" });
}

namespace {

// A window that hands the focus to another.
class Redirecting : public InputWindow
{
public:
  Redirecting(UI::Frame* frame, const String& name, Window* target)
    : InputWindow(frame, nullptr, name, Rect(0, 9, 0, 9))
    , m_pTarget(target)
  {
  }
  Window* GetFocusTarget() override { return m_pTarget; }
  // A plain pointer that this class does not delete.
  Window* m_pTarget;
};

} // namespace

TEST_F(InputTest, FocusTargetsReplaceTabEntriesAndRequests)
{
  InputWindow* inner = new InputWindow(Frame(), nullptr, "Inner", Rect(20, 29, 0, 9));
  Redirecting* outer = new Redirecting(Frame(), "Outer", inner);
  Frame()->SetTabOrder({ outer });
  // The tab order reads back as the target, not as the window that was passed in.
  EXPECT_EQ(Frame()->GetTabOrder(), std::vector<Window*>{ inner });
  outer->SetFocus();
  EXPECT_EQ(Frame()->GetFocusedWindow(), inner);
  // Null clears the focus, so FocusFirst has to find Inner again through the tab order.
  Frame()->SetFocusedWindow(nullptr);
  Frame()->FocusFirst();
  EXPECT_EQ(Frame()->GetFocusedWindow(), inner);
  // Hiding the focused window takes the focus away, and FocusFirst then finds no visible entry and
  // leaves it empty.
  inner->Hide();
  EXPECT_EQ(Frame()->GetFocusedWindow(), nullptr);
  Frame()->FocusFirst();
  EXPECT_EQ(Frame()->GetFocusedWindow(), nullptr);
}

TEST_F(InputTest, SuspendAndRestoreTheFocusAroundKeyWindowChanges)
{
  InputWindow* a = new InputWindow(Frame(), nullptr, "A", Rect(0, 9, 0, 9));
  a->SetFocus();
  // The focused window moves to the pending slot, and both the frame's pointer and the window's
  // own flag are cleared; restoring reverses all three.
  Frame()->SuspendFocus();
  EXPECT_EQ(Frame()->GetFocusedWindow(), nullptr);
  EXPECT_EQ(Frame()->GetPendingFocus(), a);
  EXPECT_FALSE(a->m_bFocused);
  Frame()->RestorePendingFocus();
  EXPECT_EQ(Frame()->GetFocusedWindow(), a);
  EXPECT_TRUE(a->m_bFocused);
}

TEST_F(InputTest, WithoutATimeoutOrWithAnAccessibilityRootTheIndicatorStays)
{
  InputWindow* a = new InputWindow(Frame(), nullptr, "A", Rect(0, 9, 0, 9));
  a->SetFocus();
  // An empty checked_value means no timeout, and setting it shows the indicator at once without a
  // ShowFocusIndicator call.
  Frame()->SetFocusIndicatorTimeout(checked_value<unsigned int>());
  EXPECT_TRUE(Frame()->IsFocusIndicatorShown());
  m_scene.m_clock.Advance(100000);
  Frame()->OnIdle();
  EXPECT_TRUE(Frame()->IsFocusIndicatorShown());

  Frame()->SetFocusIndicatorTimeout(3000u);
  // Called for its effect, with the result ignored: once the root has been requested, 100000 ms
  // pass the 3000 ms timeout and the indicator still stays.
  Frame()->GetAccessibilityRoot();
  m_scene.m_clock.Advance(100000);
  Frame()->OnIdle();
  EXPECT_TRUE(Frame()->IsFocusIndicatorShown());
}

TEST_F(InputTest, WheelStepsAccumulatePerTargetAndEventsCanBeSentDirectly)
{
  int marker = 0;
  int other = 0;
  // Fractions are kept per target: 0.6 gives 0, and another 0.6 makes 1.2 and gives 1. The -2.5
  // step gives -2, as the fraction is cut toward zero; rounding down would give -3.
  EXPECT_EQ(Frame()->AccumulateWheelDelta(&marker, 0.6f), 0);
  EXPECT_EQ(Frame()->AccumulateWheelDelta(&marker, 0.6f), 1);
  EXPECT_EQ(Frame()->AccumulateWheelDelta(&marker, -2.5f), -2);
  EXPECT_EQ(Frame()->AccumulateWheelDelta(&other, 0.9f), 0);

  InputWindow* window = new InputWindow(Frame(), nullptr, "W", Rect(50, 59, 50, 59));
  // Sent to the window without a hit test. The point is already local: (1,2) arrives unchanged
  // although the window starts at (50,50).
  EXPECT_TRUE(Frame()->SendMouseEvent(UI::kMouseWheel, window, UI::Point(1, 2), 0, -120));
  // A cursor update sent this way is not taken and logs nothing.
  EXPECT_FALSE(Frame()->SendMouseEvent(UI::kMouseCursorUpdate, window, UI::Point(1, 2), 0, 0));
  EXPECT_EQ(m_events, std::vector<std::string>{ "W Wheel(1,2) -120" });
}

TEST_F(InputTest, TreeQueriesStopAtTheGivenAncestor)
{
  InputWindow* top = new InputWindow(Frame(), nullptr, "Top", Rect(0, 99, 0, 99));
  InputWindow* middle = new InputWindow(Frame(), top, "Middle", Rect(0, 49, 0, 49));
  InputWindow* leaf = new InputWindow(Frame(), middle, "Leaf", Rect(0, 9, 0, 9));
  top->Hide();
  middle->SetEnabled(false);
  // Null walks the whole chain and meets the hidden Top. Given Top as the limit, the walk stops
  // before checking it, so the answer becomes true.
  EXPECT_FALSE(leaf->IsVisibleUpTo(nullptr));
  EXPECT_TRUE(leaf->IsVisibleUpTo(top));
  // Middle is disabled and lies below Top, so it counts here; as the limit itself in the next
  // check it does not.
  EXPECT_FALSE(leaf->IsEnabledUpTo(top));
  EXPECT_TRUE(leaf->IsEnabledUpTo(middle));
  EXPECT_TRUE(top->IsAncestorOf(leaf, false));
  // The flag decides whether a window counts as its own ancestor. Null has no ancestor, even with
  // the flag set.
  EXPECT_FALSE(leaf->IsAncestorOf(leaf, false));
  EXPECT_TRUE(leaf->IsAncestorOf(leaf, true));
  EXPECT_FALSE(top->IsAncestorOf(nullptr, true));
  EXPECT_TRUE(leaf->IsDescendantOf(top, false));
  // The 9 is returned for an invalid index and matches no real index here, so a failed lookup
  // can't pass as a position.
  EXPECT_EQ(leaf->GetIndexInParent().GetValueOr(9), 0u);
  // Top-level window 0 is the designer's hidden mouse proxy.
  EXPECT_EQ(top->GetIndexInParent().GetValueOr(9), 1u);
  EXPECT_EQ(middle->IndexOfChild(top).IsValid(), false);
  // Top is hidden, yet the rectangle is not empty: this query clips to the ancestors' areas and
  // ignores their visibility.
  EXPECT_EQ(leaf->GetVisibleCanvasRect(), Rect(0, 9, 0, 9));
  // Leaf now spans 45 to 64 inside Middle, which ends at 49, so the visible part is cut to 45 to
  // 49 both ways.
  leaf->SetRect(45, 45, 20, 20);
  EXPECT_EQ(leaf->GetVisibleCanvasRect(), Rect(45, 49, 45, 49));
}
