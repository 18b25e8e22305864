#include "Platform/EndRequest.h"

#include "FuseFixture.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <glib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <dlfcn.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The taker's wait and the descriptor it reads the process's queue of signals through, in this test
// program, go through here: while told to, each fails as the system fails it when it refuses (EINVAL) or
// has no descriptor left (EMFILE), not as a signal interrupts it.
namespace {
std::atomic<bool> g_bWaitFails{false};
std::atomic<bool> g_bQueueFails{false};
} // namespace

extern "C" __attribute__((visibility("default"))) int poll(struct pollfd* fds, nfds_t count, int timeout)
{
  if (g_bWaitFails.load())
  {
    errno = EINVAL;
    return -1;
  }
  static const auto next = reinterpret_cast<int (*)(struct pollfd*, nfds_t, int)>(dlsym(RTLD_NEXT, "poll"));
  return next(fds, count, timeout);
}

extern "C" __attribute__((visibility("default"))) int signalfd(int descriptor, const sigset_t* mask, int flags)
{
  if (g_bQueueFails.load())
  {
    errno = EMFILE;
    return -1;
  }
  static const auto next = reinterpret_cast<int (*)(int, const sigset_t*, int)>(dlsym(RTLD_NEXT, "signalfd"));
  return next(descriptor, mask, flags);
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

// The signal a child's start acts on.
int g_iNumber = 0;

// Started under nohup, or by a host that ignores SIGINT or SIGHUP for its helpers, a program runs on
// through the signal its starter chose to ignore, as `sleep` does; the others still end it.
TEST(EndRequestTest, ASignalIgnoredAtTheStartStaysIgnored)
{
  SKIP_WHERE_FORKED_CHILDREN_MISS_SIGNALS();
  for (const int number : {SIGHUP, SIGINT, SIGTERM})
  {
    SCOPED_TRACE(sigabbrev_np(number));
    g_iNumber = number;
    int channel[2];
    ASSERT_EQ(0, pipe(channel));
    const pid_t child = StartChild(channel, std::chrono::milliseconds(0), [] { signal(g_iNumber, SIG_IGN); });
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

// The blocked, ignored and caught sets the kernel shows for a process ("SigBlk:\t%016x\n" ...).
struct SignalSets
{
  unsigned long long m_uBlocked = ~0ull;
  unsigned long long m_uIgnored = ~0ull;
  unsigned long long m_uCaught = ~0ull;
};

SignalSets ReadSignalSets(const std::string& status)
{
  SignalSets sets;
  std::istringstream lines(status);
  for (std::string line; std::getline(lines, line);)
  {
    if (line.rfind("SigBlk:", 0) == 0)
      sets.m_uBlocked = std::stoull(line.substr(7), nullptr, 16);
    else if (line.rfind("SigIgn:", 0) == 0)
      sets.m_uIgnored = std::stoull(line.substr(7), nullptr, 16);
    else if (line.rfind("SigCgt:", 0) == 0)
      sets.m_uCaught = std::stoull(line.substr(7), nullptr, 16);
  }
  return sets;
}

SignalSets SignalSetsOf(pid_t process)
{
  return ReadSignalSets(hc::test::ReadFileBytes("/proc/" + std::to_string(process) + "/status"));
}

// The wait for the requests fails for good (the system refuses it), or the signals cannot be caught at
// all (no descriptor left for the queue): either way one still ends the process, by its default action,
// without the handler's words.
TEST(EndRequestTest, AMechanismThatFailsLeavesTheSignalsToEndTheProcess)
{
  SKIP_WHERE_FORKED_CHILDREN_MISS_SIGNALS();
  const struct
  {
    const char* m_what;
    void (*m_before)();
  } cases[] = {
    {"the wait fails", [] { g_bWaitFails.store(true); }},
    {"no descriptor for the queue", [] { g_bQueueFails.store(true); }},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.m_what);
    int channel[2];
    ASSERT_EQ(0, pipe(channel));
    const pid_t child = StartChild(channel, std::chrono::milliseconds(0), c.m_before);
    ASSERT_GE(child, 0);
    WaitUntilReady(channel[0]);
    // The signal caught no more: a request that came before the wait failed would have been acted on.
    for (int round = 0; round < 1000 && (SignalSetsOf(child).m_uCaught & (1ull << (SIGTERM - 1))) != 0; ++round)
      usleep(10000);
    kill(child, SIGTERM);
    EXPECT_EQ("", Heard(channel[0]));
    EXPECT_EQ(SIGTERM, Ending(child));
    close(channel[0]);
  }
}

// A request that comes once the signals are caught, before the thread that takes them has started (the
// environment is being prepared), is acted on as soon as it runs: not lost, and not the end of the
// process without a line.
TEST(EndRequestTest, ARequestBeforeTheTakerRunsIsActedOn)
{
  SKIP_WHERE_FORKED_CHILDREN_MISS_SIGNALS();
  for (const int number : {SIGTERM, SIGHUP})
  {
    SCOPED_TRACE(sigabbrev_np(number));
    g_iNumber = number;
    int channel[2];
    ASSERT_EQ(0, pipe(channel));
    const pid_t child = StartChild(channel, std::chrono::milliseconds(0), [] {
      Platform::CatchEndRequests();
      kill(getpid(), g_iNumber);
    });
    ASSERT_GE(child, 0);
    // The request may be acted on before the child says it is ready.
    std::string heard = Heard(channel[0]);
    if (const size_t ready = heard.find("ready;"); ready != std::string::npos)
      heard.erase(ready, 6);
    EXPECT_EQ("handled " + std::to_string(number) + " " + sigabbrev_np(number) + "; done", heard);
    EXPECT_EQ(number, Ending(child));
    close(channel[0]);
  }
}

// A library's child forked from the process (GLib's fork before it starts its program) has the handler too
// until it starts its program: a request sent to that child ends it, by its default action, and is no
// request of the process's.
TEST(EndRequestTest, ARequestToAForkedChildIsNotTheProcesss)
{
  SKIP_WHERE_FORKED_CHILDREN_MISS_SIGNALS();
  int channel[2];
  ASSERT_EQ(0, pipe(channel));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0)
  {
    close(channel[0]);
    g_iToTest = channel[1];
    int error = 0;
    if (!Platform::TakeEndRequests(&Handler, error))
      _exit(3);
    const pid_t forked = fork();
    if (forked == 0)
      HoldForGood();
    Say("forked " + std::to_string(forked) + ";");
    kill(forked, SIGTERM);
    Say(" it ended by " + std::to_string(Ending(forked)) + ";");
    HoldForGood();
  }
  close(channel[1]);
  const std::string heard = Heard(channel[0], "by " + std::to_string(SIGTERM) + ";");
  const size_t number = heard.find("forked ") == 0 ? 7 : std::string::npos;
  const pid_t forked = number != std::string::npos ? std::atoi(heard.c_str() + number) : 0;
  EXPECT_EQ("forked " + std::to_string(forked) + "; it ended by " + std::to_string(SIGTERM) + ";", heard);
  // The process still acts on a request of its own.
  kill(child, SIGHUP);
  EXPECT_EQ("handled 1 HUP; done", Heard(channel[0]));
  EXPECT_EQ(SIGHUP, Ending(child));
  if (forked > 0 && kill(forked, 0) == 0)
    kill(forked, SIGKILL);
  close(channel[0]);
}

const unsigned long long kEndRequests = (1ull << (SIGTERM - 1)) | (1ull << (SIGINT - 1)) | (1ull << (SIGHUP - 1));

// The program every way starts: it shows its own signal sets on its standard output.
char* const kShowSets[] = {const_cast<char*>("/bin/grep"), const_cast<char*>("-E"),
                           const_cast<char*>("^Sig(Blk|Ign)"), const_cast<char*>("/proc/self/status"), nullptr};

std::string ReadAll(int from)
{
  std::string all;
  char buffer[256];
  for (ssize_t got; (got = read(from, buffer, sizeof(buffer))) != 0;)
  {
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      break;
    all.append(buffer, size_t(got));
  }
  return all;
}

// What kShowSets said, started the way a library or the program may start it.
std::string StartedBy(const std::string& way)
{
  if (way == "g_spawn_sync" || way == "g_spawn_sync with a child setup")
  {
    gchar* out = nullptr;
    gint status = 0;
    // A child setup makes GLib fork and execute itself rather than spawn.
    GSpawnChildSetupFunc setup = nullptr;
    if (way != "g_spawn_sync")
      setup = [](gpointer) {};
    g_spawn_sync(nullptr, const_cast<gchar**>(kShowSets), nullptr, G_SPAWN_DEFAULT, setup, nullptr, &out, nullptr, &status, nullptr);
    const std::string said = out != nullptr ? out : "";
    g_free(out);
    return said;
  }
  if (way == "popen")
  {
    FILE* program = popen("/bin/grep -E '^Sig(Blk|Ign)' /proc/self/status", "r");
    const std::string said = program != nullptr ? ReadAll(fileno(program)) : "";
    if (program != nullptr)
      pclose(program);
    return said;
  }
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0)
    return "";
  pid_t child = -1;
  if (way == "posix_spawn")
  {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (posix_spawn(&child, kShowSets[0], &actions, nullptr, kShowSets, environ) != 0)
      child = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  else if ((child = fork()) == 0)
  {
    dup2(out[1], STDOUT_FILENO);
    execv(kShowSets[0], kShowSets);
    _exit(127);
  }
  close(out[1]);
  const std::string said = child > 0 ? ReadAll(out[0]) : "";
  close(out[0]);
  int status = 0;
  if (child > 0)
    waitpid(child, &status, 0);
  return said;
}

// How the process that takes its requests to end was started.
enum class Starter
{
  Shell,
  BlockingEverySignal, // a crash handler's mask
  IgnoringChildren,    // SIGCHLD ignored, which survives exec
  IgnoringEverySignal  // every signal that can be ignored, and every one blocked
};

// Starts a process that takes its requests to end, as the starter starts it, and checks what the programs
// it starts, from its main thread and from a thread of its own, get, and that each can be waited for.
void ExpectNoneBlockedInWhatIsStarted(Starter starter)
{
  const std::vector<std::string> ways = {"g_spawn_sync", "g_spawn_sync with a child setup", "posix_spawn",
                                         "fork and exec", "popen"};
  const unsigned long long ignoredHere = ReadSignalSets(hc::test::ReadFileBytes("/proc/self/status")).m_uIgnored;
  int channel[2];
  ASSERT_EQ(0, pipe(channel));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0)
  {
    close(channel[0]);
    g_iToTest = channel[1];
    sigset_t every;
    sigfillset(&every);
    if (starter == Starter::BlockingEverySignal || starter == Starter::IgnoringEverySignal)
      sigprocmask(SIG_SETMASK, &every, nullptr);
    if (starter == Starter::IgnoringChildren)
      signal(SIGCHLD, SIG_IGN);
    for (int number = 1; starter == Starter::IgnoringEverySignal && number < 32; ++number)
      if (number != SIGKILL && number != SIGSTOP)
        signal(number, SIG_IGN);
    int error = 0;
    if (!Platform::TakeEndRequests(&Handler, error))
      _exit(3);
    // A program that ignores SIGTERM, as its starter did, is ended otherwise.
    const int end = starter == Starter::IgnoringEverySignal ? SIGKILL : SIGTERM;
    const auto startEach = [&ways, end](const std::string& where) {
      for (const std::string& way : ways)
      {
        const SignalSets sets = ReadSignalSets(StartedBy(way));
        Say(way + " from " + where + " " + std::to_string(sets.m_uBlocked) + " " + std::to_string(sets.m_uIgnored) +
            "\n");
      }
      // One that waits for the signal: it ends by it, which its waiter hears.
      pid_t sleeper = -1;
      char* const sleep[] = {const_cast<char*>("/bin/sleep"), const_cast<char*>("60"), nullptr};
      int status = 0;
      int ended = -1;
      if (posix_spawn(&sleeper, sleep[0], nullptr, nullptr, sleep, environ) == 0 && kill(sleeper, end) == 0)
      {
        for (int round = 0; round < 1000 && ended < 0; ++round)
          if (waitpid(sleeper, &status, WNOHANG) == sleeper)
            ended = WIFSIGNALED(status) ? WTERMSIG(status) : 1000 + WEXITSTATUS(status);
          else
            usleep(10000);
        if (ended < 0)
        {
          kill(sleeper, SIGKILL);
          waitpid(sleeper, &status, 0);
        }
      }
      Say("sleep from " + where + " ended by " + std::to_string(ended) + "\n");
    };
    startEach("the main thread");
    std::thread([&startEach] { startEach("a thread"); }).join();
    Say("done\n");
    _exit(0);
  }
  close(channel[1]);
  const std::string heard = Heard(channel[0], "done\n");
  EXPECT_EQ(1000, Ending(child));
  close(channel[0]);
  std::istringstream lines(heard);
  int seen = 0;
  for (std::string line; std::getline(lines, line) && line != "done";)
  {
    SCOPED_TRACE(line);
    ++seen;
    if (line.rfind("sleep from ", 0) == 0)
    {
      const int end = starter == Starter::IgnoringEverySignal ? SIGKILL : SIGTERM;
      EXPECT_EQ(line.substr(line.rfind(' ')), " " + std::to_string(end));
      continue;
    }
    std::istringstream words(line.substr(line.rfind(' ', line.rfind(' ') - 1) + 1));
    unsigned long long blocked = 0;
    unsigned long long ignored = 0;
    words >> blocked >> ignored;
    EXPECT_EQ(blocked, 0u);
    // GLib's spawns put the three back to their defaults in every program they start.
    const unsigned long long starterIgnored =
      starter == Starter::IgnoringEverySignal ? kEndRequests : ignoredHere & kEndRequests;
    EXPECT_EQ(ignored & kEndRequests, line.rfind("g_spawn_sync", 0) == 0 ? 0u : starterIgnored);
    EXPECT_EQ(ignored & (1ull << (SIGCHLD - 1)), 0u);
  }
  EXPECT_EQ(seen, 2 * int(ways.size() + 1)) << heard;
}

// Every program started in a process that takes its requests to end (by the program, the toolkit, a
// library, whichever way it spawns, from the main thread or another) has no signal blocked, whatever its
// starter blocked (a crash handler often runs with every signal blocked, and the mask survives fork and
// exec), and ignores of the requests to end only what the process's starter ignored: the session bus
// launched for the toolkit and the accessibility bus end with the session as any program does. SIGCHLD
// is at its default, whatever the starter left: a program started so is waited for, and ends on SIGTERM.
TEST(EndRequestTest, ProgramsStartedInTheProcessGetNoneOfTheSignalsBlocked)
{
  const struct
  {
    const char* what;
    Starter starter;
  } starters[] = {
    {"started as from a shell", Starter::Shell},
    {"started with every signal blocked", Starter::BlockingEverySignal},
    {"started with SIGCHLD ignored", Starter::IgnoringChildren},
    {"started with every signal ignored and blocked", Starter::IgnoringEverySignal},
  };
  for (const auto& each : starters)
  {
    SCOPED_TRACE(each.what);
    ExpectNoneBlockedInWhatIsStarted(each.starter);
  }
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
