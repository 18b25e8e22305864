/*
 * Checks the key-code functions of UI::Keyboard against a table written out by hand, and its
 * modifier queries against a fake platform. KeyTable() builds its rows afresh on each call, so the
 * tests share no table and need no order. The table drives the tests of names, characters and the
 * way back to a code; separate lists cover codes outside it and characters from key events. The
 * modifier test installs the fake first, then follows each query to the platform call behind it.
 */
#include "UI/Keyboard.h"

#include "FakePlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Keyboard = UI::Keyboard;

namespace {

// Every key of the key-code table: code, name, key-equivalent character (written out from the table of
// keys, not from the code under test).
struct KeyRow
{
  unsigned int code;
  std::string name;
  uint16_t character;
};

std::vector<KeyRow> KeyTable()
{
  std::vector<KeyRow> rows = {
    { 8, "Bkspce", 127 },         { 9, "Tab", 9 },
    { 13, "Return", 13 },         { 16, "Shift", 0 },
    { 17, "Ctrl", 0 },            { 18, "Alt", 0 },
    { 20, "CapsLock", 0 },        { 27, "Esc", 27 },
    { 32, "Space", 32 },          { 33, "PageUp", 0xF72C },
    { 34, "PageDown", 0xF72D },   { 35, "End", 0xF72B },
    { 36, "Home", 0xF729 },       { 37, "Left Arrow", 0xF702 },
    { 38, "Up Arrow", 0xF700 },   { 39, "Right Arrow", 0xF703 },
    { 40, "Down Arrow", 0xF701 }, { 45, "Ins", 0xF746 },
    { 46, "Del", 0xF728 },        { 186, ";", ';' },
    { 187, "=", '=' },            { 188, ",", ',' },
    { 189, "-", '-' },            { 190, ".", '.' },
    { 191, "/", '/' },            { 192, "`", '`' },
    { 219, "[", '[' },            { 220, "\\", '\\' },
    { 221, "]", ']' },            { 222, "'", '\'' },
    { 4096, "Enter", 3 },
  };
  // Digits and capital letters are their own key codes, so one value gives all three fields: '0'
  // makes 48, "0" and 48.
  for (char c = '0'; c <= '9'; ++c)
    rows.push_back({ static_cast<unsigned int>(c), std::string(1, c), static_cast<uint16_t>(c) });
  for (char c = 'A'; c <= 'Z'; ++c)
    rows.push_back({ static_cast<unsigned int>(c), std::string(1, c), static_cast<uint16_t>(c) });
  // Codes and characters of the function keys rise in step: F1 is 112 with 0xF704, F24 is 135 with
  // 0xF71B.
  for (unsigned int f = 1; f <= 24; ++f)
    rows.push_back({ 111 + f, "F" + std::to_string(f), static_cast<uint16_t>(0xF703 + f) });
  return rows;
}

// These keys have character 0, which leads back to code 0 and not to the key, so the round trip
// has to pass over them.
bool IsModifierKey(unsigned int code)
{
  return code == 16 || code == 17 || code == 18 || code == 20;
}

} // namespace

TEST(KeyboardTest, NamesAndCharactersOfEveryKeyCode)
{
  std::vector<KeyRow> rows = KeyTable();
  ASSERT_EQ(rows.size(), 31u + 10u + 26u + 24u);
  for (const KeyRow& row : rows)
  {
    EXPECT_STREQ(Keyboard::GetKeyName(row.code).c_str(), row.name.c_str()) << row.code;
    EXPECT_EQ(Keyboard::KeyCodeToMacCharacter(row.code), row.character) << row.code;
  }
}

TEST(KeyboardTest, EveryKeyButTheModifiersSurvivesTheRoundTrip)
{
  for (const KeyRow& row : KeyTable())
  {
    if (IsModifierKey(row.code))
      continue;
    EXPECT_EQ(Keyboard::MacCharacterToKeyCode(Keyboard::KeyCodeToMacCharacter(row.code)), row.code) << row.code;
  }
}

TEST(KeyboardTest, CodesOutsideTheTableHaveNoNameAndNoCharacter)
{
  // Many of these are direct neighbours of valid codes, where a range check wrong by one would
  // show: 47 and 58 enclose the digits, 64 and 91 the letters, 111 and 136 the function keys.
  const unsigned int outside[] = { 0, 1, 7, 10, 12, 19, 21, 41, 47, 58, 64, 91, 111, 136, 185, 193, 218, 223,
                                   4095, 4097, 0xFFFFFFFF };
  for (unsigned int code : outside)
  {
    EXPECT_TRUE(Keyboard::GetKeyName(code).IsEmpty()) << code;
    // String tells empty from null, and a code without a name must give the empty one.
    EXPECT_FALSE(Keyboard::GetKeyName(code).IsNull()) << code;
    EXPECT_EQ(Keyboard::KeyCodeToMacCharacter(code), 0) << code;
  }
}

