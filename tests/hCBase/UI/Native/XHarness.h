#pragma once

// A second X connection for the window tests: it reads back what our code set on its windows (Motif
// hints, window type and state, normal hints, transient-for, names, pixels), stands in for a window
// manager where a test needs one (_NET_FRAME_EXTENTS), and drives input through XTest. Xlib's macros
// (None, Bool, Status...) clash with GoogleTest, so this header names X types by their plain values and
// the code lives in XHarnessGuiTest.cpp.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace hc::test {

class XHarness
{
public:
  typedef unsigned long XID;

  struct SizeHints
  {
    bool bMinSize = false;
    bool bMaxSize = false;
    int minWidth = 0;
    int minHeight = 0;
    int maxWidth = 0;
    int maxHeight = 0;
    int gravity = 0;
  };

  XHarness();
  ~XHarness();
  XHarness(const XHarness&) = delete;
  XHarness& operator=(const XHarness&) = delete;

  bool IsOpen() const { return m_pDisplay != nullptr; }
  Display* GetDisplay() const { return m_pDisplay; }

  // Iterates the default main context until the condition holds; false when it did not within a
  // generous bound (the X server answers in milliseconds, so only a real fault runs into it).
  static bool PumpUntil(const std::function<bool()>& condition, int maxMs = 5000);
  // Lets every event the server has for the toolkit arrive and be handled.
  void Settle(int rounds = 20);

  XID GetAtom(const char* name);
  std::string AtomName(XID atom);
  // A format-32 property as longs; empty when absent.
  std::vector<long> GetLongs(XID window, const char* property);
  std::vector<std::string> GetAtomNames(XID window, const char* property);
  std::string GetText(XID window, const char* property);
  XID GetTransientFor(XID window);
  bool GetNormalHints(XID window, SizeHints& hints);
  // Position in root coordinates and size.
  bool GetGeometry(XID window, int& x, int& y, int& width, int& height);
  bool IsMapped(XID window);
  // What a window manager would announce about its decorations around a window.
  void SetFrameExtents(XID window, long left, long right, long top, long bottom);
  // The pixel on screen at a root position, 0x00RRGGBB.
  uint32_t GetScreenPixel(int x, int y);
  // A plain window of this connection (another client), mapped on top at a root rectangle.
  XID MapForeignWindow(int x, int y, int width, int height);
  void DestroyWindow(XID window);
  // Moves a window to a root position from another X client (xdotool), as a window manager or a
  // tiling tool would; false when that client could not do it.
  bool MoveWindow(XID window, int x, int y);
  // Asks a window to close as a window manager's close button would (WM_DELETE_WINDOW).
  void RequestClose(XID window);

  void MovePointer(int x, int y);
  void Button(unsigned button, bool press);
  void Click(unsigned button);
  // keysym: an X keysym value (XK_...).
  void Key(unsigned long keysym, bool press);
  void TapKey(unsigned long keysym);

private:
  Display* m_pDisplay;
};

} // namespace hc::test
