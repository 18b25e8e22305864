#include "CrashReporter/App/RunCrashReporter.h"

#include "CrashReporter/App/DisplayCentring.h"
#include "CrashReporter/App/FocusRing.h"
#include "CrashReporter/App/MainWindow.h"
#include "CrashReporter/App/MainWindowLayout.h"
#include "CrashReporter/App/ReportFile.h"
#include "CrashReporter/CrashReport.h"
#include "Platform/EndRequest.h"
#include "Platform/FontLookup.h"
#include "Platform/Launcher.h"
#include "Platform/Toolkit.h"
#include "Platform/WindowThreadWatch.h"
#include "UI/Application.h"
#include "UI/ApplicationMainWindow.h"
#include "UI/Canvas.h"
#include "UI/HostWindow.h"
#include "UI/Native/DisplayLoss.h"
#include "UI/Native/NativeLayer.h"
#include "UI/PlatformSupport.h"
#include "Util/ConfigFile.h"
#include "Util/ShownName.h"
#include "Util/UUID.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

const char* const kUsage = "usage: CrashReporter CRASH-REPORT-FILE";

// How long the window's thread may stay away from its loop before the run is given up: far longer than
// anything the reporter does there (the largest report reads in seconds, and fontconfig scans a few
// thousand fonts no cache knows yet in some more).
std::chrono::milliseconds g_stuckTick(1000);
unsigned g_stuckTicks = 60;

// How long the end of a run may take once the window has gone (or the report turned out unreadable),
// in the watch's ticks of a second: the report's removal, the last writing of the preferences (which
// waits at most a second for their lock), the update check's release (0.3 s) and a clipboard manager
// (2 s) take far less. A read that never ends (a file of a hung network or user-space file system)
// would otherwise keep the process, and the preferences' lock with it, for good.
const unsigned kEndSeconds = 10;

// Set once the window has closed and the report was dealt with.
std::atomic<bool> g_bReportDealtWith{false};
// What the end of the run is doing, and what became of the report when no line has said it yet, for
// the line that says the end did not finish.
std::atomic<const char*> g_pEnding{"the report's removal"};
std::atomic<const char*> g_pReportFate{""};
// Set once the crash server took the report.
std::atomic<bool> g_bReportSent{false};
// Taken by the one who removes the report: the end of the run, or a display lost after the Send.
std::atomic<bool> g_bRemovalTaken{false};
// The run's report file, while the window may be up.
std::atomic<UI::ReportFile*> g_pReportFile{nullptr};

// Held by whoever settles what becomes of the report: the end of the run, a lost display, a request to
// end. The one who comes second finds it settled.
std::mutex g_fateLock;

// How long a run that ends from outside waits for the removal of a report the crash server took: the
// report's folder may be on a file system that has stopped answering, and the process must still end.
const auto kSentRemovalPatience = std::chrono::seconds(2);

// Removes the report once the crash server took it, on a thread of its own, waited for at most
// kSentRemovalPatience; answers the line to print (empty when it went as it should).
String RemoveSentReport(UI::ReportFile& reportFile)
{
  struct Outcome
  {
    std::mutex mutex;
    std::condition_variable done;
    bool bDone = false;
    String said;
  };
  const auto outcome = std::make_shared<Outcome>();
  const auto remove = [outcome, &reportFile] {
    bool kept = false;
    const String said = reportFile.RemoveAfterWindow(kept);
    std::lock_guard<std::mutex> guard(outcome->mutex);
    outcome->said = said;
    outcome->bDone = true;
    outcome->done.notify_all();
  };
  try
  {
    // Never joined: the process ends right after this, whether or not the removal came back.
    std::thread(remove).detach();
  }
  catch (const std::system_error&)
  {
    remove();
  }
  std::unique_lock<std::mutex> lock(outcome->mutex);
  if (!outcome->done.wait_for(lock, kSentRemovalPatience, [&outcome] { return outcome->bDone; }))
    return "CrashReporter: the report's removal did not finish within 2 seconds; it may stay and be sent again";
  return outcome->said;
}

// The run ends from outside (why: the display went away, a signal asked it to end, the window's thread
// stopped coming back) and the process right after this. While the window is up or a Send runs, nothing
// has removed the report yet, so the report and its minidump wait for the next run. Once the crash
// server took the report it is removed here, or the next run would send it again: only calls on the
// descriptors the report file holds, nothing of the toolkit, whose display may be gone.
void SayRunEndsFromOutside(const std::string& why)
{
  std::lock_guard<std::mutex> lock(g_fateLock);
  UI::ReportFile* const reportFile = g_pReportFile.load();
  if (g_bReportDealtWith.load())
    Util::SayLine("CrashReporter: %s", why.c_str());
  else if (!g_bReportSent.load() || reportFile == nullptr)
    Util::SayLine("CrashReporter: %s; the report was kept", why.c_str());
  else
  {
    Util::SayLine("CrashReporter: %s after the report was sent", why.c_str());
    if (!g_bRemovalTaken.exchange(true))
    {
      const String said = RemoveSentReport(*reportFile);
      if (!said.IsEmpty())
        Util::SayLine("%s", said.c_str());
    }
  }
}

