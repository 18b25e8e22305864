/*
 * Translates both ways between GDK key values and 16-bit characters. Each direction tries the
 * regular ranges by arithmetic first, then searches one shared table from the top, and gives 0
 * when nothing matches. The table is not one to one, so a round trip may end at another key: the
 * keypad's Enter comes back as itself, but the keypad's Home comes back as the main Home.
 */
#include "Platform/KeyvalTable.h"

#include <gdk/gdkkeysyms.h>

namespace Platform {
namespace KeyvalTable {

namespace {

struct KeyvalCharacter
{
  unsigned int keyval;
  uint16_t character;
};

// Keys that are not printable ASCII. Where two key values give one character, the first listed is the
// one a menu accelerator uses.
const KeyvalCharacter kSpecialKeys[] = {
  { GDK_KEY_Tab, 9 },
  { GDK_KEY_ISO_Left_Tab, 25 },
  { GDK_KEY_Return, 13 },
  { GDK_KEY_KP_Enter, 3 },
  { GDK_KEY_Linefeed, 10 },
  { GDK_KEY_Escape, 27 },
  { GDK_KEY_BackSpace, 127 },
  { GDK_KEY_Delete, 0xF728 },
  { GDK_KEY_Insert, 0xF746 },
  { GDK_KEY_Help, 0xF746 },
  { GDK_KEY_Home, 0xF729 },
  { GDK_KEY_End, 0xF72B },
  { GDK_KEY_Page_Up, 0xF72C },
  { GDK_KEY_Page_Down, 0xF72D },
  { GDK_KEY_Up, 0xF700 },
  { GDK_KEY_Down, 0xF701 },
  { GDK_KEY_Left, 0xF702 },
  { GDK_KEY_Right, 0xF703 },
  { GDK_KEY_KP_Tab, 9 },
  { GDK_KEY_KP_Space, 32 },
  { GDK_KEY_KP_Delete, 0xF728 },
  { GDK_KEY_KP_Insert, 0xF746 },
  { GDK_KEY_KP_Home, 0xF729 },
  { GDK_KEY_KP_End, 0xF72B },
  { GDK_KEY_KP_Page_Up, 0xF72C },
  { GDK_KEY_KP_Page_Down, 0xF72D },
  { GDK_KEY_KP_Up, 0xF700 },
  { GDK_KEY_KP_Down, 0xF701 },
  { GDK_KEY_KP_Left, 0xF702 },
  { GDK_KEY_KP_Right, 0xF703 },
  { GDK_KEY_KP_Multiply, '*' },
  { GDK_KEY_KP_Add, '+' },
  { GDK_KEY_KP_Separator, ',' },
  { GDK_KEY_KP_Subtract, '-' },
  { GDK_KEY_KP_Decimal, '.' },
  { GDK_KEY_KP_Divide, '/' },
  { GDK_KEY_KP_Equal, '=' },
  { GDK_KEY_KP_F1, 0xF704 },
  { GDK_KEY_KP_F2, 0xF705 },
  { GDK_KEY_KP_F3, 0xF706 },
  { GDK_KEY_KP_F4, 0xF707 },
};

// F1 to F24 take 0xF704 to 0xF71B, between the arrows (up to 0xF703) and Delete (0xF728), so the
// arithmetic claims no character that the table gives to a navigation key.
const uint16_t kCharF1 = 0xF704;
const unsigned int kFunctionKeyCount = 24;

} // namespace

uint16_t KeyvalToMacCharacter(unsigned int keyval)
{
  // The Latin-1 key values of printable ASCII are the characters themselves.
  if (keyval >= 0x20 && keyval <= 0x7E)
    return static_cast<uint16_t>(keyval);
  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9)
    return static_cast<uint16_t>('0' + (keyval - GDK_KEY_KP_0));
  if (keyval >= GDK_KEY_F1 && keyval < GDK_KEY_F1 + kFunctionKeyCount)
    return static_cast<uint16_t>(kCharF1 + (keyval - GDK_KEY_F1));
  for (const KeyvalCharacter& key : kSpecialKeys)
  {
    if (key.keyval == keyval)
      return key.character;
  }
  return 0;
}

unsigned int MacCharacterToKeyval(uint16_t character)
{
  if (character >= 0x20 && character <= 0x7E)
    return character;
  if (character >= kCharF1 && character < kCharF1 + kFunctionKeyCount)
    return GDK_KEY_F1 + (character - kCharF1);
  // Printable characters never get this far: '*' has already been returned as itself, so the
  // keypad's Multiply does not come back. The keypad's F1 likewise comes back as F1, through the
  // range above.
  for (const KeyvalCharacter& key : kSpecialKeys)
  {
    if (key.character == character)
      return key.keyval;
  }
  return 0;
}

} // namespace KeyvalTable
} // namespace Platform
