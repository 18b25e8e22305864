/*
 * Checks a palette that stores colours, bytes, optional bytes and integers under text keys. A test
 * builds its own palette, writes through the setters and reads back through getters whose answer
 * is a checked value, invalid when the key is missing. The name getters append to the caller's
 * vector, so one vector can collect several kinds or start with entries in it.
 */
#include "UI/Palette.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using UI::Palette;

namespace {

// A null String turns into "<null>", so a null name can't pass for an empty one when lists are
// compared.
std::vector<std::string> Texts(const std::vector<String>& names)
{
  std::vector<std::string> out;
  for (const String& name : names)
    out.push_back(name.IsNull() ? "<null>" : name.c_str());
  return out;
}

} // namespace

TEST(PaletteTest, AnAbsentKeyGivesNoneNotZero)
{
  Palette palette;
  EXPECT_FALSE(palette.GetColor("Button Face").IsValid());
  EXPECT_FALSE(palette.HasColor("Button Face"));
  EXPECT_FALSE(palette.GetByte("b").IsValid());
  EXPECT_FALSE(palette.GetOptionalByte("o").IsValid());
  EXPECT_FALSE(palette.GetInt("i").IsValid());
  // Storing 0 creates the key, so the result turns valid with value 0; validity, not the value,
  // tells whether a key exists.
  palette.SetColor("Button Face", 0);
  ASSERT_TRUE(palette.GetColor("Button Face").IsValid());
  EXPECT_EQ(palette.GetColor("Button Face").GetValue(), 0u);
  EXPECT_FALSE(palette.GetFlag());
}

TEST(PaletteTest, SettersReplaceAndKeepOneKey)
{
  Palette palette;
  palette.SetColor("Text", 0xFF000000);
  palette.SetColor("Text", 0x80FF8000);
  palette.SetByte("Radius", 3);
  palette.SetByte("Radius", 4);
  EXPECT_EQ(palette.GetColor("Text").GetValue(), 0x80FF8000u);
  EXPECT_EQ(palette.GetByte("Radius").GetValue(), 4);
  std::vector<String> names;
  palette.GetColorNames(names);
  palette.GetByteNames(names);
  EXPECT_EQ(Texts(names), (std::vector<std::string>{ "Text", "Radius" }));
}

TEST(PaletteTest, NoneErasesOptionalBytesAndIntegers)
{
  Palette palette;
  palette.SetOptionalByte("Shadow", checked_value<uint8_t>(7));
  palette.SetInt("Margin", -3);
  EXPECT_TRUE(palette.HasOptionalByte("Shadow"));
  EXPECT_EQ(palette.GetInt("Margin").GetValue(), -3);

  palette.SetOptionalByte("Shadow", checked_value<uint8_t>());
  palette.SetInt("Margin", checked_value<int>());
  EXPECT_FALSE(palette.HasOptionalByte("Shadow"));
  EXPECT_FALSE(palette.HasInt("Margin"));
  // Erasing an absent key changes nothing.
  palette.SetOptionalByte("Other", checked_value<uint8_t>());
  std::vector<String> names;
  palette.GetOptionalByteNames(names);
  EXPECT_TRUE(names.empty());
}

TEST(PaletteTest, NamesAreAppendedInByteOrder)
{
  Palette palette;
  palette.SetInt("alpha", 1);
  palette.SetInt("Beta", 2);
  palette.SetInt("beta", 3);
  palette.SetInt("Alpha", 4);
  std::vector<String> names = { "first", "second" };
  palette.GetIntNames(names);
  // Uppercase letters have lower byte values than lowercase ones ('A' is 0x41, 'a' is 0x61), so
  // "Alpha" and "Beta" precede "alpha". The two older entries stay in front, unsorted.
  EXPECT_EQ(Texts(names), (std::vector<std::string>{ "first", "second", "Alpha", "Beta", "alpha", "beta" }));
}

TEST(PaletteTest, TheNullTextAndTheEmptyTextAreOneKey)
{
  Palette palette;
  palette.SetColor(String(), 0xFF112233);
  EXPECT_TRUE(palette.HasColor(String("")));
  palette.SetColor(String(""), 0xFF445566);
  EXPECT_EQ(palette.GetColor(String()).GetValue(), 0xFF445566u);
  std::vector<String> names;
  palette.GetColorNames(names);
  EXPECT_EQ(names.size(), 1u);
}
