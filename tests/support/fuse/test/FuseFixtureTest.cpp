#include "FuseFixture.h"

#include "TestEnvironment.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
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
    {"no-rename2", [&] { return std::strerror(Rename(mount + "/made", mount + "/kept", RENAME_NOREPLACE)); },
     std::strerror(EINVAL)},
    {"no-rename2", [&] { return std::strerror(Rename(mount + "/made", mount + "/kept")); }, std::strerror(0)},
    {"rename-enospc", [&] { return std::strerror(Rename(mount + "/kept", mount + "/kept-longer")); },
     std::strerror(ENOSPC)},
    {"rename-enospc", [&] { return std::strerror(Rename(mount + "/kept", mount + "/made")); }, std::strerror(0)},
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

// A stall holds every request until "answer"; "stop" holds them for good, and only the fixture's end
// lets them go, failed with ECONNABORTED.
TEST(FuseFixtureTest, AStallHoldsRequestsAndTheEndLetsThemGo)
{
  SKIP_WITHOUT_FUSE();
  FuseFixture fuse;
  ASSERT_EQ(fuse.Problem(), "");
  const std::string report = fuse.MountPath() + "/report";
  hc::test::WriteFileBytes(fuse.BackingPath() + "/report", "0123456789");

  for (const char* release : {"answer", "end"})
  {
    ASSERT_EQ(fuse.Command(release == std::string("answer") ? "stall" : "stop"), "ok");
    std::atomic<int> result{-1};
    std::thread held([&] {
      struct stat info{};
      result.store(::stat(report.c_str(), &info) == 0 ? 0 : errno);
    });
    // Long enough for an unheld stat many times over; a held one never comes back by itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(result.load(), -1) << "a request came back during " << release;
    if (release == std::string("answer"))
      EXPECT_EQ(fuse.Command("answer"), "ok");
    else
      fuse.Unmount();
    held.join();
    EXPECT_EQ(result.load(), release == std::string("answer") ? 0 : ECONNABORTED) << release;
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
