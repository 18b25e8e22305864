/*
 * Checks the main window and its host against a fake host window and a real Application with its
 * preferences. Automation commands are split at the bars and read or write the config file, or
 * pass on to a subclass hook. Opened files travel from the delegate to the window's signal, and
 * host geometry goes from the config file to the window rectangle and back when the host is
 * destroyed. Rectangles are given as left, right, top, bottom with inclusive edges.
 */
#include "FrameworkTestSupport.h"

#include "TestAutomation/RPCReply.h"
#include "UI/Application.h"
#include "UI/ApplicationDelegate.h"
#include "UI/ApplicationMainWindow.h"
#include "Util/ConfigFile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using hc::test::FakeHostWindow;
using hc::test::FrameworkScene;
using UI::ApplicationMainWindow;

namespace {

// Keeps the named strings of a reply and drops the rest, so a test can look up what a command
// answered.
class StringReply : public TestAutomation::RPCReply
{
public:
  void SetBool(bool, const char*) override {}
  void SetInt(int, const char*) override {}
  void SetFloat(float, const char*) override {}
  void SetString(const char* value, const char* name) override { m_strings[name] = value; }
  void SetError(const char*) override {}
  bool HasError() override { return false; }
  std::map<std::string, std::string> m_strings;
};

class TestDelegate : public UI::Native::ApplicationDelegate
{
public:
  void InvokeMenuHandler(int) override {}
  void Quit() override {}
};

// Records what HandleAutomationCommand passes on. Returning true is what makes the command count
// as handled.
class RecordingMainWindow : public ApplicationMainWindow
{
public:
  using ApplicationMainWindow::ApplicationMainWindow;
  bool OnAutomationCommand(const String& command, UI::Window*, TestAutomation::RPCReply&) override
  {
    m_commands.push_back(command.c_str());
    return true;
  }
  std::vector<std::string> m_commands;
};

class MainWindowTest : public ::testing::Test
{
protected:
  MainWindowTest()
    : m_application("Halcyra", "CrashReporter")
  {
    UI::Native::SetApplicationDelegate(&m_delegate);
  }
  // Runs before the members are destroyed, so the global delegate pointer is cleared while
  // m_delegate still exists.
  ~MainWindowTest() override { UI::Native::SetApplicationDelegate(nullptr); }

  ::Application m_application;
  TestDelegate m_delegate;
  // Declared last, so the scene is built after the application and torn down before it.
  FrameworkScene m_scene;
};

} // namespace

TEST_F(MainWindowTest, ConfigurationCommandsReadAndWriteTheApplicationsPreferences)
{
  ApplicationMainWindow* window = new ApplicationMainWindow(m_scene.m_pCanvas.get(), m_scene.m_pHost.get());
  EXPECT_EQ(window->GetName(), "Test Main Window");
  Util::ConfigFile* config = m_application.GetConfigFile();
  StringReply reply;

  EXPECT_TRUE(window->HandleAutomationCommand("GetConfigFileProperty|UserEmail", nullptr, reply));
  // Checked first because operator[] on the map would insert an empty string and make the next
  // check pass without any reply.
  ASSERT_EQ(reply.m_strings.count("value"), 1u);
  EXPECT_EQ(reply.m_strings["value"], "");

  // The slash stays part of the key; the bar alone separates the pieces.
  EXPECT_TRUE(window->HandleAutomationCommand("SetConfigFileProperty|a/b|x", nullptr, reply));
  EXPECT_EQ(config->GetString("a/b", ""), "x");
  // A fourth piece is dropped: the key is k, the value v, and w is ignored.
  EXPECT_TRUE(window->HandleAutomationCommand("SetConfigFileProperty|k|v|w", nullptr, reply));
  EXPECT_EQ(config->GetString("k", ""), "v");
  EXPECT_TRUE(window->HandleAutomationCommand("GetConfigFileProperty|a/b", nullptr, reply));
  EXPECT_EQ(reply.m_strings["value"], "x");

  // Commands without their pieces touch nothing and are not handled.
  EXPECT_FALSE(window->HandleAutomationCommand("SetConfigFileProperty|lonely", nullptr, reply));
  // The default differs from an empty string, so this tells a missing key from one stored empty.
  EXPECT_EQ(config->GetString("lonely", "unset"), "unset");
  EXPECT_FALSE(window->HandleAutomationCommand("GetConfigFileProperty", nullptr, reply));
  EXPECT_FALSE(window->HandleAutomationCommand("Other|x", nullptr, reply));
}

TEST_F(MainWindowTest, OtherCommandsGoWholeToTheSubclass)
{
  RecordingMainWindow* window = new RecordingMainWindow(m_scene.m_pCanvas.get(), m_scene.m_pHost.get());
  StringReply reply;
  EXPECT_TRUE(window->HandleAutomationCommand("Press|OK|now", nullptr, reply));
  EXPECT_EQ(window->m_commands, std::vector<std::string>{ "Press|OK|now" });
}

