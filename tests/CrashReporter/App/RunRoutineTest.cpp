#include "CrashReporter/App/DisplayCentring.h"
#include "CrashReporter/App/ReportFile.h"
#include "CrashReporter/App/RunCrashReporter.h"
#include "CrashReporter/CrashReport.h"
#include "FuseFixture.h"
#include "ReadGate.h"
#include "ScopedEnv.h"
#include "LockedFolder.h"
#include "TestEnvironment.h"
#include "Unprivileged.h"
#include "UI/DisplayGeometry.h"
#include "Util/ConfigFile.h"
#include "Util/UUID.h"
#include "Util/UserLock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>


// Locks of this test program go through here, the library's included: a test may have something happen
// right before the next one is taken, as another process's doing meanwhile. Any thread may lock.
namespace {

std::mutex g_beforeTheNextLockGuard;
// Never destroyed: a lock let go of on a thread of its own may still come by as the program exits.
std::function<void()>& g_beforeTheNextLock = *new std::function<void()>;

void BeforeTheNextLock(std::function<void()> meanwhile)
{
  std::lock_guard<std::mutex> guard(g_beforeTheNextLockGuard);
  g_beforeTheNextLock = std::move(meanwhile);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int flock(int descriptor, int operation)
{
  std::function<void()> meanwhile;
  {
    std::lock_guard<std::mutex> guard(g_beforeTheNextLockGuard);
    meanwhile.swap(g_beforeTheNextLock);
  }
  if (meanwhile)
    meanwhile();
  static const auto next = reinterpret_cast<int (*)(int, int)>(dlsym(RTLD_NEXT, "flock"));
  return next(descriptor, operation);
}

namespace {

using UI::Rect;

// The report's lock in the test's own folders, never in the user's.
std::vector<Util::UserLock::Base> LockFolders(std::initializer_list<std::string> paths)
{
  std::vector<Util::UserLock::Base> folders;
  for (const std::string& path : paths)
    folders.push_back({path, false});
  return folders;
}

// Every report this program's tests open, whichever test runs it, is locked in the test's own folders: a
// run that ends at once would leave its lock files in the user's.
class ReportLocksOfTheTests : public ::testing::Environment
{
public:
  void SetUp() override { SetReportLockFoldersForTesting(LockFolders({hc::test::TempDir() + "/cache"})); }
};

::testing::Environment* const g_reportLocks = ::testing::AddGlobalTestEnvironment(new ReportLocksOfTheTests);

// Hexadecimal groups of 8, 4, 4, 4 and 12 digits joined by "-".
bool IsUUIDText(const String& text)
{
  const std::string s = text.c_str();
  if (s.size() != 36)
    return false;
  for (size_t i = 0; i < s.size(); ++i)
  {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i])))
      return false;
  }
  return true;
}

class DisplaysFixture : public ::testing::Test
{
protected:
  void Use(std::vector<Rect> displays)
  {
    UI::Native::SetDisplayLister([displays](std::vector<Rect>& out) {
      out = displays;
      return true;
    });
  }
  void TearDown() override { UI::Native::SetDisplayLister(UI::Native::DisplayLister()); }
};

TEST_F(DisplaysFixture, CentringOnTheMainDisplay)
{
  struct Case
  {
    std::vector<Rect> m_displays;
    int m_width, m_height;
    Rect m_expected;
  };
  const Case cases[] = {
    // 1440 x 900 below a 22-pixel bar; the window with its title bar: 446 x 557.
    { { Rect(0, 1439, 22, 899) }, 446, 557, Rect(497, 942, 160, 716) },
    // Without a bar (the whole screen of a virtual display): the results dialog.
    { { Rect(0, 1439, 0, 899) }, 446, 271, Rect(497, 942, 314, 584) },
    // Odd differences truncate toward zero.
    { { Rect(0, 1440, 0, 900) }, 446, 271, Rect(497, 942, 315, 585) },
    { { Rect(0, 100, 0, 100) }, 200, 203, Rect(-49, 150, -51, 151) },
    // The display's own place is not added; the main display (first) is used for the empty rectangle.
    { { Rect(100, 1539, 50, 949), Rect(-800, -1, 0, 599) }, 446, 271, Rect(497, 942, 314, 584) },
  };
  for (const Case& c : cases)
  {
    Use(c.m_displays);
    EXPECT_EQ(UI::CentreOnMainDisplay(c.m_width, c.m_height), c.m_expected)
      << c.m_width << "x" << c.m_height << " on " << c.m_displays[0].ToString().c_str();
  }
}

TEST(RunRoutineTest, MachineIdIsMadeOnlyWhenMissingOrEmpty)
{
  const String domain = "com.halcyra.crashreporter";
  Util::ConfigFile preferences(domain);

  UI::EnsureMachineID(preferences);
  const String made = preferences.GetString("CrashReportMachineID", "");
  EXPECT_EQ(made.Length(), 36u) << made.c_str();
  EXPECT_TRUE(IsUUIDText(made)) << made.c_str();

  UI::EnsureMachineID(preferences);
  EXPECT_EQ(preferences.GetString("CrashReportMachineID", ""), made);

  preferences.SetString("CrashReportMachineID", "");
  UI::EnsureMachineID(preferences);
  const String replaced = preferences.GetString("CrashReportMachineID", "");
  EXPECT_EQ(replaced.Length(), 36u);
  EXPECT_NE(replaced, made);

  preferences.SetString("CrashReportMachineID", "kept-as-it-is");
  UI::EnsureMachineID(preferences);
  EXPECT_STREQ(preferences.GetString("CrashReportMachineID", "").c_str(), "kept-as-it-is");
}

