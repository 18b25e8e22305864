#include "CrashReporter/App/ReportFile.h"
#include "CrashReporter/App/RunCrashReporter.h"
#include "Platform/Toolkit.h"

#include "FuseFixture.h"
#include "TestEnvironment.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Every change of this test program's environment goes through these, the libraries' included (they
// call the C library's functions, which the program's own definitions stand in for). While counting,
// each change notes how many threads that may read the environment the process has at that moment.
namespace {

std::atomic<bool> g_bCountingThreads{false};
// Every thread counts, those that never read the environment too: for main's start, which starts them
// only once the environment is as the run needs it.
std::atomic<bool> g_bCountingEveryThread{false};
std::atomic<int> g_changesBesideThreads{0};
// Written only while the process has no other thread that reads the environment.
std::set<std::string> g_changed;

// The threads the process starts first, before its environment changes, which never read it: the one
// writer of standard error and the taker of requests to end.
bool ReadsNoEnvironment(const std::string& task)
{
  char name[32] = {};
  const int descriptor = open(("/proc/self/task/" + task + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0)
    return false;
  const ssize_t length = read(descriptor, name, sizeof(name) - 1);
  close(descriptor);
  const std::string comm(name, length > 0 ? size_t(length) : 0);
  return comm == "hc-line-writer\n" || comm == "hc-end-request\n";
}

size_t ThreadsNow()
{
  size_t count = 0;
  if (DIR* tasks = opendir("/proc/self/task"))
  {
    while (const dirent* entry = readdir(tasks))
      count += entry->d_name[0] != '.' && (g_bCountingEveryThread.load() || !ReadsNoEnvironment(entry->d_name));
    closedir(tasks);
  }
  return count;
}

void Note(const char* name)
{
  if (!g_bCountingThreads.load())
    return;
  const size_t threads = ThreadsNow();
  if (threads > 1)
  {
    ++g_changesBesideThreads;
    std::fprintf(stderr, "%s changed while %zu threads ran\n", name, threads);
    return;
  }
  g_changed.insert(std::string(name, std::strcspn(name, "=")));
}

template <class Function>
Function Next(const char* name)
{
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" __attribute__((visibility("default"))) int setenv(const char* name, const char* value, int replace)
{
  Note(name);
  static const auto next = Next<int (*)(const char*, const char*, int)>("setenv");
  return next(name, value, replace);
}

extern "C" __attribute__((visibility("default"))) int unsetenv(const char* name)
{
  // Taking out what is not there changes nothing.
  if (std::getenv(name) != nullptr)
    Note(name);
  static const auto next = Next<int (*)(const char*)>("unsetenv");
  return next(name);
}

extern "C" __attribute__((visibility("default"))) int putenv(char* text)
{
  Note(text);
  static const auto next = Next<int (*)(char*)>("putenv");
  return next(text);
}

// The reporter changes its environment (the variables that would make the libraries open files of
// their choosing go, and GL is turned off) only while no other thread that reads it runs: the C
// library's setenv and unsetenv are not safe beside another thread reading the environment, and the
// window-thread watch, fontconfig's loading thread and the toolkit's threads all start as it starts.
// The start runs up to the report's read (a report that cannot be read ends it there), in a process of
// its own.
TEST(ReporterStartTest, TheEnvironmentChangesOnlyWhileNoThreadReadsIt)
{
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer keeps a thread of its own once the process started its first";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string folder = hc::test::TempDir();
  const std::string report = folder + "/crash.report";
  hc::test::WriteFileBytes(report, "BreakpadProduct\n4000\nshort\n");
  const std::string fifo = folder + "/fonts.conf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EXIT(
    {
      for (const char* variable : {"OPENSSL_CONF", "SSLKEYLOGFILE", "GNUTLS_SYSTEM_PRIORITY_FILE"})
        setenv(variable, fifo.c_str(), 1);
      setenv("FONTCONFIG_FILE", fifo.c_str(), 1);
      // As a desktop that shows the program starting sets it; the toolkit takes it out.
      setenv("DESKTOP_STARTUP_ID", "hc-test_TIME0", 1);
      unsetenv("GDK_GL");
      g_bCountingThreads.store(true);
      RunCrashReporter({String(report.c_str())});
      g_bCountingThreads.store(false);
      // Each change the start makes was seen, or the test proves nothing.
      bool seen = true;
      for (const char* variable :
           {"OPENSSL_CONF", "SSLKEYLOGFILE", "GNUTLS_SYSTEM_PRIORITY_FILE", "FONTCONFIG_FILE", "GDK_GL",
            "DESKTOP_STARTUP_ID"})
      {
        if (g_changed.count(variable) != 0)
          continue;
        seen = false;
        std::fprintf(stderr, "%s was not changed before the threads that read it\n", variable);
      }
      std::fflush(stderr);
      _exit(g_changesBesideThreads.load() == 0 && seen ? 0 : 2);
    },
    ::testing::ExitedWithCode(0), "");
}

// The threads of this process named name.
size_t ThreadsNamed(const std::string& name)
{
  size_t count = 0;
  if (DIR* tasks = opendir("/proc/self/task"))
  {
    while (const dirent* entry = readdir(tasks))
    {
      if (entry->d_name[0] == '.')
        continue;
      char comm[32] = {};
      const int descriptor = open(("/proc/self/task/" + std::string(entry->d_name) + "/comm").c_str(),
                                  O_RDONLY | O_CLOEXEC);
      if (descriptor < 0)
        continue;
      const ssize_t length = read(descriptor, comm, sizeof(comm) - 1);
      close(descriptor);
      count += length > 0 && std::string(comm, size_t(length)) == name + "\n";
    }
    closedir(tasks);
  }
  return count;
}

// main's start blocks the signals that ask the process to end (which starts no thread), then makes every
// change of the environment while the process has no thread but its own, and only then starts the
// writer of standard error and the taker of those requests.
TEST(ReporterStartTest, MainsStartChangesTheEnvironmentBeforeAnyThread)
{
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer keeps a thread of its own once the process started its first";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A FIFO fontconfig would wait on for good: its name is judged on a thread of its own, which has ended
  // before the name is taken out.
  const std::string fifo = hc::test::TempDir() + "/fonts.conf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EXIT(
    {
      for (const char* variable : {"OPENSSL_CONF", "SSLKEYLOGFILE", "GNUTLS_SYSTEM_PRIORITY_FILE"})
        setenv(variable, "/nowhere", 1);
      setenv("FONTCONFIG_FILE", fifo.c_str(), 1);
      setenv("DESKTOP_STARTUP_ID", "hc-test_TIME0", 1);
      unsetenv("GDK_GL");
      g_bCountingEveryThread.store(true);
      g_bCountingThreads.store(true);
      const bool started = StartProcess();
      g_bCountingThreads.store(false);
      bool seen = true;
      for (const char* variable : {"OPENSSL_CONF", "SSLKEYLOGFILE", "GNUTLS_SYSTEM_PRIORITY_FILE", "FONTCONFIG_FILE",
                                   "GDK_GL", "DESKTOP_STARTUP_ID"})
      {
        if (g_changed.count(variable) != 0)
          continue;
        seen = false;
        std::fprintf(stderr, "%s was not changed before the first thread\n", variable);
      }
      const bool threads = ThreadsNamed("hc-line-writer") == 1 && ThreadsNamed("hc-end-request") == 1;
      if (!threads)
        std::fprintf(stderr, "the writer or the taker did not start\n");
      std::fflush(stderr);
      _exit(started && g_changesBesideThreads.load() == 0 && seen && threads ? 0 : 2);
    },
    ::testing::ExitedWithCode(0), "");
}

namespace {

// A display of its own that takes the connection and never answers; its number, or -1.
int SilentDisplayForStart(int& listener)
{
  for (int number = 400; number < 500; ++number)
  {
    listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
    std::copy(name.begin(), name.end(), address.sun_path + 1);
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(listener, 16) == 0)
      return number;
    close(listener);
  }
  listener = -1;
  return -1;
}

} // namespace

