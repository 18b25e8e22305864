#pragma once

namespace UI {

// The mouse events that the host view hands to a frame and the frame to its windows.
enum MouseEventType : int
{
  kMouseLeftDown = 0,
  kMouseLeftUp = 1,
  kMouseLeftDblClk = 2,
  kMouseRightDown = 3,
  kMouseRightUp = 4,
  kMouseRightDblClk = 5,
  kMouseMove = 6,
  kMouseWheel = 7,
  kMouseCursorUpdate = 8
};

} // namespace UI