TEST(RunRoutineTest, OnlyRegularFilesAreReportsAndALinkGoesWithTheFileItLeadsTo)
{
  const std::string dir = hc::test::MakeTempSubdir("reports");
  const std::string file = dir + "/a.report";
  const std::string link = dir + "/link.report";
  const std::string folder = dir + "/folder";
  const std::string fifo = dir + "/fifo";
  const std::string socketPath = dir + "/socket";
  hc::test::WriteFileBytes(file, "x");
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", socketPath.c_str());
  const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;

  struct Case
  {
    std::string m_path;
    UI::ReportFileKind m_kind;
  };
  std::vector<Case> cases = {
    { file, UI::ReportFileKind::Regular },     { link, UI::ReportFileKind::Regular },
    { folder, UI::ReportFileKind::Other },     { fifo, UI::ReportFileKind::Other },
    { "/dev/null", UI::ReportFileKind::Other }, { dir + "/missing", UI::ReportFileKind::Missing },
  };
  if (bound)
    cases.push_back({ socketPath, UI::ReportFileKind::Other });
  for (const Case& c : cases)
    EXPECT_EQ(UI::ReportFile(String(c.m_path.c_str())).GetKind(), c.m_kind) << c.m_path;
  EXPECT_EQ(UI::ReportFile(String()).GetKind(), UI::ReportFileKind::Missing);

  // The link goes, and the file it leads to; a folder is never removed.
  const auto readAndRemove = [](const std::string& path, bool& kept) {
    UI::ReportFile reportFile{String(path.c_str())};
    CrashReport report;
    reportFile.Read(report);
    return reportFile.RemoveAfterWindow(kept);
  };
  bool kept = true;
  EXPECT_EQ(readAndRemove(link, kept), String());
  EXPECT_FALSE(kept);
  struct stat info;
  EXPECT_NE(lstat(link.c_str(), &info), 0);
  EXPECT_NE(stat(file.c_str(), &info), 0);
  readAndRemove(folder, kept);
  EXPECT_EQ(stat(folder.c_str(), &info), 0);
  hc::test::WriteFileBytes(file, "x");
  readAndRemove(file, kept);
  EXPECT_NE(stat(file.c_str(), &info), 0);
  if (fd >= 0)
    close(fd);
}

// The report is read and removed by exactly the bytes given: the file the path's canonical text names
// (a backslash read as a separator) is neither read nor removed.
TEST(RunRoutineTest, ReportFileActsOnTheBytesGiven)
{
  const std::string dir = hc::test::MakeTempSubdir("bytes");
  ASSERT_EQ(mkdir((dir + "/a").c_str(), 0700), 0);
  const std::string named = dir + "/a\\b.report";
  const std::string other = dir + "/a/b.report";
  hc::test::WriteFileBytes(named, "BreakpadProduct\n5\nNamed");
  hc::test::WriteFileBytes(other, "BreakpadProduct\n5\nOther");

  UI::ReportFile file{String(named.c_str())};
  ASSERT_EQ(file.GetKind(), UI::ReportFileKind::Regular);
  CrashReport report;
  ASSERT_TRUE(file.Read(report));
  EXPECT_STREQ(report.GetProductDisplayName().c_str(), "Named");
  bool kept = true;
  EXPECT_EQ(file.RemoveAfterWindow(kept), String());
  EXPECT_FALSE(kept);
  struct stat info;
  EXPECT_NE(lstat(named.c_str(), &info), 0);
  EXPECT_EQ(hc::test::ReadFileBytes(other), "BreakpadProduct\n5\nOther");
}

// The names in a folder, sorted, each followed by a space.
std::string FolderEntries(const std::string& dir)
{
  std::vector<std::string> names;
  if (DIR* folder = opendir(dir.c_str()))
  {
    while (const dirent* entry = readdir(folder))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        names.push_back(entry->d_name);
    closedir(folder);
  }
  std::sort(names.begin(), names.end());
  std::string all;
  for (const std::string& name : names)
    all += name + " ";
  return all;
}

// What happens to the report's name between its opening and the window's closing.
enum class Meanwhile
{
  Nothing,
  Replaced,    // another file renamed over the name, as a host writes its next report
  MovedAside,  // renamed away, and another file made under the name: the report read is still there
  Unlinked,
  Locked,      // the folder takes no removal
  Rewritten,   // written again in place (fopen "w": the same inode), as a host may write its next report
  Recreated,   // unlinked and a new file made under the name, which may take the freed inode number
  HardLinked   // given another name as well, which keeps it when the name given goes
};

void Happen(Meanwhile what, const std::string& dir, const std::string& path, std::unique_ptr<LockedFolder>& lock)
{
  if (what == Meanwhile::Replaced)
  {
    hc::test::WriteFileBytes(dir + "/next", "BreakpadProduct\n4\nNext");
    ASSERT_EQ(rename((dir + "/next").c_str(), path.c_str()), 0);
  }
  else if (what == Meanwhile::MovedAside)
  {
    ASSERT_EQ(rename(path.c_str(), (dir + "/seen.report").c_str()), 0);
    hc::test::WriteFileBytes(path, "BreakpadProduct\n4\nNext");
  }
  else if (what == Meanwhile::Unlinked)
    ASSERT_EQ(unlink(path.c_str()), 0);
  else if (what == Meanwhile::Locked)
    lock.reset(new LockedFolder(dir));
  else if (what == Meanwhile::Rewritten)
  {
    // Of the same size: only the times tell.
    FILE* stream = std::fopen(path.c_str(), "w");
    ASSERT_NE(stream, nullptr);
    std::fputs("BreakpadProduct\n4\nNext", stream);
    std::fclose(stream);
  }
  else if (what == Meanwhile::Recreated)
  {
    ASSERT_EQ(unlink(path.c_str()), 0);
    hc::test::WriteFileBytes(path, "BreakpadProduct\n4\nNext");
  }
  else if (what == Meanwhile::HardLinked)
  {
    ASSERT_EQ(link(path.c_str(), (dir + "/other-name").c_str()), 0);
  }
}

