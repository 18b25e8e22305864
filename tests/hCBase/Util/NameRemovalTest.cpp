#include "Util/NameRemoval.h"
#include "Util/NamedFile.h"

#include "FuseFixture.h"
#include "NameRemovalFixture.h"
#include "ReadGate.h"
#include "TestEnvironment.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sstream>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Util::NamedFile;
using Util::NameRemoval;
using Removal = Util::NameRemoval::Result;
using hc::test::AwaitCall;
using hc::test::Entries;
using hc::test::OpenedAndRead;
using hc::test::PathText;

// Where a test's report lives: a folder of the test's own file system, or one served by the FUSE
// fixture with faults of its own.
struct Place
{
  const char* name;
  std::vector<const char*> faults; // the FUSE fixture's commands; none and not served: the test's own
  bool served;
};

// Runs body(mount, backing) in the place; why it could not run, empty when it ran. The backing folder
// is the one the FUSE fixture serves, looked at without asking it; the test's own folder is both.
std::string InPlace(const Place& place, const std::function<void(hc::test::FuseFixture*, const std::string&)>& body)
{
  if (!place.served)
  {
    body(nullptr, hc::test::MakeTempSubdir("removal"));
    return std::string();
  }
  if (const std::string why = hc::test::FuseFixture::WhyUnavailable(); !why.empty())
    return why;
  hc::test::FuseFixture fuse;
  EXPECT_EQ("", fuse.Problem());
  if (!fuse.Problem().empty())
    return std::string();
  for (const char* fault : place.faults)
    EXPECT_EQ("ok", fuse.Command(fault));
  body(&fuse, fuse.MountPath());
  return std::string();
}

const Place kPlaces[] = {
  {"the test's own file system", {}, false},
  {"a user-space file system", {}, true},
  // renameat2 with flags refused (EINVAL), as user-space and network file systems do.
  {"a file system without rename2", {"no-rename2"}, true},
  // Neither renames that refuse to replace nor hard links, as a FAT file system served over the network.
  {"a file system without rename2 or links", {"no-rename2", "no-link"}, true},
  // A full disk where the folder has no room for the longer private name.
  {"a full folder", {"rename-enospc"}, true},
};

// Waits, a minute at most, until the removal names its private path and the move there is done (the
// name, said before the move, may not be there yet): the private name of mount holds the file in
// backing, and its own name nothing. Answers the private path.
std::string AwaitAside(const NameRemoval& removal, const std::string& mount, const std::string& backing,
                       const std::string& name)
{
  std::string aside;
  for (int round = 0; round < 6000; ++round)
  {
    aside = removal.PathWhileAside();
    if (aside.size() > mount.size() && access((backing + aside.substr(mount.size())).c_str(), F_OK) == 0 &&
        access((backing + "/" + name).c_str(), F_OK) != 0)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return aside;
}

} // namespace

