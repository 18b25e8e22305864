// The ends of a run between them: a request to end, a lost display, the window's thread that stopped
// coming back, the end that did not finish, and main's own end.
#include "CrashReporter/App/RunEnds.h"
#include "CrashReporter/App/ReportFate.h"
#include "Platform/EndRequest.h"
#include "Platform/ProcessEnd.h"
#include "Platform/ThreadWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace RunEnds {
namespace {

// ThreadSanitizer hands the signals of a forked child to a thread of its own, which never runs their
// default action as the child's.
#if defined(__SANITIZE_THREAD__)
#define SKIP_WHERE_FORKED_CHILDREN_MISS_SIGNALS() \
  GTEST_SKIP() << "ThreadSanitizer keeps process-wide signals from a forked child's handlers"
#else
#define SKIP_WHERE_FORKED_CHILDREN_MISS_SIGNALS() (void)0
#endif

// All a child says through lines until it ends, and how it ended: the signal, or 1000 + its exit code.
// The leak checker's note that it could not stop a thread that was ending as it looked is its own, not
// the child's.
std::string HeardUntilItEnds(pid_t child, int lines, int& ended)
{
  std::string heard;
  char buffer[512];
  for (ssize_t count = 0; (count = ::read(lines, buffer, sizeof(buffer))) > 0;)
    heard.append(buffer, size_t(count));
  ::close(lines);
  const std::regex note("==[0-9]+==Running thread [0-9]+ was not suspended. False leaks are possible.\n");
  const std::string said = std::regex_replace(heard, note, "");
  int status = 0;
  ::waitpid(child, &status, 0);
  ended = WIFSIGNALED(status) ? WTERMSIG(status) : 1000 + WEXITSTATUS(status);
  return said;
}

// Runs body in a child whose standard error comes through lines; answers what it said and how it ended.
template <class Body>
std::string InAChild(Body body, int& ended)
{
  int lines[2] = {-1, -1};
  if (::pipe(lines) != 0)
    return "no pipe";
  const pid_t child = ::fork();
  if (child == 0)
  {
    ::dup2(lines[1], STDERR_FILENO);
    ::close(lines[0]);
    ::close(lines[1]);
    body();
    std::_Exit(99);
  }
  ::close(lines[1]);
  return HeardUntilItEnds(child, lines[0], ended);
}

enum class Which
{
  Display,
  Request,
  Stuck,
  Late
};

[[noreturn]] void Come(Which end)
{
  switch (end)
  {
  case Which::Display:
    UI::SayDisplayLost(":9");
  case Which::Request:
    UI::SayAskedToEnd(SIGTERM);
  case Which::Stuck:
    UI::SayStuckAndEnd(Platform::ThreadWait(Platform::ThreadWait::CallingThread()));
  case Which::Late:
    break;
  }
  UI::SayEndNotFinished();
}

// The lines a child said, one by one.
std::vector<std::string> Lines(const std::string& said)
{
  std::vector<std::string> lines;
  for (size_t start = 0; start < said.size();)
  {
    const size_t end = said.find('\n', start);
    lines.push_back(said.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = end == std::string::npos ? said.size() : end + 1;
  }
  return lines;
}

} // namespace

// Two ends come at once, while a Send is under way (a logout takes the display away and sends SIGTERM; a
// lost display meets the watch of the window's thread, or the bound of the run's end): each claims the
// process's end once, and exactly one says its line and ends the process, by its own status. A request to
// end that comes while a lost display waits for the Send's answer takes the end over.
TEST(RunEndsTest, TwoEndsAtOnceSayOneLineAndTheOneThatSpokeEndsTheProcess)
{
  SKIP_WHERE_FORKED_CHILDREN_MISS_SIGNALS();
  struct Case
  {
    const char* what;
    Which first;
    Which second;
  };
  const Case cases[] = {
    {"a lost display, then a request", Which::Display, Which::Request},
    {"a request, then a lost display", Which::Request, Which::Display},
    {"a lost display and the stuck window's thread", Which::Display, Which::Stuck},
    {"the stuck window's thread and a lost display", Which::Stuck, Which::Display},
    {"a lost display and the late end", Which::Display, Which::Late},
    {"a request and the late end", Which::Request, Which::Late},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    int ended = 0;
    const std::string said = InAChild(
      [&c] {
        const std::shared_ptr<UI::ReportFate> fate = UI::RunFate();
        if (!fate->BeginSend(std::make_shared<Crash::SendWord>()))
          std::_Exit(98);
        std::thread([&c] { Come(c.first); }).detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::thread([&c] { Come(c.second); }).detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The Send's answer: it failed before its request went out whole.
        fate->NoteSendEnded(false);
        for (;;)
          ::pause();
      },
      ended);
    const std::vector<std::string> lines = Lines(said);
    ASSERT_EQ(1u, lines.size()) << said;
    const bool byRequest = lines[0].rfind("CrashReporter: ended by SIGTERM; ", 0) == 0;
    EXPECT_EQ(byRequest ? SIGTERM : 1001, ended) << said;
    // A request that comes while the other waits for the Send's answer takes the end.
    if (c.first == Which::Display && c.second == Which::Request)
    {
      EXPECT_TRUE(byRequest) << said;
    }
  }
}

namespace {

// The pipe the child tells the test through that its exit-time cleanup has begun.
int g_iCleanupBegun = -1;

// What a child process that ends its run with code 3 says, and how it ends: 1000 + its code, or the
// signal. A request to end comes, SIGTERM, before main's end (requestFirst), or during its exit-time
// cleanup, which lasts a while here.
int EndedWhenMainEnds(bool requestFirst, std::string& said)
{
  int lines[2] = {-1, -1};
  int begun[2] = {-1, -1};
  if (::pipe(lines) != 0 || ::pipe(begun) != 0)
    return -1;
  const pid_t child = ::fork();
  if (child == 0)
  {
    ::dup2(lines[1], STDERR_FILENO);
    ::close(lines[0]);
    ::close(lines[1]);
    ::close(begun[0]);
    g_iCleanupBegun = begun[1];
    int error = 0;
    if (!Platform::TakeEndRequests(&UI::SayAskedToEnd, error))
      std::_Exit(4);
    std::atexit([] {
      (void)!::write(g_iCleanupBegun, "c", 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    });
    if (requestFirst)
    {
      ::kill(::getpid(), SIGTERM);
      while (!Platform::IsTheEndClaimed())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    UI::EndTheRun(3, true);
  }
  ::close(lines[1]);
  ::close(begun[1]);
  char got = 0;
  if (!requestFirst && ::read(begun[0], &got, 1) == 1)
    ::kill(child, SIGTERM);
  ::close(begun[0]);
  int ended = 0;
  said = HeardUntilItEnds(child, lines[0], ended);
  return ended;
}

} // namespace

// The process ends in one place, with one status and at most one line: a request to end that came first
// owns the end, and main's end waits for it; one that comes once main ends the run (its exit-time cleanup
// under way) says nothing and leaves the end to it.
TEST(RunEndsTest, MainOrARequestEndsTheProcessNeverBoth)
{
  SKIP_WHERE_FORKED_CHILDREN_MISS_SIGNALS();
  for (const bool requestFirst : {true, false})
  {
    SCOPED_TRACE(requestFirst ? "the request first" : "the request during main's end");
    std::string said;
    const int ended = EndedWhenMainEnds(requestFirst, said);
    EXPECT_EQ(requestFirst ? SIGTERM : 1003, ended);
    EXPECT_EQ(requestFirst ? "CrashReporter: ended by SIGTERM; the report was left as it is\n" : "", said);
  }
}

} // namespace RunEnds