// A report file as a host left it a while ago: a write in place now changes its modification time
// even within the file system's tick.
void WriteOldReport(const std::string& path, const std::string& bytes)
{
  hc::test::WriteFileBytes(path, bytes);
  const struct timespec old[2] = {{946684800, 0}, {946684800, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
}

// Once the window has closed, only the report that was read is removed: a name that holds another file
// by then keeps it, and a report that cannot be removed is said to stay (and the run fails).
TEST(RunRoutineTest, AfterTheWindowOnlyTheReportThatWasReadIsRemoved)
{
  struct Case
  {
    Meanwhile m_what;
    bool m_bWindowUp;   // it happens after the read, while the window is up (else between the open and the read)
    const char* m_said; // after the path
    bool m_bKept;
    const char* m_left; // the name's contents afterwards; null: nothing there
  };
  const std::string stays = "the report could not be removed, so it stays: Permission denied";
  const char* const another = "the name holds another file than the report that was read; that file was left as it is";
  const char* const written = "the report was written to after it was read; it was left as it is";
  const char* const elsewhere = "the report was removed under this name, but it has another name (a hard link), "
                                "under which it stays and may be offered again";
  // The report read stays where it went, which is said (below, with the folder), or it would be offered,
  // and sent, again.
  const char* const movedAside = "the report was moved away after it was read (renamed, its folder moved, or its "
                                 "link led elsewhere); it was left as it is, under ";
  const Case cases[] = {
    {Meanwhile::Nothing, false, "", false, nullptr},
    {Meanwhile::Replaced, false, another, false, "BreakpadProduct\n4\nNext"},
    {Meanwhile::MovedAside, true, movedAside, false, "BreakpadProduct\n4\nNext"},
    {Meanwhile::Unlinked, false, "", false, nullptr},
    {Meanwhile::Locked, false, stays.c_str(), true, "BreakpadProduct\n4\nRead"},
    {Meanwhile::Rewritten, true, written, false, "BreakpadProduct\n4\nNext"},
    {Meanwhile::Recreated, true, another, false, "BreakpadProduct\n4\nNext"},
    {Meanwhile::HardLinked, true, elsewhere, false, nullptr},
  };
  int index = 0;
  std::string unprivileged;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(index);
    const std::string dir = hc::test::MakeTempSubdir("after-window-" + std::to_string(index++));
    const auto run = [&] {
      const std::string path = dir + "/crash.report";
      WriteOldReport(path, "BreakpadProduct\n4\nRead");
      UI::ReportFile file{String(path.c_str())};
      std::unique_ptr<LockedFolder> lock;
      // The report read is the file opened, whatever the name holds by the time it is read.
      if (!c.m_bWindowUp)
        Happen(c.m_what, dir, path, lock);
      ASSERT_TRUE(!lock || lock->IsLocked());
      CrashReport report;
      ASSERT_TRUE(file.Read(report));
      EXPECT_STREQ(report.GetProductDisplayName().c_str(), "Read");
      if (c.m_bWindowUp)
        Happen(c.m_what, dir, path, lock);
      bool kept = !c.m_bKept;
      const String said = file.RemoveAfterWindow(kept);
      const std::string where = c.m_what == Meanwhile::MovedAside ? dir + "/seen.report" : "";
      EXPECT_EQ(std::string(said.c_str()), *c.m_said ? "CrashReporter: " + path + ": " + c.m_said + where : "");
      EXPECT_EQ(kept, c.m_bKept);
      lock.reset();
      if (c.m_left == nullptr)
        EXPECT_NE(access(path.c_str(), F_OK), 0);
      else
        EXPECT_EQ(hc::test::ReadFileBytes(path), c.m_left);
      // Nothing else is left in the folder (the removal moves the name aside before it removes it).
      EXPECT_EQ(FolderEntries(dir), c.m_what == Meanwhile::HardLinked    ? "other-name "
                                    : c.m_what == Meanwhile::MovedAside ? "crash.report seen.report "
                                    : c.m_left != nullptr ? "crash.report "
                                                          : "");
    };
    if (c.m_what != Meanwhile::Locked)
      run();
    else if (const std::string why = hc::test::RunUnprivileged(run, {dir}); !why.empty())
      unprivileged = why;
    // The report's lock goes on a thread of its own: the next case's report may take the inode number,
    // and so the lock's name, of this one.
    EXPECT_TRUE(Util::UserLock::LetGoOfAll(10000));
  }
  if (!unprivileged.empty())
    GTEST_SKIP() << "the locked folder: " << unprivileged;
}

// A report that cannot be read is removed, and the line says what truly became of it.
TEST(RunRoutineTest, AnUnreadableReportIsRemovedAndTheLineSaysSo)
{
  struct Case
  {
    Meanwhile m_what;
    const char* m_said; // after "CrashReporter: PATH: not a readable crash report"
    bool m_bLeft;
  };
  const Case cases[] = {
    {Meanwhile::Nothing, "; it was removed", false},
    {Meanwhile::Replaced, "; the name holds another file by now, which was left as it is", true},
    {Meanwhile::Unlinked, "; it is no longer there", false},
    {Meanwhile::Locked, "; it could not be removed: Permission denied", true},
    {Meanwhile::Rewritten, "; it was written to after it was read, so it was left as it is", true},
  };
  int index = 0;
  std::string unprivileged;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(index);
    const std::string dir = hc::test::MakeTempSubdir("unreadable-" + std::to_string(index++));
    const auto run = [&] {
      const std::string path = dir + "/crash.report";
      // A report cut short: its record claims more bytes than the file holds.
      WriteOldReport(path, "BreakpadProduct\n4000\nshort\n");
      UI::ReportFile file{String(path.c_str())};
      EXPECT_EQ(file.GetKind(), UI::ReportFileKind::Regular);
      CrashReport report;
      EXPECT_FALSE(file.Read(report));
      std::unique_ptr<LockedFolder> lock;
      Happen(c.m_what, dir, path, lock);
      ASSERT_TRUE(!lock || lock->IsLocked());
      EXPECT_EQ(std::string(file.Refuse().c_str()),
                "CrashReporter: " + path + ": not a readable crash report" + c.m_said);
      lock.reset();
      EXPECT_EQ(access(path.c_str(), F_OK) == 0, c.m_bLeft);
    };
    if (c.m_what != Meanwhile::Locked)
      run();
    else if (const std::string why = hc::test::RunUnprivileged(run, {dir}); !why.empty())
      unprivileged = why;
    // The report's lock goes on a thread of its own: the next case's report may take the inode number,
    // and so the lock's name, of this one.
    EXPECT_TRUE(Util::UserLock::LetGoOfAll(10000));
  }
  if (!unprivileged.empty())
    GTEST_SKIP() << "the locked folder: " << unprivileged;
}