// The host writes under the report's name at the very moment the removal judges the report, held there:
// whatever the file system, the name is not touched while the judging lasts, so that nothing is ever
// under a hidden name while it is slow. The report goes only when it still holds the bytes read; written
// again in place meanwhile it stays under its name, also where the write lands in a part the judging has
// read already (a report of more than one piece, its second read held), and a next report that took the
// name stays too.
TEST(NameRemovalTest, EachFileSystemRemovesOnlyTheBytesThatWereRead)
{
  enum class Meanwhile
  {
    Nothing,
    WrittenAgain, // the report's bytes written again in place, of the same size
    WrittenWhereJudged, // the same, into the first piece, once the judging has read it
    Replaced      // the next report renamed over the name
  };
  const struct
  {
    const char* m_what;
    Meanwhile m_meanwhile;
    Removal m_removal;
    const char* m_left; // the folder's entries afterwards
    const char* m_bytes; // what the name holds afterwards; nullptr: nothing
  } cases[] = {
    {"unchanged", Meanwhile::Nothing, Removal::Removed, "", nullptr},
    {"written again during the judging", Meanwhile::WrittenAgain, Removal::Changed, "r ", "second"},
    {"written again where the judging read already", Meanwhile::WrittenWhereJudged, Removal::Changed, "r ",
     "second"},
    {"replaced during the judging", Meanwhile::Replaced, Removal::Replaced, "r ", "next report"},
  };
  std::string skipped;
  for (const Place& place : kPlaces)
  {
    SCOPED_TRACE(place.name);
    for (const auto& test : cases)
    {
      SCOPED_TRACE(test.m_what);
      const std::string why = InPlace(place, [&](hc::test::FuseFixture*, const std::string& dir) {
        const std::string path = dir + "/r";
        // More than the judging reads at once, where its second read is the one held.
        const bool twoPieces = test.m_meanwhile == Meanwhile::WrittenWhereJudged;
        hc::test::WriteFileBytes(path, twoPieces ? std::string(70000, 'r') : std::string("report"));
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
        gate.Arm(twoPieces ? 1 : 0);
        NameRemoval removal(read);
        Removal result = Removal::Gone;
        std::thread removing([&] { result = removal.Remove(PathText(path)); });
        const bool held = gate.Hold([&] {
          EXPECT_EQ("r ", Entries(dir)) << "the name was touched before the judging ended";
          EXPECT_EQ("", removal.PathWhileAside());
          if (test.m_meanwhile == Meanwhile::WrittenAgain || test.m_meanwhile == Meanwhile::WrittenWhereJudged)
          {
            EXPECT_EQ(6, pwrite(writer, "second", 6, 0));
          }
          if (test.m_meanwhile == Meanwhile::Replaced)
          {
            hc::test::WriteFileBytes(dir + "/next", "next report");
            EXPECT_EQ(0, rename((dir + "/next").c_str(), path.c_str()));
          }
        });
        removing.join();
        close(writer);
        EXPECT_TRUE(held) << "the removal never read the report again";
        EXPECT_EQ(test.m_removal, result) << std::strerror(removal.GetError());
        EXPECT_EQ(test.m_left, Entries(dir));
        EXPECT_EQ("", removal.LeftAt());
        EXPECT_EQ("", removal.PathWhileAside());
        if (test.m_bytes != nullptr)
        {
          EXPECT_EQ(test.m_bytes, hc::test::ReadFileBytes(path).substr(0, std::string(test.m_bytes).size()));
        }
      });
      if (!why.empty())
        skipped = why;
    }
  }
  if (!skipped.empty())
    GTEST_SKIP() << skipped;
}

