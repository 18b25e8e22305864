#include "CrashReporter/App/RunCrashReporter.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Every change of this test program's environment goes through these, the libraries' included (they
// call the C library's functions, which the program's own definitions stand in for). While counting,
// each change notes how many threads the process has at that moment.
namespace {

std::atomic<bool> g_bCountingThreads{false};
std::atomic<int> g_changesBesideThreads{0};
// Written only while the process has one thread.
std::set<std::string> g_changed;

size_t ThreadsNow()
{
  size_t count = 0;
  if (DIR* tasks = opendir("/proc/self/task"))
  {
    while (const dirent* entry = readdir(tasks))
      count += entry->d_name[0] != '.';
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
// their choosing go, and GL is turned off) only while it has one thread: the C library's setenv and
// unsetenv are not safe beside another thread reading the environment, and the window-thread watch,
// fontconfig's loading thread and the toolkit's threads all start as it starts. The start runs up to
// the report's read (a report that cannot be read ends it there), in a process of its own.
TEST(ReporterStartTest, TheEnvironmentChangesOnlyWhileTheProcessHasOneThread)
{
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
        std::fprintf(stderr, "%s was not changed on the one thread\n", variable);
      }
      std::fflush(stderr);
      _exit(g_changesBesideThreads.load() == 0 && seen ? 0 : 2);
    },
    ::testing::ExitedWithCode(0), "");
}
