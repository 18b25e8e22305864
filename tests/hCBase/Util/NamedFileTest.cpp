#include "Util/NamedFile.h"

#include "FuseFixture.h"
#include "OpenWatch.h"
#include "TestEnvironment.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using Util::NamedFile;
using State = Util::NamedFile::State;
using Writing = Util::NamedFile::Writing;

// Every byte of the name, a zero byte inside it included.
String Text(const std::string& bytes)
{
  String text("");
  if (!bytes.empty())
    std::memcpy(text.MakeWritable(uint32_t(bytes.size() - 1)), bytes.data(), bytes.size());
  return text;
}

struct Items
{
  std::string dir = hc::test::MakeTempSubdir("named");
  hc::test::TerminalLine terminal;
  Items()
  {
    hc::test::WriteFileBytes(dir + "/a\\b.txt", "named");
    EXPECT_EQ(0, symlink((dir + "/a\\b.txt").c_str(), (dir + "/link").c_str()));
    EXPECT_EQ(0, symlink((dir + "/none").c_str(), (dir + "/dangling").c_str()));
    EXPECT_EQ(0, mkdir((dir + "/folder").c_str(), 0700));
    EXPECT_EQ(0, mkfifo((dir + "/fifo").c_str(), 0600));
    EXPECT_EQ(0, symlink((dir + "/fifo").c_str(), (dir + "/to-fifo").c_str()));
    EXPECT_EQ(0, symlink("/dev/zero", (dir + "/to-zero").c_str()));
    if (!terminal.m_sLine.empty())
    {
      EXPECT_EQ(0, symlink(terminal.m_sLine.c_str(), (dir + "/to-terminal").c_str()));
    }
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s/socket", dir.c_str());
    EXPECT_EQ(0, bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    close(listening);
  }
  void WatchAll(hc::test::OpenWatch& watch)
  {
    EXPECT_TRUE(watch.Add(dir + "/fifo"));
    if (!terminal.m_sLine.empty())
    {
      EXPECT_TRUE(watch.Add(terminal.m_sLine));
    }
  }
};

// Every kind of item a name can give: only a regular file is opened, and what is not one is never
// opened at all, so nothing waits and no FIFO or terminal sees a reader or a writer.
TEST(NamedFileTest, OnlyARegularFileIsOpenedAndNothingElseIsTouched)
{
  Items items;
  const std::string& dir = items.dir;
  struct Case
  {
    std::string m_name;
    State m_state;
    mode_t m_type;
    const char* m_problem;
  };
  const std::string withZero = dir + "/a\\b.txt" + '\0' + ".x";
  std::vector<Case> cases = {
    {dir + "/a\\b.txt", State::Open, S_IFREG, ""},
    {dir + "/link", State::Open, S_IFREG, ""},
    {dir + "/folder", State::NotAFile, S_IFDIR, "is a folder, not a file"},
    {dir + "/fifo", State::NotAFile, S_IFIFO, "is a FIFO, not a file"},
    {dir + "/to-fifo", State::NotAFile, S_IFIFO, "is a FIFO, not a file"},
    {dir + "/to-zero", State::NotAFile, S_IFCHR, "is a device, not a file"},
    {dir + "/socket", State::NotAFile, S_IFSOCK, "is a socket, not a file"},
    {dir + "/dangling", State::Missing, 0, "No such file or directory"},
    {dir + "/a\\b.txt/x", State::Missing, 0, "Not a directory"},
    {dir + "/" + std::string(5000, 'n'), State::Missing, 0, "File name too long"},
    {"", State::Missing, 0, "No such file or directory"},
    // Cut at the zero byte, the text would name the file before it.
    {withZero, State::Missing, 0, "No such file or directory"},
  };
  if (!items.terminal.m_sLine.empty())
    cases.push_back({dir + "/to-terminal", State::NotAFile, S_IFCHR, "is a device, not a file"});
  hc::test::WriteFileBytes(dir + "/locked", "x");
  ASSERT_EQ(0, chmod((dir + "/locked").c_str(), 0));
  const Case locked{dir + "/locked", State::Refused, S_IFREG, "Permission denied"};

  hc::test::OpenWatch watch;
  items.WatchAll(watch);
  const auto expect = [&](const Case& c) {
    SCOPED_TRACE(c.m_name.substr(0, 200));
    for (int how = 0; how < 3; ++how)
    {
      NamedFile file = how == 0   ? NamedFile::OpenToRead(Text(c.m_name), 100)
                       : how == 1 ? NamedFile::OpenToChange(Text(c.m_name))
                                  : NamedFile::OpenToWrite(Text(c.m_name), Writing::Append);
      // A writer makes the missing file under a usable name; what else it meets, it treats as a reader.
      if (how == 2 && c.m_name == dir + "/dangling")
      {
        EXPECT_EQ(State::Refused, file.GetState());
        continue;
      }
      EXPECT_EQ(c.m_state, file.GetState()) << how;
      EXPECT_EQ(c.m_state == State::Open, file.IsOpen());
      EXPECT_EQ(c.m_type, file.GetType());
      EXPECT_STREQ(c.m_problem, file.DescribeProblem().c_str());
    }
  };
  for (const Case& c : cases)
  {
    expect(c);
    EXPECT_FALSE(watch.SawAnOpen());
  }
  // Root reads a file without permissions all the same: a user is refused.
  const std::string unprivileged = hc::test::RunUnprivileged([&] { expect(locked); }, {dir});
  std::string bytes = "old";
  EXPECT_EQ(State::Open, NamedFile::ReadWhole(Text(dir + "/link"), 5, bytes));
  EXPECT_EQ("named", bytes);
  EXPECT_EQ(State::NotAFile, NamedFile::ReadWhole(Text(dir + "/to-zero"), 5, bytes));
  EXPECT_EQ("", bytes);
  EXPECT_EQ("named", hc::test::ReadFileBytes(dir + "/a\\b.txt")); // appending nothing changed nothing
  if (!unprivileged.empty())
    GTEST_SKIP() << "the refusal of a file without permissions: " << unprivileged;
}

// A reader's bound holds for what the file claims when opened and for what a growing file gives.
TEST(NamedFileTest, AFileOverItsBoundIsRefusedWithAReasonAndNotRead)
{
  const std::string dir = hc::test::MakeTempSubdir("bound");
  hc::test::WriteFileBytes(dir + "/big", std::string(4097, 'b'));
  hc::test::WriteFileBytes(dir + "/fits", std::string(4096, 'f'));
  std::string bytes = "old";
  String reason;
  EXPECT_EQ(State::TooLarge, NamedFile::ReadWhole(Text(dir + "/big"), 4096, bytes, &reason));
  EXPECT_EQ("", bytes);
  EXPECT_STREQ("is larger than 4 KiB", reason.c_str());
  EXPECT_EQ(State::Open, NamedFile::ReadWhole(Text(dir + "/fits"), 4096, bytes, &reason));
  EXPECT_EQ(4096u, bytes.size());

  NamedFile growing = NamedFile::OpenToRead(Text(dir + "/fits"), 5000);
  ASSERT_TRUE(growing.IsOpen());
  FILE* appended = std::fopen((dir + "/fits").c_str(), "ab");
  ASSERT_NE(nullptr, appended);
  std::fputs(std::string(1000, 'g').c_str(), appended);
  std::fclose(appended);
  EXPECT_FALSE(growing.ReadRest(bytes));
  EXPECT_EQ(State::TooLarge, growing.GetState());
  EXPECT_FALSE(growing.IsOpen());
  EXPECT_EQ("", bytes);
  EXPECT_STREQ("is larger than 5000 bytes", growing.DescribeProblem().c_str());
}

TEST(NamedFileTest, WritersMakeReplaceAndAppendOnlyRegularFiles)
{
  Items items;
  const std::string& dir = items.dir;
  hc::test::OpenWatch watch;
  items.WatchAll(watch);
  for (const char* refused : {"/fifo", "/to-fifo", "/to-zero", "/folder", "/to-terminal", "/socket"})
  {
    SCOPED_TRACE(refused);
    for (Writing how : {Writing::Replace, Writing::Append, Writing::Update, Writing::UpdateOwn})
    {
      NamedFile file = NamedFile::OpenToWrite(Text(dir + refused), how);
      EXPECT_FALSE(file.IsOpen());
      EXPECT_TRUE(file.GetState() == State::NotAFile || (std::string(refused) == "/to-terminal" &&
                                                         items.terminal.m_sLine.empty()));
    }
    std::string x = "x";
    EXPECT_NE(State::Open, NamedFile::ReplaceWhole(Text(dir + refused), x.data(), x.size(), 0600));
  }
  EXPECT_FALSE(watch.SawAnOpen());
  struct stat info;
  ASSERT_EQ(0, stat((dir + "/fifo").c_str(), &info));
  EXPECT_TRUE(S_ISFIFO(info.st_mode)); // refused, so left as it was

  // Made with the mode asked (less the mask), emptied, appended to, kept; through a link, its target.
  const mode_t mask = umask(022);
  NamedFile made = NamedFile::OpenToWrite(Text(dir + "/new"), Writing::Replace, 0640);
  ASSERT_TRUE(made.IsOpen());
  EXPECT_TRUE(made.Write("12345", 5));
  made.Close();
  ASSERT_EQ(0, stat((dir + "/new").c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 0777);
  NamedFile appended = NamedFile::OpenToWrite(Text(dir + "/new"), Writing::Append);
  EXPECT_TRUE(appended.Write("67", 2));
  appended.Close();
  NamedFile updated = NamedFile::OpenToWrite(Text(dir + "/new"), Writing::Update);
  EXPECT_TRUE(updated.Write("ab", 2));
  updated.Close();
  EXPECT_EQ("ab34567", hc::test::ReadFileBytes(dir + "/new"));
  NamedFile replaced = NamedFile::OpenToWrite(Text(dir + "/link"), Writing::Replace);
  EXPECT_TRUE(replaced.Write("L", 1));
  replaced.Close();
  EXPECT_EQ("L", hc::test::ReadFileBytes(dir + "/a\\b.txt"));
  // A file of the program's own is no link: one there is refused, and leads nowhere.
  EXPECT_EQ(State::NotAFile, NamedFile::OpenToWrite(Text(dir + "/link"), Writing::UpdateOwn).GetState());
  EXPECT_EQ(State::NotAFile, NamedFile::OpenToWrite(Text(dir + "/dangling"), Writing::UpdateOwn).GetState());
  NamedFile own = NamedFile::OpenToWrite(Text(dir + "/own"), Writing::UpdateOwn, 0600);
  EXPECT_TRUE(own.IsOpen());
  EXPECT_EQ(State::Refused, NamedFile::OpenToWrite(Text(dir + "/new"), Writing::CreateNew).GetState());
  EXPECT_EQ(State::Refused, NamedFile::OpenToWrite(Text(dir + "/dangling"), Writing::Replace).GetState());
  EXPECT_NE(0, access((dir + "/none").c_str(), F_OK)); // never written through the dangling link
  EXPECT_EQ(State::Missing, NamedFile::OpenToWrite(Text(dir + "/no/such"), Writing::Replace).GetState());
  umask(mask);

  const std::string contents = "whole";
  EXPECT_EQ(State::Open, NamedFile::ReplaceWhole(Text(dir + "/new"), contents.data(), contents.size(), 0600));
  EXPECT_EQ("whole", hc::test::ReadFileBytes(dir + "/new"));
  ASSERT_EQ(0, stat((dir + "/new").c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
  EXPECT_EQ(State::Refused, NamedFile::ReplaceWhole(Text(dir + "/dangling"), contents.data(), contents.size(), 0600));

  String unique((dir + "/u-XXXXXX").c_str());
  NamedFile first = NamedFile::CreateUnique(unique);
  ASSERT_TRUE(first.IsOpen());
  EXPECT_NE(dir + "/u-XXXXXX", std::string(unique.c_str()));
  EXPECT_EQ(0, access(unique.c_str(), F_OK));
}

// Reads the file each way a reader does; 0 when each read was refused, without waiting, in words.
int ReadEachWay(const std::string& name)
{
  alarm(20);
  std::string bytes;
  String reason;
  const State whole = NamedFile::ReadWhole(Text(name), 64ull << 20, bytes, &reason);
  std::fprintf(stderr, "ReadWhole: %d, %s\n", int(whole), reason.c_str());
  FILE* stream = NamedFile::OpenToRead(Text(name), 64ull << 20).ReleaseStream("r");
  char buffer[4096];
  while (stream != nullptr && std::fread(buffer, 1, sizeof(buffer), stream) == sizeof(buffer))
    ;
  const bool streamRefused = stream != nullptr && std::ferror(stream) && errno == EAGAIN;
  std::fprintf(stderr, "stream refused: %d\n", int(streamRefused));
  const bool refused = whole == State::Refused && reason == "would make the program wait for more to come" &&
                       bytes.empty() && streamRefused;
  return refused ? 0 : 1;
}

// A regular file whose read would wait for more to come, as the kernel's log does and a file of a network
// or user-space file system may say (here one of the FUSE fixture, which answers EAGAIN to a read that
// must not wait, and holds one that may). Each read of it comes back at once, refused in words, whoever reads the descriptor. A
// read that waited would never come back: the child's deadline ends it instead.
TEST(NamedFileTest, AReadThatWouldWaitIsARefusalInWords)
{
  if (const std::string why = hc::test::FuseFixture::WhyUnavailable(); !why.empty())
    GTEST_SKIP() << why;
  // A fork of this process: the child writes in this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  hc::test::FuseFixture fuse;
  ASSERT_EQ(fuse.Problem(), "");
  hc::test::WriteFileBytes(fuse.BackingPath() + "/log", "<6>the next message is still to come\n");
  ASSERT_EQ(fuse.Command("nonblocking-eagain"), "ok");
  ASSERT_EQ(fuse.Command("blocking-read-waits"), "ok");
  const std::string dir = hc::test::MakeTempSubdir("waits");
  const std::string log = dir + "/log";
  const std::string target = fuse.MountPath() + "/log";
  ASSERT_EQ(0, symlink(target.c_str(), log.c_str()));
  EXPECT_EXIT(std::exit(ReadEachWay(log)), ::testing::ExitedWithCode(0), "");
  char leads[4096] = {};
  EXPECT_GT(readlink(log.c_str(), leads, sizeof(leads) - 1), 0);
  EXPECT_EQ(target, leads);
  EXPECT_EQ("<6>the next message is still to come\n", hc::test::ReadFileBytes(fuse.BackingPath() + "/log"));
}

// Writes more than the limit each way a writer does; 0 when each write failed as on a full disk.
int WriteEachWayPastTheLimit(const std::string& dir, rlim_t bytes)
{
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
  const std::string large(bytes * 2, 'x');
  String reason;
  const State whole = NamedFile::ReplaceWhole(Text(dir + "/whole"), large.data(), large.size(), 0600, &reason);
  std::fprintf(stderr, "ReplaceWhole: %d, %s\n", int(whole), reason.c_str());
  NamedFile appended = NamedFile::OpenToWrite(Text(dir + "/appended"), Writing::Append);
  const bool written = appended.Write(large.data(), large.size());
  std::fprintf(stderr, "Write: %d, %s\n", int(written), std::strerror(appended.GetError()));
  FILE* stream = NamedFile::OpenToWrite(Text(dir + "/streamed"), Writing::Replace).ReleaseStream("w");
  const bool streamed =
    stream != nullptr && std::fwrite(large.data(), 1, large.size(), stream) == large.size() && std::fflush(stream) == 0;
  const int streamError = errno;
  std::fprintf(stderr, "stream: %d, %s\n", int(streamed), std::strerror(streamError));
  const bool failed = whole == State::Refused && reason == "File too large" && !written &&
                      appended.GetError() == EFBIG && !streamed && streamError == EFBIG;
  return failed ? 0 : 1;
}

// A write past the process's file-size limit fails as one to a full disk does, whoever writes the
// descriptor: the writer hears why, the file replaced stays as it was and no temporary is left. A
// process that took the limit's signal would end in the middle of its writing.
TEST(NamedFileTest, AWritePastTheFileSizeLimitFailsAsOnAFullDisk)
{
  // A fork of this process: the child writes in this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string dir = hc::test::MakeTempSubdir("limited");
  hc::test::WriteFileBytes(dir + "/whole", "before");
  hc::test::WriteFileBytes(dir + "/appended", "0123");
  EXPECT_EXIT(std::exit(WriteEachWayPastTheLimit(dir, 4096)), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ("before", hc::test::ReadFileBytes(dir + "/whole"));
  std::vector<std::string> names;
  if (DIR* folder = opendir(dir.c_str()))
  {
    while (const dirent* entry = readdir(folder))
      names.push_back(entry->d_name);
    closedir(folder);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{".", "..", "appended", "streamed", "whole"}), names) << "a temporary was left";
}

} // namespace