// What was moved aside and then could not be removed (the unlink fails) goes back under its name, or,
// when the host wrote its next report under the name meanwhile, beside it, where it is seen, never under
// the hidden private name, which nothing offers; LeftAt says where. Only while it is aside does the
// removal name the private path. For a report whose name is nearly as long as a folder takes (254 bytes:
// a host's long product name and date), the name beside it, which cannot be longer, is cut where a
// character starts to make room for its mark. Each file system puts it back without replacing the next
// report: one without links too, by a rename to the name found free. Once an end of the process stopped
// the removal and said the report may be left under the private name, nothing moves it back or beside.
TEST(NameRemovalTest, WhatCannotBeRemovedGoesBackOrBesideItsName)
{
  // Two-byte characters, so that a cut in the middle of one would show.
  std::string longest = "rr";
  while (longest.size() + 2 <= 255)
    longest += "\xc3\xa9";
  // Bytes that start no character at all (a name in no encoding): still cut to a stem of its own.
  const std::string noCharacters(255, '\x80');
  const struct
  {
    const char* m_what;
    std::string m_name;
    bool m_bNextWritten;
    // An end of the process stopped the removal while the report was aside, and said so: it stays there.
    bool m_bStopped = false;
  } cases[] = {
    {"nothing meanwhile", "r", false},
    {"the next report written meanwhile", "r", true},
    {"of the longest name, the next report written meanwhile", longest, true},
    {"of the longest name in no encoding, the next report written meanwhile", noCharacters, true},
    {"stopped while aside", "r", false, true},
    {"stopped while aside, the next report written meanwhile", "r", true, true},
  };
  std::string skipped;
  for (const Place& place : kPlaces)
  {
    if (!place.served || std::find(place.faults.begin(), place.faults.end(), std::string("rename-enospc")) !=
                           place.faults.end())
      continue; // a private name, and an unlink held, only where the fixture serves one
    SCOPED_TRACE(place.name);
    for (const auto& test : cases)
    {
      SCOPED_TRACE(test.m_what);
      const std::string why = InPlace(place, [&](hc::test::FuseFixture* fuse, const std::string& dir) {
        const std::string path = dir + "/" + test.m_name;
        const std::string backing = fuse->BackingPath() + "/" + test.m_name;
        hc::test::WriteFileBytes(path, "report");
        NamedFile read = OpenedAndRead(path);
        ASSERT_TRUE(read.IsOpen());
        ASSERT_EQ("ok", fuse->Command("unlink-waits"));
        NameRemoval removal(read);
        Removal result = Removal::Gone;
        std::atomic<pid_t> remover{0};
        std::thread removing([&] {
          remover.store(gettid());
          result = removal.Remove(PathText(path));
        });
        const std::string aside = AwaitAside(removal, dir, fuse->BackingPath(), test.m_name);
        // The move came back: its unlink is under way.
        EXPECT_TRUE(AwaitCall(remover, SYS_unlinkat));
        // Named while it is aside, and there indeed: the name is free.
        EXPECT_EQ(0u, aside.rfind(dir + "/.removing-", 0)) << aside;
        EXPECT_EQ("report", hc::test::ReadFileBytes(fuse->BackingPath() + aside.substr(dir.size())));
        EXPECT_NE(0, access(backing.c_str(), F_OK));
        if (test.m_bStopped)
        {
          EXPECT_EQ(std::vector<std::string>{aside}, removal.StopAtTheName());
        }
        if (test.m_bNextWritten)
          hc::test::WriteFileBytes(backing, "next report");
        EXPECT_EQ("ok", fuse->Command("unlink-fails EIO"));
        removing.join();
        EXPECT_EQ(Removal::Failed, result);
        EXPECT_EQ(EIO, removal.GetError());
        ASSERT_EQ("ok", fuse->Command("answer"));
        if (test.m_bStopped)
        {
          EXPECT_EQ(aside, removal.PathWhileAside());
          EXPECT_EQ(aside, removal.LeftAt());
          EXPECT_EQ("report", hc::test::ReadFileBytes(aside));
          EXPECT_EQ(test.m_bNextWritten ? ".removing- r " : ".removing- ", Entries(dir));
          return;
        }
        EXPECT_EQ("", removal.PathWhileAside());
        if (!test.m_bNextWritten)
        {
          EXPECT_EQ("", removal.LeftAt());
          EXPECT_EQ("report", hc::test::ReadFileBytes(path));
          EXPECT_EQ("r ", Entries(dir));
          return;
        }
        EXPECT_EQ("next report", hc::test::ReadFileBytes(path));
        if (test.m_name == "r")
        {
          EXPECT_EQ("r r.kept- ", Entries(dir));
        }
        const size_t kept = test.m_name == noCharacters ? 241 : 240;
        const std::string stem = dir + "/" + test.m_name.substr(0, kept) + ".kept-";
        ASSERT_EQ(0u, removal.LeftAt().rfind(stem, 0)) << removal.LeftAt();
        EXPECT_EQ(stem.size() + 8, removal.LeftAt().size());
        EXPECT_EQ("report", hc::test::ReadFileBytes(removal.LeftAt()));
      });
      if (!why.empty())
        skipped = why;
    }
  }
  if (!skipped.empty())
    GTEST_SKIP() << skipped;
}

