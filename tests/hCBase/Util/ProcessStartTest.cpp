#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the linked program with its standard input closed and SIGPIPE as its starter leaves it (ignored,
// or at its default); its exit code, or -1.
int RunLinkedProgram(bool start, bool pipeIgnored, const std::string& folder)
{
  const pid_t child = fork();
  if (child < 0)
    return -1;
  if (child == 0)
  {
    ::close(STDIN_FILENO);
    ::signal(SIGPIPE, pipeIgnored ? SIG_IGN : SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    const char* const arguments[] = {HC_LINKED_PROGRAM_PATH, start ? "--start" : "--no-start", folder.c_str(),
                                     nullptr};
    ::execv(HC_LINKED_PROGRAM_PATH, const_cast<char* const*>(arguments));
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

// Opening closed standard streams and handling SIGPIPE and SIGXFSZ are the program's choices, made by its
// start: a program that links the base library and opens files through it (a tool, a test, a host of
// the automation library) keeps the streams and dispositions it was started with. The start makes them,
// and leaves a signal its starter ignored ignored.
TEST(ProcessStartTest, ProcessWideChoicesAreTheStartsAlone)
{
  const std::string folder = hc::test::MakeTempSubdir("linked");
  struct Case
  {
    const char* what;
    bool start;
    bool pipeIgnored;
    int expected; // 1 standard input open, 2 SIGPIPE handled, 4 SIGXFSZ handled
  };
  const Case cases[] = {
    {"linked and used, no start", false, false, 0},
    {"linked and used, SIGPIPE ignored, no start", false, true, 0},
    {"the start", true, false, 1 | 2 | 4},
    {"the start, SIGPIPE ignored by the starter", true, true, 1 | 4},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, RunLinkedProgram(c.start, c.pipeIgnored, folder));
  }
}

} // namespace
