#pragma once

#include "Util/Rect.h"

#include <functional>
#include <vector>

namespace UI {
namespace Native {

// The usable bounds of every display, the main display first, in screen coordinates (origin at the top
// left of the main display). False when the displays cannot be listed. The native layer installs the
// real lister; without one no display is known.
typedef std::function<bool(std::vector<Rect>& displays)> DisplayLister;
void SetDisplayLister(DisplayLister lister);

// The usable bounds of the display that shows the largest part of the rectangle (the first display on a
// tie; the main display for a rectangle that meets none); the rectangle itself when the displays cannot
// be listed.
Rect GetDisplayRectForRect(const Rect& rect);
// The rectangle shrunk to that display's size where it is larger and moved the least distance that puts
// it on the display.
Rect ConstrainRectToDisplay(const Rect& rect);

} // namespace Native
} // namespace UI