// A report whose bytes cannot be read again at the removal (the disk fails, the server of a network
// file system times out) is not known to hold what was read: it stays under its name, untouched, and the
// error is told.
TEST(NameRemovalTest, AReadAgainThatFailsKeepsTheReport)
{
  if (const std::string why = hc::test::FuseFixture::WhyUnavailable(); !why.empty())
    GTEST_SKIP() << why;
  hc::test::FuseFixture fuse;
  ASSERT_EQ("", fuse.Problem());
  const std::string path = fuse.MountPath() + "/r";
  hc::test::WriteFileBytes(path, "report");
  NamedFile read = OpenedAndRead(path);
  ASSERT_EQ("ok", fuse.Command("read-fails EIO 0"));
  NameRemoval removal(read);
  EXPECT_EQ(Removal::Failed, removal.Remove(PathText(path)));
  EXPECT_EQ(EIO, removal.GetError());
  EXPECT_EQ("", removal.LeftAt());
  ASSERT_EQ("ok", fuse.Command("answer"));
  EXPECT_EQ("r ", Entries(fuse.MountPath()));
  EXPECT_EQ("report", hc::test::ReadFileBytes(path));
}

// A report the reader may not open (mode 000) is judged by what was looked at, and that stays held: its
// inode number passes to no other file, so the host's next report, made after the report was removed,
// is another file under the name, and stays.
TEST(NameRemovalTest, AReportThatCannotBeOpenedIsHeldAsItWasLookedAt)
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
      EXPECT_EQ(Removal::Replaced, NameRemoval(refused).Remove(PathText(path)));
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

// Removing by the name acts only on the file that was opened: a name that holds another file by now
// keeps it; a file still held, under the name it was moved to, is told moved.
TEST(NameRemovalTest, OnlyTheFileThatWasOpenedIsRemoved)
{
  const std::string dir = hc::test::MakeTempSubdir("remove");
  const String name = PathText(dir + "/r");
  hc::test::WriteFileBytes(dir + "/r", "first");
  NamedFile read = NamedFile::OpenToRead(name, 100);
  ASSERT_TRUE(read.IsOpen());
  read.Close();
  EXPECT_TRUE(read.IsStillNamedBy(name));
  ASSERT_EQ(0, rename((dir + "/r").c_str(), (dir + "/r.old").c_str()));
  hc::test::WriteFileBytes(dir + "/r", "second");
  EXPECT_FALSE(read.IsStillNamedBy(name));
  EXPECT_EQ(Removal::Replaced, NameRemoval(read).Remove(name));
  EXPECT_EQ("second", hc::test::ReadFileBytes(dir + "/r"));
  ASSERT_EQ(0, rename((dir + "/r.old").c_str(), (dir + "/r").c_str()));
  EXPECT_EQ(Removal::Removed, NameRemoval(read).Remove(name));
  EXPECT_NE(0, access((dir + "/r").c_str(), F_OK));
  EXPECT_EQ(Removal::Gone, NameRemoval(read).Remove(name));

  // A regular file found and not read (too large here) is known by what was found: it is removed
  // while the name still holds it. What was never a regular file, or never found, is nothing to remove.
  hc::test::WriteFileBytes(dir + "/big", "too large");
  NamedFile big = NamedFile::OpenToRead(PathText(dir + "/big"), 1);
  ASSERT_EQ(NamedFile::State::TooLarge, big.GetState());
  ASSERT_EQ(0, rename((dir + "/big").c_str(), (dir + "/big.old").c_str()));
  hc::test::WriteFileBytes(dir + "/big", "next");
  EXPECT_EQ(Removal::Moved, NameRemoval(big).Remove(PathText(dir + "/big")));
  ASSERT_EQ(0, rename((dir + "/big.old").c_str(), (dir + "/big").c_str()));
  EXPECT_EQ(Removal::Removed, NameRemoval(big).Remove(PathText(dir + "/big")));
  EXPECT_NE(0, access((dir + "/big").c_str(), F_OK));
  ASSERT_EQ(0, mkfifo((dir + "/fifo").c_str(), 0600));
  NamedFile fifo = NamedFile::OpenToRead(PathText(dir + "/fifo"), 100);
  EXPECT_EQ(Removal::Gone, NameRemoval(fifo).Remove(PathText(dir + "/fifo")));
  EXPECT_EQ(0, access((dir + "/fifo").c_str(), F_OK));
}