// The X server went away (ended, or closed the connection).
void SayDisplayLost(const char* displayName)
{
  SayRunEndsFromOutside(std::string("the display ") + Util::ShownText(std::string(displayName)) + " went away");
}

// SIGTERM, SIGINT or SIGHUP: the session ends, the terminal closed, Ctrl+C. The process then ends by the
// signal.
void SayAskedToEnd(int signal)
{
  const char* const name = sigabbrev_np(signal);
  SayRunEndsFromOutside(std::string("ended by SIG") + (name != nullptr ? name : std::to_string(signal).c_str()));
}

// The window's thread waits for good: in a library's plain open of a file it was told of (a FIFO), on a
// display or bus that stopped answering, in the reporter's own read. The process ends with the line
// every exit with 1 has, which names what the thread waits for where that can be told.
void SayStuckAndEnd(const Platform::ThreadWait& wait)
{
  const long long seconds = static_cast<long long>(g_stuckTick.count()) * g_stuckTicks / 1000;
  const std::string waits = wait.Describe();
  std::string why = "the window's thread has not come back for " + std::to_string(seconds) + " seconds";
  if (!waits.empty())
    why += ": it " + waits;
  SayRunEndsFromOutside(why);
  std::fflush(nullptr);
  std::_Exit(1);
}

// The end of the run did not finish within its bound: the process ends with the line every exit with 1
// has. No other stream is flushed: the thread that is held may hold a stream's lock.
void SayEndNotFinished()
{
  Util::SayLine("CrashReporter: %s did not finish within %u seconds%s", g_pEnding.load(), kEndSeconds,
                g_pReportFate.load());
  std::_Exit(1);
}

} // namespace

void SetStuckPatienceForTesting(std::chrono::milliseconds tick, unsigned ticks)
{
  g_stuckTick = tick;
  g_stuckTicks = ticks;
}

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

