#pragma once

#include "Util/Rect.h"

#include <vector>

namespace UI::Native {

// The monitors as the display functions see them: each one's full bounds and its usable area (the
// workarea, without panels and docks), in X root coordinates, in the system's order. The primary
// monitor, else the first, is the main display. The answers are pure functions of this list, so tests
// run them on made-up layouts.
class DisplayLayout
{
public:
  struct Display
  {
    Rect bounds;
    Rect usable;
  };

  DisplayLayout() = default;
  DisplayLayout(std::vector<Display> displays, int mainIndex);

  // The monitors of the default GDK display; an invalid layout without a display.
  static DisplayLayout Current();

  bool IsValid() const { return !m_displays.empty(); }
  const std::vector<Display>& GetDisplays() const { return m_displays; }
  int GetMainIndex() const { return m_mainIndex; }

  // The usable area of the display that shows the largest part of rect (the first on a tie); the main
  // display's for a rectangle that meets no display; rect itself when there is no display.
  Rect GetDisplayRectForRect(const Rect& rect) const;
  // rect shrunk to that display where it is larger, then moved the least distance onto it.
  Rect ConstrainRectToDisplay(const Rect& rect) const;

private:
  std::vector<Display> m_displays;
  int m_mainIndex = 0;
};

} // namespace UI::Native
