#pragma once

// A second X connection for the window tests: it reads back what our code set on its windows (Motif
// hints, window type and state, normal hints, transient-for, names, pixels), stands in for a window
// manager where a test needs one (_NET_FRAME_EXTENTS), and drives input through XTest. Header only, so
// that the gui test executable takes it with the tests.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <glib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace hc::test {

class XHarness
{
public:
  XHarness()
    : m_pDisplay(XOpenDisplay(nullptr))
  {
  }
  ~XHarness()
  {
    if (m_pDisplay)
      XCloseDisplay(m_pDisplay);
  }
  XHarness(const XHarness&) = delete;
  XHarness& operator=(const XHarness&) = delete;

  bool IsOpen() const { return m_pDisplay != nullptr; }
  Display* GetDisplay() const { return m_pDisplay; }

  // Iterates the default main context until the condition holds; false when it did not within a
  // generous bound (the X server answers in milliseconds, so only a real fault runs into it).
  static bool PumpUntil(const std::function<bool()>& condition, int maxMs = 5000)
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

  // Lets every event the server has for the toolkit arrive and be handled.
  void Settle(int rounds = 20)
  {
    XSync(m_pDisplay, False);
    for (int i = 0; i < rounds; ++i)
    {
      while (g_main_context_iteration(nullptr, FALSE))
      {
      }
      g_usleep(1000);
    }
  }

  Atom GetAtom(const char* name) { return XInternAtom(m_pDisplay, name, False); }

  std::string AtomName(Atom atom)
  {
    char* pName = XGetAtomName(m_pDisplay, atom);
    std::string name = pName ? pName : "";
    if (pName)
      XFree(pName);
    return name;
  }

  // A format-32 property as longs; empty when absent.
  std::vector<long> GetLongs(Window window, const char* property, Atom type = AnyPropertyType)
  {
    std::vector<long> values;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* pData = nullptr;
    if (XGetWindowProperty(m_pDisplay, window, GetAtom(property), 0, 1024, False, type, &actualType, &format, &count,
                           &after, &pData) == Success &&
        pData && format == 32)
    {
      const long* pValues = reinterpret_cast<const long*>(pData);
      values.assign(pValues, pValues + count);
    }
    if (pData)
      XFree(pData);
    return values;
  }

  std::vector<std::string> GetAtomNames(Window window, const char* property)
  {
    std::vector<std::string> names;
    for (long value : GetLongs(window, property, XA_ATOM))
      names.push_back(AtomName(static_cast<Atom>(value)));
    return names;
  }

  std::string GetText(Window window, const char* property)
  {
    std::string text;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* pData = nullptr;
    if (XGetWindowProperty(m_pDisplay, window, GetAtom(property), 0, 4096, False, AnyPropertyType, &actualType,
                           &format, &count, &after, &pData) == Success &&
        pData && format == 8)
      text.assign(reinterpret_cast<const char*>(pData), count);
    if (pData)
      XFree(pData);
    return text;
  }

  Window GetTransientFor(Window window)
  {
    Window owner = None;
    return XGetTransientForHint(m_pDisplay, window, &owner) ? owner : None;
  }

  bool GetNormalHints(Window window, XSizeHints& hints)
  {
    long supplied = 0;
    return XGetWMNormalHints(m_pDisplay, window, &hints, &supplied) != 0;
  }

  // Window position in root coordinates and size.
  bool GetGeometry(Window window, int& x, int& y, int& width, int& height)
  {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_pDisplay, window, &attributes))
      return false;
    Window child = None;
    XTranslateCoordinates(m_pDisplay, window, DefaultRootWindow(m_pDisplay), 0, 0, &x, &y, &child);
    width = attributes.width;
    height = attributes.height;
    return true;
  }

  bool IsViewable(Window window)
  {
    XWindowAttributes attributes;
    return XGetWindowAttributes(m_pDisplay, window, &attributes) && attributes.map_state == IsViewable;
  }

  // What a window manager would announce about its decorations around a window.
  void SetFrameExtents(Window window, long left, long right, long top, long bottom)
  {
    const long values[4] = {left, right, top, bottom};
    XChangeProperty(m_pDisplay, window, GetAtom("_NET_FRAME_EXTENTS"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values), 4);
    XSync(m_pDisplay, False);
  }

  // The pixel on screen at a root position, 0x00RRGGBB.
  uint32_t GetScreenPixel(int x, int y)
  {
    XImage* pImage = XGetImage(m_pDisplay, DefaultRootWindow(m_pDisplay), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!pImage)
      return 0xFFFFFFFFu;
    const uint32_t pixel = static_cast<uint32_t>(XGetPixel(pImage, 0, 0)) & 0x00FFFFFFu;
    XDestroyImage(pImage);
    return pixel;
  }

  void MovePointer(int x, int y)
  {
    XTestFakeMotionEvent(m_pDisplay, -1, x, y, CurrentTime);
    XSync(m_pDisplay, False);
  }

  void Button(unsigned button, bool press)
  {
    XTestFakeButtonEvent(m_pDisplay, button, press ? True : False, CurrentTime);
    XSync(m_pDisplay, False);
  }

  void Click(unsigned button)
  {
    Button(button, true);
    Button(button, false);
  }

  void Key(KeySym keysym, bool press)
  {
    const KeyCode code = XKeysymToKeycode(m_pDisplay, keysym);
    XTestFakeKeyEvent(m_pDisplay, code, press ? True : False, CurrentTime);
    XSync(m_pDisplay, False);
  }

  void TapKey(KeySym keysym)
  {
    Key(keysym, true);
    Key(keysym, false);
  }

private:
  Display* m_pDisplay;
};

} // namespace hc::test