int RunCrashReporter(const std::vector<String>& arguments)
{
  // The command line is judged before anything starts, so that a wrong call hears why at once, with or
  // without a display, and nothing is touched.
  if (arguments.empty())
  {
    Util::SayLine("%s", kUsage);
    return 1;
  }
  // Opened here, once: only a regular file is read or removed, and a folder, a FIFO or a file larger than
  // any report stays as it is.
  UI::ReportFile reportFile(arguments[0]);
  g_bReportDealtWith.store(false);
  g_bReportSent.store(false);
  g_bRemovalTaken.store(false);
  if (reportFile.GetKind() != UI::ReportFileKind::Regular)
  {
    // Something that looks like an option (such as --help) and names no file is a question for usage.
    if (arguments[0].StartsWith("-"))
      Util::SayLine("%s", kUsage);
    else
      Util::SayLine("%s", reportFile.RefusalLine().c_str());
    return 1;
  }

  // The environment changes here, while the process has this one thread: the watch, fontconfig's
  // loading thread and the toolkit's threads read it, and the C library's setenv and unsetenv are not
  // safe beside a reader. Variables that make the libraries open files of their choosing go first.
  Platform::PrepareEnvironmentForToolkit();
  Platform::FontLookup::SetAsideHostileConfigName();
  // The display a failed opening names: the user's own setting, the first thing to look at.
  const char* displayVariable = std::getenv("DISPLAY");
  const std::string displayName = displayVariable != nullptr ? displayVariable : "";
  // The reporter draws nothing with GL, so the toolkit need not load and probe the GL driver while it
  // opens the display. A choice in the environment stands; programs started later (the browser for a
  // download link) get the environment as it was, explicitly, as the process's own stays as it is.
  if (std::getenv("GDK_GL") == nullptr)
  {
    setenv("GDK_GL", "disable", 1);
    Platform::Launcher::LeaveOutOfStartedPrograms("GDK_GL");
  }

  // A request to end (the session's end, a closed terminal) says what became of the report, and takes a
  // report the crash server took along, as a lost display does.
  Platform::WhenAskedToEnd(&SayAskedToEnd);

  // From here on the window's thread is watched: the toolkit and the libraries under it read files of
  // the user's environment and folders that no bound of ours reaches.
  Platform::WindowThreadWatch watch(g_stuckTick, g_stuckTicks, &SayStuckAndEnd);

  // Its first font needs fontconfig's configuration, which takes long to read: it is read while the
  // toolkit starts.
  Platform::FontLookup::LoadConfigInBackground();
  // From the first moment the display is open, in the middle of the toolkit's opening too, its loss is
  // said.
  UI::Native::WhenDisplayIsLost(&SayDisplayLost);
  // The GTK layer goes in before the application is made: the application's constructor starts the
  // test-automation bridge, whose start-up boxes (a library too old, no free port) are the layer's
  // message boxes.
  const bool started = Platform::StartToolkit();
  const bool displayed = started && UI::Native::NativeLayer::Install();
  // Made before the application, so gone after it: whatever returns, once the application (and the last
  // writing of its preferences) has gone, what is left of the run is the program's own end.
  struct ProgramEnd
  {
    ~ProgramEnd() { g_pEnding.store("the program's end"); }
  } programEnd;
  std::shared_ptr<Application> application = std::make_shared<Application>("Halcyra", "CrashReporter");
  // Without a display there is nothing to show: the report stays for a later run.
  if (!displayed)
  {
    if (started)
      Util::SayLine("CrashReporter: cannot open a display");
    else if (displayName.empty())
      Util::SayLine("CrashReporter: cannot open a display: DISPLAY is not set");
    else
      Util::SayLine("CrashReporter: cannot open the display %s", Util::ShownText(displayName).c_str());
    return 1;
  }
  // The layer was installed before there was an application menu to put in the menu bar.
  UI::Native::NativeLayer::InstallApplicationMenu();

  std::unique_ptr<CrashReport> report(new CrashReport());
  if (!reportFile.Read(*report))
  {
    watch.LastFor(kEndSeconds, &SayEndNotFinished);
    String said;
    {
      std::lock_guard<std::mutex> lock(g_fateLock);
      said = reportFile.Refuse();
      g_bReportDealtWith.store(true);
    }
    Util::SayLine("%s", said.c_str());
    g_pEnding.store("the last writing of the preferences");
    return 1;
  }

  UI::EnsureMachineID(*application->GetConfigFile());

  std::unique_ptr<UI::Canvas> canvas(
    new UI::Canvas("CrashReporter", 1000, 5, "CrashReporter/app/resources", "UI/Layout", UI::Canvas::Options()));
  // The default table's indicator draws nothing; the reporter's ring shows where the keys go.
  UI::UseFocusRing(canvas.get());

  const String hostName = String("%1 Host Window").Arg("CrashReporter");
  std::unique_ptr<UI::Native::HostWindow> host(
    UI::Native::CreateHostWindow(canvas.get(), hostName, nullptr, application->GetConfigFile()));
  const UI::Native::HostWindowStyle style(false, false, false, true, true, true, false, false);
  UI::ApplicationMainWindow::CreateMainHostWindow(host.get(), canvas.get(), hostName,
                                                  UI::Rect(0, UI::kMainWindowClientWidth - 1, 0, UI::kMainWindowClientHeight - 1), false,
                                                  "Halcyra Crash Reporter", false, style, true, true);

  // The frame owns the main window from here on.
  UI::MainWindow* const window = new UI::MainWindow(canvas.get(), host.get(), application, report.get());
  g_pReportFile.store(&reportFile);
  window->m_reportSent.Connect([] { g_bReportSent.store(true); });

  const UI::Rect windowRect = host->GetWindowRect();
  const UI::Rect place = UI::CentreOnMainDisplay(windowRect.right - windowRect.left + 1,
                                                 windowRect.bottom - windowRect.top + 1);
  host->SetWindowRect(place.left, place.top, place.right - place.left + 1, place.bottom - place.top + 1);
  host->BringToFront(true, true);

  int exitCode = application->Run();
  // Quit takes the window away at once; what is left to end (a transfer, the update check) never
  // keeps it on screen.
  host->Hide();

  // Every way out of the loop ends here: Ignore, the upload, a failed start, closing, Quit. A report
  // that stays would be offered, and after a Send sent, again: that is said, and the run fails.
  // From here on the loop no longer turns: the rest of the run, up to the process's end, is bounded as
  // a whole.
  watch.LastFor(kEndSeconds, &SayEndNotFinished);
  bool kept = false;
  String said;
  {
    std::lock_guard<std::mutex> lock(g_fateLock);
    said = g_bRemovalTaken.exchange(true) ? String() : reportFile.RemoveAfterWindow(kept);
    if (said.IsEmpty())
      g_pReportFate.store("; the report was removed");
    g_bReportDealtWith.store(true);
    g_pReportFile.store(nullptr);
  }
  if (!said.IsEmpty())
    Util::SayLine("%s", said.c_str());
  if (kept)
    exitCode = 1;

  g_pEnding.store("the closing of the window");
  host.reset();
  canvas.reset();
  report.reset();
  g_pEnding.store("the last writing of the preferences");
  application.reset();
  return exitCode;
}
