// The X harness's code (see XHarness.h). Named like a gui test so that it joins the gui executable.
#include "XHarness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <glib.h>

#include <chrono>
#include <string>

namespace hc::test {

// The connection is null when no display can be opened. Check IsOpen() first, as the other methods
// use the connection without a test.
XHarness::XHarness()
  : m_pDisplay(XOpenDisplay(nullptr))
{
}

XHarness::~XHarness()
{
  if (m_pDisplay)
    XCloseDisplay(m_pDisplay);
}

// The condition is tested before the deadline, so it is evaluated at least once even with maxMs 0.
// The thread sleeps only when no source was ready, which keeps a busy context moving without
// spinning on an idle one.
bool XHarness::PumpUntil(const std::function<bool()>& condition, int maxMs)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
  while (!condition())
  {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    if (!g_main_context_iteration(nullptr, FALSE))
      g_usleep(500);
  }
  return true;
}

void XHarness::Settle(int rounds)
{
  // Makes the server process this connection's requests first, so that the events they cause can
  // be on their way to the toolkit before the rounds begin.
  XSync(m_pDisplay, False);
  for (int i = 0; i < rounds; ++i)
  {
    // Empties the context without blocking. A source that is always ready would keep this loop
    // from ending.
    while (g_main_context_iteration(nullptr, FALSE))
    {
    }
    g_usleep(1000);
  }
}

XHarness::XID XHarness::GetAtom(const char* name)
{
  // False creates an atom that does not exist yet, so a property can be named here before anyone
  // has set it.
  return XInternAtom(m_pDisplay, name, False);
}

std::string XHarness::AtomName(XID atom)
{
  char* pName = XGetAtomName(m_pDisplay, atom);
  std::string name = pName ? pName : "";
  if (pName)
    XFree(pName);
  return name;
}

std::vector<long> XHarness::GetLongs(XID window, const char* property)
{
  std::vector<long> values;
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* pData = nullptr;
  // Reads at most 1024 items from the start and leaves the property in place; the rest of a longer
  // one is ignored.
  if (XGetWindowProperty(m_pDisplay, window, GetAtom(property), 0, 1024, False, AnyPropertyType, &actualType, &format,
                         &count, &after, &pData) == Success &&
      pData && format == 32)
  {
    // Xlib hands format-32 data over as an array of long, even where long has 64 bits, so reading
    // it as 32-bit integers would go wrong.
    const long* pValues = reinterpret_cast<const long*>(pData);
    values.assign(pValues, pValues + count);
  }
  // Data of another format is also allocated by Xlib and has to be freed.
  if (pData)
    XFree(pData);
  return values;
}

std::vector<std::string> XHarness::GetAtomNames(XID window, const char* property)
{
  std::vector<std::string> names;
  for (long value : GetLongs(window, property))
    names.push_back(AtomName(static_cast<Atom>(value)));
  return names;
}

std::string XHarness::GetText(XID window, const char* property)
{
  std::string text;
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* pData = nullptr;
  // The length counts 32-bit units, so 4096 allows up to 16384 bytes of text.
  if (XGetWindowProperty(m_pDisplay, window, GetAtom(property), 0, 4096, False, AnyPropertyType, &actualType,
                         &format, &count, &after, &pData) == Success &&
      pData && format == 8)
    text.assign(reinterpret_cast<const char*>(pData), count);
  if (pData)
    XFree(pData);
  return text;
}

XHarness::XID XHarness::GetTransientFor(XID window)
{
  Window owner = None;
  return XGetTransientForHint(m_pDisplay, window, &owner) ? owner : None;
}

// Leaves hints untouched when it returns false. The sizes mean something only where bMinSize or
// bMaxSize is set; gravity is 0 when the window gave none.
bool XHarness::GetNormalHints(XID window, SizeHints& hints)
{
  XSizeHints x;
  long supplied = 0;
  if (!XGetWMNormalHints(m_pDisplay, window, &x, &supplied))
    return false;
  hints.bMinSize = (x.flags & PMinSize) != 0;
  hints.bMaxSize = (x.flags & PMaxSize) != 0;
  hints.minWidth = x.min_width;
  hints.minHeight = x.min_height;
  hints.maxWidth = x.max_width;
  hints.maxHeight = x.max_height;
  hints.gravity = (x.flags & PWinGravity) ? x.win_gravity : 0;
  return true;
}

