/*
 * Exercises a UI frame from outside: how it gathers dirty rectangles, paints them, orders its
 * windows, runs timers and copes with windows deleted at awkward moments. Most tests build a
 * FrameworkScene, take its frame, and either set m_dirtyRects by hand before painting or move the
 * scene's fake clock before calling OnIdle. Drawing is judged by the text lines of the recording
 * draw context, timers by the ids TimerWindow collects. Windows are made with new and mostly left
 * alone, because the frame deletes them when it goes.
 */
#include "FrameworkTestSupport.h"

#include "UI/Controls/Box.h"
#include "UI/Controls/FocusIndicator.h"
#include "UI/Drawing/DIBits.h"

#include <gtest/gtest.h>

#include <string>

using hc::test::FrameworkScene;
using hc::test::RecordingDrawContext;
using UI::Point;
using UI::Rect;
using UI::Window;

namespace {

// A window that notes its drawing in the recording draw context, then draws its children.
class NotingWindow : public Window
{
public:
  NotingWindow(UI::Frame* frame, Window* parent, const String& name)
    : Window(frame, parent, name)
  {
  }

  void Draw(UI::DrawContext& dc) override
  {
    // Painting through another kind of context only skips the note. The note comes before the base
    // class draws the children, so a parent's line precedes theirs in the log.
    if (auto* recorder = dynamic_cast<RecordingDrawContext*>(&dc))
      recorder->Note(std::string("Draw ") + GetName().c_str());
    Window::Draw(dc);
  }
};

class TimerWindow : public Window
{
public:
  TimerWindow(UI::Frame* frame, const String& name)
    : Window(frame, nullptr, name)
  {
  }

  void OnTimer(int id) override
  {
    // The id is stored before the callback runs, because a callback may delete this window; no
    // member may be touched after it.
    m_fired.push_back(id);
    if (m_onTimer)
      m_onTimer(id);
  }

  std::vector<int> m_fired;
  std::function<void(int)> m_onTimer;
};

} // namespace

TEST(FrameTest, ConstructionMakesDefaultFontsAndMarksTheWholeClientDirty)
{
  // Declared first so that it is destroyed last, after the canvas and the frame.
  hc::test::ScopedFakePlatform platform;
  UI::Canvas canvas("Test", 1000, 5, "r", "UI/Layout");
  {
    // Rect takes left, right, top, bottom with inclusive edges, so this client is 100 by 50
    // pixels. The inner scope ends the frame before the canvas, which lets the last check see that
    // the frame left the canvas's list.
    UI::Frame frame(&canvas, nullptr, nullptr, Point(0, 0), "ignored", Rect(0, 99, 0, 49));
    EXPECT_EQ(frame.GetName(), "Frame");
    ASSERT_EQ(canvas.m_fonts.size(), 3u);
    // Three slots but not three fonts: the first and the third share one.
    EXPECT_EQ(canvas.m_fonts[0], canvas.m_fonts[2]);
    // The pixel of the designer's proxy window, made and hidden meanwhile, lies inside the client area.
    EXPECT_EQ(frame.GetDirtyRects(), std::vector<Rect>{ Rect(0, 99, 0, 49) });
    EXPECT_EQ(frame.GetDefaultColor(0), 0xFF000000u);
    EXPECT_EQ(frame.GetDefaultColor(1), 0xFFFFFFFFu);
    EXPECT_EQ(frame.GetDefaultColor(6), 0xFFFFFFFFu);
    EXPECT_EQ(frame.GetDefaultColor(2), 0u);
    EXPECT_EQ(canvas.GetFrames(), std::vector<UI::Frame*>{ &frame });
    EXPECT_EQ(frame.GetFocusIndicator(), nullptr);
  }
  EXPECT_TRUE(canvas.GetFrames().empty());
}

// The first paint of a new frame presents its client area once, whatever the windows made with the
// frame invalidated before.
TEST(FrameTest, FirstPaintPresentsTheClientOnce)
{
  hc::test::ScopedFakePlatform platform;
  UI::Canvas canvas("Test", 1000, 5, "r", "UI/Layout");
  // Declared before the frame, which keeps a pointer to it, so that it outlives the frame.
  RecordingDrawContext dc;
  UI::Frame frame(&canvas, nullptr, &dc, Point(0, 0), "ignored", Rect(0, 99, 0, 49));
  frame.SetDrawingEnabled(true);
  frame.Paint(true);
  // One outer entry means one present call, and one inner entry means one rectangle in it.
  EXPECT_EQ(dc.m_presented, std::vector<std::vector<Rect>>{ { Rect(0, 99, 0, 49) } });
}