// The window's thread held past the patience ends the run with a line that names what held it, not a
// guess at fonts or settings: a display that takes the connection and stops answering, or the X
// authority file read on the way, a FIFO. The report stays for the next run.
TEST(ReporterStartTest, AWindowThreadHeldTooLongIsSaidWithWhatHeldIt)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int listener = -1;
  const int number = SilentDisplayForStart(listener);
  ASSERT_GE(number, 0);
  const std::string display = ":" + std::to_string(number);
  const std::string folder = hc::test::TempDir();
  const std::string report = folder + "/crash.report";
  hc::test::WriteFileBytes(report, "BreakpadProduct\n4000\nshort\n");
  const std::string fifo = folder + "/Xauthority";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The process that runs the case makes its own display and folder: its names are matched as such.
  struct Case
  {
    const char* m_xauthority;
    const char* m_waits;
  };
  const Case cases[] = {
    {nullptr, "waits for the display :[0-9]+ to answer"},
    {fifo.c_str(), "waits to open the FIFO /[^ ]+/Xauthority"},
  };
  for (const Case& c : cases)
  {
    EXPECT_EXIT(
      {
        setenv("DISPLAY", display.c_str(), 1);
        if (c.m_xauthority != nullptr)
          setenv("XAUTHORITY", c.m_xauthority, 1);
        else
          unsetenv("XAUTHORITY");
        // The opening's own patience is longer here: the window's thread is the one watched.
        Platform::SetDisplayPatienceForTesting(std::chrono::seconds(60));
        SetStuckPatienceForTesting(std::chrono::milliseconds(100), 20);
        RunCrashReporter({String(report.c_str())});
        _exit(3);
      },
      ::testing::ExitedWithCode(1),
      std::string("^CrashReporter: the window's thread has not come back for 2 seconds: it ") + c.m_waits +
        "; the report was kept\n$");
  }
  close(listener);
}

