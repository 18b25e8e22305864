/*
 * Translates GDK button, modifier, scroll and key values into the codes, flag bits and wheel
 * deltas a frame expects. The functions keep no state: what a press must tell its release travels
 * in the caller's convertedClick, so the same variable has to be passed to both.
 */
#include "UI/Native/FrameInput.h"

#include <gdk/gdk.h>

namespace UI::Native::FrameInput {

namespace {

constexpr int kLeftDown = 0;
constexpr int kLeftUp = 1;
constexpr int kLeftDblClk = 2;
constexpr int kRightDown = 3;
constexpr int kRightUp = 4;
constexpr int kRightDblClk = 5;

} // namespace

unsigned ModifierFlags(unsigned gdkState)
{
  unsigned flags = 0;
  if (gdkState & GDK_SHIFT_MASK)
    flags |= kFlagShift;
  if (gdkState & GDK_CONTROL_MASK)
    flags |= kFlagCommand;
  if (gdkState & GDK_SUPER_MASK)
    flags |= kFlagControl;
  return flags;
}

unsigned MouseFlags(unsigned gdkState)
{
  unsigned flags = ModifierFlags(gdkState);
  if (gdkState & GDK_BUTTON3_MASK)
    flags |= kFlagRightButton;
  return flags;
}

MouseEvent Press(unsigned button, int clickCount, unsigned gdkState, bool& convertedClick)
{
  MouseEvent event;
  // Even counts are double clicks: presses 1, 2, 3, 4 give down, double, down, double.
  const bool bDouble = clickCount > 0 && clickCount % 2 == 0;
  const unsigned modifiers = ModifierFlags(gdkState);
  if (button == 1)
  {
    convertedClick = (modifiers & kFlagControl) != 0;
    if (convertedClick)
    {
      event.code = bDouble ? kRightDblClk : kRightDown;
      // The mask clears 0x04 and 0x01 before the right button's bit is set: Super with Shift is
      // 0x18 and becomes 0x1C.
      event.flags = (modifiers & 0x3A) | kFlagRightButton;
    }
    else
    {
      event.code = bDouble ? kLeftDblClk : kLeftDown;
      event.flags = modifiers;
    }
  }
  else if (button == 3)
  {
    event.code = bDouble ? kRightDblClk : kRightDown;
    event.flags = modifiers | kFlagRightButton;
  }
  return event;
}

MouseEvent Release(unsigned button, unsigned gdkState, bool& convertedClick)
{
  MouseEvent event;
  const unsigned modifiers = ModifierFlags(gdkState);
  if (button == 1)
  {
    // Decided by the press alone: with Super let go in between, the frame would otherwise get a
    // left release for a right press.
    if (convertedClick)
    {
      event.code = kRightUp;
      event.flags = (modifiers & 0x3A) | kFlagRightButton;
      convertedClick = false;
    }
    else
    {
      event.code = kLeftUp;
      event.flags = modifiers;
    }
  }
  else if (button == 3)
  {
    event.code = kRightUp;
    event.flags = modifiers | kFlagRightButton;
  }
  return event;
}

int WheelDelta(ScrollDirection direction, double dx, double dy)
{
  switch (direction)
  {
  case ScrollDirection::Up:
  case ScrollDirection::Left:
    return 120;
  case ScrollDirection::Down:
  case ScrollDirection::Right:
    return -120;
  case ScrollDirection::Smooth:
    break;
  }
  const float d = static_cast<float>((dy != 0.0 ? -dy : -dx) * 120.0);
  // The cast cuts toward zero, so half is added away from it first: dy 0.996 gives -119.52, then
  // -120.02, then -120.
  return static_cast<int>(d >= 0.0f ? d + 0.5f : d - 0.5f);
}

int KeyCharacter(unsigned keyCode)
{
  return static_cast<int8_t>(keyCode & 0xFF);
}

} // namespace UI::Native::FrameInput
