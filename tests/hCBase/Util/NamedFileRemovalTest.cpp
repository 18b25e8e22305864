#include "Util/NamedFile.h"

#include "FuseFixture.h"
#include "ReadGate.h"
#include "TestEnvironment.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Util::NamedFile;
using Removal = Util::NamedFile::Removal;

String PathText(const std::string& bytes)
{
  return String(bytes.c_str());
}

NamedFile OpenedAndRead(const std::string& path)
{
  NamedFile file = NamedFile::OpenToRead(PathText(path), 1 << 20);
  std::string bytes;
  EXPECT_TRUE(file.ReadRest(bytes)) << path;
  return file;
}

// The names in a folder, sorted, each followed by a space; names starting with prefix are shown as the
// prefix alone.
std::string Entries(const std::string& dir, const std::string& prefix = "r.kept-")
{
  std::vector<std::string> names;
  if (DIR* folder = opendir(dir.c_str()))
  {
    while (const dirent* entry = readdir(folder))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        names.push_back(std::string(entry->d_name).compare(0, prefix.size(), prefix) == 0 ? prefix : entry->d_name);
    closedir(folder);
  }
  std::sort(names.begin(), names.end());
  std::string all;
  for (const std::string& name : names)
    all += name + " ";
  return all;
}

// Where a test's report lives: a folder of the test's own file system, or one served by the FUSE
// fixture with faults of its own.
struct Place
{
  const char* name;
  const char* fault; // the FUSE fixture's command; nullptr: the test's own file system
};

// Runs body(dir) in the place; why it could not run, empty when it ran.
std::string InPlace(const Place& place, const std::function<void(const std::string&)>& body)
{
  if (place.fault == nullptr)
  {
    body(hc::test::MakeTempSubdir("removal"));
    return std::string();
  }
  if (const std::string why = hc::test::FuseFixture::WhyUnavailable(); !why.empty())
    return why;
  hc::test::FuseFixture fuse;
  EXPECT_EQ("", fuse.Problem());
  if (!fuse.Problem().empty())
    return std::string();
  EXPECT_EQ("ok", fuse.Command(place.fault));
  body(fuse.MountPath());
  return std::string();
}

const Place kPlaces[] = {
  {"the test's own file system", nullptr},
  // renameat2 with flags refused (EINVAL), as user-space and network file systems do.
  {"a file system without rename2", "no-rename2"},
  // A full disk where the folder has no room for the longer private name.
  {"a full folder", "rename-enospc"},
};

} // namespace

// Whatever the file system refuses (renames that cannot refuse to replace, a folder with no room for a
// longer name), the removal takes only the bytes that were read: an unchanged report goes, leaving no
// hidden name; one written in place since stays, under its name.
TEST(NamedFileRemovalTest, EachFileSystemRemovesOnlyTheBytesThatWereRead)
{
  std::string skipped;
  for (const Place& place : kPlaces)
  {
    SCOPED_TRACE(place.name);
    for (const bool written : {false, true})
    {
      SCOPED_TRACE(written ? "written in place" : "unchanged");
      const std::string why = InPlace(place, [&](const std::string& dir) {
        const std::string path = dir + "/r";
        hc::test::WriteFileBytes(path, "report");
        NamedFile read = OpenedAndRead(path);
        ASSERT_TRUE(read.IsOpen());
        if (written)
          hc::test::WriteFileBytes(path, "second");
        EXPECT_EQ(written ? Removal::Changed : Removal::Removed, read.RemoveName(PathText(path)))
          << std::strerror(read.GetError());
        EXPECT_EQ(written ? "r " : "", Entries(dir));
        EXPECT_EQ("", read.LeftAt());
      });
      if (!why.empty())
        skipped = why;
    }
  }
  if (!skipped.empty())
    GTEST_SKIP() << "the FUSE fixture: " << skipped;
}