// Two rectangles merge when they overlap or lie edge to edge and their union has little waste.
// Side by side, two 10x10 squares fill their 20x10 union completely. Touching at a corner, they
// cover 200 of the 400 pixels of a 20x20 union and stay apart. A merged rectangle can absorb
// further entries, as in the bridging cases, and ends up where the first absorbed entry stood.
TEST(FrameTest, InvalidateMergesTouchingRectanglesThatStayCompact)
{
  struct Case
  {
    const char* what;
    std::vector<Rect> before;
    Rect added;
    std::vector<Rect> after;
  };
  const Case cases[] = {
    { "into an empty list", {}, Rect(10, 19, 10, 19), { Rect(10, 19, 10, 19) } },
    { "side by side", { Rect(10, 19, 10, 19) }, Rect(20, 29, 10, 19), { Rect(10, 29, 10, 19) } },
    { "overlapping", { Rect(10, 19, 10, 19) }, Rect(15, 24, 10, 19), { Rect(10, 24, 10, 19) } },
    { "far apart", { Rect(0, 9, 0, 9) }, Rect(50, 59, 50, 59), { Rect(0, 9, 0, 9), Rect(50, 59, 50, 59) } },
    { "corners touching, union too sparse", { Rect(0, 9, 0, 9) }, Rect(10, 19, 10, 19),
      { Rect(0, 9, 0, 9), Rect(10, 19, 10, 19) } },
    { "bridging two entries", { Rect(0, 9, 0, 9), Rect(20, 29, 0, 9) }, Rect(10, 19, 0, 9), { Rect(0, 29, 0, 9) } },
    { "bridging, the rest kept in order", { Rect(0, 9, 0, 9), Rect(100, 109, 50, 59), Rect(20, 29, 0, 9) },
      Rect(10, 19, 0, 9), { Rect(0, 29, 0, 9), Rect(100, 109, 50, 59) } },
    { "clipped to the client", {}, Rect(190, 250, 90, 120), { Rect(190, 199, 90, 99) } },
    { "outside the client", { Rect(0, 9, 0, 9) }, Rect(300, 310, 0, 5), { Rect(0, 9, 0, 9) } },
    { "inside an entry", { Rect(0, 49, 0, 49) }, Rect(10, 19, 10, 19), { Rect(0, 49, 0, 49) } },
  };
  // The client ends at 199 and 99, which gives the limits in the clipping cases.
  FrameworkScene scene(200, 100);
  UI::Frame* frame = scene.GetFrame();
  // Painting at once (without consuming) adds its rectangle by the same rule.
  for (bool paint : { false, true })
  {
    for (const Case& c : cases)
    {
      // Setting the list directly starts each case from a known state, whatever the previous one
      // left behind.
      frame->m_dirtyRects = c.before;
      if (paint)
        frame->InvalidateAndPaint(c.added);
      else
        frame->Invalidate(c.added, false);
      EXPECT_EQ(frame->m_dirtyRects, c.after) << c.what << (paint ? ", painted at once" : "");
    }
  }
}

TEST(FrameTest, InvalidateTellsTheHostTheClippedRectangle)
{
  FrameworkScene scene(200, 100);
  UI::Frame* frame = scene.GetFrame();
  frame->m_dirtyRects.clear();
  scene.m_pHost->m_invalidated.clear();
  // Building the scene may already have asked for repaints, so the test compares against this
  // count instead of zero.
  const int before = scene.m_pHost->m_repaintRequests;
  // With false the rectangle is only recorded and passed to the host; with true the host is also
  // asked to repaint, hence exactly one more request.
  frame->Invalidate(Rect(190, 250, 0, 9), false);
  frame->Invalidate(Rect(0, 9, 0, 9), true);
  EXPECT_EQ(scene.m_pHost->m_invalidated, (std::vector<Rect>{ Rect(190, 199, 0, 9), Rect(0, 9, 0, 9) }));
  EXPECT_EQ(scene.m_pHost->m_repaintRequests, before + 1);
}

