#include "FuseFixture.h"

#include "TestEnvironment.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using hc::test::FuseFixture;

#define SKIP_WITHOUT_FUSE()                                                                                           \
  if (const std::string why = FuseFixture::WhyUnavailable(); !why.empty())                                            \
  GTEST_SKIP() << why

// What a read of the whole file gives: its bytes, then "!" and the error that ended it, if one did.
std::string ReadAll(const std::string& path, int flags = 0)
{
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (descriptor < 0)
    return std::string("!open ") + std::strerror(errno);
  std::string bytes;
  char buffer[64];
  for (;;)
  {
    const ssize_t count = ::read(descriptor, buffer, sizeof(buffer));
    if (count < 0)
    {
      bytes += std::string("!") + std::strerror(errno);
      break;
    }
    if (count == 0)
      break;
    bytes.append(buffer, static_cast<size_t>(count));
  }
  ::close(descriptor);
  return bytes;
}

// 0, or the error of a rename with flags.
int Rename(const std::string& from, const std::string& to, unsigned int flags = 0)
{
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) == 0 ? 0 : errno;
}

} // namespace

// Each command changes what the requests after it get, and "answer" puts every fault away again;
// what a program makes or reads through the mount is the backing folder's.
TEST(FuseFixtureTest, EachCommandShapesTheRequestsThatFollow)
{
  SKIP_WITHOUT_FUSE();
  FuseFixture fuse;
  ASSERT_EQ(fuse.Problem(), "");
  const std::string backing = fuse.BackingPath();
  const std::string mount = fuse.MountPath();
  hc::test::WriteFileBytes(backing + "/report", "0123456789");
  hc::test::WriteFileBytes(mount + "/made", "through the mount");
  EXPECT_EQ(hc::test::ReadFileBytes(backing + "/made"), "through the mount");

  struct Case
  {
    const char* m_pCommand;
    std::function<std::string()> m_what;
    std::string m_expected;
  };
  const Case cases[] = {
    {"answer", [&] { return ReadAll(mount + "/report"); }, "0123456789"},
    {"read-fails EIO 4", [&] { return ReadAll(mount + "/report"); }, "0123!Input/output error"},
    {"read-fails ESTALE 0", [&] { return ReadAll(mount + "/report"); }, "!Stale file handle"},
    {"read-fails EIO 20", [&] { return ReadAll(mount + "/report"); }, "0123456789"},
    {"nonblocking-eagain", [&] { return ReadAll(mount + "/report", O_NONBLOCK); }, "!Resource temporarily unavailable"},
    {"nonblocking-eagain", [&] { return ReadAll(mount + "/report"); }, "0123456789"},
    {"blocking-read-waits", [&] { return ReadAll(mount + "/report", O_NONBLOCK); }, "0123456789"},
    {"no-rename2", [&] { return std::strerror(Rename(mount + "/made", mount + "/kept", RENAME_NOREPLACE)); },
     std::strerror(EINVAL)},
    {"no-rename2", [&] { return std::strerror(Rename(mount + "/made", mount + "/kept")); }, std::strerror(0)},
    {"rename-enospc", [&] { return std::strerror(Rename(mount + "/kept", mount + "/kept-longer")); },
     std::strerror(ENOSPC)},
    {"rename-enospc", [&] { return std::strerror(Rename(mount + "/kept", mount + "/made")); }, std::strerror(0)},
    {"open-fails ETIMEDOUT", [&] { return ReadAll(mount + "/report"); },
     std::string("!open ") + std::strerror(ETIMEDOUT)},
    {"no-link",
     [&] { return std::strerror(::link((mount + "/report").c_str(), (mount + "/linked").c_str()) == 0 ? 0 : errno); },
     std::strerror(EPERM)},
    {"unknown", [] { return std::string(); }, ""},
  };
  for (const Case& c : cases)
  {
    const std::string answer = fuse.Command(c.m_pCommand);
    if (std::string(c.m_pCommand) == "unknown")
    {
      EXPECT_EQ(answer, "error: unknown command unknown");
      continue;
    }
    EXPECT_EQ(answer, "ok") << c.m_pCommand;
    EXPECT_EQ(c.m_what(), c.m_expected) << c.m_pCommand;
    EXPECT_EQ(fuse.Command("answer"), "ok");
  }
  EXPECT_EQ(hc::test::ReadFileBytes(backing + "/made"), "through the mount");
}

