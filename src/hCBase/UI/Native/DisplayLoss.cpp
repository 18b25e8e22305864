#include "UI/Native/DisplayLoss.h"

#include "Platform/ProcessEnd.h"

#include <X11/Xlib.h>
#include <atomic>
#include <dlfcn.h>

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
  Platform::EndTheProcess(Platform::EndKind::DisplayLost, Platform::EndWay::AtOnce(1));
}

using IOErrorHandlerSetter = XIOErrorHandler (*)(XIOErrorHandler);

IOErrorHandlerSetter LibrarySetter()
{
  static const IOErrorHandlerSetter setter =
    reinterpret_cast<IOErrorHandlerSetter>(dlsym(RTLD_NEXT, "XSetIOErrorHandler"));
  return setter;
}

} // namespace

void WhenDisplayIsLost(DisplayLostHandler handler)
{
  g_handler.store(handler);
  XSetIOErrorHandler(&OnConnectionBroken);
}

} // namespace UI::Native

// The X library keeps one handler for a broken connection, for every display of the process, and the
// toolkit puts its own in place each time it opens a display: in the middle of that opening, and for
// every display opened later (the automation library's own connection, a second display). The
// toolkit's handler ends the process without a word when the server simply went away. Once a handler
// was asked for, every library's call that would put another in place keeps ours instead; the one it
// replaced is still answered.
extern "C" __attribute__((visibility("default"))) XIOErrorHandler XSetIOErrorHandler(XIOErrorHandler handler)
{
  const UI::Native::IOErrorHandlerSetter setter = UI::Native::LibrarySetter();
  if (setter == nullptr)
    return nullptr;
  if (UI::Native::g_handler.load() != nullptr)
    handler = &UI::Native::OnConnectionBroken;
  return setter(handler);
}