namespace {

// What a forked child wrote to its standard error until it ended, and how it ended: its exit code, or
// -1 when it had not ended within a minute (it is killed then).
struct ChildEnd
{
  int code = -1;
  std::string said;
};

ChildEnd RunInChild(const std::function<int()>& body)
{
  int channel[2];
  if (pipe(channel) != 0)
    return {};
  const pid_t child = fork();
  if (child == 0)
  {
    close(channel[0]);
    dup2(channel[1], STDERR_FILENO);
    _exit(body());
  }
  close(channel[1]);
  ChildEnd end;
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0)
  {
    if (std::chrono::steady_clock::now() > until)
    {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      close(channel[0]);
      return end;
    }
    usleep(20000);
  }
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(channel[0], buffer, sizeof(buffer))) > 0)
    end.said.append(buffer, size_t(got));
  close(channel[0]);
  end.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return end;
}

} // namespace

// An opening of the display that never ends (here the X authority file it reads on the way is a FIFO) ends
// the start after its patience, with its line and exit 1; the report's lock, taken before the display was
// opened, leaves no file in the user's folders, and the report stays for the next run.
TEST(ReporterStartTest, AnOpeningThatNeverEndsLeavesNoLockFile)
{
  int listener = -1;
  const int number = SilentDisplayForStart(listener);
  ASSERT_GE(number, 0);
  const std::string display = ":" + std::to_string(number);
  const std::string folder = hc::test::MakeTempSubdir("opening-never-ends");
  const std::string locks = folder + "/locks";
  ASSERT_EQ(0, mkdir(locks.c_str(), 0700));
  const std::string report = folder + "/crash.report";
  hc::test::WriteFileBytes(report, "BreakpadProduct\n4000\nshort\n");
  const std::string fifo = folder + "/Xauthority";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto lockFiles = [&locks] {
    std::vector<std::string> names;
    if (DIR* held = opendir((locks + "/com.halcyra.crashreporter").c_str()))
    {
      while (const dirent* entry = readdir(held))
        if (std::strncmp(entry->d_name, "report-", 7) == 0)
          names.push_back(entry->d_name);
      closedir(held);
    }
    return names;
  };
  const ChildEnd end = RunInChild([&] {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("XAUTHORITY", fifo.c_str(), 1);
    SetReportLockFoldersForTesting({{locks, false}});
    Platform::SetDisplayPatienceForTesting(std::chrono::milliseconds(500));
    RunCrashReporter({String(report.c_str())});
    return 3;
  });
  EXPECT_EQ(1, end.code);
  EXPECT_NE(std::string::npos,
            end.said.find(": opening the display " + display + " waits to open the FIFO " + fifo + "; nothing can be shown\n"))
    << end.said;
  EXPECT_EQ(std::vector<std::string>(), lockFiles());
  EXPECT_EQ(0, access(report.c_str(), F_OK));
  close(listener);
}

