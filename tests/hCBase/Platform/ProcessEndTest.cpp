// The one way a process ends: the first end to claim it ends it, by its own way; every other says nothing
// and waits for it; the display goes as the end is decided.
#include "Platform/ProcessEnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ProcessEnds {

using Platform::EndKind;
using Platform::EndWay;
using std::chrono::milliseconds;

// How a child ended: the signal, or 1000 + its exit code.
int Ended(pid_t child)
{
  int status = 0;
  if (::waitpid(child, &status, 0) != child)
    return -1;
  return WIFSIGNALED(status) ? WTERMSIG(status) : 1000 + WEXITSTATUS(status);
}

// All a child wrote to the pipe until it ended.
std::string Heard(int from)
{
  std::string heard;
  char buffer[256];
  for (ssize_t got = 0; (got = ::read(from, buffer, sizeof(buffer))) > 0;)
    heard.append(buffer, size_t(got));
  ::close(from);
  return heard;
}

int g_iToTest = -1;
int g_iDisplay = -1;

void Tell(const char* what)
{
  (void)!::write(g_iToTest, what, std::char_traits<char>::length(what));
}

// Runs body in a child that tells the test through a pipe; answers what it told and how it ended.
template <class Body>
std::string RunChild(Body body, int& ended)
{
  int channel[2] = {-1, -1};
  if (::pipe(channel) != 0)
    return "no pipe";
  const pid_t child = ::fork();
  if (child == 0)
  {
    ::close(channel[0]);
    g_iToTest = channel[1];
    body();
    std::_Exit(99);
  }
  ::close(channel[1]);
  const std::string heard = Heard(channel[0]);
  ended = Ended(child);
  return heard;
}

// Each end claims once, whatever its kind: a second lost display, or a watch of the same kind as the end
// that claimed, is refused as any other end is, says nothing, and waits for the first to end the process
// by its own status, also when that takes a while.
TEST(ProcessEndTest, TheFirstClaimEndsTheProcessAndEveryLaterOneWaitsForIt)
{
  int ended = 0;
  const std::string heard = RunChild(
    [] {
      if (!Platform::ClaimTheEnd(EndKind::DisplayLost, EndWay::AtOnce(4), std::chrono::seconds(60)))
        Tell("first refused;");
      std::thread([] {
        Tell(Platform::ClaimTheEnd(EndKind::DisplayLost, EndWay::AtOnce(1), milliseconds(0)) ? "same kind won;"
                                                                                            : "same kind refused;");
        Tell(Platform::ClaimTheEnd(EndKind::Request, EndWay::BySignal(SIGTERM), milliseconds(0)) ? "other won;"
                                                                                                : "other refused;");
        Tell(Platform::IsTheEndClaimed() ? "claimed;" : "not claimed;");
        // Waits for the end that claimed, which ends the process before its bound.
        Platform::EndTheProcess(EndKind::EndLate, EndWay::AtOnce(1));
      }).detach();
      std::this_thread::sleep_for(milliseconds(300));
      Tell("owner ends;");
      Platform::EndTheProcess(EndKind::DisplayLost, EndWay::AtOnce(1));
    },
    ended);
  EXPECT_EQ("same kind refused;other refused;claimed;owner ends;", heard);
  EXPECT_EQ(1004, ended) << "not the claimer's status";
}

// An end that comes when no other claimed the end claims it itself; a request ends the process by its
// signal's default action, blocked in every thread as the taker of requests keeps it, as the process
// would have ended without anyone taking the signal.
TEST(ProcessEndTest, EachWayEndsAsItSays)
{
  struct Case
  {
    const char* what;
    EndWay way;
    int ended;
  };
  const Case cases[] = {
    {"through exit", EndWay::Exit(3), 1003},
    {"at once", EndWay::AtOnce(5), 1005},
    {"by SIGTERM", EndWay::BySignal(SIGTERM), SIGTERM},
    {"by SIGHUP", EndWay::BySignal(SIGHUP), SIGHUP},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer takes the signals of a forked child on a thread of its own.
    if (c.way.how == EndWay::How::Signal)
      continue;
#endif
    int ended = 0;
    const std::string heard = RunChild(
      [&c] {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGTERM);
        sigaddset(&blocked, SIGHUP);
        ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
        std::atexit([] { Tell("exit-time cleanup;"); });
        Platform::EndTheProcess(EndKind::Request, c.way);
      },
      ended);
    EXPECT_EQ(c.ended, ended);
    EXPECT_EQ(c.way.how == EndWay::How::Exit ? "exit-time cleanup;" : "", heard);
  }
}