// What is no crash report is left as it is, with one line: a file that names neither the crashed product
// nor the crash server (judged on what was read, also when the read then failed), one larger than any
// report (never read), one of more records than a report may hold.
TEST(RunRoutineTest, FilesThatAreNoCrashReportAreLeftAsTheyAre)
{
  const std::string dir = hc::test::MakeTempSubdir("no-report");
  const std::string notOne = ": is not a crash report (it names no crashed product and no crash server); it was "
                             "left as it is";
  std::string many = "BreakpadProduct\n1\nP";
  for (unsigned long i = 0; i < CrashReport::kMaxRecords; ++i)
    many += "A\n0\n";
  struct Case
  {
    std::string m_name;
    std::string m_bytes; // written to the name, unless it is a path of the system's
    std::string m_said;  // after the path
  };
  const Case cases[] = {
    {"thesis.txt", "My thesis\nChapter 1\nIt was a dark and stormy night.\n", notOne},
    {"empty", "", notOne},
    {"shopping-list", "Shopping list\n250\nMilk\nBread\nEggs\n", notOne},
    {"many.report", many, ": holds more than 250000 records, more than a crash report may; it was left as it is"},
    {"/proc/self/cmdline", "", notOne},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.m_name);
    const std::string path = c.m_name[0] == '/' ? c.m_name : dir + "/" + c.m_name;
    if (c.m_name[0] != '/')
      hc::test::WriteFileBytes(path, c.m_bytes);
    UI::ReportFile file{String(path.c_str())};
    ASSERT_EQ(file.GetKind(), UI::ReportFileKind::Regular);
    CrashReport report;
    EXPECT_FALSE(file.Read(report));
    EXPECT_EQ(std::string(file.Refuse().c_str()), "CrashReporter: " + path + c.m_said);
    if (c.m_name[0] != '/')
    {
      EXPECT_EQ(hc::test::ReadFileBytes(path), c.m_bytes);
    }
  }

  // A link to a file of the kernel's that reads as nothing at all: the link stays.
  const std::string link = dir + "/pagemap.report";
  ASSERT_EQ(symlink("/proc/self/pagemap", link.c_str()), 0);
  UI::ReportFile linked{String(link.c_str())};
  CrashReport report;
  EXPECT_FALSE(linked.Read(report));
  EXPECT_EQ(std::string(linked.Refuse().c_str()), "CrashReporter: " + link + notOne);
  struct stat info;
  EXPECT_EQ(lstat(link.c_str(), &info), 0);

  // 70 MB, of any contents: refused before anything is read.
  const std::string video = dir + "/video.mp4";
  hc::test::WriteFileBytes(video, "BreakpadProduct\n1\nP");
  ASSERT_EQ(truncate(video.c_str(), 70000000), 0);
  UI::ReportFile large{String(video.c_str())};
  EXPECT_EQ(large.GetKind(), UI::ReportFileKind::TooLarge);
  EXPECT_EQ(std::string(large.RefusalLine().c_str()),
            "CrashReporter: " + video +
              ": is larger than 64 MiB, more than a crash report may be; it was left as it is");
  EXPECT_EQ(stat(video.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 70000000);
}

// A report that may not be opened at all (permission denied) is an unreadable report, removed: nothing
// says it is not one. The refusal of permissions is met as an unprivileged user (root passes over them).
TEST(RunRoutineTest, AReportThatMayNotBeOpenedIsRemovedAsUnreadable)
{
  const std::string dir = hc::test::MakeTempSubdir("closed-report");
  const std::string path = dir + "/crash.report";
  hc::test::WriteFileBytes(path, "BreakpadProduct\n1\nP");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  const std::string why = hc::test::RunUnprivileged(
    [&] {
      UI::ReportFile file{String(path.c_str())};
      CrashReport report;
      EXPECT_EQ(file.GetKind(), UI::ReportFileKind::Regular);
      EXPECT_FALSE(file.Read(report));
      EXPECT_EQ(std::string(file.Refuse().c_str()),
                "CrashReporter: " + path + ": not a readable crash report (Permission denied); it was removed");
      EXPECT_NE(access(path.c_str(), F_OK), 0);
    },
    {dir});
  if (!why.empty())
    GTEST_SKIP() << why;
}