// In a folder others may write to, names planted ahead under this process's number (links another user
// made, before the run or during it) take nothing from the removal: the report still goes, and what
// was planted stays as it was.
TEST(NameRemovalTest, NamesPlantedAheadDoNotStopTheRemoval)
{
  const std::string dir = hc::test::MakeTempSubdir("planted");
  hc::test::WriteFileBytes(dir + "/r", "report");
  NamedFile read = OpenedAndRead(dir + "/r");
  ASSERT_TRUE(read.IsOpen());
  const std::string planted = dir + "/.removing-" + std::to_string(::getpid()) + "-";
  const unsigned kPlanted = 4000;
  for (unsigned n = 0; n < kPlanted; ++n)
    ASSERT_EQ(0, symlink("/nowhere", (planted + std::to_string(n)).c_str()));
  EXPECT_EQ(Removal::Removed, NameRemoval(read).Remove(PathText(dir + "/r")));
  EXPECT_NE(0, access((dir + "/r").c_str(), F_OK));
  unsigned left = 0;
  if (DIR* folder = opendir(dir.c_str()))
  {
    while (const dirent* entry = readdir(folder))
      left += entry->d_type == DT_LNK;
    closedir(folder);
  }
  EXPECT_EQ(kPlanted, left);
}

// Changes made to the report after it was read, as the world makes them.
enum class Change
{
  Nothing,
  AccessTime,        // touch -a
  SameModification,  // touch -m with the time it had
  Attribute,         // a user attribute, as an indexer sets one
  SameMode,          // chmod to the mode it has
  LinkedAndUnlinked, // a second name made and removed again
  LinkKept,          // a second name made and kept: the name given goes, the other stays
  SameBytesAgain,    // truncated and written again with the very bytes it held
  Written,           // the next report written in place through write(), of the same size
  Mapped,            // the next report written in place through a shared mapping, of the same size
  Appended
};