// The end of a run that ends from outside waits on no lock of the C library's streams: another thread
// held for good may hold one (a library that reads its input-method list through stdio from a FIFO, in
// the window's thread itself), and nothing the reporter prints goes through them. Here a thread holds
// standard output's lock for good while the window's thread is held by a display that never answers.
TEST(ReporterStartTest, AnEndWaitsOnNoStreamsLock)
{
  int listener = -1;
  const int number = SilentDisplayForStart(listener);
  ASSERT_GE(number, 0);
  const std::string display = ":" + std::to_string(number);
  const std::string folder = hc::test::MakeTempSubdir("stream-lock");
  const std::string report = folder + "/crash.report";
  hc::test::WriteFileBytes(report, "BreakpadProduct\n4000\nshort\n");
  const ChildEnd end = RunInChild([&] {
    std::thread([] {
      flockfile(stdout);
      for (;;)
        pause();
    }).detach();
    while (ftrylockfile(stdout) == 0)
    {
      funlockfile(stdout);
      usleep(1000);
    }
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("XAUTHORITY");
    Platform::SetDisplayPatienceForTesting(std::chrono::seconds(60));
    SetStuckPatienceForTesting(std::chrono::milliseconds(100), 20);
    RunCrashReporter({String(report.c_str())});
    return 3;
  });
  EXPECT_EQ(1, end.code);
  EXPECT_EQ(0u, end.said.find("CrashReporter: the window's thread has not come back for 2 seconds")) << end.said;
  close(listener);
}

// At the process's thread limit the reporter's first thread cannot be made: the run ends with one line
// that says so, exit 1, and the report is left as it is, instead of ending by SIGABRT. Root passes over
// the limit, so the run is an unprivileged user's, who runs this one process and may run no more.
TEST(ReporterStartTest, AtTheThreadLimitTheRunEndsWithALine)
{
  const std::string folder = hc::test::MakeTempSubdir("thread-limit");
  const std::string report = folder + "/crash.report";
  const std::string contents = "BreakpadProduct\n4000\nshort\n";
  hc::test::WriteFileBytes(report, contents);
  const std::string said = folder + "/said";
  const std::string why = hc::test::RunUnprivileged(
    [&] {
      const rlimit none{0, 0};
      ASSERT_EQ(0, setrlimit(RLIMIT_NPROC, &none));
      const int saying = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      ASSERT_GE(saying, 0);
      const int standardError = dup(STDERR_FILENO);
      dup2(saying, STDERR_FILENO);
      const int code = RunCrashReporter({String(report.c_str())});
      dup2(standardError, STDERR_FILENO);
      EXPECT_EQ(1, code);
    },
    {folder});
  if (!why.empty())
    GTEST_SKIP() << why;
  EXPECT_EQ("CrashReporter: cannot start a thread (Resource temporarily unavailable); the report was left as it is\n",
            hc::test::ReadFileBytes(said));
  EXPECT_EQ(contents, hc::test::ReadFileBytes(report));
}

// The tasks a user runs, all its processes' threads, which the user's process limit counts.
unsigned TasksOfUser(uid_t user)
{
  unsigned tasks = 0;
  DIR* processes = opendir("/proc");
  if (processes == nullptr)
    return 0;
  while (const dirent* entry = readdir(processes))
  {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
      continue;
    const std::string status = hc::test::ReadFileBytes(std::string("/proc/") + entry->d_name + "/status");
    const size_t uid = status.find("\nUid:\t");
    const size_t threads = status.find("\nThreads:\t");
    if (uid != std::string::npos && threads != std::string::npos && std::stoul(status.substr(uid + 6)) == user)
      tasks += unsigned(std::stoul(status.substr(threads + 10)));
  }
  closedir(processes);
  return tasks;
}

// Near the thread limit, with room for a few threads but fewer than a run has at once, a thread the
// toolkit, its libraries or the reporter start later cannot be made, and the library that starts it
// ends the process (SIGABRT, SIGTRAP). Whatever the room, the run ends with the line that says a thread
// could not be started, or goes on to its display, which is not there; the report is left as it is.
TEST(ReporterStartTest, NearTheThreadLimitTheRunEndsWithALineOrGoesOn)
{
  const std::string folder = hc::test::MakeTempSubdir("near-thread-limit");
  const std::string report = folder + "/crash.report";
  const std::string contents = "BreakpadProduct\n4000\nshort\n";
  hc::test::WriteFileBytes(report, contents);
  for (unsigned room = 1; room <= 20; ++room)
  {
    const std::string said = folder + "/said-" + std::to_string(room);
    const std::string why = hc::test::RunUnprivileged(
      [&] {
        unsetenv("DISPLAY");
        setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
        // The user's other tasks count too; this one has a thread. Counted once: another test's process of
        // the same user may come or go between two counts, and a soft limit above the hard one is refused.
        const rlim_t most = TasksOfUser(getuid()) + room;
        const rlimit some{most, most};
        ASSERT_EQ(0, setrlimit(RLIMIT_NPROC, &some));
        const int saying = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(saying, 0);
        dup2(saying, STDERR_FILENO);
        EXPECT_EQ(1, RunCrashReporter({String(report.c_str())}));
      },
      {folder});
    if (!why.empty())
      GTEST_SKIP() << why;
    const std::string line = hc::test::ReadFileBytes(said);
    EXPECT_TRUE(line == "CrashReporter: cannot start a thread (Resource temporarily unavailable); the report was left "
                        "as it is\n" ||
                line == "CrashReporter: cannot open a display: DISPLAY is not set\n")
      << "room for " << room << " threads: " << line;
  }
  EXPECT_EQ(contents, hc::test::ReadFileBytes(report));
}

