#include "Platform/EndRequest.h"

#include "FuseFixture.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fstream>
#include <poll.h>
#include <sys/stat.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The wait for the signals of this test program goes through here: while told to, it fails as a wait the
// system refuses does (EINVAL, EFAULT), not as one a signal interrupts.
namespace {
std::atomic<bool> g_bWaitFails{false};
}

extern "C" __attribute__((visibility("default"))) int sigwaitinfo(const sigset_t* set, siginfo_t* info)
{
  if (g_bWaitFails.load())
  {
    errno = EINVAL;
    return -1;
  }
  static const auto next = reinterpret_cast<int (*)(const sigset_t*, siginfo_t*)>(dlsym(RTLD_NEXT, "sigwaitinfo"));
  return next(set, info);
}

namespace {

// The handler's words reach the test through this pipe.
int g_iToTest = -1;
// How long the handler works before it returns, as the reporter's removal of a sent report does.
std::chrono::milliseconds g_work(0);

void Say(const std::string& said)
{
  (void)!write(g_iToTest, said.data(), said.size());
}

void Handler(int signal)
{
  // Outside the signal's handler: a line may be made and written as anywhere else.
  Say("handled " + std::to_string(signal) + " " + std::string(sigabbrev_np(signal)) + ";");
  std::this_thread::sleep_for(g_work);
  Say(" done");
}

// All the child said until it ended, or until a few seconds passed without a word, or until it said
// last.
std::string Heard(int from, const std::string& last = std::string())
{
  std::string heard;
  while (last.empty() || heard.size() < last.size() ||
         heard.compare(heard.size() - last.size(), last.size(), last) != 0)
  {
    struct pollfd wait = {from, POLLIN, 0};
    if (poll(&wait, 1, 10000) != 1)
      return heard;
    char buffer[64] = {};
    const ssize_t got = read(from, buffer, sizeof(buffer));
    if (got <= 0)
      return heard;
    heard.append(buffer, size_t(got));
  }
  return heard;
}

// ThreadSanitizer hands the signals sent to a forked child to a thread of its own there, which never runs
// their handler: these tests would only see the child ignore them.
#if defined(__SANITIZE_THREAD__)
#define SKIP_WHERE_FORKED_CHILDREN_MISS_SIGNALS() \
  GTEST_SKIP() << "ThreadSanitizer keeps process-wide signals from a forked child's handlers"
#else
#define SKIP_WHERE_FORKED_CHILDREN_MISS_SIGNALS() (void)0
#endif

// How the child ended, within a few seconds: the signal that ended it, or 1000 + its exit code; -1 when
// it did not end.
int Ending(pid_t child)
{
  int status = 0;
  for (int round = 0; round < 1000; ++round)
  {
    if (waitpid(child, &status, WNOHANG) == child)
      return WIFSIGNALED(status) ? WTERMSIG(status) : 1000 + WEXITSTATUS(status);
    usleep(10000);
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return -1;
}

// Holds the calling thread until the process ends: the child's own threads never end it, so that only
// the request's signal can, however its threads are scheduled.
[[noreturn]] void HoldForGood()
{
  for (;;)
    pause();
}

// A child that acts on requests to end with Handler, each of whose calls works for work; what runs
// before it is asked (ignoring a signal, as a starter would) comes first.
pid_t StartChild(int channel[2], std::chrono::milliseconds work, void (*before)() = nullptr)
{
  const pid_t child = fork();
  if (child != 0)
  {
    close(channel[1]);
    return child;
  }
  close(channel[0]);
  g_iToTest = channel[1];
  g_work = work;
  if (before != nullptr)
    before();
  int error = 0;
  if (!Platform::TakeEndRequests(&Handler, error))
    _exit(3);
  Say("ready;");
  HoldForGood();
}

void WaitUntilReady(int from)
{
  char ready[6] = {};
  ASSERT_EQ(6, read(from, ready, 6));
}

// A request to end calls the handler away from the signal's handler, and the process then ends by that
// very signal, as it would have without one.
TEST(EndRequestTest, TheHandlerSpeaksAndTheSignalStillEndsTheProcess)
{
  SKIP_WHERE_FORKED_CHILDREN_MISS_SIGNALS();
  for (const int number : {SIGTERM, SIGINT, SIGHUP})
  {
    SCOPED_TRACE(sigabbrev_np(number));
    int channel[2];
    ASSERT_EQ(0, pipe(channel));
    const pid_t child = StartChild(channel, std::chrono::milliseconds(0));
    ASSERT_GE(child, 0);
    WaitUntilReady(channel[0]);
    kill(child, number);
    EXPECT_EQ("handled " + std::to_string(number) + " " + sigabbrev_np(number) + "; done", Heard(channel[0]));
    EXPECT_EQ(number, Ending(child));
    close(channel[0]);
  }
}

// A session's end sends SIGTERM and then SIGHUP a millisecond or so apart; Ctrl+C twice, or a service
// manager that repeats itself, come alike. The second changes nothing: the handler of the request acted
// on works to its end, and the process ends by that request's signal. Two signals pending at the same
// moment reach the process lower number first, whatever order they were sent in: the one acted on is
// the first the process gets. Once the handler runs, that is the first one sent.
TEST(EndRequestTest, ASecondRequestDoesNotCutTheFirstShort)
{
  SKIP_WHERE_FORKED_CHILDREN_MISS_SIGNALS();
  struct Pair
  {
    int first;
    int second;
  };
  const Pair pairs[] = {{SIGTERM, SIGHUP}, {SIGTERM, SIGTERM}, {SIGINT, SIGTERM}};
  // A gap of -1: the second comes once the handler of the first has begun.
  const std::chrono::microseconds gaps[] = {std::chrono::microseconds(0), std::chrono::microseconds(200),
                                            std::chrono::microseconds(1000), std::chrono::microseconds(50000),
                                            std::chrono::microseconds(-1)};
  for (const Pair& pair : pairs)
  {
    for (const auto gap : gaps)
    {
      SCOPED_TRACE(std::string(sigabbrev_np(pair.first)) + " then " + sigabbrev_np(pair.second) + " after " +
                   (gap.count() < 0 ? std::string("the handler began") : std::to_string(gap.count()) + " us"));
      int channel[2];
      ASSERT_EQ(0, pipe(channel));
      const pid_t child = StartChild(channel, std::chrono::milliseconds(300));
      ASSERT_GE(child, 0);
      WaitUntilReady(channel[0]);
      kill(child, pair.first);
      std::string heard;
      if (gap.count() < 0)
      {
        // "handled N X;" comes in one write.
        char begun[64] = {};
        const ssize_t got = read(channel[0], begun, sizeof(begun));
        heard.assign(begun, got > 0 ? size_t(got) : 0);
      }
      else
        std::this_thread::sleep_for(gap);
      kill(child, pair.second);
      heard += Heard(channel[0]);
      const int ended = Ending(child);
      EXPECT_TRUE(ended == pair.first || (gap.count() >= 0 && ended == pair.second)) << ended;
      // A child that exited or never ended has no signal's name.
      const char* const name = sigabbrev_np(ended);
      EXPECT_EQ("handled " + std::to_string(ended) + " " + (name != nullptr ? name : "?") + "; done", heard);
      close(channel[0]);
    }
  }
}

int g_iIgnored = 0;

// Started under nohup, or by a host that ignores SIGINT or SIGHUP for its helpers, a program runs on
// through the signal its starter chose to ignore, as `sleep` does; the others still end it.
TEST(EndRequestTest, ASignalIgnoredAtTheStartStaysIgnored)
{
  SKIP_WHERE_FORKED_CHILDREN_MISS_SIGNALS();
  for (const int number : {SIGHUP, SIGINT, SIGTERM})
  {
    SCOPED_TRACE(sigabbrev_np(number));
    g_iIgnored = number;
    int channel[2];
    ASSERT_EQ(0, pipe(channel));
    const pid_t child = StartChild(channel, std::chrono::milliseconds(0), [] { signal(g_iIgnored, SIG_IGN); });
    ASSERT_GE(child, 0);
    WaitUntilReady(channel[0]);
    kill(child, number);
    // Still running a while after: another request still ends it, and only that one is handled.
    usleep(200000);
    const int other = number == SIGTERM ? SIGHUP : SIGTERM;
    kill(child, other);
    EXPECT_EQ("handled " + std::to_string(other) + " " + sigabbrev_np(other) + "; done", Heard(channel[0]));
    EXPECT_EQ(other, Ending(child));
    close(channel[0]);
  }
}

// The wait for the requests fails for good (the system refuses it): the signals do not stay blocked, and
// one still ends the process, by its default action, without the handler's words.
TEST(EndRequestTest, AWaitThatFailsLeavesTheSignalsToEndTheProcess)
{
  SKIP_WHERE_FORKED_CHILDREN_MISS_SIGNALS();
  int channel[2];
  ASSERT_EQ(0, pipe(channel));
  const pid_t child = StartChild(channel, std::chrono::milliseconds(0), [] { g_bWaitFails.store(true); });
  ASSERT_GE(child, 0);
  WaitUntilReady(channel[0]);
  kill(child, SIGTERM);
  EXPECT_EQ("", Heard(channel[0]));
  EXPECT_EQ(SIGTERM, Ending(child));
  close(channel[0]);
}

// The tasks (threads) of a process, by their numbers.
std::vector<std::string> TasksOf(pid_t child)
{
  std::vector<std::string> tasks;
  if (DIR* folder = opendir(("/proc/" + std::to_string(child) + "/task").c_str()))
  {
    while (const dirent* entry = readdir(folder))
      if (entry->d_name[0] != '.')
        tasks.push_back(entry->d_name);
    closedir(folder);
  }
  return tasks;
}

// What the kernel says a task of the process waits in.
std::string WaitChannel(pid_t child, const std::string& task)
{
  std::ifstream file("/proc/" + std::to_string(child) + "/task/" + task + "/wchan");
  std::string channel;
  std::getline(file, channel);
  return channel;
}

// The kernel hands a signal to any thread that has it unblocked, and a thread held in a file system that
// stopped answering (a hard network mount whose server went, a hung user-space file system) takes it in
// only once it comes back: a request to end would wait as long. Taken before any other thread starts,
// the requests reach the one thread that waits for them, whichever of the others the file system holds:
// the main thread, and a thread started afterwards (as a library's look at a file of its configuration).
TEST(EndRequestTest, ARequestIsActedOnWhileTheOtherThreadsAreHeldInAFileSystem)
{
  SKIP_WHERE_FORKED_CHILDREN_MISS_SIGNALS();
  if (const std::string why = hc::test::FuseFixture::WhyUnavailable(); !why.empty())
    GTEST_SKIP() << why;
  hc::test::FuseFixture fuse(std::chrono::seconds(60));
  ASSERT_EQ(fuse.Problem(), "");
  hc::test::WriteFileBytes(fuse.BackingPath() + "/report", "held");
  const std::string file = fuse.MountPath() + "/report";
  int channel[2];
  ASSERT_EQ(0, pipe(channel));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0)
  {
    close(channel[0]);
    g_iToTest = channel[1];
    int error = 0;
    if (!Platform::TakeEndRequests(&Handler, error) || fuse.Command("stall") != "ok")
      _exit(3);
    std::thread([&file] {
      struct stat info;
      (void)stat(file.c_str(), &info);
      HoldForGood();
    }).detach();
    Say("ready;");
    struct stat info;
    (void)stat(file.c_str(), &info);
    HoldForGood();
  }
  close(channel[1]);
  WaitUntilReady(channel[0]);
  // Both the main thread and the one it started wait for the file system's answer.
  const auto held = [child] {
    int waiting = 0;
    for (const std::string& task : TasksOf(child))
      waiting += WaitChannel(child, task) == "request_wait_answer";
    return waiting;
  };
  for (int look = 0; look < 1000 && held() < 2; ++look)
    usleep(10000);
  ASSERT_EQ(held(), 2);
  kill(child, SIGTERM);
  EXPECT_EQ("handled 15 TERM; done", Heard(channel[0], " done"));
  // The main thread can end with the process only once its request is answered.
  EXPECT_EQ(fuse.Command("answer"), "ok");
  EXPECT_EQ(SIGTERM, Ending(child));
  close(channel[0]);
}

} // namespace