// The report as a host writes it through a shared mapping that it keeps: its page is writable from then
// on, so that the next report's bytes land in it without a fault, and no time of the file changes.
void* MappedAsTheHostWroteIt(const std::string& path)
{
  const int descriptor = open(path.c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_GE(descriptor, 0);
  void* const mapping = mmap(nullptr, 6, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
  close(descriptor);
  if (mapping != MAP_FAILED)
    std::memcpy(mapping, "report", 6);
  return mapping;
}

// Makes the change to path (through mapping, for Mapped); false (with why) where this file system
// cannot make it.
bool Make(Change change, const std::string& path, void* mapping, std::string& why)
{
  const std::string next = "second"; // as long as "report"
  switch (change)
  {
  case Change::Nothing:
    return true;
  case Change::AccessTime:
  {
    const struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
  }
  case Change::SameModification:
  {
    struct stat info;
    EXPECT_EQ(0, stat(path.c_str(), &info));
    const struct timespec times[2] = {{0, UTIME_OMIT}, info.st_mtim};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
  }
  case Change::Attribute:
    if (setxattr(path.c_str(), "user.indexed", "1", 1, 0) == 0)
      return true;
    why = std::string("user attributes: ") + std::strerror(errno);
    return false;
  case Change::SameMode:
    return chmod(path.c_str(), 0644) == 0;
  case Change::LinkedAndUnlinked:
    return link(path.c_str(), (path + "-2").c_str()) == 0 && unlink((path + "-2").c_str()) == 0;
  case Change::LinkKept:
    return link(path.c_str(), (path + "-2").c_str()) == 0;
  case Change::SameBytesAgain:
    hc::test::WriteFileBytes(path, "report");
    return true;
  case Change::Written:
  {
    struct stat before;
    EXPECT_EQ(0, stat(path.c_str(), &before));
    const int descriptor = open(path.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(descriptor, 0);
    EXPECT_EQ(ssize_t(next.size()), pwrite(descriptor, next.data(), next.size(), 0));
    close(descriptor);
    // The times say nothing of it: they are set back to what they were.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
  }
  case Change::Mapped:
  {
    if (mapping == MAP_FAILED)
    {
      why = std::string("shared mappings: ") + std::strerror(errno);
      return false;
    }
    struct stat before;
    EXPECT_EQ(0, stat(path.c_str(), &before));
    std::memcpy(mapping, next.data(), next.size());
    munmap(mapping, next.size());
    struct stat after;
    EXPECT_EQ(0, stat(path.c_str(), &after));
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec) << "the write through the mapping changed a time";
    return true;
  }
  case Change::Appended:
  {
    FILE* stream = std::fopen(path.c_str(), "ab");
    EXPECT_NE(nullptr, stream);
    std::fputs("more", stream);
    std::fclose(stream);
    return true;
  }
  }
  return false;
}

// The removal judges the bytes read, read again through the held descriptor: a change of the file's
// metadata alone leaves the report that was read, which goes; its bytes written again in place, of the
// same size, through write() or a shared mapping, with the times set back, make it another report,
// which stays. What is removed goes without a trace: the entry moved aside for the removal is gone too,
// and one that is kept is back under its name.
TEST(NameRemovalTest, TheBytesReadAreJudgedNotTheMetadata)
{
  const std::string dir = hc::test::MakeTempSubdir("remove-changed");
  const std::string path = dir + "/r";
  struct Case
  {
    Change change;
    const char* name;
    Removal removal;
    const char* left; // the folder's entries afterwards
  };
  const Case cases[] = {
    {Change::Nothing, "nothing", Removal::Removed, ""},
    {Change::AccessTime, "access time", Removal::Removed, ""},
    {Change::SameModification, "modification time set to itself", Removal::Removed, ""},
    {Change::Attribute, "user attribute", Removal::Removed, ""},
    {Change::SameMode, "mode set to itself", Removal::Removed, ""},
    {Change::LinkedAndUnlinked, "linked and unlinked", Removal::Removed, ""},
    {Change::LinkKept, "another name kept", Removal::NamedElsewhere, "r-2 "},
    {Change::SameBytesAgain, "the same bytes written again", Removal::Removed, ""},
    {Change::Written, "written in place", Removal::Changed, "r "},
    {Change::Mapped, "written through a shared mapping", Removal::Changed, "r "},
    {Change::Appended, "appended to", Removal::Changed, "r "},
  };
  std::string cannot;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    hc::test::WriteFileBytes(path, "report");
    ASSERT_EQ(0, chmod(path.c_str(), 0644));
    void* const mapping = c.change == Change::Mapped ? MappedAsTheHostWroteIt(path) : MAP_FAILED;
    const struct timespec old[2] = {{946684800, 0}, {946684800, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), old, 0));
    NamedFile read = OpenedAndRead(path);
    ASSERT_TRUE(read.IsOpen());
    std::string why;
    if (!Make(c.change, path, mapping, why))
    {
      ASSERT_FALSE(why.empty()) << std::strerror(errno);
      cannot += why + "; ";
    }
    else
    {
      NameRemoval removal(read);
      EXPECT_EQ(c.removal, removal.Remove(PathText(path)));
      EXPECT_EQ(std::string(), removal.LeftAt());
      std::string entries;
      if (DIR* folder = opendir(dir.c_str()))
      {
        std::vector<std::string> names;
        while (const dirent* entry = readdir(folder))
          if (entry->d_name[0] != '.' || std::strlen(entry->d_name) > 2)
            names.push_back(entry->d_name);
        closedir(folder);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
          entries += name + " ";
      }
      EXPECT_EQ(c.left, entries);
    }
    read.Close();
    ASSERT_EQ(0, system(("rm -rf '" + dir + "' && mkdir '" + dir + "'").c_str()));
  }
  if (!cannot.empty())
    GTEST_SKIP() << "changes this file system cannot make: " << cannot;
}