// An open that fails for any other reason than permission says nothing of what the report holds, as a
// failed read does: the disk, a network file system's time-out or lost server, the process's or the
// system's limits, a lease the host holds while it finishes writing the report. The report stays as it
// is, and one line names the error. Only a refusal of permission (EACCES, EPERM) removes it.
TEST(RunRoutineTest, AnOpenThatFailsKeepsTheReportUnlessPermissionIsRefused)
{
  if (const std::string why = hc::test::FuseFixture::WhyUnavailable(); !why.empty())
    GTEST_SKIP() << why;
  hc::test::FuseFixture fuse;
  ASSERT_EQ(fuse.Problem(), "");
  const std::string bytes = "BreakpadProduct\n7\nProduct\n";
  const std::string kept = "; it was left as it is";
  struct Case
  {
    const char* m_error; // the FUSE fixture's open-fails ERRNO; nullptr: a lease on a local file
    int m_iError;
    bool m_bRemoved;
  };
  const Case cases[] = {
    {"EIO", EIO, false},       {"ETIMEDOUT", ETIMEDOUT, false}, {"ENOTCONN", ENOTCONN, false},
    {"ESTALE", ESTALE, false}, {"ENFILE", ENFILE, false},       {"EMFILE", EMFILE, false},
    {"ENOMEM", ENOMEM, false}, {"ENXIO", ENXIO, false},         {nullptr, EWOULDBLOCK, false},
    {"EACCES", EACCES, true},  {"EPERM", EPERM, true},
  };
  int index = 0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.m_error != nullptr ? c.m_error : "a lease");
    // A report of its own for each case: the lock of the one before is let go on a thread of its own.
    const std::string path = (c.m_error != nullptr ? fuse.MountPath() : hc::test::MakeTempSubdir("leased")) +
                             "/crash-" + std::to_string(index++) + ".report";
    hc::test::WriteFileBytes(path, bytes);
    int leased = -1;
    if (c.m_error != nullptr)
      ASSERT_EQ(fuse.Command(std::string("open-fails ") + c.m_error), "ok");
    else
    {
      // The host holds a write lease while it finishes the report; its break is told by SIGIO.
      std::signal(SIGIO, SIG_IGN);
      leased = open(path.c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_EQ(fcntl(leased, F_SETLEASE, F_WRLCK), 0) << std::strerror(errno);
    }
    std::string line;
    {
      UI::ReportFile file{String(path.c_str())};
      EXPECT_EQ(file.GetKind(), UI::ReportFileKind::Regular);
      CrashReport report;
      EXPECT_FALSE(file.Read(report));
      line = file.Refuse().c_str();
    }
    if (leased >= 0)
    {
      fcntl(leased, F_SETLEASE, F_UNLCK);
      close(leased);
      std::signal(SIGIO, SIG_DFL);
    }
    ASSERT_EQ(fuse.Command("answer"), "ok");
    const std::string why = c.m_iError == EWOULDBLOCK ? "another program holds it while it writes it"
                                                      : std::strerror(c.m_iError);
    if (c.m_bRemoved)
    {
      EXPECT_EQ(line, "CrashReporter: " + path + ": not a readable crash report (" + why + "); it was removed");
      EXPECT_NE(access(path.c_str(), F_OK), 0);
      continue;
    }
    EXPECT_EQ(line, "CrashReporter: " + path + ": could not be opened (" + why + ")" + kept);
    EXPECT_EQ(hc::test::ReadFileBytes(path), bytes);
  }
}

// A read that fails (a network file system's time-out, a disk's error, a read that would wait) says
// nothing of what the report holds: the report stays, as it was, and one line names the error, whether
// it fails within the first 64 KiB or after them, and whatever the bytes read before it named.
TEST(RunRoutineTest, AReadThatFailsKeepsTheReportAndSaysWhy)
{
  if (const std::string why = hc::test::FuseFixture::WhyUnavailable(); !why.empty())
    GTEST_SKIP() << why;
  hc::test::FuseFixture fuse;
  ASSERT_EQ(fuse.Problem(), "");
  const std::string wait = "would make the program wait for more to come";
  struct Case
  {
    const char* m_fault; // the FUSE fixture's command
    size_t m_size;       // about the report's, in bytes: an intact report either way
    std::string m_why;
  };
  const Case cases[] = {
    {"read-fails EIO 0", 1000, std::strerror(EIO)},
    {"read-fails EIO 100", 1000, std::strerror(EIO)},
    {"read-fails EIO 70000", 200000, std::strerror(EIO)},
    {"read-fails EAGAIN 100", 1000, wait},
    {"read-fails EAGAIN 70000", 200000, wait},
    {"read-fails ENOTCONN 0", 200000, std::strerror(ENOTCONN)},
    {"read-fails ENOTCONN 70000", 200000, std::strerror(ENOTCONN)},
    {"nonblocking-eagain", 1000, wait},
    {"nonblocking-eagain", 200000, wait},
  };
  int index = 0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.m_fault) + ", " + std::to_string(c.m_size) + " bytes");
    // A report of its own for each case: the lock of the one before is let go on a thread of its own.
    const std::string path = fuse.MountPath() + "/crash-" + std::to_string(index++) + ".report";
    const std::string head = "BreakpadProduct\n7\nProduct\nPadding\n";
    const size_t padding = c.m_size - head.size() - 7;
    const std::string bytes = head + std::to_string(padding) + "\n" + std::string(padding, 'p') + "\n";
    hc::test::WriteFileBytes(path, bytes);
    ASSERT_EQ(fuse.Command(c.m_fault), "ok");
    {
      UI::ReportFile file{String(path.c_str())};
      ASSERT_EQ(file.GetKind(), UI::ReportFileKind::Regular);
      CrashReport report;
      EXPECT_FALSE(file.Read(report));
      EXPECT_EQ(std::string(file.Refuse().c_str()),
                "CrashReporter: " + path + ": could not be read (" + c.m_why + "); it was left as it is");
    }
    ASSERT_EQ(fuse.Command("answer"), "ok");
    EXPECT_EQ(hc::test::ReadFileBytes(path), bytes);
  }
}

