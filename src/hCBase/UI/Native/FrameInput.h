#pragma once

#include <cstdint>

namespace UI::Native::FrameInput {

// What the frame view hands to the frame for one GDK event, without any GDK state: the framework's
// mouse codes (0 LeftDown ... 8 CursorUpdate), its flag bits, and wheel deltas in notches of 120.

// Flag bits of mouse and key events.
constexpr unsigned kFlagRightButton = 0x04;
constexpr unsigned kFlagMiddleButton = 0x02;
constexpr unsigned kFlagControl = 0x08; // the Super key stands for the Mac Control key
constexpr unsigned kFlagShift = 0x10;
constexpr unsigned kFlagCommand = 0x20; // Ctrl is the shortcut key, the Mac Command key

// Modifier bits of a GDK event state (GdkModifierType), after gdk_keymap_add_virtual_modifiers.
unsigned ModifierFlags(unsigned gdkState);
// Mouse flags: the modifiers plus 0x04 while button 3 is held (a drag with the right button).
unsigned MouseFlags(unsigned gdkState);

struct MouseEvent
{
  int code = -1; // -1: nothing to send
  unsigned flags = 0;
};

// A press of button 1 or 3 with its click count. Super with button 1 is the Mac Control-click: a right
// press whose flags keep Control and lose the left bits; convertedClick tells the release to follow.
MouseEvent Press(unsigned button, int clickCount, unsigned gdkState, bool& convertedClick);
// The matching release; a converted Control-click releases as the right button, whatever the keys now.
MouseEvent Release(unsigned button, unsigned gdkState, bool& convertedClick);

enum class ScrollDirection { Up, Down, Left, Right, Smooth };
// The wheel delta of a scroll event: discrete up or left +120, down or right -120; smooth -dy*120, or
// -dx*120 when dy is exactly 0, rounded half away from zero in single precision.
int WheelDelta(ScrollDirection direction, double dx, double dy);

// The character argument of a key event: the key code's low byte, sign-extended.
int KeyCharacter(unsigned keyCode);

} // namespace UI::Native::FrameInput