// The host writes its next report under the name at the very moment the removal judges the report: the
// next report stays whatever the file system, and a report that is not to be removed (written in place
// meanwhile) is not left under the hidden private name, where nothing would offer it again, but beside
// its name, where it is seen, and LeftAt says where. For a report whose name is nearly as long as a folder
// takes (254 bytes: a host's long product name and date), the name beside it, which cannot be longer, is
// cut where a character starts to make room for its mark.
TEST(NamedFileRemovalTest, TheNextReportWrittenDuringTheJudgingStays)
{
  // Two-byte characters, so that a cut in the middle of one would show.
  std::string longest = "rr";
  while (longest.size() + 2 <= 255)
    longest += "\xc3\xa9";
  const struct
  {
    const char* m_what;
    std::string m_name;
    bool m_bWritten;
  } cases[] = {
    {"unchanged", "r", false},
    {"written in place meanwhile", "r", true},
    {"of the longest name, written in place meanwhile", longest, true},
  };
  std::string skipped;
  for (const Place& place : kPlaces)
  {
    if (place.fault != nullptr && std::strcmp(place.fault, "rename-enospc") == 0)
      continue; // no private name there: the name is judged and unlinked in one step
    SCOPED_TRACE(place.name);
    for (const auto& test : cases)
    {
      SCOPED_TRACE(test.m_what);
      const std::string why = InPlace(place, [&](const std::string& dir) {
        const std::string path = dir + "/" + test.m_name;
        hc::test::WriteFileBytes(path, "report");
        hc::test::ReadGate gate(path);
        if (!gate.Problem().empty())
        {
          skipped = gate.Problem();
          return;
        }
        NamedFile read = OpenedAndRead(path);
        ASSERT_TRUE(read.IsOpen());
        const int writer = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        gate.Arm();
        Removal removal = Removal::Gone;
        std::thread removing([&] { removal = read.RemoveName(PathText(path)); });
        const bool held = gate.Hold([&] {
          if (test.m_bWritten)
          {
            EXPECT_EQ(6, pwrite(writer, "second", 6, 0));
          }
          hc::test::WriteFileBytes(dir + "/next", "next report");
          EXPECT_EQ(0, rename((dir + "/next").c_str(), path.c_str()));
        });
        removing.join();
        close(writer);
        EXPECT_TRUE(held) << "the removal never read the report again";
        EXPECT_EQ(test.m_bWritten ? Removal::Changed : Removal::Removed, removal) << std::strerror(read.GetError());
        EXPECT_EQ("next report", hc::test::ReadFileBytes(path));
        if (test.m_name == "r")
        {
          EXPECT_EQ(test.m_bWritten ? "r r.kept- " : "r ", Entries(dir));
        }
        if (!test.m_bWritten)
        {
          EXPECT_EQ("", read.LeftAt());
          return;
        }
        const std::string stem = dir + "/" + test.m_name.substr(0, 240) + ".kept-";
        ASSERT_EQ(0u, read.LeftAt().rfind(stem, 0)) << read.LeftAt();
        EXPECT_EQ(stem.size() + 8, read.LeftAt().size());
        EXPECT_EQ("second", hc::test::ReadFileBytes(read.LeftAt()));
      });
      if (!why.empty())
        skipped = why;
    }
  }
  if (!skipped.empty())
    GTEST_SKIP() << skipped;
}

// A report whose bytes cannot be read again at the removal (the disk fails, the server of a network
// file system times out) is not known to hold what was read: it stays, and the error is told.
TEST(NamedFileRemovalTest, AReadAgainThatFailsKeepsTheReport)
{
  if (const std::string why = hc::test::FuseFixture::WhyUnavailable(); !why.empty())
    GTEST_SKIP() << why;
  hc::test::FuseFixture fuse;
  ASSERT_EQ("", fuse.Problem());
  const std::string path = fuse.MountPath() + "/r";
  hc::test::WriteFileBytes(path, "report");
  NamedFile read = OpenedAndRead(path);
  ASSERT_EQ("ok", fuse.Command("read-fails EIO 0"));
  EXPECT_EQ(Removal::Failed, read.RemoveName(PathText(path)));
  EXPECT_EQ(EIO, read.GetError());
  EXPECT_EQ("", read.LeftAt());
  ASSERT_EQ("ok", fuse.Command("answer"));
  EXPECT_EQ("r ", Entries(fuse.MountPath()));
  EXPECT_EQ("report", hc::test::ReadFileBytes(path));
}

// A report the reader may not open (mode 000) is judged by what was looked at, and that stays held: its
// inode number passes to no other file, so the host's next report, made after the report was removed,
// is another file under the name, and stays.
TEST(NamedFileRemovalTest, AReportThatCannotBeOpenedIsHeldAsItWasLookedAt)
{
  const std::string dir = hc::test::MakeTempSubdir("unopened");
  const std::string path = dir + "/r";
  hc::test::WriteFileBytes(path, "report");
  ASSERT_EQ(0, chmod(path.c_str(), 0));
  const std::string why = hc::test::RunUnprivileged(
    [&] {
      NamedFile refused = NamedFile::OpenToRead(PathText(path), 100);
      ASSERT_EQ(NamedFile::State::Refused, refused.GetState());
      EXPECT_FALSE(refused.IsOpen());
      const struct stat judged = refused.GetInfo();
      ASSERT_EQ(0, unlink(path.c_str()));
      // Held: some descriptor of the process still reaches the inode that was looked at.
      bool held = false;
      for (int descriptor = 3; descriptor < 1024 && !held; ++descriptor)
      {
        struct stat info;
        held = fstat(descriptor, &info) == 0 && info.st_dev == judged.st_dev && info.st_ino == judged.st_ino;
      }
      EXPECT_TRUE(held);
      hc::test::WriteFileBytes(path, "next report");
      EXPECT_EQ(Removal::Replaced, refused.RemoveName(PathText(path)));
      EXPECT_EQ("next report", hc::test::ReadFileBytes(path));
      // Closed, it holds nothing.
      refused.Close();
      bool still = false;
      for (int descriptor = 3; descriptor < 1024 && !still; ++descriptor)
      {
        struct stat info;
        still = fstat(descriptor, &info) == 0 && info.st_dev == judged.st_dev && info.st_ino == judged.st_ino;
      }
      EXPECT_FALSE(still);
    },
    {dir});
  if (!why.empty())
    GTEST_SKIP() << why;
}
