#include "UI/Native/DisplayLayout.h"

#include <gdk/gdk.h>

#include <cstdint>

namespace UI::Native {

namespace {

Rect FromGdk(const GdkRectangle& r)
{
  return Rect(r.x, r.x + r.width - 1, r.y, r.y + r.height - 1);
}

int64_t Area(const Rect& r)
{
  if (r.IsEmpty())
    return 0;
  return static_cast<int64_t>(r.Width()) * static_cast<int64_t>(r.Height());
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

Rect DisplayLayout::GetDisplayRectForRect(const Rect& rect) const
{
  if (m_displays.empty())
    return rect;
  // The candidates are the displays the rectangle meets; a rectangle that meets none (an empty one
  // among them) asks for the main display.
  std::vector<const Display*> candidates;
  if (!rect.IsEmpty())
  {
    for (const Display& display : m_displays)
      if (!Rect::Intersect(display.bounds, rect).IsEmpty())
        candidates.push_back(&display);
  }
  if (candidates.empty())
    candidates.push_back(&m_displays[static_cast<size_t>(m_mainIndex)]);

  const Display* pBest = nullptr;
  int64_t bestScore = -1;
  for (const Display* pDisplay : candidates)
  {
    const int64_t score = Area(Rect::Intersect(pDisplay->usable, rect));
    if (score > bestScore)
    {
      bestScore = score;
      pBest = pDisplay;
    }
  }
  return pBest->usable;
}

Rect DisplayLayout::ConstrainRectToDisplay(const Rect& rect) const
{
  const Rect d = GetDisplayRectForRect(rect);
  if (d.IsEmpty())
    return rect;
  Rect r = rect;
  if (r.Width() > d.Width())
    r.right = r.left + (d.right - d.left);
  if (r.Height() > d.Height())
    r.bottom = r.top + (d.bottom - d.top);
  if (Rect::Union(d, r) == d)
    return r;
  if (r.left < d.left)
    r.Offset(d.left - r.left, 0);
  else if (r.right > d.right)
    r.Offset(d.right - r.right, 0);
  if (r.top < d.top)
    r.Offset(0, d.top - r.top);
  else if (r.bottom > d.bottom)
    r.Offset(0, d.bottom - r.bottom);
  return r;
}

} // namespace UI::Native
