/*
 * Runs the crash reporter's main window and results window on a real display and checks what they
 * show and do. A fixture builds the application, native layer, resources and canvas, and each test
 * then makes a host window with a main window in it or a bare frame around a results window. Input
 * goes in as mouse events, direct calls or idle ticks, and the results are read from the controls'
 * texts, rectangles and visibility. Tests that send or look for updates talk to a crash server
 * process, and the send test also spins the application's main loop with timers that press Quit.
 * The host window ends before the canvas and the application it was made from.
 */
#include "CrashReporter/App/MainWindow.h"
#include "CrashReporter/App/MainWindowLayout.h"
#include "CrashReporter/App/ReporterTexts.h"
#include "CrashReporter/App/ResultsWindow.h"
#include "CrashReporter/CrashReport.h"
#include "CrashReporter/CrashReportUploader.h"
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
#include "Util/ShownName.h"
#include "Util/Thread.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

// The reporter's world in this process: the application, the GTK layer, the packed resources (beside
// the test executable) and the fixture fonts.
class ReporterWindowsTest : public ::testing::Test
{
protected:
  // The steps build on each other: the canvas comes last because its fonts, native layer and
  // resources have to be in place. A failed assertion or a skip here keeps the test body from
  // running, but TearDown still runs, then with null canvas and host pointers.
  void SetUp() override
  {
    hc::test::UseFixtureFonts();
    m_pApplication = std::make_shared<Application>("Halcyra", "CrashReporter");
    if (!UI::Native::NativeLayer::Install())
      GTEST_SKIP() << "no display";
    // A fatal assertion, since every later check reads layouts and pictures from these resources;
    // going on without them would bury the cause under many failures.
    ASSERT_TRUE(Util::ResourceManager::Instance().Load(Util::FolderPath(Util::Path::GetApplicationFolder(true))));
    m_pCanvas.reset(new UI::Canvas("CrashReporter", 1000, 5, "CrashReporter/app/resources", "UI/Layout"));
  }

  // Takes down in the reverse order of building. The host window was created with the canvas and
  // with the application's config file, so it has to go before both. Resetting a pointer that is
  // already null does nothing, so tests may drop the host themselves.
  void TearDown() override
  {
    m_pHost.reset();
    m_pCanvas.reset();
    UI::Native::NativeLayer::Uninstall();
    m_pApplication.reset();
  }

  // Builds a host window and puts a fresh main window for the given report into it. The returned
  // pointer is not the caller's to delete: it is good until m_pHost is reset, which a second call
  // here also does.
  UI::MainWindow* MakeMainWindow(CrashReport* report)
  {
    // The new host is created before reset destroys the old one, so in a second call the two exist
    // together for a moment.
    m_pHost.reset(UI::Native::CreateHostWindow(m_pCanvas.get(), "CrashReporter Host Window", nullptr,
                                               m_pApplication->GetConfigFile()));
    const UI::Native::HostWindowStyle style(false, false, false, true, true, true, false, false);
    // Rectangles are given as left, right, top, bottom with both ends included: 0 to 445 and 0 to
    // 534 make a window 446 wide and 535 high, the sizes the layout test expects.
    UI::ApplicationMainWindow::CreateMainHostWindow(m_pHost.get(), m_pCanvas.get(), "", UI::Rect(0, 445, 0, 534),
                                                    false, "Halcyra Crash Reporter", false, style, true, true);
    return new UI::MainWindow(m_pCanvas.get(), m_pHost.get(), m_pApplication, report);
  }

  std::shared_ptr<Application> m_pApplication;
  std::unique_ptr<UI::Canvas> m_pCanvas;
  // Null until MakeMainWindow is called. Resetting it ends the main window too, which is how tests
  // close a window before the report or server it uses goes away.
  std::unique_ptr<UI::Native::HostWindow> m_pHost;
};

// Makes an update for the product Echo with the number 4711. Just the two versions and the link
// vary, as those are what the notice shows.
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