TEST(KeyboardTest, CharactersOfKeyEvents)
{
  struct Case
  {
    uint16_t character;
    unsigned int code;
  };
  // A shifted character gives the code of the key that bears it: ')' gives 48, the code of '0',
  // and 'a' and 'A' both give 65. Codes and characters are not interchangeable: 127 gives 8, while
  // 8 gives 0. The range of function keys ends at 0xF71B, so 0xF71C gives 0.
  const Case cases[] = {
    { 'a', 65 },     { 'A', 65 },     { 'z', 90 },     { '0', 48 },     { '9', 57 },     { 0xF704, 112 },
    { 0xF71B, 135 }, { 0xF71C, 0 },   { 3, 4096 },     { 9, 9 },        { 25, 9 },       { 13, 13 },
    { 27, 27 },      { 32, 32 },      { 127, 8 },      { ')', 48 },     { '!', 49 },     { '@', 50 },
    { '#', 51 },     { '$', 52 },     { '%', 53 },     { '^', 54 },     { '&', 55 },     { '*', 56 },
    { '(', 57 },     { ';', 186 },    { ':', 186 },    { '=', 187 },    { '+', 187 },    { ',', 188 },
    { '<', 188 },    { '-', 189 },    { '_', 189 },    { '.', 190 },    { '>', 190 },    { '/', 191 },
    { '?', 191 },    { '`', 192 },    { '~', 192 },    { '[', 219 },    { '{', 219 },    { '\\', 220 },
    { '|', 220 },    { ']', 221 },    { '}', 221 },    { '\'', 222 },   { '"', 222 },    { 0xF700, 38 },
    { 0xF701, 40 },  { 0xF702, 37 },  { 0xF703, 39 },  { 0xF728, 46 },  { 0xF729, 36 },  { 0xF72B, 35 },
    { 0xF72C, 33 },  { 0xF72D, 34 },  { 0xF746, 45 },  { 0, 0 },        { 1, 0 },        { 8, 0 },
    { 10, 0 },       { 0xF72A, 0 },   { 0xF745, 0 },   { 0xE9, 0 },     { 0xFFFF, 0 },
  };
  for (const Case& c : cases)
    EXPECT_EQ(Keyboard::MacCharacterToKeyCode(c.character), c.code) << c.character;
}

TEST(KeyboardTest, ModifierQueriesAskThePlatform)
{
  hc::test::ScopedFakePlatform platform;
  EXPECT_FALSE(Keyboard::IsControlDown());
  EXPECT_FALSE(Keyboard::IsShortcutModifierDown());

  using hc::test::FakePlatform;
  struct Case
  {
    bool FakePlatform::*flag;
    bool (*query)();
    const char* slot;
  };
  // The shortcut modifier is the Command key here, so two rows share one flag and one slot.
  const Case cases[] = {
    { &FakePlatform::m_bControlDown, &Keyboard::IsControlDown, "IsControlKeyDown" },
    { &FakePlatform::m_bShiftDown, &Keyboard::IsShiftDown, "IsShiftKeyDown" },
    { &FakePlatform::m_bOptionDown, &Keyboard::IsAltDown, "IsOptionKeyDown" },
    { &FakePlatform::m_bCommandDown, &Keyboard::IsCommandDown, "IsCommandKeyDown" },
    { &FakePlatform::m_bCommandDown, &Keyboard::IsShortcutModifierDown, "IsCommandKeyDown" },
    { &FakePlatform::m_bCapsLockOn, &Keyboard::IsCapsLockOn, "IsCapsLockOn" },
    { &FakePlatform::m_bExtraModifierDown, &Keyboard::IsExtraModifierDown, "IsExtraModifierDown" },
  };
  for (const Case& c : cases)
  {
    // The queries before the loop and the last one of the previous row are recorded too; without
    // clearing them the comparison with exactly one call would fail.
    platform->m_calls.clear();
    (*platform).*c.flag = true;
    EXPECT_TRUE(c.query()) << c.slot;
    EXPECT_EQ(platform->m_calls, std::vector<std::string>{ c.slot });
    (*platform).*c.flag = false;
    EXPECT_FALSE(c.query()) << c.slot;
  }
}
