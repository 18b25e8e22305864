#include "CrashReporter/App/MainWindow.h"
#include "CrashReporter/App/ResultsWindow.h"
#include "CrashReporter/CrashReport.h"
#include "CrashServerProcess.h"
#include "FixtureFonts.h"
#include "Platform/MainLoop.h"
#include "ReportFixture.h"
#include "UI/Application.h"
#include "UI/Canvas.h"
#include "UI/Controls/Hyperlink.h"
#include "UI/Controls/MultiText.h"
#include "UI/Controls/SimpleBannerBG.h"
#include "UI/Controls/SimplePushButton.h"
#include "UI/Controls/Text.h"
#include "UI/Frame.h"
#include "UI/HostWindow.h"
#include "UI/MouseEventType.h"
#include "UI/Native/NativeLayer.h"
#include "UI/PlatformSupport.h"
#include "UI/Text/Font.h"
#include "Util/Clipboard.h"
#include "Util/FolderPath.h"
#include "Util/Path.h"
#include "Updater/UpdaterThread.h"
#include "Util/ConfigFile.h"
#include "Util/ResourceManager.h"
#include "Util/Thread.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The reporter's world in this process: the application, the GTK layer, the packed resources (beside
// the test executable) and the fixture fonts.
class ReporterWindowsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    hc::test::UseFixtureFonts();
    m_pApplication = std::make_shared<Application>("Halcyra", "CrashReporter");
    if (!UI::Native::NativeLayer::Install())
      GTEST_SKIP() << "no display";
    ASSERT_TRUE(Util::ResourceManager::Instance().Load(Util::FolderPath(Util::Path::GetApplicationFolder(true))));
    m_pCanvas.reset(new UI::Canvas("CrashReporter", 1000, 5, "CrashReporter/app/resources", "UI/Layout"));
  }

  void TearDown() override
  {
    m_pHost.reset();
    m_pCanvas.reset();
    UI::Native::NativeLayer::Uninstall();
    m_pApplication.reset();
  }

  UI::MainWindow* MakeMainWindow(CrashReport* report)
  {
    m_pHost.reset(UI::Native::CreateHostWindow(m_pCanvas.get(), "CrashReporter Host Window", nullptr,
                                               m_pApplication->GetConfigFile()));
    const UI::Native::HostWindowStyle style(false, false, false, true, true, true, false, false);
    UI::ApplicationMainWindow::CreateMainHostWindow(m_pHost.get(), m_pCanvas.get(), "", UI::Rect(0, 445, 0, 534),
                                                    false, "Halcyra Crash Reporter", false, style, true, true);
    return new UI::MainWindow(m_pCanvas.get(), m_pHost.get(), m_pApplication, report);
  }

  std::shared_ptr<Application> m_pApplication;
  std::unique_ptr<UI::Canvas> m_pCanvas;
  std::unique_ptr<UI::Native::HostWindow> m_pHost;
};

Updater::UpdateEntry Entry(const char* installed, const char* available, const char* link)
{
  Updater::UpdateEntry entry;
  entry.m_product = "Echo";
  entry.m_installedVersion = installed;
  entry.m_newVersion = available;
  entry.m_link = link;
  entry.m_productNumbers = { "4711" };
  return entry;
}

TEST_F(ReporterWindowsTest, MainWindowBuildsItsChildrenInOrderFromTheLayout)
{
  std::unique_ptr<CrashReport> report = hc::test::MakeReport({ { "BreakpadProduct", "Echo" } });
  UI::MainWindow* window = MakeMainWindow(report.get());
  const char* const names[] = { "background", "Alert bitmap", "Program Crashed Explanation", "Note",
                                "Update Explanation1", "Update Explanation2", "Update Link",
                                "Email Address Disclaimer", "Describe prompt text", "Email field label",
                                "Submit Button", "Ignore Button", "Comments Box", "Email Edit" };
  std::vector<std::string> children;
  for (size_t i = 0; i < window->GetChildCount(); ++i)
  {
    const std::string name = window->GetChild(unsigned(i))->GetName().c_str();
    // The buttons' caption labels are siblings the buttons make for themselves.
    if (name.find("Label Text") == std::string::npos)
      children.push_back(name);
  }
  EXPECT_EQ(children, std::vector<std::string>(std::begin(names), std::end(names)));
  EXPECT_EQ(window->GetWidth(), 446);
  EXPECT_EQ(window->GetHeight(), 535);
  EXPECT_EQ(window->m_pBackground->GetRect(), UI::Rect(0, 445, 0, 534));
  EXPECT_EQ(window->m_pSendButton->GetRect(), UI::Rect(326, 425, 500, 519));
  EXPECT_FALSE(window->m_pNote->IsVisible());
  EXPECT_FALSE(window->m_pUpdateLink->IsVisible());
  EXPECT_FALSE(window->m_pUpdaterThread);
  EXPECT_EQ(m_pCanvas->GetPaletteColor("ButtonOffFillColor").GetValueOr(0), 0xffb3b3b3u);
  EXPECT_EQ(m_pCanvas->GetFontCount(), 10u);
}