// A name that holds nothing by the time of the removal: the file read may still be in a folder (renamed,
// its folder moved, or reached by a link that was removed), where it would be offered again; only a
// file that has no name left is gone.
TEST(NameRemovalTest, AFileMovedAwayIsToldFromOneThatIsGone)
{
  const std::string dir = hc::test::MakeTempSubdir("remove-moved");
  struct Case
  {
    const char* change;
    const char* named; // the name given, below dir
    const char* left;  // where the file is afterwards, below dir; nullptr when nowhere
    Removal removal;
  };
  const Case cases[] = {
    {"renamed", "/in/r", "/in/r-moved", Removal::Moved},
    {"folder moved", "/in/r", "/out/r", Removal::Moved},
    {"link removed", "/l", "/in/r", Removal::Moved},
    {"deleted", "/in/r", nullptr, Removal::Gone},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.change);
    ASSERT_EQ(0, mkdir((dir + "/in").c_str(), 0700));
    hc::test::WriteFileBytes(dir + "/in/r", "report");
    ASSERT_EQ(0, symlink((dir + "/in/r").c_str(), (dir + "/l").c_str()));
    NamedFile read = OpenedAndRead(dir + c.named);
    ASSERT_TRUE(read.IsOpen());
    if (std::strcmp(c.change, "renamed") == 0)
      ASSERT_EQ(0, rename((dir + "/in/r").c_str(), (dir + "/in/r-moved").c_str()));
    else if (std::strcmp(c.change, "folder moved") == 0)
      ASSERT_EQ(0, rename((dir + "/in").c_str(), (dir + "/out").c_str()));
    else if (std::strcmp(c.change, "link removed") == 0)
      ASSERT_EQ(0, unlink((dir + "/l").c_str()));
    else
      ASSERT_EQ(0, unlink((dir + "/in/r").c_str()));
    EXPECT_EQ(c.removal, NameRemoval(read).Remove(PathText(dir + c.named)));
    if (c.left != nullptr)
    {
      EXPECT_EQ("report", hc::test::ReadFileBytes(dir + c.left));
    }
    read.Close();
    ASSERT_EQ(0, system(("rm -rf '" + dir + "/in' '" + dir + "/out' '" + dir + "/l'").c_str()));
  }
}