TEST(FrameTest, PaintClipsEachDirtyRectangleAndDrawsWindowsBottomUp)
{
  FrameworkScene scene(200, 100);
  UI::Frame* frame = scene.GetFrame();
  NotingWindow* bottom = new NotingWindow(frame, nullptr, "Bottom");
  // SetRect takes left, top, width and height, unlike the Rect constructor, so this window covers
  // 0 to 99 both ways.
  bottom->SetRect(0, 0, 100, 100);
  NotingWindow* child = new NotingWindow(frame, bottom, "Child");
  // Relative to the parent. It covers 10 to 29 both ways, and the dirty rectangle cuts the bottom
  // to 24, giving the clip {10,29,10,24}.
  child->SetRect(10, 10, 20, 20);
  NotingWindow* top = new NotingWindow(frame, nullptr, "Top");
  top->SetRect(50, 0, 100, 50);
  NotingWindow* hidden = new NotingWindow(frame, nullptr, "Hidden");
  hidden->SetRect(0, 0, 200, 100);
  // This window and the next two must leave no line in the log: one is hidden, one has alpha 0,
  // and one starts at x 160, beyond the dirty rectangle's right edge of 54.
  hidden->Hide();
  NotingWindow* transparent = new NotingWindow(frame, nullptr, "Transparent");
  transparent->SetRect(0, 0, 200, 100);
  transparent->SetAlpha(0);
  NotingWindow* elsewhere = new NotingWindow(frame, nullptr, "Elsewhere");
  elsewhere->SetRect(160, 60, 10, 10);

  frame->m_dirtyRects = { Rect(5, 54, 5, 24) };
  RecordingDrawContext* dc = scene.GetRecorder();
  // Cleared after the windows are built, so that only this paint is compared.
  dc->m_log.clear();
  frame->Paint(true);
  // The order matters as much as the text: size, background, then each window with its children
  // before the next window above it, and one present at the end. Top starts at x 50, so only
  // columns 50 to 54 of the dirty area remain for it.
  const std::vector<std::string> expected = {
    "SetSize 200x100",
    "DrawRect {5,54,5,24} style 1 color ff000000 alpha 255 clip{5,54,5,24} origin(0,0)",
    "Draw Bottom clip{5,54,5,24} origin(0,0)",
    "Draw Child clip{10,29,10,24} origin(10,10)",
    "Draw Top clip{50,54,5,24} origin(50,0)",
    "Present {5,54,5,24}",
  };
  EXPECT_EQ(dc->m_log, expected);
  EXPECT_TRUE(frame->m_dirtyRects.empty());
}

TEST(FrameTest, PaintWithoutConsumingKeepsTheDirtyRectanglesAndChecksItsPreconditions)
{
  FrameworkScene scene(40, 30);
  UI::Frame* frame = scene.GetFrame();
  RecordingDrawContext* dc = scene.GetRecorder();
  frame->m_dirtyRects = { Rect(0, 9, 0, 9) };
  // An empty checked_value means no background colour, which is why no DrawRect line is expected
  // below.
  frame->SetBackgroundColor(checked_value<unsigned int>());
  dc->m_log.clear();
  frame->Paint(false);
  EXPECT_EQ(dc->m_log, (std::vector<std::string>{ "SetSize 40x30", "Present {0,9,0,9}" }));
  EXPECT_EQ(frame->m_dirtyRects, std::vector<Rect>{ Rect(0, 9, 0, 9) });

  dc->m_log.clear();
  // Paint has two preconditions, checked one at a time: drawing must be enabled, and there must be
  // something dirty. If either fails, not even SetSize reaches the context.
  frame->SetDrawingEnabled(false);
  frame->Paint(true);
  EXPECT_TRUE(dc->m_log.empty());
  frame->SetDrawingEnabled(true);
  frame->m_dirtyRects.clear();
  frame->Paint(true);
  EXPECT_TRUE(dc->m_log.empty());
}

