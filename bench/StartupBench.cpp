// Start-up of the Release reporter (with an ordinary report, with 10 MB ones and with the costliest of
// the largest it takes) against a minimal GTK 3 program (bench/peer): the time from the process start
// to the first frame on the screen (a background pixel reads the banner colour 0xCDCDCD), the peak
// resident memory (VmHWM) at that moment, and the processor time the program's threads spent until
// then (less disturbed than the elapsed time when the machine is busy). A report the reporter refuses
// shows no window: there the time runs to its exit, and the peak is the one the system kept for it.
// Needs a display (run under xvfb-run); both programs run side by side in one run so the ratio is read
// from one report.
#include "CrashReporter/CrashReport.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const unsigned long kBannerColor = 0xCDCDCD;
// A point of the client area that only the background covers, in both programs.
const int kProbeX = 5;
const int kProbeY = 300;

int IgnoreXErrors(Display*, XErrorEvent*)
{
  return 0;
}

std::string MakeFolder()
{
  char pattern[] = "/tmp/hc-startup-XXXXXX";
  const char* folder = mkdtemp(pattern);
  return folder ? folder : "/tmp";
}

// What a report holds besides its few ordinary records.
enum class ReportBulk
{
  Ordinary,
  // 10 MB of short records, as a host that notes everything writes them.
  ManyRecords,
  // A product name of 10 MB.
  HugeProductName,
  // The largest report the reporter reads (CrashReport::kMaxFileBytes), all of it records of the
  // smallest size that holds a value: a key of three bytes, its length and one byte.
  SmallestRecordsFillingTheBound,
  // As many of those records as a report may hold (CrashReport::kMaxRecords), the rest of the largest
  // report in the value of the last one.
  MostRecordsFillingTheBound,
  // The largest report, nearly all of it the product's name, which the window shows.
  ProductNameFillingTheBound
};

void WriteRecord(std::ofstream& out, const std::string& key, const std::string& value)
{
  out << key << "\n" << value.size() + 1 << "\n" << value << '\0' << "\n";
}

std::string RecordBytes(const std::string& key, const std::string& value)
{
  return key + "\n" + std::to_string(value.size()) + "\n" + value;
}

// A record of the smallest kind, its key the number i in three bytes (any byte but the line feed and
// zero): "KKK\n1\nv". The next key follows the value directly.
void AppendSmallestRecord(std::string& bytes, unsigned i)
{
  const auto digit = [](unsigned d) { return char(d < 9 ? d + 1 : d + 2); };
  const unsigned kBase = 254;
  bytes += digit(i / (kBase * kBase) % kBase);
  bytes += digit(i / kBase % kBase);
  bytes += digit(i % kBase);
  bytes += "\n1\nv";
}

// Ends the report with a record whose value takes it to exactly total bytes, the value's last byte last.
void FillTo(std::string& bytes, size_t total, const std::string& key, char fill, char last)
{
  bytes += key + "\n";
  size_t digits = 1;
  while (std::to_string(total - bytes.size() - digits - 1).size() != digits)
    ++digits;
  bytes += std::to_string(total - bytes.size() - digits - 1) + "\n";
  bytes.resize(total - 1, fill);
  bytes += last;
}

// The largest reports, of exactly CrashReport::kMaxFileBytes bytes.
std::string WriteFullReport(const std::string& path, ReportBulk bulk)
{
  const size_t total = size_t(CrashReport::kMaxFileBytes);
  std::string bytes = RecordBytes("BreakpadURL", std::string("http://127.0.0.1:9/submit") + '\0') +
                      RecordBytes("BreakpadVersion", std::string("1.0") + '\0');
  bytes.reserve(total);
  if (bulk == ReportBulk::ProductNameFillingTheBound)
    FillTo(bytes, total, "BreakpadProduct", 'P', '\0');
  else
  {
    bytes += RecordBytes("BreakpadProduct", std::string("Bench") + '\0');
    // The three above and the filler are records too.
    const unsigned records = bulk == ReportBulk::MostRecordsFillingTheBound ? unsigned(CrashReport::kMaxRecords) - 4
                                                                            : ~0u;
    for (unsigned i = 0; i < records && bytes.size() + 64 <= total; ++i)
      AppendSmallestRecord(bytes, i);
    FillTo(bytes, total, "Filler", 'f', 'f');
  }
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  return path;
}