// Compares the whole list of child names, so a missing child, an extra one and a changed order all
// fail. The report has no REFCON_ID, so the window must also start no update check and leave the
// notice hidden.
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
    // Skips by a part of the name, because each button's label carries more than these words in
    // its name; without the filter the labels would sit between the expected names.
    const std::string name = window->GetChild(unsigned(i))->GetName().c_str();
    // The buttons' caption labels are siblings the buttons make for themselves.
    if (name.find("Label Text") == std::string::npos)
      children.push_back(name);
  }
  EXPECT_EQ(children, std::vector<std::string>(std::begin(names), std::end(names)));
  // The controls the start-up check asks the layout for are the window's own.
  for (const char* control : UI::kMainWindowControls)
    EXPECT_NE(window->FindChild(control), nullptr) << control;
  EXPECT_EQ(window->GetWidth(), 446);
  EXPECT_EQ(window->GetHeight(), 535);
  EXPECT_EQ(window->m_pBackground->GetRect(), UI::Rect(0, 445, 0, 534));
  EXPECT_EQ(window->m_pSendButton->GetRect(), UI::Rect(326, 425, 500, 519));
  EXPECT_FALSE(window->m_pNote->IsVisible());
  EXPECT_FALSE(window->m_pUpdateLink->IsVisible());
  EXPECT_FALSE(window->m_pUpdaterThread);
  // A colour the palette lacks gives 0 here and so fails the comparison instead of being read from
  // nothing.
  EXPECT_EQ(m_pCanvas->GetPaletteColor("ButtonOffFillColor").GetValueOr(0), 0xffb3b3b3u);
  // Ten fonts make 0 to 9 the valid indexes. The notice tests measure the second line with font 0
  // and the link with font 9, so a shorter list would break them as well.
  EXPECT_EQ(m_pCanvas->GetFontCount(), 10u);
}

// Shows two notices in the same window, the second with a longer installed version, so the
// positions have to be worked out anew each time and not once at the start.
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
    // Five free pixels lie between the two: a second line ending at 139 puts the link's left edge
    // at 145.
    EXPECT_EQ(link->GetRect().left, line2.right + 6);
    EXPECT_EQ(link->GetRect().top, first.bottom + 1);
    EXPECT_EQ(link->GetWidth(), m_pCanvas->GetFont(9u)->GetStringWidth("download version 5.2 here."));
    EXPECT_STREQ(link->m_url.c_str(), "https://example.com/echo");
    EXPECT_TRUE(link->IsVisible());
    // The longer version must push the link further right. A link left at the place the layout
    // gave it would pass for one version at best, but not for both.
    EXPECT_GT(link->GetRect().left, previousLinkLeft);
    previousLinkLeft = link->GetRect().left;
  }
}

TEST_F(ReporterWindowsTest, ResultsWindowTextsCopyAndQuit)
{
  struct Case
  {
    // Null and empty are different cases: null stands for a failed post and becomes a null String
    // below, while empty is a success whose answer named no identifier.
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
      "reports folder.  You can send it to Halcyra support yourself." },
    // A success without an identifier offers nothing to copy.
    { "", "", false, "The crash report was posted successfully." },
  };
  for (const Case& c : cases)
  {
    const String id = c.m_id ? String(c.m_id) : String();
    UI::Frame frame(m_pCanvas.get(), nullptr, nullptr, UI::Point(0, 0), "Results Frame", UI::Rect(0, 445, 0, 270));
    // The window is handed to the frame as its root and is not deleted here. The frame lives for
    // one case, so no button state carries over to the next.
    UI::ResultsWindow* results = new UI::ResultsWindow(&frame, nullptr, "Results", id, c.m_message);
    frame.SetRootWindow(results);
    EXPECT_STREQ(results->m_pExplanation->GetText().c_str(), c.m_text);
    EXPECT_EQ(results->m_pCopyButton->IsVisible(), c.m_copyVisible) << c.m_text;
    EXPECT_EQ(results->m_pBackground->GetRect(), UI::Rect(0, 445, 0, 270));
    EXPECT_EQ(results->m_pQuitButton->GetRect(), UI::Rect(326, 425, 236, 255));

    // Copy puts exactly the ID; without an ID the clipboard keeps what it had.
    Util::Clipboard::Put(checked_value<unsigned int>(), std::vector<uint8_t>(), "before");
    // A click is a press and a release sent straight to the button at a point inside it. The
    // events go out even where the button is hidden, to prove that a hidden Copy leaves the
    // clipboard alone.
    frame.SendMouseEvent(UI::kMouseLeftDown, results->m_pCopyButton, UI::Point(3, 3), 0, 0);
    frame.SendMouseEvent(UI::kMouseLeftUp, results->m_pCopyButton, UI::Point(3, 3), 0, 0);
    // The clipboard was set to "before" just above, so an identifier left from an earlier case
    // cannot make this pass.
    const String expected = (c.m_id && *c.m_id) ? String(c.m_id) : String("before");
    EXPECT_STREQ(Util::Clipboard::GetText().c_str(), expected.c_str());

    // One done signal per click on Quit; the window itself closes nothing.
    int done = 0;
    results->m_done.Connect([&done] { ++done; });
    // Two clicks show that the signal is not used up by the first: the count has to be 1 and then
    // 2.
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
  // At most 2000 rounds with 5 ms of sleep each, so a check that never ends fails after about ten
  // seconds instead of hanging the run. The caller has to test the result, which is false when the
  // time ran out.
  for (int i = 0; i < 2000 && !window->m_bUpdateCheckTaken; ++i)
  {
    UI::MainWindow::IdleCallback(window);
    if (!window->m_bUpdateCheckTaken)
      Util::Thread::Sleep(5);
  }
  return window->m_bUpdateCheckTaken;
}

