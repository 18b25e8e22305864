#include "NativeGuiFixture.h"

#include "UI/Cursor.h"
#include "UI/Native/FrameView.h"
#include "UI/Native/NativeCursors.h"
#include "UI/Native/NestedLoop.h"
#include "UI/PlatformSupport.h"
#include "UI/Window.h"

#include <X11/keysym.h>
#include <gtk/gtk.h>

#include <atomic>
#include <functional>
#include <thread>

using UI::Native::HostWindowCocoa;

namespace hc::test {

TEST_F(NativeGuiTest, AVetoedCloseKeepsTheWindowAndKeepOpenStillLetsCloseLaterWork)
{
  HostWindowCocoa* pHost = MakeHost("Closing", UI::Rect(100, 299, 100, 199));
  const XHarness::XID xid = pHost->GetWindowNumber();
  int requests = 0;
  int closings = 0;
  int destroyed = 0;
  bool bVeto = true;
  pHost->m_sigCloseRequested.Connect([&] {
    ++requests;
    if (bVeto)
      pHost->m_bCloseVetoed = true;
  });
  pHost->m_sigClosing.Connect([&](UI::Native::HostWindow*) { ++closings; });
  pHost->m_sigDestroyed.Connect([&](UI::Native::HostWindow*) { ++destroyed; });

  m_x.RequestClose(xid);
  ASSERT_TRUE(XHarness::PumpUntil([&] { return requests == 1; }));
  EXPECT_EQ(0, closings);
  EXPECT_NE(nullptr, pHost->m_pView);
  EXPECT_TRUE(m_x.IsMapped(xid));

  // Not vetoed but kept open: the closing is announced, the window stays and is not "closing".
  bVeto = false;
  pHost->m_bKeepOpenOnClose = true;
  m_x.RequestClose(xid);
  ASSERT_TRUE(XHarness::PumpUntil([&] { return requests == 2; }));
  EXPECT_EQ(1, closings);
  EXPECT_NE(nullptr, pHost->m_pView);
  EXPECT_FALSE(pHost->m_bClosing);

  pHost->CloseLater();
  EXPECT_NE(nullptr, pHost->m_pView); // one pass of the loop later
  ASSERT_TRUE(XHarness::PumpUntil([&] { return pHost->m_pView == nullptr; }));
  EXPECT_EQ(1, destroyed);
  EXPECT_EQ(nullptr, HostWindowCocoa::FindByWindowNumber(xid));
  EXPECT_TRUE(std::find(HostWindowCocoa::GetRegistry().begin(), HostWindowCocoa::GetRegistry().end(), pHost) ==
              HostWindowCocoa::GetRegistry().end());

  // Created again, the same host closes through the window manager's button.
  pHost->m_bKeepOpenOnClose = false;
  pHost->Create(nullptr, nullptr, String("Closing"), UI::Rect(100, 299, 100, 199), false, true,
                UI::Native::HostWindowStyle(), false);
  ASSERT_TRUE(WaitViewable(pHost));
  m_x.RequestClose(pHost->GetWindowNumber());
  ASSERT_TRUE(XHarness::PumpUntil([&] { return pHost->m_pView == nullptr; }));
  EXPECT_EQ(2, destroyed);
}

TEST_F(NativeGuiTest, AWindowDestroyedByOthersClosesItsHost)
{
  HostWindowCocoa* pHost = MakeHost("Destroyed Elsewhere", UI::Rect(100, 299, 100, 199));
  int destroyed = 0;
  pHost->m_sigDestroyed.Connect([&](UI::Native::HostWindow*) { ++destroyed; });
  gtk_widget_destroy(pHost->GetGtkWindow());
  EXPECT_EQ(1, destroyed);
  EXPECT_EQ(nullptr, pHost->m_pView);
  EXPECT_EQ(nullptr, pHost->GetGtkWindow());
  m_hosts.clear();
  EXPECT_EQ(1, destroyed);
}

// A listener of the close request may delete the host. The request may come while a slot bound to the
// host runs (its own nested loop, say), and the signal keeps the host's tracking token alive for that
// time: the host must still notice.
TEST_F(NativeGuiTest, AListenerOfTheCloseRequestMayDeleteTheHost)
{
  for (bool bound : {false, true})
  {
    HostWindowCocoa* pHost = MakeHost("Deleted On Close", UI::Rect(100, 299, 100, 199));
    pHost->m_sigCloseRequested.Connect([this] { m_hosts.clear(); });
    auto requestClose = [](HostWindowCocoa* host) {
      GtkWidget* window = host->GetGtkWindow();
      GdkEvent* event = gdk_event_new(GDK_DELETE);
      event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
      gtk_widget_event(window, event);
      gdk_event_free(event);
    };
    if (bound)
    {
      Signal<> closeButton;
      closeButton.Connect(requestClose, pHost);
      closeButton.Emit();
    }
    else
    {
      requestClose(pHost);
    }
    EXPECT_TRUE(m_hosts.empty()) << bound;
  }
}

TEST_F(NativeGuiTest, ACloseLaterOfAHostThatIsDeletedFirstNeverRuns)
{
  HostWindowCocoa* pHost = MakeHost("Short-lived", UI::Rect(100, 299, 100, 199));
  pHost->CloseLater();
  pHost->CloseLater(); // once
  m_hosts.clear();
  m_x.Settle(5);
  SUCCEED();
}

TEST_F(NativeGuiTest, CustomEventsReachTheHandlerOnTheMainThreadAndNeverAGoneView)
{
  HostWindowCocoa* pHost = MakeHost("Events", UI::Rect(100, 299, 100, 199));
  const std::thread::id mainThread = std::this_thread::get_id();
  std::atomic<int> handled{0};
  std::atomic<bool> bOffMain{false};
  int context = 7;
  pHost->SetCustomEventHandler(
    [&](void* ctx, unsigned int id, void* data) -> void* {
      ++handled;
      if (std::this_thread::get_id() != mainThread)
        bOffMain = true;
      return reinterpret_cast<void*>(static_cast<uintptr_t>(id * 2 + *static_cast<int*>(ctx)));
    },
    &context, {1, 2});

  // On the main thread a post runs later, a send at once.
  UI::Native::PostCustomEvent(pHost->m_pView, nullptr, nullptr, 5, nullptr);
  EXPECT_EQ(0, handled.load());
  EXPECT_EQ(reinterpret_cast<void*>(uintptr_t(27)), UI::Native::SendCustomEvent(pHost->m_pView, nullptr, 10, nullptr));
  EXPECT_EQ(1, handled.load());
  ASSERT_TRUE(XHarness::PumpUntil([&] { return handled == 2; }));

  // A worker's send while the main thread runs a nested loop: answered from inside the loop.
  UI::Native::NestedLoop loop;
  void* result = nullptr;
  void* pView = pHost->m_pView;
  std::thread worker([&] {
    result = UI::Native::SendCustomEvent(pView, nullptr, 21, nullptr);
    g_idle_add(
      [](gpointer data) -> gboolean {
        static_cast<UI::Native::NestedLoop*>(data)->Quit();
        return G_SOURCE_REMOVE;
      },
      &loop);
  });
  loop.Run();
  worker.join();
  EXPECT_EQ(reinterpret_cast<void*>(uintptr_t(49)), result);
  EXPECT_FALSE(bOffMain.load());

  // Posted to a view that goes away before the main loop gets to it: nothing arrives.
  const int before = handled;
  UI::Native::PostCustomEvent(pHost->m_pView, nullptr, nullptr, 3, nullptr);
  pHost->Close();
  EXPECT_EQ(nullptr, pHost->m_pView);
  m_x.Settle(5);
  EXPECT_EQ(before, handled.load());
}

TEST_F(NativeGuiTest, CursorsResolveTheirKindsOnceAndShowOnTheViewUnderThePointer)
{
  const int madeBefore = UI::Native::NativeCursors::GetCustomCursorsMade();
  const UI::Cursor zoom(12, 0);
  const UI::Cursor zoomAgain(12, 0);
  EXPECT_EQ(madeBefore + 1, UI::Native::NativeCursors::GetCustomCursorsMade());
  EXPECT_EQ(zoom.GetCustomCursor(), zoomAgain.GetCustomCursor());
  ASSERT_NE(nullptr, zoom.GetCustomCursor());

  // A variant kind 14 lacks shows the hand of kind 17 and stays what it was asked to be.
  const UI::Cursor odd(14, 5);
  const UI::Cursor hand(17, 0);
  EXPECT_EQ(14, odd.GetType());
  EXPECT_EQ(5, odd.GetVariant());
  EXPECT_EQ(hand.GetCustomCursor(), odd.GetCustomCursor());
  EXPECT_FALSE(odd == hand);
  EXPECT_TRUE(UI::Cursor(19, 3) == UI::Cursor());
  EXPECT_TRUE(UI::Cursor(22, 0) == UI::Cursor());
  EXPECT_TRUE(UI::Cursor(-1, 0) == UI::Cursor());
  EXPECT_FALSE(UI::Cursor(1, 0) == UI::Cursor(0, 0));
  for (int kind : {8, 10, 13, 15, 16, 19, 20})
    for (int variant : {0, 1, 2})
    {
      const UI::Cursor cursor(kind, variant);
      EXPECT_EQ(kind, cursor.GetType()) << kind << "/" << variant;
      EXPECT_NE(nullptr, cursor.GetCustomCursor()) << kind << "/" << variant;
    }

  // A caller's planes make a cursor of their own.
  uint8_t first[128];
  uint8_t second[128];
  for (int i = 0; i < 128; ++i)
  {
    first[i] = static_cast<uint8_t>(i % 4 == 0 ? 0x0F : 0xFF);
    second[i] = 0x00;
  }
  const int madeBeforeNamed = UI::Native::NativeCursors::GetCustomCursorsMade();
  const UI::Cursor named(String("Marker"), 32, 32, UI::Point(2, 2), first, second, 0);
  EXPECT_EQ(madeBeforeNamed + 1, UI::Native::NativeCursors::GetCustomCursorsMade());
  EXPECT_NE(nullptr, named.GetCustomCursor());

  HostWindowCocoa* pHost = MakeHost("Cursor", UI::Rect(100, 299, 100, 199));
  m_x.MovePointer(150, 160);
  ASSERT_TRUE(XHarness::PumpUntil([&] { return UI::Native::FrameView::GetViewUnderPointer() != nullptr; }));
  EXPECT_EQ(UI::Point(150, 160), UI::Cursor::GetPosition());
  EXPECT_EQ(UI::Point(50, 60), UI::Native::GetMousePositionInFrame(pHost->GetFrame()));
  UI::Cursor pointing(2, 0);
  pointing.Set();
  GdkWindow* pWindow = gtk_widget_get_window(static_cast<GtkWidget*>(pHost->m_pView));
  auto* pCursors = dynamic_cast<UI::Native::NativeCursors*>(UI::Cursor::GetPlatform());
  ASSERT_NE(nullptr, pCursors);
  EXPECT_EQ(pCursors->GetNativeCursor(pointing), gdk_window_get_cursor(pWindow));
  zoom.Set();
  EXPECT_EQ(pCursors->GetNativeCursor(zoom), gdk_window_get_cursor(pWindow));

  // Another view entered with the same cursor current shows it too, though Set has nothing to change.
  HostWindowCocoa* pOther = MakeHost("Other Cursor", UI::Rect(400, 599, 100, 199));
  m_x.MovePointer(450, 150);
  ASSERT_TRUE(XHarness::PumpUntil([&] { return UI::Native::FrameView::GetViewUnderPointer() == pOther->GetFrameView(); }));
  zoom.Set();
  EXPECT_EQ(pCursors->GetNativeCursor(zoom),
            gdk_window_get_cursor(gtk_widget_get_window(static_cast<GtkWidget*>(pOther->m_pView))));
}

} // namespace hc::test