// While the removal judges the report (held there, as a file system that hangs holds it) its name is
// untouched and nothing is said to be anywhere else; only while the name is aside, under the private
// name, does the report say where it may be left. The removal then cannot unlink it (an I/O error) and
// the host has written its next report under the name meanwhile: the next report keeps the name, and the
// report that was read is put beside it, never left under the hidden private name; the line says where.
TEST(RunRoutineTest, AReportIsSaidToBeAsideOnlyWhileItIsAndBesideItsNameWhenItCannotGoBack)
{
  if (const std::string why = hc::test::FuseFixture::WhyUnavailable(); !why.empty())
    GTEST_SKIP() << why;
  hc::test::FuseFixture fuse;
  ASSERT_EQ(fuse.Problem(), "");
  const std::string dir = fuse.MountPath();
  const std::string path = dir + "/crash.report";
  WriteOldReport(path, "BreakpadProduct\n4\nRead");
  hc::test::ReadGate gate(path);
  if (!gate.Problem().empty())
    GTEST_SKIP() << gate.Problem();
  UI::ReportFile file{String(path.c_str())};
  CrashReport report;
  ASSERT_TRUE(file.Read(report));
  EXPECT_EQ(file.DescribeUnfinishedRemoval(), String());
  ASSERT_EQ(fuse.Command("unlink-waits"), "ok");
  gate.Arm();
  bool kept = false;
  String said;
  std::thread removing([&] { said = file.RemoveAfterWindow(kept); });
  const bool held = gate.Hold([&] {
    EXPECT_EQ(file.DescribeUnfinishedRemoval(), String());
    EXPECT_EQ(FolderEntries(fuse.BackingPath()), "crash.report ");
  });
  EXPECT_TRUE(held) << "the removal never read the report again";
  // The unlink of the private name is held: the report is there, and said to be. The name is said right
  // before the move, which is awaited; in the backing folder, as the folder of the mount is held by the
  // unlink for every other call.
  const std::string hidden = "the report may be left under the hidden name " + dir + "/.removing-";
  std::string clause;
  for (int round = 0; round < 6000; ++round)
  {
    clause = file.DescribeUnfinishedRemoval().c_str();
    const std::string there = clause.size() > hidden.size() ? clause.substr(hidden.size() - 11) : "/?";
    if (access((fuse.BackingPath() + there).c_str(), F_OK) == 0 &&
        access((fuse.BackingPath() + "/crash.report").c_str(), F_OK) != 0)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(clause.substr(0, hidden.size()), hidden);
  if (clause.size() > hidden.size())
  {
    const std::string aside = clause.substr(hidden.size() - dir.size() - 11);
    EXPECT_EQ(hc::test::ReadFileBytes(fuse.BackingPath() + aside.substr(dir.size())), "BreakpadProduct\n4\nRead");
  }
  hc::test::WriteFileBytes(fuse.BackingPath() + "/crash.report", "BreakpadProduct\n4\nNext");
  EXPECT_EQ(fuse.Command("unlink-fails EIO"), "ok");
  removing.join();
  EXPECT_EQ(file.DescribeUnfinishedRemoval(), String());
  EXPECT_TRUE(kept);
  EXPECT_EQ(hc::test::ReadFileBytes(path), "BreakpadProduct\n4\nNext");
  const std::string line = said.c_str();
  const std::string head = "CrashReporter: " + path + ": the report could not be removed, so it stays: " +
                           std::strerror(EIO) + " (it could not go back under its name, so it is now " + path +
                           ".kept-";
  ASSERT_EQ(line.size(), head.size() + 9) << line;
  EXPECT_EQ(line.substr(0, head.size()), head);
  EXPECT_EQ(line.back(), ')');
  const std::string beside = line.substr(head.size() - path.size() - 6, path.size() + 6 + 8);
  EXPECT_EQ(hc::test::ReadFileBytes(beside), "BreakpadProduct\n4\nRead");
  EXPECT_EQ(FolderEntries(dir), "crash.report " + beside.substr(dir.size() + 1) + " ");
}

// A report that another reporter of the same user shows (it holds the report's lock, taken when it
// opened the report) is left to it: a second Send would upload one crash twice. The second reporter says
// so in its one line before anything is read, and touches nothing; once the first has gone, the report
// is offered again. The lock is the user's own: a lock on the report itself, which anyone who may read it
// can take (another user's process), keeps no reporter from showing it. The lock's file goes with the
// report's removal or refusal, so that lock files do not pile up.
// The report's lock lies in a folder of the user's own, which may be on a file system that stops answering
// (a runtime folder on a network mount): letting go of it never holds the report's removal, nor keeps what
// became of the report from being known. The lock goes on its own, once its file system answers.
TEST(RunRoutineTest, ALockOnAFileSystemThatStoppedAnsweringHoldsNoRemoval)
{
  if (const std::string why = hc::test::FuseFixture::WhyUnavailable(); !why.empty())
    GTEST_SKIP() << why;
  hc::test::FuseFixture fuse(std::chrono::seconds(60));
  ASSERT_EQ(fuse.Problem(), "");
  ASSERT_EQ(0, chmod(fuse.MountPath().c_str(), 0700));
  const std::string path = hc::test::MakeTempSubdir("held-lock") + "/crash.report";
  hc::test::WriteFileBytes(path, "BreakpadProduct\n4\nRead");
  auto file = std::make_shared<UI::ReportFile>(String(path.c_str()), LockFolders({fuse.MountPath()}));
  ASSERT_EQ(file->GetKind(), UI::ReportFileKind::Regular);
  ASSERT_NE(FolderEntries(fuse.BackingPath() + "/com.halcyra.crashreporter"), "") << "the lock is not there";
  CrashReport report;
  ASSERT_TRUE(file->Read(report));
  ASSERT_EQ(fuse.Command("stall"), "ok");
  std::mutex mutex;
  std::condition_variable done;
  bool removed = false;
  std::thread removing([file, &mutex, &done, &removed] {
    bool kept = true;
    const bool went = file->RemoveAfterWindow(kept).IsEmpty() && !kept;
    std::lock_guard<std::mutex> guard(mutex);
    removed = went;
    done.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&removed] { return removed; }))
      << "the removal waited for the lock's file system";
  }
  EXPECT_NE(0, access(path.c_str(), F_OK));
  EXPECT_EQ(fuse.Command("answer"), "ok");
  removing.join();
  // The lock's release, held until now, ends before the next case takes a lock.
  EXPECT_TRUE(Util::UserLock::LetGoOfAll(10000));
}

