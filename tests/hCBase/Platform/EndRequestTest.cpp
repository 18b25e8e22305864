#include "Platform/EndRequest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The handler's words reach the test through this pipe; it then waits for good when asked to.
int g_iToTest = -1;
bool g_bHandlerWaits = false;

void Handler(int signal)
{
  // Outside the signal's handler: a line may be made and written as anywhere else.
  const std::string said = "handled " + std::to_string(signal) + " " + std::string(sigabbrev_np(signal));
  (void)!write(g_iToTest, said.data(), said.size());
  while (g_bHandlerWaits)
    pause();
}

// What the child said within a few seconds; empty when nothing came.
std::string Heard(int from)
{
  struct pollfd wait = {from, POLLIN, 0};
  if (poll(&wait, 1, 10000) != 1)
    return std::string();
  char buffer[64] = {};
  const ssize_t got = read(from, buffer, sizeof(buffer) - 1);
  return got > 0 ? std::string(buffer, size_t(got)) : std::string();
}

// The child's end, within a few seconds: the signal that ended it, or -1.
int EndingSignal(pid_t child)
{
  int status = 0;
  for (int round = 0; round < 1000; ++round)
  {
    if (waitpid(child, &status, WNOHANG) == child)
      return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    usleep(10000);
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return -1;
}

// A request to end calls the handler away from the signal's handler, and the process then ends by that
// very signal, as it would have without one; a second request while the handler is busy ends it at once.
TEST(EndRequestTest, TheHandlerSpeaksAndTheSignalStillEndsTheProcess)
{
  for (const int number : {SIGTERM, SIGINT, SIGHUP})
  {
    for (const bool busy : {false, true})
    {
      SCOPED_TRACE(std::string(sigabbrev_np(number)) + (busy ? ", asked twice" : ""));
      int channel[2];
      ASSERT_EQ(0, pipe(channel));
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0)
      {
        close(channel[0]);
        g_iToTest = channel[1];
        g_bHandlerWaits = busy;
        Platform::WhenAskedToEnd(&Handler);
        raise(number);
        for (int second = 0; second < 10; ++second)
          sleep(1);
        _exit(0);
      }
      close(channel[1]);
      EXPECT_EQ("handled " + std::to_string(number) + " " + sigabbrev_np(number), Heard(channel[0]));
      if (busy)
        kill(child, number);
      EXPECT_EQ(number, EndingSignal(child));
      close(channel[0]);
    }
  }
}

} // namespace
