#pragma once

#include "Util/Types.h"

#include <cstdint>

namespace UI {
namespace Native {

// The native key and modifiers of a menu command's shortcut. A key code goes through the framework's
// key-code-to-character table and back through the keyval table, so the keyboard tables stay the one
// source; Delete and Backspace are the exceptions, since their characters mean other keys on the way
// back.
class MenuShortcut
{
public:
  // The keyval for a key code, 0 when the key has no character.
  static unsigned int GetKeyval(int keyCode);
  // GDK modifier bits for an item's modifier mask: 0x20 Ctrl, 0x08 Super, 0x40 Alt, 0x10 Shift.
  static unsigned int GetModifiers(int modifierMask);
  // The same for a shortcut given as four flags (Command is Ctrl, Option is Alt, Control is Super).
  static unsigned int GetModifiers(bool control, bool shift, bool option, bool command);
};

} // namespace Native
} // namespace UI
