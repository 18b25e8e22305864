/*
 * Checks how the application delegate hands over opened file paths and treats menu commands and
 * quit requests. The fixture installs its own delegate for each test and builds a canvas and a
 * host window, but leaves the main window to the test, since its absence is one of the cases.
 * Paths go in through OpenFiles and come out through the main window's m_filesOpened, either after
 * a pass of the GLib main context or at once.
 */
#include "UI/Application.h"
#include "UI/ApplicationMainWindow.h"
#include "UI/Canvas.h"
#include "UI/Native/HCApplicationDelegate.h"
#include "UI/Native/HostWindowCocoa.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>

using UI::Native::HCApplicationDelegate;

namespace {

class ApplicationDelegateTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The current delegate is shared beyond this test, so the earlier one is kept for TearDown to
    // put back.
    m_previous = UI::Native::GetApplicationDelegate();
    UI::Native::SetApplicationDelegate(&m_delegate);
    m_pCanvas.reset(new UI::Canvas("Test", 1000, 5, "Test/resources", "UI/Layout"));
    m_pHost.reset(new UI::Native::HostWindowCocoa(m_pCanvas.get(), String("Main Host")));
  }
  void TearDown() override
  {
    // The main window was built from the host and the canvas, and the host from the canvas, so
    // they go in reverse order.
    m_pMainWindow.reset();
    m_pHost.reset();
    m_pCanvas.reset();
    UI::Native::SetApplicationDelegate(m_previous);
  }

  void MakeMainWindow()
  {
    m_pMainWindow.reset(new UI::ApplicationMainWindow(m_pCanvas.get(), m_pHost.get()));
    // Each signal adds one entry, so a test can see how paths were grouped as well as their order.
    m_pMainWindow->m_filesOpened.Connect([this](const std::vector<String>& paths) { m_deliveries.push_back(paths); });
  }

  static void Drain()
  {
    // FALSE keeps the call from blocking; the loop ends once a pass dispatches nothing.
    while (g_main_context_iteration(nullptr, FALSE))
    {
    }
  }

  HCApplicationDelegate m_delegate;
  UI::Native::ApplicationDelegate* m_previous = nullptr;
  std::unique_ptr<UI::Canvas> m_pCanvas;
  std::unique_ptr<UI::Native::HostWindowCocoa> m_pHost;
  std::unique_ptr<UI::ApplicationMainWindow> m_pMainWindow;
  std::vector<std::vector<String>> m_deliveries;
};

} // namespace

TEST_F(ApplicationDelegateTest, PathsThatArriveBeforeTheMainWindowWaitForItAndArriveOnce)
{
  m_delegate.OpenFiles({String("/tmp/a.txt")});
  m_delegate.OpenFiles({String("/tmp/b.txt"), String("/tmp/c.txt")});
  // The delivery scheduled for the next pass finds no main window: the paths stay.
  Drain();
  EXPECT_EQ(3u, m_delegate.GetPendingOpenedPaths().size());

  MakeMainWindow();
  EXPECT_TRUE(m_deliveries.empty()); // the window's own slots are not connected yet
  Drain();
  // Two OpenFiles calls, of one and two paths, arrive as a single delivery of three.
  ASSERT_EQ(1u, m_deliveries.size());
  EXPECT_EQ((std::vector<String>{String("/tmp/a.txt"), String("/tmp/b.txt"), String("/tmp/c.txt")}), m_deliveries[0]);
  EXPECT_TRUE(m_delegate.GetPendingOpenedPaths().empty());
  // A second drain would reveal paths delivered twice.
  Drain();
  EXPECT_EQ(1u, m_deliveries.size());

  // With the main window there, paths arrive at once and in order.
  m_delegate.OpenFiles({String("/tmp/d.txt"), String("/tmp/e.txt")});
  // No drain comes before this check, so the delivery must have happened inside OpenFiles.
  ASSERT_EQ(2u, m_deliveries.size());
  EXPECT_EQ((std::vector<String>{String("/tmp/d.txt"), String("/tmp/e.txt")}), m_deliveries[1]);
}

TEST_F(ApplicationDelegateTest, MenuCommandsWithoutAMainWindowOnlyBeepAndQuitAsksFirst)
{
  m_delegate.InvokeMenuHandler(3);
  EXPECT_TRUE(HCApplicationDelegate::ValidateMenuItem());

  Application application(String("Halcyra"), String("NativeDelegateTest"));
  int asked = 0;
  application.m_quitRequested.Connect([&] {
    ++asked;
    application.VetoQuit();
  });
  m_delegate.Quit();
  EXPECT_EQ(1, asked);
  // The refused quit left nothing pending: a loop run now keeps running until told to stop.
  bool bRan = false;
  // The idle callback runs only if the loop really turns. Were the refused quit still pending, Run
  // could return first and leave bRan false.
  g_idle_add(
    [](gpointer data) -> gboolean {
      *static_cast<bool*>(data) = true;
      ::Application::s_pInstance->Quit();
      return G_SOURCE_REMOVE;
    },
    &bRan);
  application.Run();
  EXPECT_TRUE(bRan);
}
