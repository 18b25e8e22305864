#include "CrashReporter/CrashReport.h"
#include "CrashReporter/CrashReportUploader.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Set by a test: the next open of this path first moves a FIFO over it, as a process racing the
// reader would do between the reader's look at the name and its open.
std::atomic<const char*> g_pSwapBeforeOpen{nullptr};
std::string g_sSwapInFifo;

namespace {

void SwapBeforeOpen(const char* path)
{
  const char* target = g_pSwapBeforeOpen.load();
  if (target == nullptr || path == nullptr || std::strcmp(path, target) != 0)
    return;
  if (g_pSwapBeforeOpen.compare_exchange_strong(target, nullptr))
    ::rename(g_sSwapInFifo.c_str(), target);
}

} // namespace

// Every open and fopen of the process passes here.
extern "C" int open(const char* path, int flags, ...)
{
  mode_t mode = 0;
  if ((flags & (O_CREAT | O_TMPFILE)) != 0)
  {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  SwapBeforeOpen(path);
  using Open = int (*)(const char*, int, ...);
  static const Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
  return next(path, flags, mode);
}

extern "C" FILE* fopen(const char* path, const char* mode)
{
  SwapBeforeOpen(path);
  using Fopen = FILE* (*)(const char*, const char*);
  static const Fopen next = reinterpret_cast<Fopen>(dlsym(RTLD_NEXT, "fopen"));
  return next(path, mode);
}

namespace {

std::string SwapRecord(const std::string& key, const std::string& value)
{
  return key + "\n" + std::to_string(value.size()) + "\n" + value + "\n";
}

// Writes a report naming the minidump's folder and identifier, and reads it.
void ReadDumpReport(CrashReport& report, const std::string& folder, const std::string& id)
{
  const std::string path = hc::test::TempDir() + "/dump.report";
  hc::test::WriteFileBytes(path, SwapRecord("BreakpadURL", "http://127.0.0.1:9/submit") +
                                   SwapRecord("MinidumpDir", folder) + SwapRecord("MinidumpID", id));
  ASSERT_TRUE(report.Read(Util::FilePath(path.c_str())));
}

// The minidump is the file the system finds at the report's folder, one "/", the identifier and
// ".dmp": a backslash in either is a letter of a name, and ".." leaves the folder a link leads to. The
// file the canonical text names is never taken for it.
TEST(MinidumpFileTest, IsTheFileTheReportNames)
{
  using Failure = Crash::CrashReportUploader::StartFailure;
  const std::string dir = hc::test::MakeTempSubdir("named-dumps");
  for (const char* folder : {"/a", "/d", "/d\\", "/deep", "/deep/sub"})
    ASSERT_EQ(0, mkdir((dir + folder).c_str(), 0700));
  ASSERT_EQ(0, symlink((dir + "/deep/sub").c_str(), (dir + "/link").c_str()));
  struct Case
  {
    std::string m_folder, m_id, m_named, m_other;
    Failure m_failure;
  } const cases[] = {
    {dir, "a\\b", dir + "/a\\b.dmp", dir + "/a/b.dmp", Failure::None},
    {dir + "/d\\", "x", dir + "/d\\/x.dmp", dir + "/d/x.dmp", Failure::None},
    {dir + "/link/..", "y", dir + "/deep/y.dmp", dir + "/y.dmp", Failure::None},
    {dir, "a\\m", std::string(), dir + "/a/m.dmp", Failure::MinidumpMissing},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.m_folder + " " + c.m_id);
    if (!c.m_named.empty())
      hc::test::WriteFileBytes(c.m_named, "named");
    hc::test::WriteFileBytes(c.m_other, "another file");
    CrashReport report;
    ReadDumpReport(report, c.m_folder, c.m_id);
    Crash::CrashReportUploader uploader;
    uploader.SetReport(&report);
    uploader.Start();
    // Read or not, the minidump decided nothing else: the transfer (to a closed port) may still fail.
    const Failure failure = uploader.GetStartFailure();
    EXPECT_EQ(c.m_failure, failure == Failure::ConnectionNotStarted ? Failure::None : failure);
    EXPECT_EQ(c.m_named.empty() ? 0u : 5u, uploader.GetMinidumpSize());
  }
}

// The minidump is judged by what its one open gave: a FIFO moved over it after any look at its name
// is let go unread (and a FIFO without a writer would have kept the reader waiting for ever).
TEST(MinidumpFileTest, SwappedForAFifoBeforeItsOpenItIsNeverRead)
{
  const std::string dir = hc::test::MakeTempSubdir("swapped");
  const std::string dump = dir + "/0123-abcd.dmp";
  hc::test::WriteFileBytes(dump, std::string(100, 'd'));
  g_sSwapInFifo = dir + "/fifo";
  ASSERT_EQ(0, mkfifo(g_sSwapInFifo.c_str(), 0600));
  // Both ends held here, so that a reader that takes the FIFO for a file fails this test instead of
  // hanging it.
  const int held = ::open(g_sSwapInFifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(4, write(held, "dump", 4));

  CrashReport report;
  ReadDumpReport(report, dir, "0123-abcd");
  Crash::CrashReportUploader uploader;
  uploader.SetReport(&report);
  g_pSwapBeforeOpen.store(dump.c_str());
  EXPECT_FALSE(uploader.Start());
  const bool swapped = g_pSwapBeforeOpen.exchange(nullptr) == nullptr;
  EXPECT_TRUE(swapped) << "the minidump was never opened";
  EXPECT_EQ(Crash::CrashReportUploader::StartFailure::MinidumpNotAFile, uploader.GetStartFailure());
  char left[5] = {};
  EXPECT_EQ(4, read(held, left, sizeof(left)));
  ::close(held);
}

} // namespace