// A number counts only when the whole text is one: "12x" must not be read as 12, and the empty
// text and "abc" give no number either. Without a number the ID stays 0 and no thread is started.
TEST_F(ReporterWindowsTest, UpdateCheckOnlyForANumberThatParses)
{
  for (const char* refcon : { "", "abc", "12x", "4711" })
  {
    std::unique_ptr<CrashReport> report = hc::test::MakeReport(
      { { "BreakpadProduct", "Echo" }, { "BreakpadServerParameterPrefix_REFCON_ID", refcon } });
    UI::MainWindow* window = MakeMainWindow(report.get());
    EXPECT_EQ(bool(window->m_pUpdaterThread), std::string(refcon) == "4711") << refcon;
    EXPECT_EQ(window->m_nRefconID, std::string(refcon) == "4711" ? 4711 : 0) << refcon;
    // Ends the window, and with it a thread started for 4711, before the report is looked at, so
    // nothing can still be working on the report while its fields are counted.
    m_pHost.reset();
    // Looking the number up added no field to the upload.
    EXPECT_EQ(report->GetServerParameters().size(), 1u) << refcon;
  }
}

// Covers both ways a finished check can meet the window: still wanted, and given up. The tick, not
// the thread, changes the controls, so the test decides by calling IdleCallback when a result can
// appear.
TEST_F(ReporterWindowsTest, UpdateResultIsTakenOnceAndNeverAfterAStop)
{
  const std::string versions = hc::test::TempDir() + "/versions.txt";
  // The line matches the report below in product, number 4711 and licence type Studio, and its
  // version 5.2 is above the installed 5.0, so the check has an update to offer.
  hc::test::WriteFileBytes(versions, "Echo|5.2|https://example.com/echo-5.2|4711|Studio\n");
  hc::test::CrashServerOptions options;
  options.m_versionsFile = versions;
  hc::test::CrashServerProcess server(options);
  ASSERT_TRUE(server.IsRunning());
  Util::ConfigFile updater("com.halcyra.updater");
  // Server address and installed version are written before any window is made, because the main
  // window starts its check while it is being built.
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
  // Hiding the note by hand makes a second showing visible: if a later tick took the result again,
  // the note would come back.
  window->m_pNote->Hide();
  for (int i = 0; i < 5; ++i)
    UI::MainWindow::IdleCallback(window);
  EXPECT_FALSE(window->m_pNote->IsVisible());

  // A check that ends after Ignore is never shown, and the window's end joins the thread.
  window = MakeMainWindow(report.get());
  // The order matters. Ignore asks the thread to stop, the join makes sure it has ended, and only
  // then does a tick look for the result. Without the join the tick could run too early, and the
  // hidden notice would prove nothing.
  window->OnIgnore();
  ASSERT_TRUE(window->m_pUpdaterThread->IsStopRequested());
  window->m_pUpdaterThread->Join();
  UI::MainWindow::IdleCallback(window);
  EXPECT_TRUE(window->m_bUpdateCheckTaken);
  EXPECT_FALSE(window->m_pNote->IsVisible());
  EXPECT_FALSE(window->m_pUpdateLink->IsVisible());
  // The window goes while the report and the server process still exist; both are locals and would
  // otherwise be gone before TearDown ends the window.
  m_pHost.reset();
}

// The text as the lines of a multi-line text show it, blanks left out (the breaking drops them).
std::string ShownWithoutBlanks(const UI::MultiText* text)
{
  std::string shown;
  for (size_t i = 0; i < text->GetLineCount(); ++i)
    shown += text->GetLine(i)->GetText().c_str();
  // The cast is needed because isspace is undefined for negative values other than EOF, and the
  // bytes of UTF-8 letters beyond ASCII are negative where char is signed.
  shown.erase(std::remove_if(shown.begin(), shown.end(), [](char c) { return std::isspace((unsigned char)c); }),
              shown.end());
  return shown;
}

// Gives an expected text the same treatment as the shown lines, so the two can be compared
// wherever the lines were broken. It works on its own copy.
std::string WithoutBlanks(std::string text)
{
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return std::isspace((unsigned char)c); }),
             text.end());
  return text;
}

// Every line lies inside the text's own rectangle, so none is cut off.
bool LinesFit(const UI::MultiText* text)
{
  for (size_t i = 0; i < text->GetLineCount(); ++i)
  {
    // A line's rectangle counts from the top of the text control, and the control's last row is
    // its height less 1: with a height of 40, a line may end at 39 but not at 40.
    if (text->GetLine(i)->GetRect().bottom > text->GetHeight() - 1)
      return false;
  }
  // A text without lines does not count as fitting, so an explanation that came out blank fails
  // too.
  return text->GetLineCount() > 0;
}

