#include "CrashReporter/App/DisplayCentring.h"

#include "UI/DisplayGeometry.h"

namespace UI {

Rect CentreOnDisplay(const Rect& display, int width, int height)
{
  const int displayWidth = display.right - display.left + 1;
  const int displayHeight = display.bottom - display.top + 1;
  const int left = (displayWidth - width) / 2;
  const int top = (displayHeight - height) / 2;
  return Rect(left, left + width - 1, top, top + height - 1);
}

Rect CentreOnMainDisplay(int width, int height)
{
  // For the empty rectangle at the origin the answer is always the main display.
  return CentreOnDisplay(Native::GetDisplayRectForRect(Rect(0, -1, 0, -1)), width, height);
}

} // namespace UI
