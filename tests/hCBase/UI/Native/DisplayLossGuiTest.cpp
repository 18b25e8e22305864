#include "UI/Native/DisplayLoss.h"

#include <gtest/gtest.h>

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void SayLost(const char* displayName)
{
  std::fprintf(stderr, "lost %s\n", displayName);
}

// What the toolkit's handler does when the server simply went away: it ends the process without a word.
int EndSilently(Display*)
{
  _exit(1);
}

Display* OpenThroughXlib()
{
  Display* display = XOpenDisplay(nullptr);
  // As the toolkit does when it opens a display: in the middle of the opening, or for a later one.
  XSetIOErrorHandler(&EndSilently);
  return display;
}

Display* OpenThroughTheToolkit()
{
  gdk_set_allowed_backends("x11");
  GdkDisplay* display = gdk_display_open(nullptr);
  return display != nullptr ? gdk_x11_display_get_xdisplay(display) : nullptr;
}

// The connection breaks whoever opened the display and whenever, the toolkit's own opening included:
// the program says so in one line before it ends with 1.
TEST(DisplayLossDeathTest, ALostConnectionIsSaidWhoeverOpenedTheDisplay)
{
  if (std::getenv("DISPLAY") == nullptr)
    GTEST_SKIP() << "needs an X display";
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  for (Display* (*open)() : { &OpenThroughXlib, &OpenThroughTheToolkit })
  {
    EXPECT_EXIT(
      {
        UI::Native::WhenDisplayIsLost(&SayLost);
        Display* display = open();
        if (display == nullptr)
          _exit(2);
        shutdown(ConnectionNumber(display), SHUT_RDWR);
        XSync(display, False);
        _exit(3);
      },
      ::testing::ExitedWithCode(1), "^lost :[0-9.]+\n$");
  }
}

} // namespace
