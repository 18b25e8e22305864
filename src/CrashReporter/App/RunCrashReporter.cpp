#include "CrashReporter/App/RunCrashReporter.h"

#include "CrashReporter/App/DisplayCentring.h"
#include "CrashReporter/App/FocusRing.h"
#include "CrashReporter/App/MainWindow.h"
#include "CrashReporter/App/MainWindowLayout.h"
#include "CrashReporter/App/ReportFate.h"
#include "CrashReporter/App/ReportFile.h"
#include "CrashReporter/App/RunEnds.h"
#include "CrashReporter/CrashReport.h"
#include "Platform/EndRequest.h"
#include "Platform/FontLookup.h"
#include "Platform/Launcher.h"
#include "Platform/ProcessEnd.h"
#include "Platform/Toolkit.h"
#include "Platform/WindowThreadWatch.h"
#include "UI/Application.h"
#include "UI/ApplicationMainWindow.h"
#include "UI/Canvas.h"
#include "UI/HostWindow.h"
#include "UI/Native/DisplayLoss.h"
#include "UI/Native/NativeLayer.h"
#include "UI/PlatformSupport.h"
#include "Util/AsideCall.h"
#include "Util/ConfigFile.h"
#include "Util/ProcessStart.h"
#include "Util/ShownName.h"
#include "Util/StandardErrorWriter.h"
#include "Util/UUID.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace UI {

void EnsureMachineID(Util::ConfigFile& preferences)
{
  const String machineID = preferences.GetString("CrashReportMachineID", String(""));
  if (!machineID.IsEmpty())
    return;
  // Reaches the disk with the run's other changes when the application's preferences close at the end,
  // not while the window waits to be shown.
  preferences.SetString("CrashReportMachineID", Util::UUID::Create().ToString());
}

} // namespace UI