// Each stray byte turns into one U+FFFD: \xFF\xFE gives two. In \xC3\x28 the first byte opens a
// two-byte character that the second cannot finish, so the first is replaced and the second stays
// as "(".
TEST_F(ReporterWindowsTest, ExplanationOfNamesThatAreNotUtf8IsWhole)
{
  std::unique_ptr<CrashReport> report = hc::test::MakeReport(
    { { "BreakpadProductDisplay", "Caf\xE9 Studio \xFF\xFE" }, { "HostProgramDisplayName", "H\xF6st \xC3\x28" } });
  UI::MainWindow* window = MakeMainWindow(report.get());
  const std::string product = "Caf\xEF\xBF\xBD Studio \xEF\xBF\xBD\xEF\xBF\xBD";
  const std::string expected = "The plugin " + product + " running in H\xEF\xBF\xBDst \xEF\xBF\xBD( has detected an error.  "
                               "This could be caused by " + product + " or other software currently in use.  Please "
                               "submit this report to help Halcyra understand your environment and improve our products.  "
                               "This is extremely important to us.";
  ASSERT_GT(window->m_pExplanation->GetLineCount(), 0u);
  // Searching backwards from position 0 can match nowhere but at the start, so this asks whether
  // the line begins with these words.
  EXPECT_EQ(std::string(window->m_pExplanation->GetLine(0)->GetText().c_str()).rfind("The plugin Caf", 0), 0u);
  EXPECT_EQ(ShownWithoutBlanks(window->m_pExplanation), WithoutBlanks(expected));
}

// A name that holds line breaks and tabs is shown on the explanation's lines as the same name without
// them: the text given to the control is that of the clean name.
TEST_F(ReporterWindowsTest, ExplanationOfNamesWithLineBreaksKeepsItsLines)
{
  std::unique_ptr<CrashReport> report = hc::test::MakeReport(
    { { "BreakpadProductDisplay", "Echo\r\n\tPro\n" }, { "HostProgramDisplayName", "Studio\r\nHost\t" } });
  // Has a file name of its own, so that it does not take the place of the first report's file.
  std::unique_ptr<CrashReport> clean =
    hc::test::MakeReport({ { "BreakpadProductDisplay", "EchoPro" }, { "HostProgramDisplayName", "StudioHost" } },
                         "clean.report");
  UI::MainWindow* window = MakeMainWindow(report.get());
  const std::string shown = window->m_pExplanation->GetText().c_str();
  // The expected text is built without a box to fit. That works because these names are short
  // enough to stay whole in the window.
  EXPECT_EQ(shown, std::string(UI::BuildExplanationText(clean.get()).c_str()));
  EXPECT_EQ(shown.find_first_of("\r\n\t"), std::string::npos);
  ASSERT_GT(window->m_pExplanation->GetLineCount(), 0u);
  EXPECT_EQ(std::string(window->m_pExplanation->GetLine(0)->GetText().c_str()).rfind("The plugin EchoPro running in StudioHost", 0), 0u);
  EXPECT_TRUE(LinesFit(window->m_pExplanation));
}