TEST(FrameTest, ABackgroundPictureOfAnotherSizeIsPaintedOverTheColour)
{
  FrameworkScene scene(40, 30);
  UI::Frame* frame = scene.GetFrame();
  RecordingDrawContext* dc = scene.GetRecorder();
  // The 10x10 picture cannot cover the 40x30 client, so the colour has to be laid down first and
  // the picture drawn over it.
  frame->SetBackgroundBitmap(UI::DIBits::Create(UI::Size(10, 10), 0xFF00FF00u));
  frame->SetBackgroundColor(0xFF112233u);
  frame->m_dirtyRects = { Rect(0, 4, 0, 4) };
  dc->m_log.clear();
  frame->Paint(true);
  // Guards the indexing below. Entry 0 is the SetSize line.
  ASSERT_GE(dc->m_log.size(), 3u);
  EXPECT_EQ(dc->m_log[1], "DrawRect {0,4,0,4} style 1 color ff112233 alpha 255 clip{0,4,0,4} origin(0,0)");
  EXPECT_EQ(dc->m_log[2], "DrawDIBits {0,4,0,4} to (0,0) alpha 255 clip{0,4,0,4} origin(0,0)");
}

TEST(FrameTest, WindowListKeepsTheFocusIndicatorOnTop)
{
  // The third argument registers a focus indicator creator; without one the frame has no
  // indicator.
  FrameworkScene scene(100, 100, true);
  UI::Frame* frame = scene.GetFrame();
  Window* indicator = frame->GetFocusIndicator();
  ASSERT_NE(indicator, nullptr);
  EXPECT_FALSE(indicator->m_bVisible);
  // The designer's hidden mouse proxy is always top-level window 0.
  Window* proxy = frame->GetWindow(0);
  Window* a = new Window(frame, nullptr, "A");
  Window* b = new Window(frame, nullptr, "B");
  EXPECT_EQ(frame->GetWindows(), (std::vector<Window*>{ proxy, a, b, indicator }));
  // The list runs from bottom to top. Bringing a window to the front puts it just below the
  // indicator, not above it.
  a->BringToFront();
  EXPECT_EQ(frame->GetWindows(), (std::vector<Window*>{ proxy, b, a, indicator }));
  // Given a window, SendToBack goes directly beneath that window and not to the very bottom, so
  // the proxy keeps index 0.
  a->SendToBack(b);
  EXPECT_EQ(frame->GetWindows(), (std::vector<Window*>{ proxy, a, b, indicator }));
  EXPECT_EQ(frame->GetWindow(2), b);
  EXPECT_EQ(frame->GetWindow(7), nullptr);
  EXPECT_EQ(frame->FindWindow("B"), b);
}

TEST(FrameTest, SetClientRectSizesTheRootWindowAndRefusesASecondRoot)
{
  FrameworkScene scene(100, 50);
  UI::Frame* frame = scene.GetFrame();
  Window* root = new Window(frame, nullptr, "Root");
  Window* other = new Window(frame, nullptr, "Other");
  frame->SetRootWindow(root);
  EXPECT_EQ(root->m_rect, Rect(0, 99, 0, 49));
  // The second root is ignored: the first stays and goes on following the client size.
  frame->SetRootWindow(other);
  EXPECT_EQ(frame->GetRootWindow(), root);
  frame->SetClientRect(Rect(0, 149, 0, 79));
  EXPECT_EQ(root->m_rect, Rect(0, 149, 0, 79));
  // The right edge lies left of the left edge. Such a reversed rectangle becomes Rect(0, 0, 0, 0)
  // and is not stored as given.
  frame->SetClientRect(Rect(10, 5, 0, 0));
  EXPECT_EQ(frame->GetClientRect(), Rect(0, 0, 0, 0));
}

TEST(FrameTest, AWindowThatOutlivesItsFrameIsDetached)
{
  Window* kept = nullptr;
  {
    FrameworkScene scene(100, 100);
    kept = new Window(scene.GetFrame(), nullptr, "Kept");
    // Exempts the window from being deleted with the frame, so from here on the test owns it.
    kept->ClearDeleteWithParent();
    Window* child = new Window(scene.GetFrame(), kept, "Child");
    (void)child;
  }
  // Detaching must reach the children too, or they would keep a pointer to a deleted frame.
  EXPECT_EQ(kept->GetFrame(), nullptr);
  EXPECT_EQ(kept->GetChild(0)->GetFrame(), nullptr);
  // Both calls would normally reach the frame, so they must cope with having none.
  kept->Invalidate();
  kept->SetRect(1, 1, 5, 5);
  delete kept;
}

