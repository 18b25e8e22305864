/*
 * Checks the host window logic shared by all platforms, using FakeHostWindow in place of a native
 * window: creation, the mouse test, the idle hook, replacing the frame and deletion. Several tests
 * are about lifetime, where a host goes away during its own callback or without the usual Destroy
 * call. The canvas's frame list shows whether a frame really went with its host.
 */
#include "FrameworkTestSupport.h"

#include "UI/DisplayGeometry.h"

#include <gtest/gtest.h>

using hc::test::FakeHostWindow;
using hc::test::FrameworkScene;
using UI::Rect;

TEST(HostWindowTest, CreationConstrainsToTheDisplayAttachesTheFrameAndShowsWhenAsked)
{
  FrameworkScene scene;
  // The single display starts at y 22. The requested window, 200 by 100 at -50,10, is moved right
  // by 50 and down by 12 with its size unchanged, which gives Rect(0, 199, 22, 121).
  UI::Native::SetDisplayLister([](std::vector<Rect>& out) {
    out = { Rect(0, 1439, 22, 899) };
    return true;
  });
  FakeHostWindow host(scene.m_pCanvas.get(), "Host");
  EXPECT_EQ(host.GetFrame()->GetHostWindow(), &host);
  EXPECT_EQ(host.GetFrame()->GetName(), "Frame");
  host.Create(nullptr, nullptr, "Title", Rect(-50, 149, 10, 109), true, true, UI::Native::HostWindowStyle(), true);
  // The lister is global, so it is reset as soon as Create has used it; later tests must not see
  // this display.
  UI::Native::SetDisplayLister(UI::Native::DisplayLister());
  EXPECT_EQ(host.m_windowRect, Rect(0, 199, 22, 121));
  EXPECT_TRUE(host.IsMaximized());
  EXPECT_TRUE(host.IsShown());
  EXPECT_EQ(host.GetFrame()->GetNativeView(), host.GetNativeView());
  EXPECT_EQ(host.GetFrame()->GetClientRect(), Rect(0, 199, 0, 99));
  // A second creation is ignored.
  host.Create(nullptr, nullptr, "Again", Rect(0, 9, 0, 9), false, false, UI::Native::HostWindowStyle(), false);
  EXPECT_EQ(host.GetTitle(), "Title");
}

TEST(HostWindowTest, TheBaseAsksThePlatformWhetherTheMouseIsOverTheView)
{
  FrameworkScene scene;
  FakeHostWindow& host = *scene.m_pHost;
  scene.m_platform->m_pViewAtScreenPoint = host.GetNativeView();
  // The qualified name bypasses the fake's override, which would only return m_bMouseInside.
  EXPECT_TRUE(host.UI::Native::HostWindow::IsMouseInside());
  scene.m_platform->m_pViewAtScreenPoint = nullptr;
  EXPECT_FALSE(host.UI::Native::HostWindow::IsMouseInside());
}

TEST(HostWindowTest, TheIdleHookNeedsDataAndIsNotReentered)
{
  FrameworkScene scene;
  FakeHostWindow& host = *scene.m_pHost;
  int calls = 0;
  // With null data the hook is not called at all, so the count stays at 0.
  host.SetIdleCallback([&](void*) {
    ++calls;
    host.OnIdleTimer();
  }, nullptr);
  host.OnIdleTimer();
  EXPECT_EQ(calls, 0);
  host.SetIdleCallback([&](void*) {
    ++calls;
    // Calls back into the running tick. Without the guard this would recurse endlessly; the second
    // tick below shows that the guard is released afterwards.
    host.OnIdleTimer();
  }, &calls);
  host.OnIdleTimer();
  EXPECT_EQ(calls, 1);
  host.OnIdleTimer();
  EXPECT_EQ(calls, 2);
}

// The idle hook may delete its host (closing the main window from its poll), also when the tick runs as
// the slot of a signal bound to the host, which keeps the host's tracking token alive meanwhile.
TEST(HostWindowTest, TheIdleHookMayDeleteItsHost)
{
  FrameworkScene scene;
  for (bool bound : { false, true })
  {
    FakeHostWindow* host = new FakeHostWindow(scene.m_pCanvas.get(), "Doomed");
    int calls = 0;
    // Deleting the host also destroys this stored callback, so the delete must stay the last
    // statement. Only the local counter is read afterwards.
    host->SetIdleCallback([&calls, host](void*) {
      ++calls;
      delete host;
    }, &calls);
    if (bound)
    {
      Signal<> tick;
      tick.Connect(host, &UI::Native::HostWindow::OnIdleTimer);
      tick.Emit();
    }
    else
    {
      host->OnIdleTimer();
    }
    EXPECT_EQ(calls, 1) << bound;
  }
}

TEST(HostWindowTest, AFrameGivenLaterReplacesTheOldOne)
{
  FrameworkScene scene;
  FakeHostWindow& host = *scene.m_pHost;
  UI::Frame* replacement = new UI::Frame(scene.m_pCanvas.get(), nullptr, nullptr, UI::Point(), "", Rect(0, 0, 0, 0));
  host.SetFrame(replacement);
  EXPECT_EQ(host.GetFrame(), replacement);
  EXPECT_EQ(replacement->GetHostWindow(), &host);
  EXPECT_EQ(replacement->GetNativeView(), host.GetNativeView());
  // The host owns its frame, so the old one is deleted on replacement and leaves the canvas's
  // list.
  EXPECT_EQ(scene.m_pCanvas->GetFrames(), std::vector<UI::Frame*>{ replacement });
}

TEST(HostWindowTest, AHostDeletedWithoutBeingDestroyedTakesItsWindowsAlongSafely)
{
  FrameworkScene scene;
  // A host whose window-system part never destroys its native window.
  class CarelessHost : public FakeHostWindow
  {
  public:
    using FakeHostWindow::FakeHostWindow;
    // With the view cleared, the base destructor skips Destroy, and OnDestroy is not run from
    // there.
    ~CarelessHost() override { m_pView = nullptr; }
  };
  CarelessHost* host = new CarelessHost(scene.m_pCanvas.get(), "Careless");
  host->Create(nullptr, nullptr, "T", Rect(0, 99, 0, 99), false, false, UI::Native::HostWindowStyle(), false);
  UI::Window* window = new UI::Window(host->GetFrame(), nullptr, "W");
  window->SetRect(0, 0, 10, 10);
  // The frame still believes in its view: its windows, going with it, must not call into the
  // half-gone host.
  delete host;
  // The one frame left belongs to the scene's own host.
  EXPECT_EQ(scene.m_pCanvas->GetFrames().size(), 1u);
}
