/*
 * Checks RegularFile against real items made in temporary folders. One test runs a table of paths
 * through it and compares the state, type, size and error that come back. The other opens one
 * file, replaces the name behind it, and follows the read position through to the end and past
 * Close.
 */
#include "CrashReporter/RegularFile.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using Crash::RegularFile;
using State = Crash::RegularFile::State;

String WithZeroByte(const std::string& before, const std::string& after)
{
  // The zero is added as a char, because the literal "\0" would append nothing. The bytes are then
  // copied in by size, since a bare pointer cannot tell that text goes on after a zero.
  const std::string bytes = before + '\0' + after;
  String text("");
  std::memcpy(text.MakeWritable(uint32_t(bytes.size() - 1)), bytes.data(), bytes.size());
  return text;
}

// Every kind of item a name can give: only a regular file is kept open, and nothing waits, a FIFO
// without a writer included.
TEST(RegularFileTest, OnlyARegularFileIsKeptOpen)
{
  const std::string dir = hc::test::MakeTempSubdir("regular");
  // The backslash is a letter of this name, so the path a/b.dmp below must be missing although
  // this file exists.
  hc::test::WriteFileBytes(dir + "/a\\b.dmp", "named");
  hc::test::WriteFileBytes(dir + "/locked", "x");
  ASSERT_EQ(0, chmod((dir + "/locked").c_str(), 0));
  ASSERT_EQ(0, symlink((dir + "/a\\b.dmp").c_str(), (dir + "/link").c_str()));
  ASSERT_EQ(0, symlink((dir + "/none").c_str(), (dir + "/dangling").c_str()));
  ASSERT_EQ(0, mkdir((dir + "/folder").c_str(), 0700));
  ASSERT_EQ(0, mkfifo((dir + "/fifo").c_str(), 0600));
  const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof(address.sun_path), "%s/socket", dir.c_str());
  // It is bind that puts the socket into the folder; where that fails, its case is left out.
  const bool bound = listening >= 0 && bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;

  struct Case
  {
    String m_path;
    State m_state;
    mode_t m_type;
    unsigned long long m_size;
    int m_error;
  };
  // A folder, FIFO or device gives no error but is turned down by its type. A socket cannot be
  // opened at all, so its case expects ENXIO beside the same state. A path that goes on below a
  // plain file fails with ENOTDIR and counts as missing too.
  std::vector<Case> cases = {
    {String((dir + "/a\\b.dmp").c_str()), State::Open, S_IFREG, 5, 0},
    {String((dir + "/link").c_str()), State::Open, S_IFREG, 5, 0},
    {String((dir + "/folder").c_str()), State::NotAFile, S_IFDIR, 0, 0},
    {String((dir + "/fifo").c_str()), State::NotAFile, S_IFIFO, 0, 0},
    {String("/dev/null"), State::NotAFile, S_IFCHR, 0, 0},
    {String((dir + "/a/b.dmp").c_str()), State::Missing, 0, 0, ENOENT},
    {String((dir + "/dangling").c_str()), State::Missing, 0, 0, ENOENT},
    {String((dir + "/a\\b.dmp/x").c_str()), State::Missing, 0, 0, ENOTDIR},
    {String(), State::Missing, 0, 0, ENOENT},
    // Cut at the zero byte, the text would name the file before it.
    {WithZeroByte(dir + "/a\\b.dmp", ".x"), State::Missing, 0, 0, ENOENT},
  };
  // The owner of everything reads a file without permissions all the same.
  if (geteuid() != 0)
    cases.push_back({String((dir + "/locked").c_str()), State::Unreadable, S_IFREG, 0, EACCES});
  if (bound)
    cases.push_back({String((dir + "/socket").c_str()), State::NotAFile, S_IFSOCK, 0, ENXIO});
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.m_path.c_str());
    RegularFile file(c.m_path);
    EXPECT_EQ(c.m_state, file.GetState());
    EXPECT_EQ(c.m_state == State::Open, file.IsOpen());
    EXPECT_EQ(c.m_type, file.GetType());
    EXPECT_EQ(c.m_size, file.GetSize());
    EXPECT_EQ(c.m_error, file.GetError());
  }
  if (listening >= 0)
    close(listening);
}

TEST(RegularFileTest, ReadsExactlyWhatWasOpened)
{
  const std::string path = hc::test::MakeTempSubdir("read") + "/file";
  hc::test::WriteFileBytes(path, "0123456789");
  RegularFile file(String(path.c_str()));
  ASSERT_TRUE(file.IsOpen());
  // The name now belongs to another file; the one opened is still read.
  ASSERT_EQ(0, unlink(path.c_str()));
  hc::test::WriteFileBytes(path, "other");
  // Reading 4 bytes leaves the last two zero, which ends the string for the first comparison.
  // Reading 6 fills the array, so the second needs an explicit length.
  char bytes[6] = {};
  EXPECT_TRUE(file.Read(bytes, 4));
  EXPECT_STREQ("0123", bytes);
  EXPECT_TRUE(file.Read(bytes, 6));
  EXPECT_STREQ("456789", std::string(bytes, 6).c_str());
  // The reads of 4 and 6 used up all 10 bytes: one more byte fails, while asking for none
  // succeeds.
  EXPECT_FALSE(file.Read(bytes, 1));
  EXPECT_TRUE(file.Read(bytes, 0));
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Read(bytes, 1));
}

} // namespace
