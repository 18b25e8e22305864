#pragma once

#include "UI/Drawing/Size.h"
#include "Util/Rect.h"

namespace UI {

// The screen rectangle of a combo box's list: the list's size at its top-left corner. Fitted to the
// display, a list that would reach below the bottom of the display that shows most of it opens above its
// box instead (moved up by the box's height and its own, so that its bottom edge lies 2 pixels above the
// box's top), and is then moved, and squeezed where it is larger, onto that display.
Rect PlaceComboBoxPopup(const Point& topLeft, const Size& size, int boxHeight, bool fitToDisplay);

} // namespace UI