// The display's connection is let go of as the end is claimed, before the end's line and whatever holds
// the process after it: its server sees the connection end while the process is still there, and takes
// the windows off the screen. main's own end still uses the display after its claim (its window closes,
// what was copied goes to the clipboard manager): it lets go of it as it ends the process, through exit()
// too.
TEST(ProcessEndTest, TheDisplayIsLetGoOfByTheEndThatStopsUsingIt)
{
  struct Case
  {
    const char* what;
    EndKind who;
    bool claimedFirst;
    bool letGoAtTheClaim;
  };
  const Case cases[] = {
    {"a request to end claimed, and the process held after", EndKind::Request, true, true},
    {"main claimed, and the process held after", EndKind::Main, true, false},
    {"main claimed as it ends through exit()", EndKind::Main, false, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    int display[2] = {-1, -1};
    ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, display));
    int channel[2] = {-1, -1};
    ASSERT_EQ(0, ::pipe(channel));
    const pid_t child = ::fork();
    if (child == 0)
    {
      ::close(display[1]);
      ::close(channel[0]);
      g_iToTest = channel[1];
      Platform::LetGoOfDisplayAtTheEnd(display[0]);
      if (c.claimedFirst)
      {
        Platform::ClaimTheEnd(c.who, EndWay::AtOnce(0), milliseconds(0));
        Tell("claimed;");
        for (;;)
          ::pause();
      }
      g_iDisplay = display[0];
      std::atexit([] {
        char byte = 0;
        Tell(::recv(g_iDisplay, &byte, 1, MSG_DONTWAIT) == 0 ? "let go;" : "still held;");
      });
      Platform::EndTheProcess(c.who, EndWay::Exit(0));
    }
    ::close(display[0]);
    ::close(channel[1]);
    if (c.claimedFirst)
    {
      char told[8] = {};
      ASSERT_EQ(8, ::read(channel[0], told, sizeof(told)));
      char byte = 0;
      // The server's end of the connection: it ends, though the process is there; or it stays open.
      if (c.letGoAtTheClaim)
        EXPECT_EQ(0, ::recv(display[1], &byte, 1, 0));
      else
        EXPECT_EQ(-1, ::recv(display[1], &byte, 1, MSG_DONTWAIT)) << "the display was let go of";
      EXPECT_EQ(0, ::waitpid(child, nullptr, WNOHANG)) << "the process ended";
      ::kill(child, SIGKILL);
      EXPECT_EQ(SIGKILL, Ended(child));
      ::close(channel[0]);
    }
    else
    {
      EXPECT_EQ("let go;", Heard(channel[0]));
      EXPECT_EQ(1000, Ended(child));
    }
    ::close(display[1]);
  }
}

// The end that claimed meets another end on its own thread while it ends the process (the display lost
// in the middle of its exit-time cleanup): that one cannot wait for an end its own thread is in, and ends
// the process at once, with the status the first end chose.
TEST(ProcessEndTest, AnotherEndOnTheOwnersThreadEndsAtOnceWithTheOwnersStatus)
{
  int ended = 0;
  const std::string heard = RunChild(
    [] {
      std::atexit([] {
        Tell("cleanup;");
        Platform::EndTheProcess(EndKind::DisplayLost, EndWay::AtOnce(1));
      });
      Platform::EndTheProcess(EndKind::Main, EndWay::Exit(6), std::chrono::seconds(60));
    },
    ended);
  EXPECT_EQ("cleanup;", heard);
  EXPECT_EQ(1006, ended);
}

} // namespace ProcessEnds