TEST_F(ReporterWindowsTest, UpdateNoticeFollowsTheSecondLine)
{
  std::unique_ptr<CrashReport> report = hc::test::MakeReport({ { "BreakpadProduct", "Echo" } });
  UI::MainWindow* window = MakeMainWindow(report.get());
  const int left = window->m_pUpdateExplanation2->GetRect().left;

  int previousLinkLeft = 0;
  for (const char* installed : { "5.0", "10.0.1234 beta" })
  {
    window->ShowUpdateNotice(Entry(installed, "5.2", "https://example.com/echo"));
    EXPECT_TRUE(window->m_pNote->IsVisible());
    EXPECT_TRUE(window->m_pUpdateExplanation1->IsVisible());
    EXPECT_STREQ(window->m_pUpdateExplanation1->GetText().c_str(),
                 "There is an update available for this product.  You are using");
    const std::string second = std::string("version ") + installed + ", you may";
    EXPECT_STREQ(window->m_pUpdateExplanation2->GetText().c_str(), second.c_str());
    const UI::Rect first = window->m_pUpdateExplanation1->GetRect();
    const UI::Rect line2 = window->m_pUpdateExplanation2->GetRect();
    EXPECT_EQ(line2.top, first.bottom + 1);
    EXPECT_EQ(line2.left, left);
    // Auto-size: the second line is as wide as its text, so the link follows the text's end.
    EXPECT_EQ(line2.right - line2.left + 1, m_pCanvas->GetFont(0u)->GetStringWidth(second.c_str()));

    UI::Hyperlink* link = window->m_pUpdateLink;
    EXPECT_STREQ(link->GetText().c_str(), "download version 5.2 here.");
    EXPECT_EQ(link->GetRect().left, line2.right + 6);
    EXPECT_EQ(link->GetRect().top, first.bottom + 1);
    EXPECT_EQ(link->GetWidth(), m_pCanvas->GetFont(9u)->GetStringWidth("download version 5.2 here."));
    EXPECT_STREQ(link->m_url.c_str(), "https://example.com/echo");
    EXPECT_TRUE(link->IsVisible());
    EXPECT_GT(link->GetRect().left, previousLinkLeft);
    previousLinkLeft = link->GetRect().left;
  }
}

TEST_F(ReporterWindowsTest, ResultsWindowTextsCopyAndQuit)
{
  struct Case
  {
    const char* m_id;
    const char* m_message;
    bool m_copyVisible;
    const char* m_text;
  };
  const Case cases[] = {
    { "hc-1234-abcd", "", true,
      "The crash report was posted successfully.\n\nThe server ID for this crash is hc-1234-abcd." },
    { nullptr, "Connection refused", false,
      "There was an error posting the crash report.  Connection refused\n\nThe crash dump file is in your crash "
      "reports folder." },
    { "", "", true, "The crash report was posted successfully.\n\nThe server ID for this crash is ." },
  };
  for (const Case& c : cases)
  {
    const String id = c.m_id ? String(c.m_id) : String();
    UI::Frame frame(m_pCanvas.get(), nullptr, nullptr, UI::Point(0, 0), "Results Frame", UI::Rect(0, 445, 0, 270));
    UI::ResultsWindow* results = new UI::ResultsWindow(&frame, nullptr, "Results", id, c.m_message);
    frame.SetRootWindow(results);
    EXPECT_STREQ(results->m_pExplanation->GetText().c_str(), c.m_text);
    EXPECT_EQ(results->m_pCopyButton->IsVisible(), c.m_copyVisible) << c.m_text;
    EXPECT_EQ(results->m_pBackground->GetRect(), UI::Rect(0, 445, 0, 270));
    EXPECT_EQ(results->m_pQuitButton->GetRect(), UI::Rect(326, 425, 236, 255));

    // Copy puts exactly the ID; without an ID the clipboard keeps what it had.
    Util::Clipboard::Put(checked_value<unsigned int>(), std::vector<uint8_t>(), "before");
    frame.SendMouseEvent(UI::kMouseLeftDown, results->m_pCopyButton, UI::Point(3, 3), 0, 0);
    frame.SendMouseEvent(UI::kMouseLeftUp, results->m_pCopyButton, UI::Point(3, 3), 0, 0);
    const String expected = (c.m_id && *c.m_id) ? String(c.m_id) : String("before");
    EXPECT_STREQ(Util::Clipboard::GetText().c_str(), expected.c_str());

    // One done signal per click on Quit; the window itself closes nothing.
    int done = 0;
    results->m_done.Connect([&done] { ++done; });
    for (int click = 1; click <= 2; ++click)
    {
      frame.SendMouseEvent(UI::kMouseLeftDown, results->m_pQuitButton, UI::Point(3, 3), 0, 0);
      frame.SendMouseEvent(UI::kMouseLeftUp, results->m_pQuitButton, UI::Point(3, 3), 0, 0);
      EXPECT_EQ(done, click);
    }
    EXPECT_EQ(frame.GetRootWindow(), results);
  }
}