// Names too long for the explanation's box are cut there, with "…", so that the whole sentence shows in
// the explanation's own font and box, the host program's name included; a short name beside a long one,
// and short names, stay whole. A cut never parts a letter from its marks.
TEST_F(ReporterWindowsTest, ExplanationOfLongNamesShowsTheWholeSentence)
{
  const auto repeat = [](const std::string& unit, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i)
      text += unit;
    return text;
  };
  const std::string ellipsis = "\xE2\x80\xA6";
  const std::string mark = "\xCC\x81";
  struct Case
  {
    const char* m_what;
    std::string m_product;
    std::string m_host;
    bool m_bProductCut;
    bool m_bHostCut;
  };
  // Most long names pass the 256 bytes a shown name may keep, so they are cut by length first and
  // by the box after that. The one with combining marks is 85 times 3 bytes, 255 in all, and stays
  // just below, so there the box alone forces the cut.
  const Case cases[] = {
    { "long product", std::string(300, 'W'), "Studio Host", true, false },
    { "long host", "Echo", std::string(300, 'W'), false, true },
    { "both long, in words", repeat("Echo Pro ", 40), repeat("Studio ", 50), true, true },
    { "wide characters", repeat("\xE6\xBC\xA2\xE5\xAD\x97", 50), repeat("\xE5\xAE\xBF", 100), true, true },
    { "combining marks", repeat("e" + mark, 85), "Studio", true, false },
    { "short names", "Echo Pro", "Studio Host", false, false },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.m_what);
    std::unique_ptr<CrashReport> report =
      hc::test::MakeReport({ { "BreakpadProductDisplay", c.m_product }, { "HostProgramDisplayName", c.m_host } });
    UI::MainWindow* window = MakeMainWindow(report.get());
    UI::MultiText* explanation = window->m_pExplanation;
    const std::string text = explanation->GetText().c_str();
    EXPECT_TRUE(LinesFit(explanation)) << text;
    EXPECT_EQ(ShownWithoutBlanks(explanation), WithoutBlanks(text));
    // The box is filled, not emptied: the names keep as much as fits.
    const int lineHeight = m_pCanvas->GetFont(0u)->m_nLineHeight;
    // Guards against cutting far too much, which would satisfy the fit check as well. One line of
    // slack is allowed: a box 100 high with lines of 14 has room for 7 and must show at least 6.
    if (c.m_bProductCut || c.m_bHostCut)
    {
      EXPECT_GE(int(explanation->GetLineCount()), explanation->GetHeight() / lineHeight - 1);
    }

    // The shown names are read back out of the sentence by the fixed words around them. This works
    // because none of the names used here contains those words.
    const std::string opening = "The plugin ";
    const std::string middle = " running in ";
    const std::string closing = " has detected an error.  This could be caused by ";
    ASSERT_EQ(text.rfind(opening, 0), 0u) << text;
    const size_t hostAt = text.find(middle);
    const size_t hostEnd = text.find(closing);
    ASSERT_TRUE(hostAt != std::string::npos && hostEnd != std::string::npos && hostAt < hostEnd) << text;
    const std::string product = text.substr(opening.size(), hostAt - opening.size());
    const std::string host = text.substr(hostAt + middle.size(), hostEnd - hostAt - middle.size());
    // The product stands in the sentence twice, and both places must show the same cut.
    EXPECT_EQ(text.substr(hostEnd + closing.size()),
              product + " or other software currently in use.  Please submit this report to help Halcyra "
                        "understand your environment and improve our products.  This is extremely important to us.");

    const struct
    {
      // The name as shown is compared with its form after Util::ShownText, not with the report's
      // raw text, so that just the cutting for the box is measured.
      std::string m_shown;
      std::string m_full;
      bool m_bCut;
    } names[] = { { product, Util::ShownText(c.m_product.c_str()).c_str(), c.m_bProductCut },
                  { host, Util::ShownText(c.m_host.c_str()).c_str(), c.m_bHostCut } };
    for (const auto& name : names)
    {
      if (!name.m_bCut)
      {
        EXPECT_EQ(name.m_shown, name.m_full);
        continue;
      }
      // More than the ellipsis and one byte must remain. The check is fatal because the lines
      // below subtract the ellipsis's size from the length, which would wrap around for a shorter
      // text.
      ASSERT_GT(name.m_shown.size(), ellipsis.size() + 1) << name.m_shown;
      ASSERT_EQ(name.m_shown.compare(name.m_shown.size() - ellipsis.size(), ellipsis.size(), ellipsis), 0)
        << name.m_shown;
      const std::string kept = name.m_shown.substr(0, name.m_shown.size() - ellipsis.size());
      EXPECT_LT(kept.size() + ellipsis.size(), name.m_full.size()) << name.m_shown;
      EXPECT_EQ(name.m_full.rfind(kept, 0), 0u) << name.m_shown;
      // Looks at what follows the kept part in the full name. Had the cut fallen between an "e"
      // and its accent, the next two bytes there would be the mark.
      EXPECT_NE(name.m_full.compare(kept.size(), mark.size(), mark), 0) << "a mark parted from its letter";
    }
    m_pHost.reset();
  }
}

