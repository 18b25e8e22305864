#pragma once

// Helpers of the display tests: XTest input and finding the windows that a nested loop opened. Every
// wait polls the main context with a generous bound and no sleeps of its own, so a slow machine only
// makes a test slower.

#include "WhenReady.h"

#include <gtest/gtest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <functional>
#include <string>
#include <vector>

namespace hc::test::gui {

inline Display* XDisplay()
{
  return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

inline bool InitGtk()
{
  return gtk_init_check(nullptr, nullptr);
}

// Runs the main context until the condition holds; false after about ten seconds.
inline bool PumpUntil(const std::function<bool()>& condition)
{
  const gint64 end = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while (!condition())
  {
    if (g_get_monotonic_time() > end)
      return false;
    g_main_context_iteration(nullptr, FALSE);
    if (!g_main_context_pending(nullptr))
      g_usleep(1000);
  }
  return true;
}

inline void Flush()
{
  XSync(XDisplay(), False);
  while (g_main_context_pending(nullptr))
    g_main_context_iteration(nullptr, FALSE);
}

// True once the X server has mapped the widget's window (GDK saw the MapNotify).
inline bool IsShownOnServer(GtkWidget* widget)
{
  if (!widget || !gtk_widget_get_mapped(widget))
    return false;
  GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
  return window && !(gdk_window_get_state(window) & GDK_WINDOW_STATE_WITHDRAWN) && gtk_widget_get_allocated_width(widget) > 1;
}

// The widget's centre (or the given offset) in root coordinates.
inline void RootPoint(GtkWidget* widget, int& x, int& y, int offsetX = -1, int offsetY = -1)
{
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  int originX = 0;
  int originY = 0;
  gdk_window_get_origin(gtk_widget_get_window(toplevel), &originX, &originY);
  int localX = 0;
  int localY = 0;
  gtk_widget_translate_coordinates(widget, toplevel, 0, 0, &localX, &localY);
  x = originX + localX + (offsetX < 0 ? gtk_widget_get_allocated_width(widget) / 2 : offsetX);
  y = originY + localY + (offsetY < 0 ? gtk_widget_get_allocated_height(widget) / 2 : offsetY);
}

inline void MovePointer(int x, int y)
{
  XTestFakeMotionEvent(XDisplay(), -1, x, y, CurrentTime);
  XFlush(XDisplay());
}

inline void ClickAt(int x, int y, unsigned int button = 1)
{
  MovePointer(x, y);
  XTestFakeButtonEvent(XDisplay(), button, True, CurrentTime);
  XTestFakeButtonEvent(XDisplay(), button, False, CurrentTime);
  XFlush(XDisplay());
}

inline void ClickWidget(GtkWidget* widget, unsigned int button = 1)
{
  int x = 0;
  int y = 0;
  RootPoint(widget, x, y);
  ClickAt(x, y, button);
}

// Presses and releases a key with the given modifier keys held (XK_Control_L, XK_Shift_L ...).
inline void PressKey(KeySym key, const std::vector<KeySym>& modifiers = {})
{
  Display* display = XDisplay();
  for (KeySym modifier : modifiers)
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), True, CurrentTime);
  const KeyCode code = XKeysymToKeycode(display, key);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, *it), False, CurrentTime);
  XFlush(display);
}

// Sets the real Caps Lock state of the X server through XTest; true once GDK's keymap reports it.
inline bool SetCapsLock(bool on)
{
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
  if (gdk_keymap_get_caps_lock_state(keymap) != on)
  {
    const KeyCode code = XKeysymToKeycode(XDisplay(), XK_Caps_Lock);
    XTestFakeKeyEvent(XDisplay(), code, True, CurrentTime);
    XTestFakeKeyEvent(XDisplay(), code, False, CurrentTime);
    XFlush(XDisplay());
  }
  return PumpUntil([keymap, on]() { return gdk_keymap_get_caps_lock_state(keymap) == on; });
}

inline void TypeText(const std::string& ascii)
{
  for (char c : ascii)
  {
    if (c >= 'A' && c <= 'Z')
      PressKey(XK_a + (c - 'A'), { XK_Shift_L });
    else if (c == ' ')
      PressKey(XK_space);
    else
      PressKey(static_cast<KeySym>(c));
  }
}

// Gives the toplevel of the widget the keyboard focus (no window manager runs under the tests).
inline void FocusWindow(GtkWidget* widget)
{
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  int x = 0;
  int y = 0;
  RootPoint(toplevel, x, y);
  MovePointer(x, y);
  gdk_window_focus(gtk_widget_get_window(toplevel), GDK_CURRENT_TIME);
  Flush();
}

// The first visible toplevel of the given type, or null.
inline GtkWidget* FindToplevel(GType type)
{
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* entry = windows; entry && !found; entry = entry->next)
  {
    GtkWidget* window = GTK_WIDGET(entry->data);
    if (G_TYPE_CHECK_INSTANCE_TYPE(window, type) && gtk_widget_get_visible(window))
      found = window;
  }
  g_list_free(windows);
  return found;
}

} // namespace hc::test::gui
