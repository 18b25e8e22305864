#include "UI/Native/DisplayLoss.h"

#include <X11/Xlib.h>
#include <atomic>
#include <unistd.h>

namespace UI::Native {
namespace {

std::atomic<DisplayLostHandler> g_handler{nullptr};

int OnConnectionBroken(Display* display)
{
  const DisplayLostHandler handler = g_handler.load();
  if (handler != nullptr)
    handler(display != nullptr ? DisplayString(display) : "");
  // The library would end the process itself once this returns, running exit handlers that talk to
  // the display that is gone.
  _exit(1);
}

} // namespace

void WhenDisplayIsLost(DisplayLostHandler handler)
{
  g_handler.store(handler);
  XSetIOErrorHandler(&OnConnectionBroken);
}

} // namespace UI::Native
