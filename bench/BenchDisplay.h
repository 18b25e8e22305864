#pragma once

// What the window benchmarks share: running the loop until something happened, letting the server
// catch up, painting a window now, reading back a pixel of the screen, and the median of rounds.

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace hc::bench {

// Runs the loop until done; a wake-up every 100 ms bounds the wait when something never comes.
inline void Pump(const std::function<bool()>& done)
{
  const guint guard = g_timeout_add(100, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < deadline)
    g_main_context_iteration(nullptr, TRUE);
  g_source_remove(guard);
}

inline void Settle()
{
  gdk_display_sync(gdk_display_get_default());
  while (g_main_context_iteration(nullptr, FALSE))
  {
  }
}

// Whether the screen holds a window of this size at its top left corner whole: pixels are read back
// from the screen, and the server refuses to read one off it.
inline bool ScreenHolds(int width, int height)
{
  Display* pDisplay = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  const int screen = DefaultScreen(pDisplay);
  return DisplayWidth(pDisplay, screen) >= width && DisplayHeight(pDisplay, screen) >= height;
}

// The pixel the server shows at a root position, 0x00RRGGBB.
inline uint32_t ScreenPixel(int x, int y)
{
  Display* pDisplay = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  XImage* pImage = XGetImage(pDisplay, DefaultRootWindow(pDisplay), x, y, 1, 1, AllPlanes, ZPixmap);
  const uint32_t pixel = pImage ? static_cast<uint32_t>(XGetPixel(pImage, 0, 0)) & 0xFFFFFFu : 0xFFFFFFFFu;
  if (pImage)
    XDestroyImage(pImage);
  return pixel;
}

// Paints now what is invalid in the window and waits for the server to have it.
inline void PaintNow(GtkWidget* window)
{
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_process_updates(gtk_widget_get_window(window), TRUE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gdk_display_sync(gdk_display_get_default());
}

// The middle value of rounds that were run (at least one).
inline double Median(std::vector<double> values)
{
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

} // namespace hc::bench