namespace {

const char* const kUsage = "usage: CrashReporter CRASH-REPORT-FILE";

// The threads a run has at once, at most, with room to spare: the window's, the watches', the one that
// acts on a request to end, the toolkit's and its libraries' (the main context's, the bus's, fonts'),
// the transfers' and their name lookups', the update check's. Some of them end the process when they
// cannot be made.
const unsigned kThreadsOfARun = 16;

// The command line is judged before the display opens, so that a wrong call hears why at once, with or
// without a display, and nothing is touched. The report is opened here, once: only a regular file is
// read or removed, and a folder, a FIFO or a file larger than any report stays as it is. Null after the
// line that says why.
std::shared_ptr<UI::ReportFile> JudgeArguments(const std::vector<String>& arguments)
{
  if (arguments.empty())
  {
    Util::SayLine("%s", kUsage);
    return nullptr;
  }
  auto reportFile = std::make_shared<UI::ReportFile>(arguments[0]);
  if (reportFile->GetKind() == UI::ReportFileKind::Regular)
    return reportFile;
  // Something that looks like an option (such as --help) and names no file is a question for usage.
  if (arguments[0].StartsWith("-"))
    Util::SayLine("%s", kUsage);
  else
    Util::SayLine("%s", reportFile->RefusalLine().c_str());
  return nullptr;
}

// The environment changes before any thread starts: the C library's setenv and unsetenv are not safe
// beside a reader, and every thread of the run's may read it (the watch, fontconfig's loading thread,
// the toolkit's). Variables that make the libraries open files of their choosing go. The reporter draws
// nothing with GL, so the toolkit need not load and probe the GL driver while it opens the display. A
// choice in the environment stands; programs started later (the browser for a download link) get the
// environment as it was, explicitly, as the process's own stays as it is. Its lines come last: the
// first line said starts the writer of standard error.
void PrepareEnvironment()
{
  if (std::getenv("GDK_GL") == nullptr)
  {
    setenv("GDK_GL", "disable", 1);
    Platform::Launcher::LeaveOutOfStartedPrograms("GDK_GL");
  }
  Platform::PrepareEnvironmentForToolkit();
}

// Before anything of the toolkit's (whose own threads end the process when they cannot be made): without
// room for the threads a run has at once the run ends with a line, before the report is looked at.
// Answers the display a failed opening names: the user's own setting, the first thing to look at.
bool PrepareProcess(std::string& displayName)
{
  // main made these first; a run started by other means (a test) makes them here.
  PrepareEnvironment();
  const char* displayVariable = std::getenv("DISPLAY");
  displayName = displayVariable != nullptr ? displayVariable : "";
  // main made it before its threads; a look at a file system that stopped answering is given up on, and
  // leaves a thread behind: the threads that read the environment start after it.
  const std::string fontLine = Platform::FontLookup::SetAsideHostileConfigName();
  if (!fontLine.empty())
    Util::SayLine("%s", fontLine.c_str());
  int error = 0;
  if (Platform::TakeEndRequests(&UI::SayAskedToEnd, error) && Util::AsideCall::HasRoomFor(kThreadsOfARun, error))
    return true;
  Util::SayLine("CrashReporter: cannot start a thread (%s); the report was left as it is", std::strerror(error));
  return false;
}

// Opens the display, watched from the first moment: its loss is said from then on, in the middle of the
// toolkit's opening too. Answers whether the toolkit started, and the display with it.
bool OpenDisplay(bool& started)
{
  // Its first font needs fontconfig's configuration, which takes long to read: it is read while the
  // toolkit starts.
  Platform::FontLookup::LoadConfigInBackground();
  UI::Native::WhenDisplayIsLost(&UI::SayDisplayLost);
  // The GTK layer goes in before the application is made: the application's constructor starts the
  // test-automation bridge, whose start-up boxes (a library too old, no free port) are the layer's
  // message boxes.
  started = Platform::StartToolkit();
  return started && UI::Native::NativeLayer::Install();
}

void SayNoDisplay(bool started, const std::string& displayName)
{
  if (started)
    Util::SayLine("CrashReporter: cannot open a display");
  else if (displayName.empty())
    Util::SayLine("CrashReporter: cannot open a display: DISPLAY is not set");
  else
    Util::SayLine("CrashReporter: cannot open the display %s", Util::ShownText(displayName).c_str());
}

// Reads the report; a report that cannot be read is dealt with here, with its line, and the rest of the
// run is bounded as a whole.
bool ReadReport(UI::ReportFile& reportFile, UI::ReportFate& fate, CrashReport& report,
                Platform::WindowThreadWatch& watch)
{
  if (reportFile.Read(report))
    return true;
  watch.LastFor(UI::kEndSeconds, &UI::SayEndNotFinished);
  fate.Settle({UI::ReportFate::End::Refusal, std::string(), UI::kAskedToEndPatience, nullptr, nullptr});
  UI::NoteEnding("the last writing of the preferences");
  return false;
}

// The window and what draws it, gone once the report was dealt with.
struct Window
{
  std::unique_ptr<UI::Canvas> canvas;
  std::unique_ptr<UI::Native::HostWindow> host;
};

Window ShowWindow(const std::shared_ptr<Application>& application, CrashReport& report,
                  const std::shared_ptr<UI::ReportFate>& fate)
{
  Window shown;
  shown.canvas.reset(
    new UI::Canvas("CrashReporter", 1000, 5, "CrashReporter/app/resources", "UI/Layout", UI::Canvas::Options()));
  // The default table's indicator draws nothing; the reporter's ring shows where the keys go.
  UI::UseFocusRing(shown.canvas.get());

  const String hostName = String("%1 Host Window").Arg("CrashReporter");
  shown.host.reset(UI::Native::CreateHostWindow(shown.canvas.get(), hostName, nullptr, application->GetConfigFile()));
  const UI::Native::HostWindowStyle style(false, false, false, true, true, true, false, false);
  // The window asks the user something: a screen reader reads its explanation as it opens.
  shown.host->m_bAccessibleDialog = true;
  UI::ApplicationMainWindow::CreateMainHostWindow(
    shown.host.get(), shown.canvas.get(), hostName,
    UI::Rect(0, UI::kMainWindowClientWidth - 1, 0, UI::kMainWindowClientHeight - 1), false, "Halcyra Crash Reporter",
    false, style, true, true);

  // The frame owns the main window from here on.
  UI::MainWindow* const window = new UI::MainWindow(shown.canvas.get(), shown.host.get(), application, &report);
  // Each Send reaches the fate directly, its answer on the transfer's own thread, which holds the fate
  // for as long as it may tell it.
  window->m_pSendObserver = fate;
  window->m_ending = [fate] { fate->NoteWindowEnds(); };

  UI::Native::HostWindow& host = *shown.host;
  const UI::Rect windowRect = host.GetWindowRect();
  const UI::Rect place =
    UI::CentreOnMainDisplay(windowRect.right - windowRect.left + 1, windowRect.bottom - windowRect.top + 1);
  host.SetWindowRect(place.left, place.top, place.right - place.left + 1, place.bottom - place.top + 1);
  host.BringToFront(true, true);
  return shown;
}

// Runs the loop until the window quits or closes; answers its exit code.
int RunLoop(Application& application, UI::Native::HostWindow& host, UI::ReportFate& fate)
{
  const int exitCode = application.Run();
  fate.NoteWindowEnds();
  // Quit takes the window away at once; what is left to end (a transfer, the update check) never keeps
  // it on screen.
  host.Hide();
  return exitCode;
}

// Every way out of the loop ends here: Ignore, the upload, a failed start, closing, Quit. A report that
// stays would be offered, and after a Send sent, again: that is said, and the run fails. From here on
// the loop no longer turns: the rest of the run, up to the process's end, is bounded as a whole. An end
// that claimed the process's end meanwhile (a request to end acted on) settles the report itself and
// ends the process.
int DealWithReport(UI::ReportFate& fate, Platform::WindowThreadWatch& watch, int exitCode)
{
  watch.LastFor(UI::kEndSeconds, &UI::SayEndNotFinished);
  if (Platform::IsTheEndClaimed())
    UI::EndTheRun(exitCode, false);
  // Claimed only with a line to say, and then for the status the run ends with; without exit-time
  // cleanup, which a thread not yet released (an update check's lookup) could hold.
  const auto claim = [exitCode](const UI::ReportFate::Settled& settled) {
    return Platform::ClaimTheEnd(Platform::EndKind::Main, Platform::EndWay::AtOnce(settled.kept ? 1 : exitCode),
                                 UI::kAskedToEndBound);
  };
  const UI::ReportFate::Settled settled =
    fate.Settle({UI::ReportFate::End::Window, std::string(), UI::kAskedToEndPatience, claim, nullptr});
  UI::LetGoOfLocksAfter(settled);
  return settled.kept ? 1 : exitCode;
}

void End(Window& window, std::unique_ptr<CrashReport>& report, std::shared_ptr<Application>& application)
{
  UI::NoteEnding("the closing of the window");
  window.host.reset();
  window.canvas.reset();
  report.reset();
  UI::NoteEnding("the last writing of the preferences");
  application.reset();
}

} // namespace