// The update server's versions are shown by the rule for outside text, and however long they are the
// notice keeps its second line inside the window and its link whole beside it.
TEST_F(ReporterWindowsTest, UpdateNoticeOfLongVersionsKeepsTheLinkWhole)
{
  std::unique_ptr<CrashReport> report = hc::test::MakeReport({ { "BreakpadProduct", "Echo" } });
  UI::MainWindow* window = MakeMainWindow(report.get());
  // 1,048,576 digits, far more than can be laid out or measured, so the text has to be shortened
  // before its width is taken.
  const std::string megabyte(1 << 20, '9');
  // 256 letters are as many as the long-name test lets through whole, so here the width of the
  // letters and not their number forces the cut.
  const std::string wide(256, 'W');
  struct Case
  {
    std::string m_installed;
    std::string m_available;
  };
  // The long versions come on the installed side, on the offered side and on both, since the
  // second line and the link share one row. The last case mixes line breaks, a terminal escape, a
  // bidirectional control and a byte that is not UTF-8.
  const Case cases[] = {
    { megabyte, "5.2" }, { "5.0", megabyte }, { megabyte, megabyte }, { wide, "5.2" }, { "5.0", wide },
    { "5.0\r\n\x1B[31m\xE2\x80\xAE", "5.2\t\xFF" },
  };
  for (const Case& c : cases)
  {
    window->ShowUpdateNotice(Entry(c.m_installed.c_str(), c.m_available.c_str(), "https://example.com/echo"));
    const std::string second = window->m_pUpdateExplanation2->GetText().c_str();
    UI::Hyperlink* link = window->m_pUpdateLink;
    const std::string linkText = link->GetText().c_str();
    const std::string what = c.m_installed.substr(0, 20) + " / " + c.m_available.substr(0, 20);
    EXPECT_EQ(second.rfind("version ", 0), 0u) << what;
    EXPECT_EQ(second.compare(second.size() - 9, 9, ", you may"), 0) << what << ": " << second;
    EXPECT_EQ(linkText.rfind("download version ", 0), 0u) << what;
    EXPECT_EQ(linkText.compare(linkText.size() - 6, 6, " here."), 0) << what << ": " << linkText;
    // Two versions of 256 bytes, each with a three-byte ellipsis, make 518, and the fixed words
    // add 40. That is 558, so 600 leaves some room while a megabyte that got through would fail.
    EXPECT_LE(second.size() + linkText.size(), 600u) << what;
    EXPECT_EQ((second + linkText).find_first_of("\r\n\t\x1B"), std::string::npos) << what;

    const UI::Rect line2 = window->m_pUpdateExplanation2->GetRect();
    EXPECT_EQ(line2.right - line2.left + 1, m_pCanvas->GetFont(0u)->GetStringWidth(second.c_str())) << what;
    EXPECT_TRUE(link->IsVisible()) << what;
    EXPECT_EQ(link->GetRect().left, line2.right + 6) << what;
    EXPECT_EQ(link->GetWidth(), m_pCanvas->GetFont(9u)->GetStringWidth(linkText.c_str())) << what;
    // Whole: at least as wide as its words without the version (a text too long to measure is not).
    EXPECT_GT(link->GetWidth(), m_pCanvas->GetFont(9u)->GetStringWidth("download version  here.")) << what;
    EXPECT_GT(line2.right - line2.left + 1, m_pCanvas->GetFont(0u)->GetStringWidth("version , you may")) << what;
    // The line keeps the margin of the window's other children on the right as on the left.
    EXPECT_LE(link->GetRect().right, window->GetWidth() - 1 - line2.left) << what;
  }
  // Short versions are shown whole, as they always were.
  window->ShowUpdateNotice(Entry("5.0\r\n", "5.2\x1B", "https://example.com/echo"));
  EXPECT_STREQ(window->m_pUpdateExplanation2->GetText().c_str(), "version 5.0, you may");
  EXPECT_STREQ(window->m_pUpdateLink->GetText().c_str(), "download version 5.2 here.");
}