// A second reporter may wait a moment for the report's lock while the first holds it, sends the report and
// removes it: the one that gets the lock then shows nothing of a report that is gone, and the crash server
// gets it once.
TEST(RunRoutineTest, AReportThatWentWhileItsLockWasTakenIsNotShown)
{
  const std::string dir = hc::test::MakeTempSubdir("went");
  const std::string path = dir + "/crash.report";
  hc::test::WriteFileBytes(path, "BreakpadProduct\n4\nRead");
  const auto lockFolders = LockFolders({hc::test::TempDir() + "/cache"});
  const std::string locks = hc::test::TempDir() + "/cache/com.halcyra.crashreporter";
  BeforeTheNextLock([&path] { EXPECT_EQ(0, unlink(path.c_str())); });
  UI::ReportFile file{String(path.c_str()), lockFolders};
  EXPECT_EQ(file.GetKind(), UI::ReportFileKind::Went);
  EXPECT_EQ(std::string(file.RefusalLine().c_str()),
            "CrashReporter: " + path +
              ": went away as this crash reporter started (another one may have sent it); nothing was done");
  EXPECT_TRUE(Util::UserLock::LetGoOfAll(10000));
  EXPECT_EQ(FolderEntries(locks), "");
}

TEST(RunRoutineTest, AReportAnotherReporterShowsIsLeftToIt)
{
  const std::string dir = hc::test::MakeTempSubdir("shown");
  const std::string path = dir + "/crash.report";
  const std::string bytes = "BreakpadProduct\n4\nRead";
  hc::test::WriteFileBytes(path, bytes);
  // Without a runtime folder, the locks are in the test's cache folder.
  const auto lockFolders = LockFolders({hc::test::TempDir() + "/cache"});
  const std::string locks = hc::test::TempDir() + "/cache/com.halcyra.crashreporter";
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  const std::string lock = "report-" + std::to_string(info.st_dev) + "-" + std::to_string(info.st_ino) + ".lock ";
  {
    UI::ReportFile first{String(path.c_str()), lockFolders};
    ASSERT_EQ(first.GetKind(), UI::ReportFileKind::Regular);
    UI::ReportFile second{String(path.c_str()), lockFolders};
    EXPECT_EQ(second.GetKind(), UI::ReportFileKind::Shown);
    EXPECT_EQ(std::string(second.RefusalLine().c_str()),
              "CrashReporter: " + path + ": is being shown by another crash reporter; it was left as it is");
    EXPECT_EQ(FolderEntries(locks), lock);
  }
  EXPECT_EQ(hc::test::ReadFileBytes(path), bytes);
  EXPECT_EQ(FolderEntries(dir), "crash.report ");
  EXPECT_EQ(FolderEntries(locks), "");

  const int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  {
    UI::ReportFile file{String(path.c_str()), lockFolders};
    EXPECT_EQ(file.GetKind(), UI::ReportFileKind::Regular);
    EXPECT_EQ(FolderEntries(locks), lock);
    CrashReport report;
    ASSERT_TRUE(file.Read(report));
    bool kept = true;
    EXPECT_EQ(file.RemoveAfterWindow(kept), String());
    // The lock goes aside, without the removal waiting for it.
    EXPECT_TRUE(Util::UserLock::LetGoOfAll(10000));
    EXPECT_EQ(FolderEntries(locks), "");
  }
  close(other);
  EXPECT_EQ(FolderEntries(dir), "");

  // Refused, the report is left as it is, and its lock goes.
  hc::test::WriteFileBytes(path, "not a report");
  UI::ReportFile refused{String(path.c_str()), lockFolders};
  CrashReport report;
  EXPECT_FALSE(refused.Read(report));
  EXPECT_NE(FolderEntries(locks), "");
  refused.Refuse();
  EXPECT_TRUE(Util::UserLock::LetGoOfAll(10000));
  EXPECT_EQ(FolderEntries(locks), "");
}