bool XHarness::GetGeometry(XID window, int& x, int& y, int& width, int& height)
{
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(m_pDisplay, window, &attributes))
    return false;
  Window child = None;
  // The attributes hold a position relative to the parent, which need not be the root, so the
  // window's origin (0, 0) is translated to root coordinates instead.
  XTranslateCoordinates(m_pDisplay, window, DefaultRootWindow(m_pDisplay), 0, 0, &x, &y, &child);
  width = attributes.width;
  height = attributes.height;
  return true;
}

bool XHarness::IsMapped(XID window)
{
  XWindowAttributes attributes;
  // IsViewable asks for more than a mapped window: its ancestors have to be mapped too.
  return XGetWindowAttributes(m_pDisplay, window, &attributes) && attributes.map_state == IsViewable;
}

void XHarness::SetFrameExtents(XID window, long left, long right, long top, long bottom)
{
  // The order is the one _NET_FRAME_EXTENTS defines, and the items are long because Xlib expects
  // that for format 32.
  const long values[4] = {left, right, top, bottom};
  XChangeProperty(m_pDisplay, window, GetAtom("_NET_FRAME_EXTENTS"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values), 4);
  XSync(m_pDisplay, False);
}

// The position has to lie within the root window. A failed read gives 0xFFFFFFFF, which no real
// pixel can equal because the top byte of those is masked off.
uint32_t XHarness::GetScreenPixel(int x, int y)
{
  XImage* pImage = XGetImage(m_pDisplay, DefaultRootWindow(m_pDisplay), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!pImage)
    return 0xFFFFFFFFu;
  const uint32_t pixel = static_cast<uint32_t>(XGetPixel(pImage, 0, 0)) & 0x00FFFFFFu;
  XDestroyImage(pImage);
  return pixel;
}

// The caller ends the window with DestroyWindow; otherwise it stays until the connection closes.
// Width and height have to be above zero, as X refuses empty windows.
XHarness::XID XHarness::MapForeignWindow(int x, int y, int width, int height)
{
  Window window = XCreateSimpleWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), x, y, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, 0, 0);
  XMapRaised(m_pDisplay, window);
  XSync(m_pDisplay, False);
  return window;
}

void XHarness::DestroyWindow(XID window)
{
  XDestroyWindow(m_pDisplay, window);
  XSync(m_pDisplay, False);
}

bool XHarness::MoveWindow(XID window, int x, int y)
{
  // A process of its own, so that nothing of ours (not even this connection) takes part in the move.
  const std::string id = std::to_string(window);
  const std::string left = std::to_string(x);
  const std::string top = std::to_string(y);
  const char* argv[] = { "xdotool", "windowmove", id.c_str(), left.c_str(), top.c_str(), nullptr };
  gint status = 0;
  const gboolean ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                    nullptr, nullptr, &status, nullptr);
  // False both when xdotool could not be started and when it ended with an error status.
  return ran && g_spawn_check_wait_status(status, nullptr);
}

void XHarness::RequestClose(XID window)
{
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = GetAtom("WM_PROTOCOLS");
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(GetAtom("WM_DELETE_WINDOW"));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server sends the message to the client that created the window,
  // as the protocol for WM_DELETE_WINDOW needs.
  XSendEvent(m_pDisplay, window, False, NoEventMask, &event);
  XSync(m_pDisplay, False);
}

void XHarness::MovePointer(int x, int y)
{
  XTestFakeMotionEvent(m_pDisplay, -1, x, y, CurrentTime);
  // XSync waits for the server, not for the toolkit: the event is handled only when the caller
  // pumps the main context, with Settle or PumpUntil.
  XSync(m_pDisplay, False);
}

void XHarness::Button(unsigned button, bool press)
{
  XTestFakeButtonEvent(m_pDisplay, button, press ? True : False, CurrentTime);
  XSync(m_pDisplay, False);
}

void XHarness::Click(unsigned button)
{
  Button(button, true);
  Button(button, false);
}

void XHarness::Key(unsigned long keysym, bool press)
{
  // The keysym only selects the physical key. No modifier is pressed along with it, so a capital
  // letter needs Shift held through a Key call of its own.
  const KeyCode code = XKeysymToKeycode(m_pDisplay, keysym);
  XTestFakeKeyEvent(m_pDisplay, code, press ? True : False, CurrentTime);
  XSync(m_pDisplay, False);
}

void XHarness::TapKey(unsigned long keysym)
{
  Key(keysym, true);
  Key(keysym, false);
}

} // namespace hc::test