namespace hc::test {

namespace {

// A root window whose key handler runs the given code, as a Quit button's Return would.
class KeyActionWindow : public UI::Window
{
public:
  KeyActionWindow(UI::Frame* frame, std::function<void()> action)
    : UI::Window(frame, nullptr, String("Key Action"))
    , m_action(std::move(action))
  {
  }

  bool OnKeyPress(unsigned int, unsigned int, bool) override
  {
    m_action();
    return true;
  }

private:
  std::function<void()> m_action;
};

} // namespace

TEST_F(NativeGuiTest, AKeyWhoseHandlerDeletesItsWindowLeavesNothingBehind)
{
  HostWindowCocoa* pHost = MakeHost("Closed By Key", UI::Rect(100, 299, 100, 199));
  bool bDeleted = false;
  UI::Frame* pFrame = pHost->GetFrame();
  // The action goes with the window it belongs to: nothing of it is read after the deletion.
  pFrame->SetRootWindow(new KeyActionWindow(pFrame, [&] {
    bDeleted = true;
    m_hosts.clear();
  }));
  gtk_window_present(GTK_WINDOW(pHost->GetGtkWindow()));
  ASSERT_TRUE(XHarness::PumpUntil([&] { return gtk_window_is_active(GTK_WINDOW(pHost->GetGtkWindow())); }));
  m_x.MovePointer(150, 150);
  // The frame goes with its window while its key dispatch is still on the stack.
  m_x.TapKey(XK_Return);
  ASSERT_TRUE(XHarness::PumpUntil([&] { return bDeleted; }));
  m_x.Settle(5);
}

} // namespace hc::test