// What a Send shows: every failure, whether the upload could not start or the server did not take it,
// in the results dialog whatever the preference says, with the reason and what the user can do; a
// success only when asked for.
TEST_F(ReporterWindowsTest, FailedSendsAreShownWhateverThePreference)
{
  // What lies at the dump's path when Send is pressed. The first two and the last leave nothing
  // there that could be sent.
  enum class Dump
  {
    None,
    Folder,
    Bytes,
    Report // the report file is named as its own dump
  };
  enum class Server
  {
    Normal,
    Failing,
    Refusing
  };
  const std::string kept = "\n\nThe crash dump file is in your crash reports folder.  You can send it to Halcyra "
                           "support yourself.";
  const std::string none = "\n\nNo crash dump was sent.  You can tell Halcyra support what happened instead.";
  const std::string error = "There was an error posting the crash report.  ";
  struct Case
  {
    const char* m_name;
    Dump m_dump;
    size_t m_size;
    Server m_server;
    bool m_bPreference;
    bool m_bShown;
    // Where the reason is known word for word, this holds the whole text and m_end is empty, which
    // matches any ending. A refused connection's reason comes from the network library and a
    // success's identifier from the server, so those rows fix just what surrounds them.
    std::string m_start; // the dialog's text starts with this and ends with m_end
    std::string m_end;
  } const cases[] = {
    { "MissingDump", Dump::None, 0, Server::Normal, false, true,
      error + "The crash dump file \"0a1b.dmp\" was not found." + none, "" },
    { "FolderAsDump", Dump::Folder, 0, Server::Normal, false, true,
      error + "The crash dump \"0a1b.dmp\" is not a file." + none, "" },
    { "TheReportAsItsDump", Dump::Report, 0, Server::Normal, false, true,
      error + "The crash dump file \"0a1b.dmp\" is the crash report itself, not a crash dump." + none, "" },
    { "EmptyDump", Dump::Bytes, 0, Server::Normal, false, true,
      error + "The crash dump file \"0a1b.dmp\" is empty." + none, "" },
    { "DumpAtTheServersLimit", Dump::Bytes, 2000000, Server::Normal, false, true,
      error + "The crash dump file is too large to send: it holds 2,000,000 bytes, and the crash server takes only "
              "files smaller than 2,000,000 bytes." + kept, "" },
    { "RefusedConnection", Dump::Bytes, 100, Server::Refusing, false, true, error, kept },
    { "ServerError", Dump::Bytes, 100, Server::Failing, false, true,
      error + "The crash server answered with HTTP status 500." + kept, "" },
    { "Success", Dump::Bytes, 100, Server::Normal, false, false, "", "" },
    { "SuccessAskedFor", Dump::Bytes, 100, Server::Normal, true, true,
      "The crash report was posted successfully.\n\nThe server ID for this crash is ", "." },
  };
  hc::test::CrashServerProcess normal;
  hc::test::CrashServerOptions failingOptions;
  failingOptions.m_mode = "500";
  hc::test::CrashServerProcess failing(failingOptions);
  ASSERT_TRUE(normal.IsRunning() && failing.IsRunning());
  hc::test::RefusingPort refusing;
  const std::string dumps = hc::test::MakeTempSubdir("dumps");
  // All rows share this path. Each starts by calling both unlink and rmdir on it, as the row
  // before may have left a file or a folder; the call that does not apply fails, and its result is
  // ignored.
  const std::string dump = dumps + "/0a1b.dmp";

  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.m_name);
    ::unlink(dump.c_str());
    ::rmdir(dump.c_str());
    if (c.m_dump == Dump::Folder)
    {
      ASSERT_EQ(::mkdir(dump.c_str(), 0700), 0);
    }
    if (c.m_dump == Dump::Bytes)
      hc::test::WriteFileBytes(dump, std::string(c.m_size, 'm'));
    // Written on every row, also when false, since the setting would otherwise stay as the row
    // before left it.
    Util::ConfigFile(m_pApplication->GetPreferenceDomain()).SetBool("ShowServerReportID", c.m_bPreference);
    const std::string url = c.m_server == Server::Refusing ? "http://127.0.0.1:" + std::to_string(refusing.GetPort())
                            : c.m_server == Server::Failing ? failing.GetBaseURL()
                                                            : normal.GetBaseURL();
    // The dump's path is put together from the folder, the ID and ".dmp". For the row that names
    // the report as its own dump, the report is written to dumps/0a1b.dmp, exactly that path,
    // after the clean-up above.
    std::unique_ptr<CrashReport> report = hc::test::MakeReport(
      { { "BreakpadProduct", "Echo" }, { "BreakpadURL", url + "/submit" }, { "MinidumpDir", dumps },
        { "MinidumpID", "0a1b" } },
      c.m_dump == Dump::Report ? "dumps/0a1b.dmp" : "fixture.report");
    UI::MainWindow* window = MakeMainWindow(report.get());

    // While the dialog runs, a timer notes what it shows and presses Quit.
    struct Seen
    {
      explicit Seen(UI::Canvas* canvas)
        : m_pCanvas(canvas)
      {
      }
      UI::Canvas* m_pCanvas;
      bool m_bShown = false;
      std::string m_text;
      bool m_bCopyVisible = false;
      bool m_bFits = false;
      // Tells a run that had to be stopped from one that ended by itself; both return from Run in
      // the same way.
      bool m_bGuardFired = false;
    } seen(m_pCanvas.get());
    // The dialog holds up the test's own code while it is open, so a timer has to look at it and
    // close it from inside the main loop. A GLib callback is a plain function, so the lambda
    // captures nothing and gets its state through the data pointer.
    const guint watch = g_timeout_add(20, [](gpointer data) -> gboolean {
      Seen* seen = static_cast<Seen*>(data);
      for (UI::Frame* frame : seen->m_pCanvas->GetFrames())
      {
        auto* results = dynamic_cast<UI::ResultsWindow*>(frame->GetRootWindow());
        if (results == nullptr)
          continue;
        seen->m_bShown = true;
        seen->m_text = results->m_pExplanation->GetText().c_str();
        seen->m_bCopyVisible = results->m_pCopyButton->IsVisible();
        seen->m_bFits = LinesFit(results->m_pExplanation);
        // The texts are noted before the click, as Quit may end the dialog. The loop is left right
        // after it, because the click may change the list of frames being walked.
        frame->SendMouseEvent(UI::kMouseLeftDown, results->m_pQuitButton, UI::Point(3, 3), 0, 0);
        frame->SendMouseEvent(UI::kMouseLeftUp, results->m_pQuitButton, UI::Point(3, 3), 0, 0);
        break;
      }
      return G_SOURCE_CONTINUE;
    }, &seen);
    // Ends a hung row after 30 seconds. Like the watch it stays installed after firing, so a
    // further Quit follows if one was not enough, and its ID is still valid when it is removed.
    const guint guard = g_timeout_add(30000, [](gpointer data) -> gboolean {
      static_cast<Seen*>(data)->m_bGuardFired = true;
      Platform::MainLoop::Quit();
      return G_SOURCE_CONTINUE;
    }, &seen);

    UI::Frame* frame = window->GetFrame();
    frame->SendMouseEvent(UI::kMouseLeftDown, window->m_pSendButton, UI::Point(3, 3), 0, 0);
    frame->SendMouseEvent(UI::kMouseLeftUp, window->m_pSendButton, UI::Point(3, 3), 0, 0);
    // Every way out quits the application; a Quit that came before this Run makes it return at once.
    m_pApplication->Run();
    // Both timers point to the local seen, so they are removed before it goes out of scope.
    g_source_remove(watch);
    g_source_remove(guard);

    EXPECT_FALSE(seen.m_bGuardFired) << "the application never quit";
    EXPECT_EQ(seen.m_bShown, c.m_bShown);
    if (c.m_bShown)
    {
      EXPECT_EQ(seen.m_text.rfind(c.m_start, 0), 0u) << seen.m_text;
      // The length is compared first, since the subtraction would wrap around for a text shorter
      // than the ending.
      EXPECT_TRUE(seen.m_text.size() >= c.m_end.size() &&
                  seen.m_text.compare(seen.m_text.size() - c.m_end.size(), c.m_end.size(), c.m_end) == 0)
        << seen.m_text;
      EXPECT_TRUE(seen.m_bFits) << "the text does not fit its place";
      // The one row with the preference set is also the one shown success, and so the one dialog
      // with an identifier to copy.
      EXPECT_EQ(seen.m_bCopyVisible, c.m_bPreference);
    }
    // The main host window's end quits the application; that Quit must not end the next row's run.
    m_pHost.reset();
    // Uses up a Quit that may still be pending. If there is one, the Run below returns for it; if
    // not, this idle callback supplies one, so Run cannot hang.
    const guint drain = g_idle_add([](gpointer) -> gboolean {
      Platform::MainLoop::Quit();
      return G_SOURCE_REMOVE;
    }, nullptr);
    m_pApplication->Run();
    // When the pending Quit came first, the idle callback may not have run and would end the next
    // row's Run. It is looked up first because it has already removed itself if it did run.
    if (GSource* left = g_main_context_find_source_by_id(nullptr, drain))
      g_source_destroy(left);
  }
  // Just the two success rows may have reached this server; a third upload would mean that a dump
  // refused at the start was sent all the same.
  EXPECT_EQ(normal.GetUploads().size(), 2u);
}

} // namespace

