/*
 * Checks how text is shortened with an ellipsis and how a pixel offset is turned into a character
 * index. Both functions take a width callback, so simple made-up widths replace a font and the
 * expected results can be worked out by hand. The strings are UTF-8: widths count characters,
 * while indices count bytes.
 */
#include "UI/Controls/TextFitting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every character 10 pixels, the ellipsis 6.
int Width(const String& text)
{
  int width = 0;
  const std::string s = text.c_str();
  for (size_t i = 0; i < s.size();) {
    // The ellipsis takes three bytes in UTF-8, so it is matched whole before the general character
    // case.
    if (s.compare(i, 3, UI::TextFitting::Ellipsis()) == 0) {
      width += 6;
      i += 3;
      continue;
    }
    width += 10;
    ++i;
    // Bytes of the form 10xxxxxx continue a character, so a two-byte letter still measures 10.
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
      ++i;
  }
  return width;
}

// Only a lone ellipsis is made wider, which is enough to test the case where it does not fit by
// itself.
int WideEllipsis(const String& text) { return std::string(text.c_str()) == UI::TextFitting::Ellipsis() ? 50 : Width(text); }
int NoEllipsisWidth(const String& text)
{
  std::string s = text.c_str();
  size_t at;
  while ((at = s.find(UI::TextFitting::Ellipsis())) != std::string::npos)
    s.erase(at, 3);
  return Width(String(s.c_str()));
}

TEST(TextFittingTest, EllipsisTable)
{
  struct Row
  {
    const char* text;
    int maxWidth;
    int mode;
    const char* expected;
  };
  // A text stays whole only if it is narrower than the maximum, yet a shortened one may match it
  // exactly. In mode 1 the front gets the odd character: a maximum of 36 leaves room for three,
  // split as two and one.
  const Row rows[] = {
    { "abcdef", 61, 0, "abcdef" },         // narrower: unchanged
    { "abcdef", 60, 0, "abcde\xE2\x80\xA6" },    // exactly as wide: shortened
    { "abcdef", 46, 0, "abcd\xE2\x80\xA6" },     // exactly the maximum with the ellipsis
    { "abcdef", 45, 0, "abc\xE2\x80\xA6" },
    { "abcdef", 6, 0, "\xE2\x80\xA6" },
    { "abcdef", 5, 0, "" },                // not even the ellipsis fits
    { "abcdef", 46, 7, "abcd\xE2\x80\xA6" },     // unknown modes act as 0
    { "abcdef", 46, 1, "ab\xE2\x80\xA6" "ef" },  // P(2) + ... + S(2) is exactly 46
    { "abcdef", 45, 1, "ab\xE2\x80\xA6" "f" },
    { "abcdefg", 36, 1, "ab\xE2\x80\xA6" "g" },
    { "abcdef", 6, 1, "\xE2\x80\xA6" },
    { "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 35, 0, "\xC3\xA9\xC3\xA9\xE2\x80\xA6" },
    { "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 35, 1, "\xC3\xA9\xE2\x80\xA6\xC3\xA9" },
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text) + " max " + std::to_string(row.maxWidth) + " mode " + std::to_string(row.mode));
    const String fitted = UI::TextFitting::FitWithEllipsis(Width, String(row.text), row.maxWidth, row.mode);
    EXPECT_STREQ(fitted.c_str(), row.expected);
    EXPECT_LE(Width(fitted), row.maxWidth);
  }
  EXPECT_STREQ(UI::TextFitting::FitWithEllipsis(WideEllipsis, String("abcdef"), 49, 1).c_str(), "");
}

// An ellipsis without width and a text exactly as wide as the maximum: the middle mode stops when its
// two ends meet instead of walking past the characters.
TEST(TextFittingTest, MiddleModeStopsWhenTheCharactersRunOut)
{
  for (const char* text : { "abcdef", "abcdefg", "a", "" }) {
    const int max = NoEllipsisWidth(String(text));
    const String fitted = UI::TextFitting::FitWithEllipsis(NoEllipsisWidth, String(text), max, 1);
    EXPECT_LE(NoEllipsisWidth(fitted), max) << text;
    // The text is exactly as wide as the maximum, so it counts as too long and must contain an
    // ellipsis, even when it is empty.
    EXPECT_NE(std::string(fitted.c_str()).find(UI::TextFitting::Ellipsis()), std::string::npos) << text;
  }
}

TEST(TextFittingTest, CharIndexAtXAnswersCharacterBoundaries)
{
  EXPECT_FALSE(UI::TextFitting::CharIndexAtX(Width, String(), 3).IsValid());
  EXPECT_FALSE(UI::TextFitting::CharIndexAtX(Width, String(""), 3).IsValid());
  // The second letter fills bytes 1 and 2, so index 2 would fall inside it and must never be
  // returned.
  const String text("a\xC3\xA9" "b"); // boundaries 0, 1, 3, 4
  const struct
  {
    int x;
    unsigned int index;
  } rows[] = { { -5, 0 }, { 4, 0 }, { 5, 1 }, { 14, 1 }, { 15, 3 }, { 24, 3 }, { 25, 4 }, { 999, 4 } };
  // The nearest boundary wins and a midpoint goes to the right: x 14 is still 1, while 15, halfway
  // through the second character, gives 3. Offsets beyond either end are held at 0 and 4.
  for (const auto& row : rows) {
    const checked_value<unsigned int> index = UI::TextFitting::CharIndexAtX(Width, text, row.x);
    ASSERT_TRUE(index.IsValid());
    EXPECT_EQ(index.GetValue(), row.index) << "x " << row.x;
  }
}

} // namespace
