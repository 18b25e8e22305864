#include "Platform/Toolkit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A display of its own that takes every connection and never answers, as a stuck or hostile server
// would; its number, or -1.
int SilentDisplay(int& listener)
{
  for (int number = 300; number < 400; ++number)
  {
    listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Where the X library looks first: the abstract name of the display's socket.
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
    std::copy(name.begin(), name.end(), address.sun_path + 1);
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(listener, 16) == 0)
      return number;
    close(listener);
  }
  listener = -1;
  return -1;
}

// The toolkit waits for a display's greeting without a bound: the start ends instead, with one line.
TEST(ToolkitDeathTest, ADisplayThatNeverAnswersEndsTheStartWithOneLine)
{
  int listener = -1;
  const int number = SilentDisplay(listener);
  ASSERT_GE(number, 0);
  const std::string display = ":" + std::to_string(number);
  EXPECT_EXIT(
    {
      setenv("DISPLAY", display.c_str(), 1);
      Platform::SetDisplayPatienceForTesting(std::chrono::milliseconds(300));
      Platform::StartToolkit();
      _exit(3);
    },
    ::testing::ExitedWithCode(1), "^[^\n]*: the display " + display + " does not answer; nothing can be shown\n$");
  close(listener);
}

} // namespace