// A report the reporter can read: no update check, no upload.
std::string WriteReport(const std::string& folder, ReportBulk bulk)
{
  const std::string path = folder + "/bench.report";
  if (bulk == ReportBulk::SmallestRecordsFillingTheBound || bulk == ReportBulk::MostRecordsFillingTheBound ||
      bulk == ReportBulk::ProductNameFillingTheBound)
    return WriteFullReport(path, bulk);
  std::ofstream out(path, std::ios::binary);
  std::string product = "Bench";
  if (bulk == ReportBulk::HugeProductName)
    product = std::string(10000000, 'P');
  const std::string records[][2] = { { "BreakpadProduct", product }, { "BreakpadVersion", "1.0" },
                                     { "BreakpadURL", "http://127.0.0.1:9/submit" } };
  for (const auto& record : records)
    WriteRecord(out, record[0], record[1]);
  if (bulk == ReportBulk::ManyRecords)
  {
    const std::string value(100, 'v');
    for (int i = 0; i < 90000; ++i)
      WriteRecord(out, "Filler" + std::to_string(i), value);
  }
  return path;
}

// The program is started by a shell that leaves it at once: a process forked from the benchmark's own
// would carry the benchmark's resident memory at the fork as its peak (the system keeps the larger across
// the exec), and that is all that is measured of a program that exits at once, as on a refusal, while
// the benchmark's process has grown large by the benchmarks before. The program is forked from the small
// shell instead, and becomes this process's child when the shell leaves (this process is the reaper of
// its orphaned descendants), so it is waited for and read as a child. Returns 0 when it cannot start.
pid_t Spawn(const std::vector<std::string>& command, const std::string& folder)
{
  static const bool reaper = prctl(PR_SET_CHILD_SUBREAPER, 1L) == 0;
  int told[2];
  if (!reaper || pipe2(told, O_CLOEXEC) != 0)
    return 0;
  const pid_t shell = fork();
  if (shell != 0)
  {
    ::close(told[1]);
    std::string number;
    char c = 0;
    while (shell > 0 && ::read(told[0], &c, 1) == 1 && c != '\n')
      number += c;
    ::close(told[0]);
    if (shell > 0)
      waitpid(shell, nullptr, 0);
    return number.empty() ? 0 : pid_t(std::strtol(number.c_str(), nullptr, 10));
  }
  // The shell writes the program's process number to descriptor 3; the program does not keep it.
  if (dup2(told[1], 3) != 3)
    _exit(127);
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
  setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
  setenv("GDK_BACKEND", "x11", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  std::vector<const char*> argv = { "/bin/sh", "-c", "\"$@\" 3>&- & echo $! >&3", "sh" };
  for (const std::string& argument : command)
    argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  execv(argv[0], const_cast<char* const*>(argv.data()));
  _exit(127);
}

Window FindWindow(Display* display, Window parent, const std::string& title)
{
  Window root = 0, parentOut = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &parentOut, &children, &count))
    return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i)
  {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name)
    {
      if (title == name)
        found = children[i];
      XFree(name);
    }
  }
  if (children)
    XFree(children);
  return found;
}

bool ShowsBanner(Display* display, Window window)
{
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
    return false;
  XImage* image = XGetImage(display, window, kProbeX, kProbeY, 1, 1, AllPlanes, ZPixmap);
  if (!image)
    return false;
  const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel == kBannerColor;
}

long PeakResidentKiB(pid_t pid)
{
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0)
      return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

// Nanoseconds on the processor, summed over the process's threads (the first field of each schedstat).
double ProcessorMilliseconds(pid_t pid)
{
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* folder = opendir(tasks.c_str());
  if (!folder)
    return 0;
  double nanoseconds = 0;
  while (const dirent* entry = readdir(folder))
  {
    if (entry->d_name[0] == '.')
      continue;
    std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
    double onProcessor = 0;
    if (schedstat >> onProcessor)
      nanoseconds += onProcessor;
  }
  closedir(folder);
  return nanoseconds / 1e6;
}

// What a run of the reporter ends in: its window, or a refusal (one line and exit 1, no window).
enum class Outcome
{
  Window,
  Refusal
};