// Without a fault, each operation reaches the backing folder as it is: what a test does through the
// mount is what it finds there, and the other way round.
TEST(FuseFixtureTest, EveryOperationPassesThrough)
{
  SKIP_WITHOUT_FUSE();
  FuseFixture fuse;
  ASSERT_EQ(fuse.Problem(), "");
  const std::string mount = fuse.MountPath();
  const std::string backing = fuse.BackingPath();
  hc::test::WriteFileBytes(mount + "/report", "0123456789");
  const auto exists = [&backing](const char* name) {
    struct stat info{};
    return ::lstat((backing + name).c_str(), &info) == 0;
  };
  struct stat info{};
  EXPECT_EQ(0, ::link((mount + "/report").c_str(), (mount + "/linked").c_str()));
  EXPECT_EQ(0, ::stat((backing + "/report").c_str(), &info));
  EXPECT_EQ(2u, info.st_nlink);
  EXPECT_EQ(0, ::chmod((mount + "/report").c_str(), 0640));
  EXPECT_EQ(0, ::stat((backing + "/report").c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 07777);
  EXPECT_EQ(0, ::truncate((mount + "/report").c_str(), 4));
  EXPECT_EQ("0123", hc::test::ReadFileBytes(backing + "/report"));
  const timespec times[2] = {{1000, 0}, {2000, 0}};
  EXPECT_EQ(0, ::utimensat(AT_FDCWD, (mount + "/report").c_str(), times, 0));
  EXPECT_EQ(0, ::stat((backing + "/report").c_str(), &info));
  EXPECT_EQ(2000, info.st_mtim.tv_sec);
  if (::setxattr((mount + "/report").c_str(), "user.hc", "v", 1, 0) == 0)
  {
    char value[8] = {};
    EXPECT_EQ(1, ::getxattr((backing + "/report").c_str(), "user.hc", value, sizeof(value)));
    EXPECT_GT(::listxattr((mount + "/report").c_str(), value, sizeof(value)), 0);
    EXPECT_EQ(0, ::removexattr((mount + "/report").c_str(), "user.hc"));
  }
  else
  {
    EXPECT_EQ(ENOTSUP, errno) << "the backing folder takes no extended attributes, the mount must say so";
  }
  EXPECT_EQ(0, ::mkdir((mount + "/folder").c_str(), 0700));
  EXPECT_TRUE(exists("/folder"));
  EXPECT_EQ(EEXIST, Rename(mount + "/linked", mount + "/report", RENAME_NOREPLACE));
  EXPECT_EQ(0, Rename(mount + "/linked", mount + "/folder/moved", RENAME_NOREPLACE));
  EXPECT_TRUE(exists("/folder/moved"));
  EXPECT_EQ(0, ::unlink((mount + "/folder/moved").c_str()));
  EXPECT_EQ(0, ::rmdir((mount + "/folder").c_str()));
  EXPECT_FALSE(exists("/folder"));
  // An open file unlinked loses its name at once, and is still read through what holds it.
  const int held = ::open((mount + "/report").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  EXPECT_EQ(0, ::flock(held, LOCK_EX | LOCK_NB));
  EXPECT_EQ(0, ::fsync(held));
  EXPECT_EQ(0, ::unlink((mount + "/report").c_str()));
  EXPECT_FALSE(exists("/report"));
  char bytes[8] = {};
  EXPECT_EQ(4, ::pread(held, bytes, sizeof(bytes), 0));
  ::close(held);
}

// A stall holds every request until "answer", blocking-read-waits a blocking read; "stop" holds them
// for good, and only the fixture's end lets them go, failed with ECONNABORTED.
TEST(FuseFixtureTest, HeldRequestsWaitForTheirRelease)
{
  SKIP_WITHOUT_FUSE();
  FuseFixture fuse;
  ASSERT_EQ(fuse.Problem(), "");
  const std::string report = fuse.MountPath() + "/report";
  hc::test::WriteFileBytes(fuse.BackingPath() + "/report", "0123456789");
  const auto look = [&report] {
    struct stat info{};
    return ::stat(report.c_str(), &info) == 0 ? 0 : errno;
  };
  const auto readWhole = [&report] {
    const std::string bytes = ReadAll(report);
    return bytes == "0123456789" ? 0 : bytes[0] == '!' ? EIO : -2;
  };
  struct Case
  {
    const char* m_pCommand;
    std::function<int()> m_request;
    bool m_bEnd;
    int m_iAfter;
  };
  const Case cases[] = {
    {"stall", look, false, 0},
    {"blocking-read-waits", readWhole, false, 0},
    {"stop", look, true, ECONNABORTED},
  };
  for (const Case& c : cases)
  {
    ASSERT_EQ(fuse.Command(c.m_pCommand), "ok");
    std::atomic<int> result{-1};
    std::thread held([&] { result.store(c.m_request()); });
    // Long enough for an unheld request many times over; a held one never comes back by itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(result.load(), -1) << "a request came back during " << c.m_pCommand;
    if (c.m_bEnd)
    {
      fuse.Unmount();
    }
    else
    {
      EXPECT_EQ(fuse.Command("answer"), "ok");
    }
    held.join();
    EXPECT_EQ(result.load(), c.m_iAfter) << c.m_pCommand;
  }
}

// A program held by the file system can still be killed, as one held by a network file system whose
// server went: the request it waits in is still the kernel's, or its server hears that it was given up.
TEST(FuseFixtureTest, AProgramHeldByTheFileSystemCanBeKilled)
{
  SKIP_WITHOUT_FUSE();
  FuseFixture fuse;
  ASSERT_EQ(fuse.Problem(), "");
  const std::string report = fuse.MountPath() + "/report";
  hc::test::WriteFileBytes(fuse.BackingPath() + "/report", "0123456789");
  for (const char* command : {"stall", "blocking-read-waits", "stop"})
  {
    ASSERT_EQ(fuse.Command(command), "ok");
    const pid_t held = ::fork();
    if (held == 0)
      ::_exit(ReadAll(report) == "0123456789" ? 0 : 1);
    ASSERT_GT(held, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    EXPECT_EQ(::waitpid(held, &status, WNOHANG), 0) << "not held during " << command;
    ::kill(held, SIGKILL);
    // A child that cannot be killed ends with the fixture, which this bound ends.
    pid_t ended = 0;
    for (int look = 0; look < 1000 && ended == 0; ++look)
    {
      ended = ::waitpid(held, &status, WNOHANG);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(ended, held) << "not ended during " << command;
    if (ended == 0)
    {
      fuse.Unmount();
      ::waitpid(held, &status, 0);
      return;
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << command;
    if (std::string(command) != "stop")
    {
      EXPECT_EQ(fuse.Command("answer"), "ok");
    }
  }
}

// What a user other than root makes through the mount is that user's, as on a local file system.
TEST(FuseFixtureTest, AFileMadeByAUserIsThatUsers)
{
  SKIP_WITHOUT_FUSE();
  FuseFixture fuse;
  ASSERT_EQ(fuse.Problem(), "");
  const std::string folder = fuse.BackingPath() + "/home";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string made = fuse.MountPath() + "/home/made";
  const std::string why = hc::test::RunUnprivileged(
    [&] { hc::test::WriteFileBytes(made, "mine"); }, {folder});
  if (!why.empty())
    GTEST_SKIP() << why;
  struct stat info{};
  ASSERT_EQ(::stat((folder + "/made").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, ::geteuid() == 0 ? hc::test::kUnprivilegedId : ::geteuid());
}
