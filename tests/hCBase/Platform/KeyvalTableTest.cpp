/*
 * Checks the two lookups between GDK key values and 16-bit Mac key characters, in which 0 stands
 * for "no equivalent" both ways. Two tables pin chosen pairs in each direction, and a sweep then
 * feeds the result of the character lookup back through the key lookup. Only that round trip can
 * hold in general, because several keys share a character: GDK_KEY_0 and GDK_KEY_KP_0 both give
 * '0'.
 */
#include "Platform/KeyvalTable.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

using namespace Platform::KeyvalTable;

TEST(KeyvalTableTest, KeyValuesGiveTheKeyEquivalentCharacters)
{
  struct Case
  {
    unsigned int keyval;
    uint16_t character;
  };
  // Function keys run consecutively from F1 at 0xF704, so F12 is 0xF704 + 11 = 0xF70F and F24 is
  // 0xF704 + 23 = 0xF71B, the last one mapped.
  const Case cases[] = {
    { GDK_KEY_a, 'a' },
    { GDK_KEY_A, 'A' },
    { GDK_KEY_z, 'z' },
    { GDK_KEY_0, '0' },
    { GDK_KEY_exclam, '!' },
    { GDK_KEY_colon, ':' },
    { GDK_KEY_asciitilde, '~' },
    { GDK_KEY_space, ' ' },
    { GDK_KEY_Tab, 9 },
    { GDK_KEY_ISO_Left_Tab, 25 },
    { GDK_KEY_Return, 13 },
    { GDK_KEY_KP_Enter, 3 },
    { GDK_KEY_Escape, 27 },
    { GDK_KEY_BackSpace, 127 },
    { GDK_KEY_Delete, 0xF728 },
    { GDK_KEY_Insert, 0xF746 },
    { GDK_KEY_Home, 0xF729 },
    { GDK_KEY_End, 0xF72B },
    { GDK_KEY_Page_Up, 0xF72C },
    { GDK_KEY_Page_Down, 0xF72D },
    { GDK_KEY_Up, 0xF700 },
    { GDK_KEY_Down, 0xF701 },
    { GDK_KEY_Left, 0xF702 },
    { GDK_KEY_Right, 0xF703 },
    { GDK_KEY_F1, 0xF704 },
    { GDK_KEY_F12, 0xF70F },
    { GDK_KEY_F24, 0xF71B },
    { GDK_KEY_F25, 0 },
    // Keypad keys like their main-keyboard twins.
    { GDK_KEY_KP_0, '0' },
    { GDK_KEY_KP_9, '9' },
    { GDK_KEY_KP_Add, '+' },
    { GDK_KEY_KP_Subtract, '-' },
    { GDK_KEY_KP_Multiply, '*' },
    { GDK_KEY_KP_Divide, '/' },
    { GDK_KEY_KP_Decimal, '.' },
    { GDK_KEY_KP_Home, 0xF729 },
    { GDK_KEY_KP_Up, 0xF700 },
    { GDK_KEY_KP_Delete, 0xF728 },
    // Modifiers have none.
    { GDK_KEY_Shift_L, 0 },
    { GDK_KEY_Control_R, 0 },
    { GDK_KEY_Alt_L, 0 },
    { GDK_KEY_Super_L, 0 },
    { GDK_KEY_Caps_Lock, 0 },
    { GDK_KEY_eacute, 0 },
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyvalToMacCharacter(c.keyval), c.character) << std::hex << c.keyval;
}

TEST(KeyvalTableTest, CharactersGiveTheKeyValuesOfMenuAccelerators)
{
  struct Case
  {
    uint16_t character;
    unsigned int keyval;
  };
  // Where keys share a character, the main-keyboard one is expected: 0xF729 gives Home, not
  // KP_Home. Enter on the keypad has its own character, 3, so it stays distinct from Return.
  const Case cases[] = {
    { 'q', GDK_KEY_q },         { 'Q', GDK_KEY_Q },           { '1', GDK_KEY_1 },
    { ',', GDK_KEY_comma },     { '?', GDK_KEY_question },    { ' ', GDK_KEY_space },
    { 9, GDK_KEY_Tab },         { 25, GDK_KEY_ISO_Left_Tab }, { 13, GDK_KEY_Return },
    { 3, GDK_KEY_KP_Enter },    { 27, GDK_KEY_Escape },       { 127, GDK_KEY_BackSpace },
    { 0xF728, GDK_KEY_Delete }, { 0xF746, GDK_KEY_Insert },   { 0xF729, GDK_KEY_Home },
    { 0xF72B, GDK_KEY_End },    { 0xF72C, GDK_KEY_Page_Up },  { 0xF72D, GDK_KEY_Page_Down },
    { 0xF700, GDK_KEY_Up },     { 0xF701, GDK_KEY_Down },     { 0xF702, GDK_KEY_Left },
    { 0xF703, GDK_KEY_Right },  { 0xF704, GDK_KEY_F1 },       { 0xF71B, GDK_KEY_F24 },
    { 0xF71C, 0 },              { 0, 0 },                     { 0xE9, 0 },
  };
  for (const Case& c : cases)
    EXPECT_EQ(MacCharacterToKeyval(c.character), c.keyval) << std::hex << c.character;
}

TEST(KeyvalTableTest, EveryCharacterWithAKeyValueComesBack)
{
  // Starts at 1 because 0 means no character, and ends with the block holding the 0xF700 codes;
  // the cast to 16 bits therefore loses nothing.
  for (unsigned int character = 1; character <= 0xF7FF; ++character)
  {
    unsigned int keyval = MacCharacterToKeyval(static_cast<uint16_t>(character));
    // Unmapped characters are skipped here, so missing entries show up only in the table test
    // above.
    if (keyval != 0)
    {
      EXPECT_EQ(KeyvalToMacCharacter(keyval), character) << std::hex << character;
    }
  }
}
