// The ends that come from outside the window (a request to end, a lost display) between them.
#include "CrashReporter/App/RunEnds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// What a child process says on standard error when the two ends come one after the other, in the order
// given; the child ends soon after the second, as the first end would end it.
std::string SaidWhenBothCome(bool displayFirst)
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
    const auto display = [] { UI::SayDisplayLost(":9"); };
    const auto request = [] { UI::SayAskedToEnd(SIGTERM); };
    std::thread(displayFirst ? display : request).join();
    std::thread(displayFirst ? request : display).detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::_exit(0);
  }
  ::close(lines[1]);
  std::string said;
  char buffer[512];
  for (ssize_t count = 0; (count = ::read(lines[0], buffer, sizeof(buffer))) > 0;)
    said.append(buffer, size_t(count));
  ::close(lines[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return said;
}

} // namespace

// A logout takes the display away and sends SIGTERM at once: whichever end begins its line says it, and
// the other says none.
TEST(RunEndsTest, ALostDisplayAndARequestToEndSayOneLineBetweenThem)
{
  EXPECT_EQ("CrashReporter: the display :9 went away; the report was kept\n", SaidWhenBothCome(true));
  EXPECT_EQ("CrashReporter: ended by SIGTERM; the report was left as it is\n", SaidWhenBothCome(false));
}
