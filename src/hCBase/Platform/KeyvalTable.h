#pragma once

#include <cstdint>

namespace Platform {

// GDK key values and the framework's key-equivalent characters (the characters UI::Keyboard converts
// to and from key codes), so that the keyboard utilities stay the one table of keys.
namespace KeyvalTable {

// The character a key value reports: printable ASCII as itself (shifted characters included), the
// control keys as their control characters, the navigation and function keys as the 0xF700 range;
// keypad keys like their main-keyboard twins. 0 for modifiers and keys without one.
uint16_t KeyvalToMacCharacter(unsigned int keyval);

// The key value that types a character, for menu accelerators; 0 for none.
unsigned int MacCharacterToKeyval(uint16_t character);

} // namespace KeyvalTable
} // namespace Platform