// The path given is outside text: its line feeds, escapes and placeholders do not make the one line two,
// act on a terminal, or take the words meant for the line itself.
TEST(RunRoutineTest, ItsLinesShowThePathAsOutsideText)
{
  const std::string dir = hc::test::MakeTempSubdir("lines");
  const std::string name = "/r%2\n\x1b[2J%1.report";
  const std::string shown = dir + "/r%2[2J%1.report";
  hc::test::WriteFileBytes(dir + name, "BreakpadProduct\n4000\nshort\n");
  UI::ReportFile unreadable{String((dir + name).c_str())};
  CrashReport report;
  EXPECT_FALSE(unreadable.Read(report));
  EXPECT_EQ(std::string(unreadable.RemoveUnreadable().c_str()),
            "CrashReporter: " + shown + ": not a readable crash report; it was removed");

  ASSERT_EQ(mkdir((dir + name).c_str(), 0700), 0);
  EXPECT_EQ(std::string(UI::ReportFile(String((dir + name).c_str())).RefusalLine().c_str()),
            "CrashReporter: " + shown + ": is a folder, not a crash report file");

  // A long path is cut in its folders: the report's own name, here as long as a name can be, is whole.
  const std::string folder = dir + "/" + std::string(200, 'f');
  const std::string longest = std::string(248, 'n') + ".report";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  hc::test::WriteFileBytes(folder + "/" + longest, "BreakpadProduct\n4000\nshort\n");
  UI::ReportFile unreadableLong{String((folder + "/" + longest).c_str())};
  EXPECT_FALSE(unreadableLong.Read(report));
  const std::string line = unreadableLong.RemoveUnreadable().c_str();
  const std::string tail = "\xE2\x80\xA6/" + longest + ": not a readable crash report; it was removed";
  ASSERT_GT(line.size(), tail.size());
  EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
}

TEST(RunRoutineTest, ShowServerReportIdReadsBooleansAndIntegers)
{
  const String domain = "com.halcyra.crashreporter";
  Util::ConfigFile preferences(domain);
  EXPECT_FALSE(Util::ConfigFile(domain).GetBool("ShowServerReportID", false));
  EXPECT_TRUE(Util::ConfigFile(domain).GetBool("ShowServerReportID", true));

  // The store's own boolean type, as a preference file written by hand or another tool holds it.
  const std::string folder = hc::test::MakeTempSubdir("config/com.halcyra.booleans");
  hc::test::WriteFileBytes(folder + "/preferences.json",
                           R"({"On": {"type": "bool", "value": true}, "Off": {"type": "bool", "value": false},
                               "Seven": {"type": "int32", "value": 7}, "Zero": {"type": "int32", "value": 0},
                               "Text": {"type": "string", "value": "yes"},
                               "Plain on": true, "Plain off": false, "Plain seven": 7})");
  const String booleans = "com.halcyra.booleans";
  EXPECT_TRUE(Util::ConfigFile(booleans).GetBool("On", false));
  EXPECT_FALSE(Util::ConfigFile(booleans).GetBool("Off", true));
  EXPECT_TRUE(Util::ConfigFile(booleans).GetBool("Seven", false));
  EXPECT_FALSE(Util::ConfigFile(booleans).GetBool("Zero", true));
  // The same written plainly, as a person writes them by hand.
  EXPECT_TRUE(Util::ConfigFile(booleans).GetBool("Plain on", false));
  EXPECT_FALSE(Util::ConfigFile(booleans).GetBool("Plain off", true));
  EXPECT_TRUE(Util::ConfigFile(booleans).GetBool("Plain seven", false));

  preferences.SetBool("ShowServerReportID", true);
  EXPECT_TRUE(Util::ConfigFile(domain).GetBool("ShowServerReportID", false));
}

// A call that cannot go on says why on one line of standard error, and touches nothing. These ways out
// come before the display is opened, so they need none.
TEST(RunRoutineTest, RefusedCommandLinesSayWhy)
{
  const std::string dir = hc::test::MakeTempSubdir("command-line");
  const std::string folder = dir + "/a-folder";
  const std::string fifo = dir + "/a-fifo";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string usage = "usage: CrashReporter CRASH-REPORT-FILE\n";
  struct Case
  {
    std::vector<String> m_arguments;
    std::string m_line;
  };
  const Case cases[] = {
    { {}, usage },
    { { "--help" }, usage },
    { { "-h" }, usage },
    { { String((dir + "/missing.report").c_str()) },
      "CrashReporter: " + dir + "/missing.report: No such file or directory\n" },
    { { String((dir + "/missing/x.report").c_str()) },
      "CrashReporter: " + dir + "/missing/x.report: No such file or directory\n" },
    { { String(folder.c_str()) }, "CrashReporter: " + folder + ": is a folder, not a crash report file\n" },
    { { String(fifo.c_str()) }, "CrashReporter: " + fifo + ": is a FIFO, not a crash report file\n" },
  };
  for (const Case& c : cases)
  {
    testing::internal::CaptureStderr();
    const int code = RunCrashReporter(c.m_arguments);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1) << c.m_line;
    EXPECT_EQ(printed, c.m_line);
  }
  struct stat info;
  EXPECT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(stat(fifo.c_str(), &info), 0);
}

} // namespace