// --- timers -------------------------------------------------------------------------------------------

TEST(FrameTest, TimerIdsFillTheLowestGap)
{
  FrameworkScene scene;
  UI::Frame* frame = scene.GetFrame();
  TimerWindow* window = new TimerWindow(frame, "T");
  EXPECT_EQ(frame->AddTimer(window, 100, false), 1);
  EXPECT_EQ(frame->AddTimer(window, 100, false), 2);
  EXPECT_EQ(frame->AddTimer(window, 100, false), 3);
  EXPECT_EQ(frame->AddTimer(window, 100, false), 4);
  // Leaves a gap at 3 for the next timer to fill. Removing 42, an id that was never given out,
  // changes nothing.
  frame->RemoveTimer(3);
  frame->RemoveTimer(42);
  EXPECT_EQ(frame->AddTimer(window, 100, false), 3);
  std::vector<int> ids;
  for (const auto& timer : frame->GetTimers())
    ids.push_back(timer.m_nID);
  // The reused id 3 sits between 2 and 4, so the list stays sorted by id.
  EXPECT_EQ(ids, (std::vector<int>{ 1, 2, 3, 4 }));
}

TEST(FrameTest, ATimerFiresOnTheFirstTickAfterItsIntervalAndOnlyOnce)
{
  FrameworkScene scene;
  UI::Frame* frame = scene.GetFrame();
  TimerWindow* window = new TimerWindow(frame, "T");
  const int id = frame->AddTimer(window, 100, false);
  std::vector<uint32_t> firedAt;
  window->m_onTimer = [&](int) { firedAt.push_back(scene.m_clock.Now()); };
  const uint32_t start = scene.m_clock.Now();
  // Ten ticks reach 330 ms. The interval counts from the actual firing, not from the moment it was
  // due: at 231 only 99 ms have passed since 132, so the second firing waits for 264. The third
  // would need 364.
  for (int tick = 0; tick < 10; ++tick)
  {
    scene.m_clock.Advance(33);
    frame->OnIdle();
  }
  // Ticks at 33, 66, 99, 132 ...: due at 132 (>= 100), then 100 ms after 132, at 264.
  EXPECT_EQ(firedAt, (std::vector<uint32_t>{ start + 132, start + 264 }));
  EXPECT_EQ(window->m_fired, (std::vector<int>{ id, id }));
}

TEST(FrameTest, OneShotTimersFireOnceAndFreeTheirId)
{
  FrameworkScene scene;
  UI::Frame* frame = scene.GetFrame();
  TimerWindow* window = new TimerWindow(frame, "T");
  EXPECT_EQ(frame->AddTimer(window, 10, true), 1);
  // Exactly the interval is enough; a timer need not be overdue to fire.
  scene.m_clock.Advance(10);
  frame->OnIdle();
  scene.m_clock.Advance(10);
  frame->OnIdle();
  EXPECT_EQ(window->m_fired, std::vector<int>{ 1 });
  EXPECT_TRUE(frame->GetTimers().empty());
  EXPECT_EQ(frame->AddTimer(window, 10, true), 1);
}

TEST(FrameTest, ATimerAddedInsideATimerWaitsForTheNextTick)
{
  FrameworkScene scene;
  UI::Frame* frame = scene.GetFrame();
  TimerWindow* adder = new TimerWindow(frame, "Adder");
  TimerWindow* added = new TimerWindow(frame, "Added");
  // An interval of 0 is due on each idle step, so the clock need not move. Being one-shot, this
  // timer adds only one other.
  frame->AddTimer(adder, 0, true);
  // The new timer is due at once, so only the rule that a scan skips timers added during it holds
  // this one back.
  adder->m_onTimer = [&](int) { frame->AddTimer(added, 0, false); };
  frame->OnIdle();
  EXPECT_EQ(adder->m_fired.size(), 1u);
  EXPECT_TRUE(added->m_fired.empty());
  frame->OnIdle();
  EXPECT_EQ(added->m_fired.size(), 1u);
}

