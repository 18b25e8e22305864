#include "CrashReporter/App/ReportFile.h"
#include "CrashReporter/CrashReport.h"

#include "FuseFixture.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

const std::string kReportBytes = "BreakpadProduct\n4\nRead";

bool NameThere(const std::string& path)
{
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

} // namespace

// A report named by a symbolic link goes with its link, as a report named directly goes: the next run
// finds neither. Where it stays (written again since, a report under another name too), the line names
// the file the link led to, and a report of more than one name (hard links) says where it still is.
TEST(ReportFileTest, AReportNamedByALinkOrOfMoreNamesMeetsATrueLine)
{
  struct Case
  {
    const char* m_what;
    const char* m_named; // below the folder
    const char* m_change;
    const char* m_said;  // below the folder; "" for no line
    bool m_bUnreadable;
  };
  const Case cases[] = {
    {"a link", "/l", "", "", false},
    {"a link whose report was written again", "/l", "written",
     "/l (a link to DIR/in/r): the report was written to after it was read; it was left as it is", false},
    {"a report of two names", "/in/r", "linked",
     "/in/r: the report was removed under this name, but it has another name (a hard link), under which it stays "
     "and may be offered again",
     false},
    {"a link to a report of two names", "/l", "linked",
     "/l (a link to DIR/in/r): the report was removed under this name, but it has another name (a hard link), "
     "under which it stays and may be offered again",
     false},
    {"a link to an unreadable report", "/l", "", "/l (a link to DIR/in/r): not a readable crash report; it was removed",
     true},
  };
  int index = 0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.m_what);
    const std::string dir = hc::test::MakeTempSubdir("report-file-" + std::to_string(index++));
    ASSERT_EQ(0, mkdir((dir + "/in").c_str(), 0700));
    hc::test::WriteFileBytes(dir + "/in/r", c.m_bUnreadable ? std::string("BreakpadProduct\n40\nbroken") : kReportBytes);
    ASSERT_EQ(0, symlink((dir + "/in/r").c_str(), (dir + "/l").c_str()));
    UI::ReportFile file{String((dir + c.m_named).c_str())};
    CrashReport report;
    ASSERT_EQ(!c.m_bUnreadable, file.Read(report));
    const std::string change = c.m_change;
    if (change == "written")
      hc::test::WriteFileBytes(dir + "/in/r", "BreakpadProduct\n4\nNext");
    else if (change == "linked")
    {
      ASSERT_EQ(0, link((dir + "/in/r").c_str(), (dir + "/kept").c_str()));
    }
    bool kept = true;
    const std::string said = c.m_bUnreadable ? file.Refuse().c_str() : file.RemoveAfterWindow(kept).c_str();
    std::string expected = *c.m_said != '\0' ? "CrashReporter: " + dir + c.m_said : std::string();
    if (const size_t at = expected.find("DIR"); at != std::string::npos)
      expected.replace(at, 3, dir);
    EXPECT_EQ(expected, said);
    EXPECT_FALSE(kept && !c.m_bUnreadable);
    const bool stays = change == "written";
    EXPECT_EQ(stays, NameThere(dir + "/in/r"));
    EXPECT_EQ(stays || std::string(c.m_named) != "/l", NameThere(dir + "/l"));
  }
}

// The move of the report aside hangs in a file system that stops answering: an end that gives up on the
// removal names both places the report may be in, and, after a Send, says it may be sent again from its
// own name, where the next run finds it.
TEST(ReportFileTest, AStoppedRemovalNamesWhereTheReportMayBe)
{
  if (const std::string why = hc::test::FuseFixture::WhyUnavailable(); !why.empty())
    GTEST_SKIP() << why;
  hc::test::FuseFixture fuse;
  ASSERT_EQ("", fuse.Problem());
  const std::string path = fuse.MountPath() + "/crash.report";
  hc::test::WriteFileBytes(path, kReportBytes);
  UI::ReportFile file{String(path.c_str())};
  CrashReport report;
  ASSERT_TRUE(file.Read(report));
  ASSERT_EQ("ok", fuse.Command("rename-waits"));
  std::atomic<pid_t> remover{0};
  std::thread removing([&] {
    remover.store(gettid());
    bool kept = false;
    file.RemoveAfterWindow(kept);
  });
  const std::string call = std::to_string(SYS_renameat2) + " ";
  for (int round = 0; round < 6000; ++round)
  {
    if (remover.load() != 0 &&
        hc::test::ReadFileBytes("/proc/self/task/" + std::to_string(remover.load()) + "/syscall").rfind(call, 0) == 0)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string hidden = "the report may be left under the hidden name " + fuse.MountPath() + "/.removing-";
  const std::string clause = file.StopRemoval(false).c_str();
  ASSERT_EQ(hidden, clause.substr(0, hidden.size())) << clause;
  const std::string own = " or under " + path;
  EXPECT_EQ(own, clause.substr(clause.size() - own.size())) << clause;
  EXPECT_EQ(clause + ", where it may be sent again", std::string(file.StopRemoval(true).c_str()));
  ASSERT_EQ("ok", fuse.Command("answer"));
  removing.join();
}
