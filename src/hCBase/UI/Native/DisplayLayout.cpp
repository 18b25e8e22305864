/*
 * Turns the monitors GDK reports into a list of full and usable rectangles plus the index of the
 * main one. Current takes the snapshot, the constructor keeps the index within the list, and the
 * two readers rely on that, so they check only for an empty list.
 */
#include "UI/Native/DisplayLayout.h"

#include <gdk/gdk.h>

namespace UI::Native {

namespace {

Rect FromGdk(const GdkRectangle& r)
{
  // Rect takes left, right, top, bottom with the last pixel included: x 0 and width 1920 give 0 to
  // 1919.
  return Rect(r.x, r.x + r.width - 1, r.y, r.y + r.height - 1);
}

} // namespace

DisplayLayout::DisplayLayout(std::vector<Display> displays, int mainIndex)
  : m_displays(std::move(displays))
  , m_mainIndex(mainIndex >= 0 && mainIndex < static_cast<int>(m_displays.size()) ? mainIndex : 0)
{
}

DisplayLayout DisplayLayout::Current()
{
  GdkDisplay* pDisplay = gdk_display_get_default();
  if (!pDisplay)
    return DisplayLayout();
  std::vector<Display> displays;
  int mainIndex = 0;
  GdkMonitor* pPrimary = gdk_display_get_primary_monitor(pDisplay);
  const int count = gdk_display_get_n_monitors(pDisplay);
  for (int i = 0; i < count; ++i)
  {
    GdkMonitor* pMonitor = gdk_display_get_monitor(pDisplay, i);
    if (!pMonitor)
      continue;
    // The index counts the stored entries, not i, because a null monitor is skipped. Without a
    // primary monitor it stays 0.
    if (pMonitor == pPrimary)
      mainIndex = static_cast<int>(displays.size());
    GdkRectangle geometry;
    GdkRectangle workarea;
    gdk_monitor_get_geometry(pMonitor, &geometry);
    gdk_monitor_get_workarea(pMonitor, &workarea);
    displays.push_back({FromGdk(geometry), FromGdk(workarea)});
  }
  return DisplayLayout(std::move(displays), mainIndex);
}

bool DisplayLayout::ListUsableMainFirst(std::vector<Rect>& displays) const
{
  displays.clear();
  if (m_displays.empty())
    return false;
  displays.push_back(m_displays[static_cast<size_t>(m_mainIndex)].usable);
  for (size_t i = 0; i < m_displays.size(); ++i)
    if (static_cast<int>(i) != m_mainIndex)
      displays.push_back(m_displays[i].usable);
  return true;
}

Rect DisplayLayout::GetMainUsable() const
{
  return m_displays.empty() ? Rect() : m_displays[static_cast<size_t>(m_mainIndex)].usable;
}

} // namespace UI::Native