namespace {

// The results dialog names the crash dump the report gave as the folder lists it, cut as every shown
// name is: a report may give a name of megabytes, and the dialog's text (and its layout) would carry it
// whole; a name longer than the system allows cannot be there; a backslash is a letter of the name.
TEST_F(ReporterWindowsTest, ResultsDialogShowsTheDumpNameAsListedAndCut)
{
  struct Case
  {
    std::string id;
    bool made;
    std::string expected;
  };
  // The first name is cut after 256 letters, so the ellipsis also stands for the ".dmp" that would
  // follow. For the second a file is really made: "is empty" instead of "was not found" proves
  // that the backslash was taken as a letter and not as a folder separator.
  const Case cases[] = {
    { std::string(20000, 'n'), false,
      "The crash dump file \"" + std::string(256, 'n') + "\xE2\x80\xA6\" was not found." },
    { "a\\b", true, "The crash dump file \"a\\b.dmp\" is empty." },
  };
  for (const Case& c : cases)
  {
    const std::string dumps = hc::test::MakeTempSubdir("dump-name");
    // The temporary stream creates the file and closes it at once, which leaves it empty.
    if (c.made)
      std::ofstream(dumps + "/" + c.id + ".dmp");
    std::unique_ptr<CrashReport> report = hc::test::MakeReport(
      { { "BreakpadProduct", "Echo" }, { "BreakpadURL", "http://127.0.0.1:9/submit" }, { "MinidumpDir", dumps },
        { "MinidumpID", c.id } });
    ASSERT_TRUE(report);
    Crash::CrashReportUploader uploader;
    uploader.SetReport(report.get());
    // Start has to fail before the message is asked for, as the text and the question whether a
    // dump is kept both come from that failure. The report's URL therefore plays no part.
    ASSERT_FALSE(uploader.Start());

    UI::Frame frame(m_pCanvas.get(), nullptr, nullptr, UI::Point(0, 0), "Results Frame", UI::Rect(0, 445, 0, 270));
    auto* results = new UI::ResultsWindow(&frame, nullptr, "Results", String(), UI::GetStartFailureMessage(uploader),
                                          UI::IsDumpKept(uploader.GetStartFailure()));
    frame.SetRootWindow(results);
    const std::string text = results->m_pExplanation->GetText().c_str();
    EXPECT_NE(std::string::npos, text.find(c.expected)) << text.substr(0, 400);
    // The cut name gives a text of about 420 bytes, while the full name alone would bring 20,000.
    EXPECT_LT(text.size(), 1000u);
  }
}

} // namespace