// Runs the window's idle callback as the idle timer would, until the check's result has been taken
// (bounded).
bool PollUntilTaken(UI::MainWindow* window)
{
  for (int i = 0; i < 2000 && !window->m_bUpdateCheckTaken; ++i)
  {
    UI::MainWindow::IdleCallback(window);
    if (!window->m_bUpdateCheckTaken)
      Util::Thread::Sleep(5);
  }
  return window->m_bUpdateCheckTaken;
}

TEST_F(ReporterWindowsTest, UpdateCheckOnlyForANumberThatParses)
{
  for (const char* refcon : { "", "abc", "12x", "4711" })
  {
    std::unique_ptr<CrashReport> report = hc::test::MakeReport(
      { { "BreakpadProduct", "Echo" }, { "BreakpadServerParameterPrefix_REFCON_ID", refcon } });
    UI::MainWindow* window = MakeMainWindow(report.get());
    EXPECT_EQ(bool(window->m_pUpdaterThread), std::string(refcon) == "4711") << refcon;
    EXPECT_EQ(window->m_nRefconID, std::string(refcon) == "4711" ? 4711 : 0) << refcon;
    m_pHost.reset();
    // Looking the number up added no field to the upload.
    EXPECT_EQ(report->GetServerParameters().size(), 1u) << refcon;
  }
}

TEST_F(ReporterWindowsTest, UpdateResultIsTakenOnceAndNeverAfterAStop)
{
  const std::string versions = hc::test::TempDir() + "/versions.txt";
  hc::test::WriteFileBytes(versions, "Echo|5.2|https://example.com/echo-5.2|4711|Studio\n");
  hc::test::CrashServerOptions options;
  options.m_versionsFile = versions;
  hc::test::CrashServerProcess server(options);
  ASSERT_TRUE(server.IsRunning());
  Util::ConfigFile updater("com.halcyra.updater");
  updater.SetString("UpdateServer", server.GetBaseURL().c_str());
  updater.SetString("InstalledProducts/Echo/CurrentVersion", "5.0");
  std::unique_ptr<CrashReport> report = hc::test::MakeReport({ { "BreakpadProduct", "Echo" },
                                                               { "BreakpadServerParameterPrefix_REFCON_ID", "4711" },
                                                               { "BreakpadServerParameterPrefix_LICENSE_TYPE", "Studio" } });

  // The finished check is shown once; later ticks leave the notice alone.
  UI::MainWindow* window = MakeMainWindow(report.get());
  ASSERT_TRUE(PollUntilTaken(window));
  ASSERT_TRUE(window->m_pUpdateLink->IsVisible());
  EXPECT_STREQ(window->m_pUpdateLink->m_url.c_str(), "https://example.com/echo-5.2");
  window->m_pNote->Hide();
  for (int i = 0; i < 5; ++i)
    UI::MainWindow::IdleCallback(window);
  EXPECT_FALSE(window->m_pNote->IsVisible());

  // A check that ends after Ignore is never shown, and the window's end joins the thread.
  window = MakeMainWindow(report.get());
  window->OnIgnore();
  ASSERT_TRUE(window->m_pUpdaterThread->IsStopRequested());
  window->m_pUpdaterThread->Join();
  UI::MainWindow::IdleCallback(window);
  EXPECT_TRUE(window->m_bUpdateCheckTaken);
  EXPECT_FALSE(window->m_pNote->IsVisible());
  EXPECT_FALSE(window->m_pUpdateLink->IsVisible());
  m_pHost.reset();
}

} // namespace
