/*
 * Drives native host windows through a live X display and checks how they share focus, keys and
 * window groups with the GTK widgets and windows around them. A host is either a window of its own
 * or just a view placed in a container that someone else made. Activation, mapping and key input
 * arrive as events, so the tests pump until the expected state shows up before they assert on what
 * follows from it. Where nothing is supposed to change there is no state to wait for, and they let
 * the display settle for a few rounds instead.
 */
#include "NativeGuiFixture.h"

#include "UI/HostWindow.h"
#include "UI/Native/FrameView.h"
#include "UI/PlatformSupport.h"

#include <X11/keysym.h>
#include <gtk/gtk.h>

using UI::Rect;
using UI::Native::HostWindowCocoa;
using UI::Native::HostWindowStyle;

namespace hc::test {

namespace {

// Records a key only when phase and type are both 0, so that one tap adds one entry, which the
// size checks rely on. It returns false for each message, so it never claims a key for itself.
class KeyCounter : public UI::Native::KeyboardMessageHandler
{
public:
  bool HandleKeyMessage(int phase, int type, unsigned int key, int, unsigned int, bool, bool*) override
  {
    if (phase == 0 && type == 0)
      m_keys.push_back(key);
    return false;
  }
  std::vector<unsigned> m_keys;
};

} // namespace

TEST_F(NativeGuiTest, AViewEmbedsIntoAContainerOfThisProcessAndGoesWithIt)
{
  GtkWidget* pOuter = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* pFixed = gtk_fixed_new();
  gtk_widget_set_size_request(pFixed, 400, 300);
  gtk_container_add(GTK_CONTAINER(pOuter), pFixed);
  gtk_window_move(GTK_WINDOW(pOuter), 200, 200);
  gtk_widget_show_all(pOuter);

  auto* pHost = new HostWindowCocoa(m_pCanvas.get(), String("Embedded"));
  m_hosts.emplace_back(pHost);
  int destroyed = 0;
  pHost->m_sigDestroyed.Connect([&](UI::Native::HostWindow*) { ++destroyed; });
  // Passing a container as the second argument gives the host a view inside it and no window of
  // its own, which is why GetGtkWindow() is null below.
  pHost->Create(nullptr, pFixed, String("Embedded"), Rect(20, 219, 30, 129), false, true, HostWindowStyle(), false);
  ASSERT_NE(nullptr, pHost->m_pView);
  EXPECT_FALSE(pHost->m_bOwnsWindow);
  EXPECT_TRUE(pHost->m_style.m_bBorderless);
  EXPECT_EQ(nullptr, pHost->GetGtkWindow());
  ASSERT_TRUE(XHarness::PumpUntil([&] { return gtk_widget_get_mapped(static_cast<GtkWidget*>(pHost->m_pView)); }));
  m_x.Settle(5);
  // The same view in three coordinate systems: the window rectangle is relative to the container,
  // the client rectangle starts at 0, and the screen rectangle adds the container's position, so
  // left is 200 + 20 = 220 and top is 200 + 30 = 230.
  EXPECT_EQ(Rect(20, 219, 30, 129), pHost->GetWindowRect());
  EXPECT_EQ(Rect(0, 199, 0, 99), pHost->GetFrame()->GetClientRect());
  EXPECT_EQ(Rect(220, 419, 230, 329), UI::Native::GetViewScreenRect(pHost->m_pView));

  // The container going away takes the view, and the host's native side with it.
  gtk_widget_destroy(pOuter);
  EXPECT_EQ(nullptr, pHost->m_pView);
  EXPECT_EQ(1, destroyed);
  // The registry is shared by all hosts, so this holds only while no other host is alive in the
  // test.
  EXPECT_TRUE(HostWindowCocoa::GetRegistry().empty());
}

TEST_F(NativeGuiTest, ABorderlessWindowTakesTheFocusOnlyOnceMadeAPopup)
{
  HostWindowCocoa* pMain = MakeHost("Main", Rect(100, 499, 100, 399));
  HostWindowCocoa* pPopup =
    MakeHost("Popup", Rect(150, 249, 150, 249), HostWindowStyle(true, false, true, true, true, true, false, false),
             nullptr, true, pMain->m_pView);
  GtkWindow* pWindow = GTK_WINDOW(pPopup->GetGtkWindow());
  EXPECT_FALSE(gtk_window_get_accept_focus(pWindow));
  // The popup is tied to the main window on the X server too, which is what a window manager goes
  // by when it stacks the two.
  EXPECT_EQ(pMain->GetWindowNumber(), m_x.GetTransientFor(pPopup->GetWindowNumber()));
  UI::Native::MakePopupWindow(pPopup);
  EXPECT_TRUE(gtk_window_get_accept_focus(pWindow));
  // GTK grabs work within one window group, so a popup in a different group is not cut off by a
  // grab in the main window's group.
  EXPECT_NE(gtk_window_get_group(GTK_WINDOW(pMain->GetGtkWindow())), gtk_window_get_group(pWindow));
  EXPECT_TRUE(pPopup->GetFrameView()->IsPopup());
}

TEST_F(NativeGuiTest, KeysOfANativeChildStayThereAndItsTabReturnsToTheFrame)
{
  HostWindowCocoa* pHost = MakeHost("Keys", Rect(100, 499, 100, 399));
  KeyCounter counter;
  pHost->m_pPreKeyHandler = &counter;
  GtkWidget* pEntry = gtk_entry_new();
  gtk_fixed_put(GTK_FIXED(pHost->m_pView), pEntry, 10, 10);
  gtk_widget_show(pEntry);
  GtkWindow* pWindow = GTK_WINDOW(pHost->GetGtkWindow());
  gtk_window_present(pWindow);
  // The X server sends keys to the focused window, so tapping before the window is active would
  // lose them.
  ASSERT_TRUE(XHarness::PumpUntil([&] { return gtk_window_is_active(pWindow); }));
  ASSERT_EQ(pHost->m_pView, static_cast<void*>(gtk_window_get_focus(pWindow)));

  // An arrow the frame leaves alone does not move the focus out of it.
  m_x.TapKey(XK_Right);
  ASSERT_TRUE(XHarness::PumpUntil([&] { return counter.m_keys.size() == 1; }));
  // Gives an unwanted focus move time to happen; without it the next check could pass too early.
  m_x.Settle(3);
  EXPECT_EQ(pHost->m_pView, static_cast<void*>(gtk_window_get_focus(pWindow)));

  // Typed into the native child, keys stay there and never reach the frame; Tab, which the child
  // leaves, takes the focus back to the frame without the frame seeing it.
  gtk_widget_grab_focus(pEntry);
  m_x.TapKey(XK_b);
  m_x.TapKey(XK_Left);
  ASSERT_TRUE(XHarness::PumpUntil([&] { return std::string(gtk_entry_get_text(GTK_ENTRY(pEntry))) == "b"; }));
  m_x.TapKey(XK_Tab);
  ASSERT_TRUE(XHarness::PumpUntil([&] { return gtk_window_get_focus(pWindow) == pHost->m_pView; }));
  m_x.Settle(3);
  // Still the one XK_Right from before: had the frame seen b, Left or Tab as well, the count would
  // be higher.
  EXPECT_EQ(1u, counter.m_keys.size());
  // The host holds a plain pointer to a counter on this function's stack, so it is cleared before
  // the counter goes out of scope.
  pHost->m_pPreKeyHandler = nullptr;
}

} // namespace hc::test

