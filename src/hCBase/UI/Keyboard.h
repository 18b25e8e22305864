#pragma once

#include "Util/String.h"

#include <cstdint>

// The framework's key vocabulary: key codes in the Windows virtual-key numbering whatever the platform,
// the modifier queries, key names, and the conversions between key codes and the key-equivalent
// characters with which the host layer reports keys and sets menu shortcuts. Stateless.
namespace UI {
namespace Keyboard {

enum KeyCode : unsigned int
{
  kKeyNone = 0,
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyReturn = 13,
  kKeyShift = 16,
  kKeyControl = 17,
  kKeyAlt = 18,
  kKeyCapsLock = 20,
  kKeyEscape = 27,
  kKeySpace = 32,
  kKeyPageUp = 33,
  kKeyPageDown = 34,
  kKeyEnd = 35,
  kKeyHome = 36,
  kKeyLeft = 37,
  kKeyUp = 38,
  kKeyRight = 39,
  kKeyDown = 40,
  kKeyInsert = 45,
  kKeyDelete = 46,
  kKey0 = 48,
  kKey9 = 57,
  kKeyA = 65,
  kKeyZ = 90,
  kKeyF1 = 112,
  kKeyF24 = 135,
  kKeySemicolon = 186,
  kKeyEquals = 187,
  kKeyComma = 188,
  kKeyMinus = 189,
  kKeyPeriod = 190,
  kKeySlash = 191,
  kKeyGrave = 192,
  kKeyLeftBracket = 219,
  kKeyBackslash = 220,
  kKeyRightBracket = 221,
  kKeyApostrophe = 222,
  // The keypad Enter, distinct from Return: a code of the framework's own above the Windows range.
  kKeyEnter = 4096
};

// Modifier state of the event being handled, from the platform services. On this platform Command is
// the Ctrl key, Option (Alt) is Alt and Control is the Super key.
bool IsControlDown();
bool IsShiftDown();
bool IsAltDown();
bool IsCommandDown();
// The modifier of menu shortcuts: Command.
bool IsShortcutModifierDown();
bool IsCapsLockOn();
// A further modifier the platform never reports.
bool IsExtraModifierDown();

// The display name of a key code; the empty text for codes outside the table.
String GetKeyName(unsigned int keyCode);
// The key-equivalent character of a key code (the function keys use the 0xF700 range); 0 for none.
uint16_t KeyCodeToMacCharacter(unsigned int keyCode);
// The key code of a key event's character, shifted characters giving the US-layout key that types
// them; 0 for none.
unsigned int MacCharacterToKeyCode(uint16_t character);

} // namespace Keyboard
} // namespace UI
