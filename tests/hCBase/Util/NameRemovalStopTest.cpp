#include "Util/NameRemoval.h"
#include "Util/NamedFile.h"

#include "FuseFixture.h"
#include "NameRemovalFixture.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

// An end of the process that stops the removal while a file system holds it, and a signal handed to the
// thread that removes.
namespace name_removal_stop {
namespace {

using Util::NamedFile;
using Util::NameRemoval;
using Removal = Util::NameRemoval::Result;
using hc::test::AwaitCall;
using hc::test::Entries;
using hc::test::OpenedAndRead;
using hc::test::PathText;

void HandledMeanwhile(int)
{
}

// The bit of signal in the set the kernel shows for the thread under that label ("SigBlk", "SigPnd").
bool InThreadSet(pid_t thread, const std::string& label, int signal)
{
  const std::string status = hc::test::ReadFileBytes("/proc/self/task/" + std::to_string(thread) + "/status");
  const size_t at = status.find(label + ":\t");
  return at != std::string::npos &&
         (std::stoull(status.substr(at + label.size() + 2, 16), nullptr, 16) & (1ull << (signal - 1))) != 0;
}

} // namespace

// The move of the name aside is held by a file system that stops answering: an end that stops the
// removal then names both places the report may be in, the private name and its own, as the move may
// never happen (the file system fails it, or never answers). Once the move has come back, the private
// name alone.
TEST(NameRemovalTest, AStopWhileTheMoveAsideHangsNamesBothPlaces)
{
  if (const std::string why = hc::test::FuseFixture::WhyUnavailable(); !why.empty())
    GTEST_SKIP() << why;
  const struct
  {
    const char* m_what;
    const char* m_held;
    bool m_bMoved; // the move aside came back before the stop
  } cases[] = {
    {"the move aside held", "rename-waits", false},
    {"the unlink held after the move", "unlink-waits", true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.m_what);
    hc::test::FuseFixture fuse;
    ASSERT_EQ("", fuse.Problem());
    const std::string path = fuse.MountPath() + "/r";
    hc::test::WriteFileBytes(path, "report");
    NamedFile read = OpenedAndRead(path);
    ASSERT_TRUE(read.IsOpen());
    ASSERT_EQ("ok", fuse.Command(c.m_held));
    NameRemoval removal(read);
    std::atomic<pid_t> remover{0};
    std::thread removing([&] {
      remover.store(gettid());
      removal.Remove(PathText(path));
    });
    ASSERT_TRUE(AwaitCall(remover, c.m_bMoved ? SYS_unlinkat : SYS_renameat2));
    const std::string aside = removal.PathWhileAside();
    EXPECT_EQ(0u, aside.rfind(fuse.MountPath() + "/.removing-", 0)) << aside;
    const std::vector<std::string> expected =
      c.m_bMoved ? std::vector<std::string>{aside} : std::vector<std::string>{aside, path};
    EXPECT_EQ(expected, removal.StopAtTheName());
    // The held call answered, the report goes: an unlink is no move.
    ASSERT_EQ("ok", fuse.Command("answer"));
    removing.join();
    EXPECT_EQ("", Entries(fuse.BackingPath()));
  }
}

// The kernel may hand a signal the process catches (a request to end) to the very thread that removes the
// report while a user-space file system holds its move: a call a handler interrupts there is cut short
// (EINTR), and the report would stay, to be sent again. The signal waits for the removal instead, which
// goes on and removes the report.
TEST(NameRemovalTest, ASignalToTheRemovingThreadCutsNoMoveShort)
{
  if (const std::string why = hc::test::FuseFixture::WhyUnavailable(); !why.empty())
    GTEST_SKIP() << why;
  hc::test::FuseFixture fuse;
  ASSERT_EQ("", fuse.Problem());
  const std::string path = fuse.MountPath() + "/r";
  hc::test::WriteFileBytes(path, "report");
  NamedFile read = OpenedAndRead(path);
  ASSERT_TRUE(read.IsOpen());
  struct sigaction handled = {};
  handled.sa_handler = &HandledMeanwhile;
  handled.sa_flags = SA_RESTART;
  struct sigaction before = {};
  ASSERT_EQ(0, sigaction(SIGUSR2, &handled, &before));
  ASSERT_EQ("ok", fuse.Command("rename-waits"));
  NameRemoval removal(read);
  Removal result = Removal::Gone;
  std::atomic<pid_t> remover{0};
  std::thread removing([&] {
    remover.store(gettid());
    result = removal.Remove(PathText(path));
  });
  ASSERT_TRUE(AwaitCall(remover, SYS_renameat2));
  ASSERT_EQ(0, syscall(SYS_tgkill, getpid(), remover.load(), SIGUSR2));
  // Held for the thread, not handled while the move waits.
  EXPECT_TRUE(InThreadSet(remover.load(), "SigBlk", SIGUSR2));
  EXPECT_TRUE(InThreadSet(remover.load(), "SigPnd", SIGUSR2));
  ASSERT_EQ("ok", fuse.Command("answer"));
  removing.join();
  EXPECT_EQ(Removal::Removed, result);
  EXPECT_EQ("", Entries(fuse.BackingPath()));
  sigaction(SIGUSR2, &before, nullptr);
}

} // namespace name_removal_stop