// A file the start reads on a file system that stops answering holds no start for good: the watches look
// only at what the kernel tells of the window's thread, never at that file system, and the start looks at
// none of the files it hands to the libraries itself but aside. The X authority file, read as the display
// opens: the run ends within its patience with the line that names the file. The report itself, looked
// at on the command line before any display: the watch is there from the start, and the line names the
// report. FONTCONFIG_FILE, looked at before any watch stands: the look is given up and the file left to
// fontconfig, whose wait the watches bound; here the run goes on to its display, which is not there.
// Each time the report stays as it was.
TEST(ReporterStartTest, AFileOnAFileSystemThatStoppedAnsweringHoldsNoStart)
{
  if (const std::string why = hc::test::FuseFixture::WhyUnavailable(); !why.empty())
    GTEST_SKIP() << why;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int listener = -1;
  const int number = SilentDisplayForStart(listener);
  ASSERT_GE(number, 0);
  const std::string display = ":" + std::to_string(number);
  const std::string kReport = "BreakpadProduct\n4000\nshort\n";
  struct Case
  {
    const char* held; // the file on the file system that stops answering
    const char* variable; // what names it, or null for the report
    const char* line;
  };
  const Case cases[] = {
    {"Xauthority", "XAUTHORITY",
     "^CrashReporter: the window's thread has not come back for 2 seconds: it waits to look at "
     "/[^ ]+/fuse-mount-[0-9]+/Xauthority; the report was kept\n$"},
    {"crash.report", nullptr,
     "^CrashReporter: the window's thread has not come back for 2 seconds: it waits to (look at|open) "
     "/[^ ]+/fuse-mount-[0-9]+/crash.report; the report was kept\n$"},
    {"fonts.conf", "FONTCONFIG_FILE", "^CrashReporter: cannot open a display: DISPLAY is not set\n$"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.held);
    // The process that runs the case serves a file system of its own, which stops answering; the
    // child's end waits for the request it was held in, which the fixture's own end answers.
    hc::test::FuseFixture fuse(std::chrono::seconds(20));
    ASSERT_EQ(fuse.Problem(), "");
    const std::string report =
      c.variable == nullptr ? fuse.MountPath() + "/crash.report" : hc::test::TempDir() + "/crash.report";
    const std::string reportBytes = c.variable == nullptr ? fuse.BackingPath() + "/crash.report" : report;
    hc::test::WriteFileBytes(reportBytes, kReport);
    if (c.variable != nullptr)
      hc::test::WriteFileBytes(fuse.BackingPath() + "/" + c.held,
                               std::string(c.held) == "fonts.conf" ? "<fontconfig/>" : "");
    ASSERT_EQ(fuse.Command("stall"), "ok");
    EXPECT_EXIT(
      {
        // Far past the patience: a run held by the file system would end only once the fixture ends.
        alarm(15);
        if (std::string(c.held) == "fonts.conf")
          unsetenv("DISPLAY");
        else
          setenv("DISPLAY", display.c_str(), 1);
        if (c.variable != nullptr)
          setenv(c.variable, (fuse.MountPath() + "/" + c.held).c_str(), 1);
        Platform::SetDisplayPatienceForTesting(std::chrono::seconds(60));
        SetStuckPatienceForTesting(std::chrono::milliseconds(100), 20);
        _exit(RunCrashReporter({String(report.c_str())}) == 1 ? 1 : 3);
      },
      ::testing::ExitedWithCode(1), c.line);
    fuse.Unmount();
    EXPECT_EQ(kReport, hc::test::ReadFileBytes(reportBytes));
  }
  close(listener);
}