namespace hc::test {

TEST_F(NativeGuiTest, TheMainWindowIsTheLastActiveNormalOneAndChildrenOfModalOnesWorkOnTheirOwn)
{
  HostWindowCocoa* pMain = MakeHost("Main", Rect(100, 399, 100, 299));
  gtk_window_present(GTK_WINDOW(pMain->GetGtkWindow()));
  ASSERT_TRUE(XHarness::PumpUntil([&] { return pMain->IsMainWindow(); }));
  EXPECT_EQ(pMain->m_pView, UI::Native::GetMainWindowContentView());
  EXPECT_TRUE(UI::Native::IsKeyWindow(pMain->m_pView));

  // A utility panel that becomes key leaves the main window as it was.
  gtk_window_set_modal(GTK_WINDOW(pMain->GetGtkWindow()), TRUE);
  HostWindowCocoa* pPanel = MakeHost("Panel", Rect(150, 299, 150, 249),
                                     HostWindowStyle(false, true, true, false, false, true, false, false), nullptr,
                                     true, pMain->m_pView);
  UI::Native::MakeKeyWindow(pPanel->m_pView);
  // Becoming key is only requested above and takes effect once the events are handled, so the main
  // window is checked after this wait.
  ASSERT_TRUE(XHarness::PumpUntil([&] { return UI::Native::IsKeyWindow(pPanel->m_pView); }));
  EXPECT_TRUE(pMain->IsMainWindow());
  EXPECT_FALSE(pPanel->IsMainWindow());
  // The panel's parent is modal: the panel has a window group of its own, so the modal grab spares it.
  EXPECT_NE(gtk_window_get_group(GTK_WINDOW(pMain->GetGtkWindow())), gtk_window_get_group(GTK_WINDOW(pPanel->GetGtkWindow())));
  gtk_window_set_modal(GTK_WINDOW(pMain->GetGtkWindow()), FALSE);

  // The panel does not step in as the main window, so closing the only normal one leaves no
  // content view to return.
  pMain->Close();
  EXPECT_EQ(nullptr, UI::Native::GetMainWindowContentView());
}

} // namespace hc::test
