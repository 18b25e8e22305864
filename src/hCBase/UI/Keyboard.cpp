#include "UI/Keyboard.h"

#include "UI/PlatformSupport.h"

namespace UI {
namespace Keyboard {

namespace {

// AppKit's function-key characters, which the host layer reports and menus take.
enum : uint16_t
{
  kCharUpArrow = 0xF700,
  kCharDownArrow = 0xF701,
  kCharLeftArrow = 0xF702,
  kCharRightArrow = 0xF703,
  kCharF1 = 0xF704,
  kCharF24 = 0xF71B,
  kCharDelete = 0xF728,
  kCharHome = 0xF729,
  kCharEnd = 0xF72B,
  kCharPageUp = 0xF72C,
  kCharPageDown = 0xF72D,
  kCharHelp = 0xF746
};

// The punctuation keys, in the order of their codes 186..192 and 219..222, with the characters they
// type unshifted and shifted on a US keyboard.
struct PunctuationKey
{
  unsigned int keyCode;
  char plain;
  char shifted;
};

const PunctuationKey kPunctuation[] = {
  { kKeySemicolon, ';', ':' },    { kKeyEquals, '=', '+' },       { kKeyComma, ',', '<' },
  { kKeyMinus, '-', '_' },        { kKeyPeriod, '.', '>' },       { kKeySlash, '/', '?' },
  { kKeyGrave, '`', '~' },        { kKeyLeftBracket, '[', '{' },  { kKeyBackslash, '\\', '|' },
  { kKeyRightBracket, ']', '}' }, { kKeyApostrophe, '\'', '"' },
};

// What Shift plus each digit 0..9 types.
const char kShiftedDigits[] = ")!@#$%^&*(";

} // namespace

bool IsControlDown()
{
  return Native::IsControlKeyDown();
}

bool IsShiftDown()
{
  return Native::IsShiftKeyDown();
}

bool IsAltDown()
{
  return Native::IsOptionKeyDown();
}

bool IsCommandDown()
{
  return Native::IsCommandKeyDown();
}

bool IsShortcutModifierDown()
{
  return Native::IsCommandKeyDown();
}

bool IsCapsLockOn()
{
  return Native::IsCapsLockOn();
}

bool IsExtraModifierDown()
{
  return Native::IsExtraModifierDown();
}

String GetKeyName(unsigned int keyCode)
{
  switch (keyCode)
  {
  case kKeyBackspace: return "Bkspce";
  case kKeyTab: return "Tab";
  case kKeyReturn: return "Return";
  case kKeyShift: return "Shift";
  case kKeyControl: return "Ctrl";
  case kKeyAlt: return "Alt";
  case kKeyCapsLock: return "CapsLock";
  case kKeyEscape: return "Esc";
  case kKeySpace: return "Space";
  case kKeyPageUp: return "PageUp";
  case kKeyPageDown: return "PageDown";
  case kKeyEnd: return "End";
  case kKeyHome: return "Home";
  case kKeyLeft: return "Left Arrow";
  case kKeyUp: return "Up Arrow";
  case kKeyRight: return "Right Arrow";
  case kKeyDown: return "Down Arrow";
  case kKeyInsert: return "Ins";
  case kKeyDelete: return "Del";
  case kKeyEnter: return "Enter";
  default: break;
  }
  if ((keyCode >= kKey0 && keyCode <= kKey9) || (keyCode >= kKeyA && keyCode <= kKeyZ))
    return String("%1").Arg(static_cast<char>(keyCode));
  if (keyCode >= kKeyF1 && keyCode <= kKeyF24)
    return String("F%1").Arg(keyCode - 111);
  for (const PunctuationKey& key : kPunctuation)
  {
    if (key.keyCode == keyCode)
      return String(&key.plain, 1);
  }
  return "";
}

uint16_t KeyCodeToMacCharacter(unsigned int keyCode)
{
  switch (keyCode)
  {
  case kKeyBackspace: return 127;
  case kKeyTab:
  case kKeyReturn:
  case kKeyEscape:
  case kKeySpace: return static_cast<uint16_t>(keyCode);
  case kKeyPageUp: return kCharPageUp;
  case kKeyPageDown: return kCharPageDown;
  case kKeyEnd: return kCharEnd;
  case kKeyHome: return kCharHome;
  case kKeyLeft: return kCharLeftArrow;
  case kKeyUp: return kCharUpArrow;
  case kKeyRight: return kCharRightArrow;
  case kKeyDown: return kCharDownArrow;
  case kKeyInsert: return kCharHelp;
  case kKeyDelete: return kCharDelete;
  case kKeyEnter: return 3;
  default: break;
  }
  if ((keyCode >= kKey0 && keyCode <= kKey9) || (keyCode >= kKeyA && keyCode <= kKeyZ))
    return static_cast<uint16_t>(keyCode);
  if (keyCode >= kKeyF1 && keyCode <= kKeyF24)
    return static_cast<uint16_t>(keyCode + 63124);
  for (const PunctuationKey& key : kPunctuation)
  {
    if (key.keyCode == keyCode)
      return static_cast<uint16_t>(key.plain);
  }
  return 0;
}

unsigned int MacCharacterToKeyCode(uint16_t character)
{
  if ((character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9'))
    return character;
  if (character >= 'a' && character <= 'z')
    return character - 32u;
  if (character >= kCharF1 && character <= kCharF24)
    return character - 63124u;
  switch (character)
  {
  case 3: return kKeyEnter;
  case 9:
  case 25: return kKeyTab;
  case 13:
  case 27:
  case 32: return character;
  case 127: return kKeyBackspace;
  case kCharUpArrow: return kKeyUp;
  case kCharDownArrow: return kKeyDown;
  case kCharLeftArrow: return kKeyLeft;
  case kCharRightArrow: return kKeyRight;
  case kCharDelete: return kKeyDelete;
  case kCharHome: return kKeyHome;
  case kCharEnd: return kKeyEnd;
  case kCharPageUp: return kKeyPageUp;
  case kCharPageDown: return kKeyPageDown;
  case kCharHelp: return kKeyInsert;
  default: break;
  }
  for (unsigned int digit = 0; digit < 10; ++digit)
  {
    if (character == static_cast<uint16_t>(kShiftedDigits[digit]))
      return kKey0 + digit;
  }
  for (const PunctuationKey& key : kPunctuation)
  {
    if (character == static_cast<uint16_t>(key.plain) || character == static_cast<uint16_t>(key.shifted))
      return key.keyCode;
  }
  return 0;
}

} // namespace Keyboard
} // namespace UI