// /dev/stdin is a link to /proc/self/fd/0: it reaches the file a process holds open, a different one
// in each process. Named as the report, it must not be taken for the report's own name and removed
// (root may remove /dev/stdin itself); the file stays, and so does the link.
TEST(NameRemovalTest, ALinkIntoAProcessesDescriptorsIsNotRemoved)
{
  const std::string dir = hc::test::MakeTempSubdir("descriptor-link");
  hc::test::WriteFileBytes(dir + "/report", "r");
  const int held = open((dir + "/report").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const std::string target = "/proc/self/fd/" + std::to_string(held);
  ASSERT_EQ(0, symlink(target.c_str(), (dir + "/stdin").c_str()));
  // A link to that link, as /dev/stdin is reached from a link of one's own.
  ASSERT_EQ(0, symlink((dir + "/stdin").c_str(), (dir + "/again").c_str()));
  for (const char* name : {"/stdin", "/again"})
  {
    SCOPED_TRACE(name);
    NamedFile read = OpenedAndRead(dir + name);
    ASSERT_TRUE(read.IsOpen());
    NameRemoval removal(read);
    EXPECT_EQ(Removal::Failed, removal.Remove(PathText(dir + name)));
    EXPECT_EQ(EPERM, removal.GetError());
    struct stat info;
    EXPECT_EQ(0, lstat((dir + name).c_str(), &info));
    EXPECT_TRUE(S_ISLNK(info.st_mode));
  }
  EXPECT_EQ("r", hc::test::ReadFileBytes(dir + "/report"));
  // The descriptor's own entry cannot be removed anyway; the answer is the same.
  NamedFile direct = NamedFile::OpenToRead(PathText(target), 100);
  ASSERT_TRUE(direct.IsOpen());
  EXPECT_EQ(Removal::Failed, NameRemoval(direct).Remove(PathText(target)));
  close(held);
}

// A report named by a symbolic link is the file the link leads to: that file goes, judged by its bytes as
// any report is, by the name the link resolves to now, and the link goes with it; removing the link alone
// would leave the report to be offered, and sent, again. A file the link no longer leads to, or that was
// written to since, stays, and so does the link; where it led is told. A file of more than one name (hard
// links) loses the name given and stays under the others, which is told too.
TEST(NameRemovalTest, AReportNamedByALinkGoesWithItsLinkAndOneOfMoreNamesIsTold)
{
  struct Case
  {
    const char* m_what;
    const char* m_named;   // the name given, below the folder
    const char* m_change;  // after the read
    Removal m_removal;
    const char* m_left;    // what is left below the folder afterwards but "kept", sorted
    const char* m_reached; // where the link led, below the folder; "" when no link was followed
  };
  const char* const all = "again in in/r in/relative l other ";
  const Case cases[] = {
    {"a link beside the report", "/l", "", Removal::Removed, "again in in/relative other ", "/in/r"},
    {"a relative link", "/in/relative", "", Removal::Removed, "again in l other ", "/in/r"},
    {"a link to a link", "/again", "", Removal::Removed, "in in/relative l other ", "/in/r"},
    {"a link whose report was written again", "/l", "written", Removal::Changed, all, "/in/r"},
    {"a link whose report's name holds another file", "/l", "replaced", Removal::Replaced, all, ""},
    {"a link led elsewhere since", "/l", "relinked", Removal::Moved, all, ""},
    {"a link whose report is gone", "/l", "deleted", Removal::Replaced, "again in in/relative l other ", ""},
    {"a report of two names", "/in/r", "linked", Removal::NamedElsewhere, "again in in/relative l other ", ""},
    {"a link to a report of two names", "/l", "linked", Removal::NamedElsewhere, "again in in/relative other ",
     "/in/r"},
  };
  int index = 0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.m_what);
    const std::string dir = hc::test::MakeTempSubdir("linked-" + std::to_string(index++));
    ASSERT_EQ(0, mkdir((dir + "/in").c_str(), 0700));
    hc::test::WriteFileBytes(dir + "/in/r", "report");
    hc::test::WriteFileBytes(dir + "/other", "other");
    ASSERT_EQ(0, symlink((dir + "/in/r").c_str(), (dir + "/l").c_str()));
    ASSERT_EQ(0, symlink("r", (dir + "/in/relative").c_str()));
    ASSERT_EQ(0, symlink((dir + "/l").c_str(), (dir + "/again").c_str()));
    NamedFile read = OpenedAndRead(dir + c.m_named);
    ASSERT_TRUE(read.IsOpen());
    const std::string change = c.m_change;
    if (change == "written")
      hc::test::WriteFileBytes(dir + "/in/r", "REPORT");
    else if (change == "replaced")
    {
      ASSERT_EQ(0, rename((dir + "/in/r").c_str(), (dir + "/in/r.old").c_str()));
      hc::test::WriteFileBytes(dir + "/in/r", "next");
      ASSERT_EQ(0, unlink((dir + "/in/r.old").c_str()));
    }
    else if (change == "relinked")
    {
      ASSERT_EQ(0, unlink((dir + "/l").c_str()));
      ASSERT_EQ(0, symlink((dir + "/other").c_str(), (dir + "/l").c_str()));
    }
    else if (change == "deleted")
    {
      ASSERT_EQ(0, unlink((dir + "/in/r").c_str()));
    }
    else if (change == "linked")
    {
      ASSERT_EQ(0, link((dir + "/in/r").c_str(), (dir + "/kept").c_str()));
    }
    NameRemoval removal(read);
    EXPECT_EQ(c.m_removal, removal.Remove(PathText(dir + c.m_named)));
    EXPECT_EQ(*c.m_reached != '\0' ? dir + c.m_reached : std::string(), removal.ReachedAt());
    std::vector<std::string> names;
    for (const std::string& folder : {std::string(), std::string("in/")})
    {
      std::istringstream words(Entries(dir + "/" + folder, {}));
      for (std::string name; words >> name;)
        if (name != "kept")
          names.push_back(folder + name);
    }
    std::sort(names.begin(), names.end());
    std::string left;
    for (const std::string& name : names)
      left += name + " ";
    EXPECT_EQ(c.m_left, left);
    if (change == "linked")
    {
      EXPECT_EQ("report", hc::test::ReadFileBytes(dir + "/kept"));
    }
    // The report the link led to stays there, to be offered again: where is told.
    EXPECT_EQ(change == "relinked" ? dir + "/in/r" : std::string(), removal.NowAt());
  }
}