void MeasureStartup(benchmark::State& state, const std::vector<std::string>& command, const std::string& title,
                    bool withReport, ReportBulk bulk = ReportBulk::Ordinary, Outcome expected = Outcome::Window)
{
  // A virtual display resets when its last client leaves, as the previous benchmark's did: for a moment
  // it takes no connection.
  Display* display = XOpenDisplay(nullptr);
  for (int attempt = 0; !display && attempt < 20; ++attempt)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    display = XOpenDisplay(nullptr);
  }
  if (!display)
  {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  XSetErrorHandler(IgnoreXErrors);
  const Window root = DefaultRootWindow(display);
  double totalKiB = 0;
  double totalProcessorMs = 0;
  for (auto _ : state)
  {
    const std::string folder = MakeFolder();
    std::vector<std::string> arguments = command;
    if (withReport)
      arguments.push_back(WriteReport(folder, bulk));
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = Spawn(arguments, folder);
    if (pid <= 0)
    {
      state.SkipWithError("the program could not be started");
      break;
    }
    bool shown = false;
    bool exited = false;
    int status = 0;
    struct rusage usage = {};
    const auto deadline = started + std::chrono::seconds(20);
    while (!shown && !exited && std::chrono::steady_clock::now() < deadline)
    {
      exited = wait4(pid, &status, WNOHANG, &usage) == pid;
      const Window window = exited ? 0 : FindWindow(display, root, title);
      shown = window && ShowsBanner(display, window);
      if (!shown && !exited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto elapsed = std::chrono::steady_clock::now() - started;
    if (exited)
    {
      // The system keeps the peak and the processor time of a process that ended.
      totalKiB += double(usage.ru_maxrss);
      totalProcessorMs += (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1e3 +
                          (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1e3;
    }
    else
    {
      totalKiB += double(PeakResidentKiB(pid));
      totalProcessorMs += ProcessorMilliseconds(pid);
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    std::system(("rm -rf '" + folder + "'").c_str());
    if (expected == Outcome::Window && !shown)
    {
      state.SkipWithError(exited ? "the program ended without a window" : "the window did not show the banner colour");
      break;
    }
    if (expected == Outcome::Refusal && (!exited || !WIFEXITED(status) || WEXITSTATUS(status) != 1))
    {
      state.SkipWithError("the report was not refused (no exit with 1)");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
  }
  state.counters["VmHWM_KiB"] = benchmark::Counter(totalKiB / double(state.iterations()));
  state.counters["CPU_ms"] = benchmark::Counter(totalProcessorMs / double(state.iterations()));
  XCloseDisplay(display);
}

void BM_Startup_Reporter(benchmark::State& state)
{
  MeasureStartup(state, { HC_REPORTER_EXE }, "Halcyra Crash Reporter", true);
}

// Reading the report comes before any window: a large one must not hold the window back.
void BM_Startup_Reporter_10MBOfRecords(benchmark::State& state)
{
  MeasureStartup(state, { HC_REPORTER_EXE }, "Halcyra Crash Reporter", true, ReportBulk::ManyRecords);
}

void BM_Startup_Reporter_10MBProductName(benchmark::State& state)
{
  MeasureStartup(state, { HC_REPORTER_EXE }, "Halcyra Crash Reporter", true, ReportBulk::HugeProductName);
}

// The costliest reports of the largest size: the window (or the refusal, for more records than a report
// may hold) must come within 3 s and 300 MB.
void BM_Startup_Reporter_64MiBOfSmallestRecords(benchmark::State& state)
{
  MeasureStartup(state, { HC_REPORTER_EXE }, "Halcyra Crash Reporter", true,
                 ReportBulk::SmallestRecordsFillingTheBound, Outcome::Refusal);
}

void BM_Startup_Reporter_64MiBOfMostRecords(benchmark::State& state)
{
  MeasureStartup(state, { HC_REPORTER_EXE }, "Halcyra Crash Reporter", true, ReportBulk::MostRecordsFillingTheBound);
}

void BM_Startup_Reporter_64MiBProductName(benchmark::State& state)
{
  MeasureStartup(state, { HC_REPORTER_EXE }, "Halcyra Crash Reporter", true, ReportBulk::ProductNameFillingTheBound);
}

void BM_Startup_MinimalGtk(benchmark::State& state)
{
  MeasureStartup(state, { HC_MINIMAL_GTK_EXE }, "Minimal GTK Window", false);
}

} // namespace

BENCHMARK(BM_Startup_Reporter)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Startup_Reporter_10MBOfRecords)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Startup_Reporter_10MBProductName)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Startup_Reporter_64MiBOfSmallestRecords)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Startup_Reporter_64MiBOfMostRecords)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Startup_Reporter_64MiBProductName)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Startup_MinimalGtk)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
