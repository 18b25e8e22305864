#pragma once

#include "Util/Rect.h"

#include <vector>

namespace UI::Native {

// The monitors as the display functions see them: each one's full bounds and its usable area (the
// workarea, without panels and docks), in X root coordinates, in the system's order. The primary
// monitor, else the first, is the main display. The display functions read it through the lister the
// native layer installs (UI::Native::SetDisplayLister).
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

  // The usable areas, the main display first and the others in the system's order; false without any.
  bool ListUsableMainFirst(std::vector<Rect>& displays) const;
  // The main display's usable area (the first screen's visible frame); empty without a display.
  Rect GetMainUsable() const;

private:
  std::vector<Display> m_displays;
  int m_mainIndex = 0;
};

} // namespace UI::Native
