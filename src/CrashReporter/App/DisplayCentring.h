#pragma once

#include "Util/Rect.h"

namespace UI {

// The rectangle of width x height centred on the display: left = (display width - width) / 2 and
// top = (display height - height) / 2, truncated toward zero. The display's own left and top are not
// added: the place is measured from the top-left corner of the screen.
Rect CentreOnDisplay(const Rect& display, int width, int height);

// CentreOnDisplay on the main display (the work area of the display at the screen's origin).
Rect CentreOnMainDisplay(int width, int height);

} // namespace UI