TEST_F(MainWindowTest, OpenedFilesReachTheRegisteredWindowAlsoWhenTheyCameEarlier)
{
  // No window exists yet, so this path has to be held back until one can receive it.
  m_delegate.OpenFiles({ "/tmp/a.txt" });
  ApplicationMainWindow* window = new ApplicationMainWindow(m_scene.m_pCanvas.get(), m_scene.m_pHost.get());
  EXPECT_EQ(m_delegate.GetApplicationMainWindow(), window);
  std::vector<std::string> received;
  window->m_filesOpened.Connect([&](const std::vector<String>& paths) {
    for (const String& path : paths)
      received.push_back(path.c_str());
  });
  // The slot must be connected by now, or the held path would reach no receiver.
  m_delegate.DealWithPendingOpenedFiles();
  m_delegate.OpenFiles({ "/tmp/b.txt", "/tmp/c.txt" });
  EXPECT_EQ(received, (std::vector<std::string>{ "/tmp/a.txt", "/tmp/b.txt", "/tmp/c.txt" }));
  delete window;
  // Deleting the window also uninstalls the delegate, so the fixture's own reset then finds it
  // already null.
  EXPECT_EQ(UI::Native::GetApplicationDelegate(), nullptr);
}

TEST_F(MainWindowTest, TheMainHostWindowRestoresItsPositionKeepsItsSizeAndBecomesTheMainFrame)
{
  UI::Canvas* canvas = m_scene.m_pCanvas.get();
  // The saved position is used but the saved size of 700x750 is not. The size comes from the
  // rectangle passed in, 446x557, so the right edge is 300 + 446 - 1 = 745 and the bottom 250 +
  // 557 - 1 = 806.
  m_application.GetConfigFile()->SetString("HostWindowGeometry/Main Host.Geometry", "[(300,250)-(999,999) 700x750]");
  FakeHostWindow host(canvas, "Main Host");
  UI::Native::HostWindowStyle style(false, false, false, true, true, true, false, false);
  ApplicationMainWindow::CreateMainHostWindow(&host, canvas, "ignored", UI::Rect(0, 445, 0, 556), false, "Title",
                                              false, style, true, false);
  EXPECT_EQ(host.m_windowRect, UI::Rect(300, 745, 250, 806));
  EXPECT_TRUE(host.IsShown());
  EXPECT_EQ(host.m_calls.back(), "Show activate");
  EXPECT_EQ(canvas->m_pMainFrame, host.GetFrame());
  EXPECT_EQ(canvas->m_pKeyFallbackFrame, host.GetFrame());
  EXPECT_EQ(m_application.GetMainHostView(), host.GetNativeView());

  ApplicationMainWindow* window = new ApplicationMainWindow(canvas, &host);
  // Switched off first, so the check below proves that starting the idle timer turns drawing back
  // on.
  host.GetFrame()->SetDrawingEnabled(false);
  window->StartIdleTimer(33);
  EXPECT_TRUE(host.IsIdleTimerRunning());
  EXPECT_EQ(host.GetIdleTimerInterval(), 33);
  EXPECT_TRUE(host.GetFrame()->IsDrawingEnabled());
  delete window;

  // Destroying the host saves its geometry and forgets the main frame, and the application forgets its view.
  host.Destroy(true);
  // The text now holds the real size, counted with inclusive edges: 745 - 300 + 1 = 446 and 806 -
  // 250 + 1 = 557.
  EXPECT_EQ(m_application.GetConfigFile()->GetString("HostWindowGeometry/Main Host.Geometry", ""),
            "[(300,250)-(745,806) 446x557]");
  EXPECT_EQ(m_application.GetMainHostView(), nullptr);
}

TEST_F(MainWindowTest, ASavedGeometryWithAnEmptyRectangleIsIgnored)
{
  // The right edge 9 lies left of 10, so the width is 9 - 10 + 1 = 0 and the passed rectangle is
  // used unchanged.
  m_application.GetConfigFile()->SetString("HostWindowGeometry/Main Host.Geometry", "[(10,20)-(9,40) 0x21]");
  FakeHostWindow host(m_scene.m_pCanvas.get(), "Main Host");
  ApplicationMainWindow::CreateMainHostWindow(&host, m_scene.m_pCanvas.get(), "", UI::Rect(0, 99, 0, 49), false, "T",
                                              false, UI::Native::HostWindowStyle(), false, true);
  EXPECT_EQ(host.m_windowRect, UI::Rect(0, 99, 0, 49));
  EXPECT_FALSE(host.IsShown());
}

TEST_F(MainWindowTest, SetClientSizeKeepsThePositionAndAddsTheDecorations)
{
  // With no top inset the window is as large as its client: 30 + 120 - 1 = 149 and 40 + 80 - 1 =
  // 119.
  m_scene.m_platform->m_nFrameInsetTop = 0;
  FakeHostWindow& host = *m_scene.m_pHost;
  host.SetWindowRect(30, 40, 200, 100);
  host.SetClientSize(UI::Size(120, 80));
  EXPECT_EQ(host.m_windowRect, UI::Rect(30, 149, 40, 119));
  EXPECT_EQ(m_scene.GetFrame()->GetClientRect(), UI::Rect(0, 119, 0, 79));
  // Asking for the size it already has must not reach the host as another recorded call.
  const size_t calls = host.m_calls.size();
  host.SetClientSize(UI::Size(120, 80));
  EXPECT_EQ(host.m_calls.size(), calls);
}
