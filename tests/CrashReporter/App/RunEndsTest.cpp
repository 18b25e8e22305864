// The ends that come from outside the window (a request to end, a lost display) between them.
#include "CrashReporter/App/RunEnds.h"
#include "CrashReporter/App/ReportFate.h"
#include "Platform/EndRequest.h"
#include "Util/StandardErrorWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A child process in which the two ends come one after the other, in the order given; it ends once both
// have, the second having waited for the first to end the process as it would. What it says on standard
// error comes through lines.
struct BothEnds
{
  pid_t child = -1;
  int lines = -1;
};

BothEnds StartBothEnds(bool displayFirst)
{
  BothEnds ends;
  int lines[2] = {-1, -1};
  if (::pipe(lines) != 0)
    return ends;
  ends.child = ::fork();
  if (ends.child == 0)
  {
    ::dup2(lines[1], STDERR_FILENO);
    ::close(lines[0]);
    ::close(lines[1]);
    const auto display = [] { UI::SayDisplayLost(":9"); };
    const auto request = [] { UI::SayAskedToEnd(SIGTERM); };
    std::thread(displayFirst ? display : request).join();
    std::thread(displayFirst ? request : display).join();
    ::_exit(0);
  }
  ::close(lines[1]);
  ends.lines = lines[0];
  return ends;
}

// All a child says through lines until it ends, and how it ended: the signal, or 1000 + its exit code.
std::string HeardUntilItEnds(pid_t child, int lines, int& ended)
{
  std::string said;
  char buffer[512];
  for (ssize_t count = 0; (count = ::read(lines, buffer, sizeof(buffer))) > 0;)
    said.append(buffer, size_t(count));
  ::close(lines);
  int status = 0;
  ::waitpid(child, &status, 0);
  ended = WIFSIGNALED(status) ? WTERMSIG(status) : 1000 + WEXITSTATUS(status);
  return said;
}

std::string SaidByBothEnds(const BothEnds& ends)
{
  if (ends.child < 0)
    return "no child";
  int ended = 0;
  return HeardUntilItEnds(ends.child, ends.lines, ended);
}

} // namespace

// A logout takes the display away and sends SIGTERM at once: whichever end begins its line says it, and
// the other says none.
TEST(RunEndsTest, ALostDisplayAndARequestToEndSayOneLineBetweenThem)
{
  // Side by side: the second end of each waits as long as a request to end may take.
  const BothEnds displayFirst = StartBothEnds(true);
  const BothEnds requestFirst = StartBothEnds(false);
  EXPECT_EQ("CrashReporter: the display :9 went away; the report was kept\n", SaidByBothEnds(displayFirst));
  EXPECT_EQ("CrashReporter: ended by SIGTERM; the report was left as it is\n", SaidByBothEnds(requestFirst));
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
      ::_exit(4);
    std::atexit([] {
      (void)!::write(g_iCleanupBegun, "c", 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    });
    if (requestFirst)
    {
      ::kill(::getpid(), SIGTERM);
      while (UI::RunFate()->MayClaimTheEnd(UI::ReportFate::Ender::Main))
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
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer keeps process-wide signals from a forked child's handlers";
#endif
  for (const bool requestFirst : {true, false})
  {
    SCOPED_TRACE(requestFirst ? "the request first" : "the request during main's end");
    std::string said;
    const int ended = EndedWhenMainEnds(requestFirst, said);
    EXPECT_EQ(requestFirst ? SIGTERM : 1003, ended);
    EXPECT_EQ(requestFirst ? "CrashReporter: ended by SIGTERM; the report was left as it is\n" : "", said);
  }
}

// Another end waits this long for a request to end to end the process: longer than the request may take
// at worst, a Send's answer and a removal waited for each a patience, and two lines each their half
// second, with room for a busy machine.
TEST(RunEndsTest, ARequestsBoundOutlastsItsWorstCase)
{
  const std::chrono::milliseconds line(Util::StandardErrorWriter::kPatienceMs);
  EXPECT_GE(UI::kAskedToEndBound, 2 * UI::kAskedToEndPatience + UI::kStopPatience + 2 * line +
                                    UI::kLockReleasePatience + std::chrono::milliseconds(500));
}
