/*
 * Places a combo box's list on the screen, below its box or flipped above it.
 */
#include "UI/Controls/ComboBoxPopupPlacement.h"

#include "UI/DisplayGeometry.h"

namespace UI {

Rect PlaceComboBoxPopup(const Point& topLeft, const Size& size, int boxHeight, bool fitToDisplay)
{
  Rect rect(topLeft.x, topLeft.x + size.width - 1, topLeft.y, topLeft.y + size.height - 1);
  if (!fitToDisplay)
    return rect;
  const Rect display = Native::GetDisplayRectForRect(rect);
  if (rect.bottom > display.bottom)
  {
    // A list at 1000 to 1099 under a box 20 high shifts by 120, to 880 to 979.
    const int shift = boxHeight + (rect.bottom - rect.top + 1);
    rect.top -= shift;
    rect.bottom -= shift;
  }
  return Native::ConstrainRectToDisplay(rect);
}

} // namespace UI