TEST(FrameTest, TimersSurviveTheClockWrappingPastZero)
{
  FrameworkScene scene;
  scene.m_clock.Set(0xFFFFFFF0u);
  UI::Frame* frame = scene.GetFrame();
  TimerWindow* window = new TimerWindow(frame, "T");
  frame->AddTimer(window, 100, false);
  // In unsigned arithmetic 0x20 minus 0xFFFFFFF0 is 0x30, or 48 ms, which is too early. At 0x60
  // the difference is 0x70, or 112 ms, and the timer is due.
  scene.m_clock.Set(0x20u);
  frame->OnIdle();
  EXPECT_TRUE(window->m_fired.empty());
  scene.m_clock.Set(0x60u);
  frame->OnIdle();
  EXPECT_EQ(window->m_fired.size(), 1u);
}

TEST(FrameTest, RemovingTimersAndWindowsInsideACallbackKeepsTheScanInStep)
{
  FrameworkScene scene;
  UI::Frame* frame = scene.GetFrame();
  TimerWindow* first = new TimerWindow(frame, "First");
  TimerWindow* victim = new TimerWindow(frame, "Victim");
  TimerWindow* last = new TimerWindow(frame, "Last");
  frame->AddTimer(first, 0, false);
  frame->AddTimer(victim, 0, false);
  frame->AddTimer(last, 0, false);
  // Deleting the victim drops its timer from the list while the scan stands just before it. The
  // scan must then neither call the dead window nor skip the last timer.
  first->m_onTimer = [&](int) {
    delete victim;
    // The first timer fires again in the second idle step, where deleting null does nothing.
    victim = nullptr;
  };
  frame->OnIdle();
  EXPECT_EQ(first->m_fired.size(), 1u);
  EXPECT_EQ(last->m_fired.size(), 1u);
  EXPECT_EQ(frame->GetTimers().size(), 2u);

  // A window that deletes itself from its own timer.
  TimerWindow* self = new TimerWindow(frame, "Self");
  frame->AddTimer(self, 0, false);
  self->m_onTimer = [&](int) { delete self; };
  frame->OnIdle();
  // The self-deleting window took its timer along, leaving those of first and last.
  EXPECT_EQ(frame->GetTimers().size(), 2u);
  EXPECT_EQ(last->m_fired.size(), 2u);
}

TEST(FrameTest, AnIdleStepReachedAgainFromInsideATimerIsSkipped)
{
  FrameworkScene scene;
  UI::Frame* frame = scene.GetFrame();
  TimerWindow* nested = new TimerWindow(frame, "Nested");
  TimerWindow* other = new TimerWindow(frame, "Other");
  frame->AddTimer(nested, 0, false);
  frame->AddTimer(other, 0, false);
  // A message box run from a timer iterates the main loop, which runs the canvas's idle step again.
  nested->m_onTimer = [&](int) { scene.m_pCanvas->OnIdle(); };
  frame->OnIdle();
  EXPECT_EQ(nested->m_fired.size(), 1u);
  EXPECT_EQ(other->m_fired.size(), 1u);
}

namespace {

// A window that deletes another window when it goes (an owner of a popup, say).
class OwnerWindow : public Window
{
public:
  OwnerWindow(UI::Frame* frame, Window* parent, const String& name)
    : Window(frame, parent, name)
  {
  }
  // The owned window is also held by its frame or parent, so it disappears from their list while
  // they are deleting the owner.
  ~OwnerWindow() override { delete m_pOwned; }
  Window* m_pOwned = nullptr;
};

} // namespace

TEST(FrameTest, AWindowDeletedByAnotherDuringTeardownIsDeletedOnce)
{
  // Top-level windows while the frame goes.
  {
    FrameworkScene scene;
    OwnerWindow* owner = new OwnerWindow(scene.GetFrame(), nullptr, "Owner");
    owner->m_pOwned = new Window(scene.GetFrame(), nullptr, "Owned");
  }
  // Children while their parent goes.
  FrameworkScene scene;
  Window* parent = new Window(scene.GetFrame(), nullptr, "Parent");
  OwnerWindow* owner = new OwnerWindow(scene.GetFrame(), parent, "Owner");
  owner->m_pOwned = new Window(scene.GetFrame(), parent, "Owned");
  // A sibling after the deleted one checks that the teardown goes on correctly once the list has
  // shrunk beneath it.
  new Window(scene.GetFrame(), parent, "Last");
  delete parent;
  EXPECT_EQ(scene.GetFrame()->FindWindow("Parent"), nullptr);
}