bool StartProcess()
{
  // The standard streams the starter closed are opened first, so that none of the descriptors the catching
  // of requests to end makes takes their numbers (a line to standard output would be read as a request);
  // and the writes that cannot land are handled before the starter's mask is let go of, so that one such
  // signal pending behind it is no end.
  Util::PrepareProcessStart();
  Platform::CatchEndRequests();
  // Its look is made on a thread that has ended before the name is taken out (one held in a file system
  // that stopped answering is given up on, and reads no environment); its line is said once the other
  // changes, whose own lines come last, are made.
  const std::string fontLine = Platform::FontLookup::SetAsideHostileConfigName();
  PrepareEnvironment();
  if (!fontLine.empty())
    Util::SayLine("%s", fontLine.c_str());
  int threadError = 0;
  if (Util::StandardErrorWriter::Start() && Platform::TakeEndRequests(&UI::SayAskedToEnd, threadError))
    return true;
  Util::SayLine("CrashReporter: cannot start a thread (%s); the report was left as it is",
                std::strerror(threadError != 0 ? threadError : EAGAIN));
  return false;
}

int RunCrashReporter(const std::vector<String>& arguments)
{
  std::string displayName;
  if (!PrepareProcess(displayName))
    return 1;
  // From here on the window's thread is watched: the report's own look and open go to its file system,
  // which may have stopped answering, and the toolkit and the libraries under it read files of the
  // user's environment and folders that no bound of ours reaches.
  Platform::WindowThreadWatch watch(UI::StuckTick(), UI::StuckTicks(), &UI::SayStuckAndEnd);
  const std::shared_ptr<UI::ReportFile> reportFile = JudgeArguments(arguments);
  if (!reportFile)
    return 1;
  // A request to end that came before the report was opened ends the process, the report untouched.
  const std::shared_ptr<UI::ReportFate> fate = UI::RunFate();
  if (!fate->TakeReport(reportFile))
    return 1;
  UI::NoteEnding("the report's removal");

  bool started = false;
  const bool displayed = OpenDisplay(started);
  // Made before the application, so gone after it: whatever returns, once the application (and the last
  // writing of its preferences) has gone, what is left of the run is the program's own end.
  struct ProgramEnd
  {
    ~ProgramEnd() { UI::NoteEnding("the program's end"); }
  } programEnd;
  std::shared_ptr<Application> application = std::make_shared<Application>("Halcyra", "CrashReporter");
  // Without a display there is nothing to show: the report stays for a later run.
  if (!displayed)
  {
    SayNoDisplay(started, displayName);
    return 1;
  }
  // The layer was installed before there was an application menu to put in the menu bar.
  UI::Native::NativeLayer::InstallApplicationMenu();

  std::unique_ptr<CrashReport> report(new CrashReport());
  if (!ReadReport(*reportFile, *fate, *report, watch))
    return 1;
  UI::EnsureMachineID(*application->GetConfigFile());

  Window window = ShowWindow(application, *report, fate);
  int exitCode = RunLoop(*application, *window.host, *fate);
  exitCode = DealWithReport(*fate, watch, exitCode);
  End(window, report, application);
  return exitCode;
}
