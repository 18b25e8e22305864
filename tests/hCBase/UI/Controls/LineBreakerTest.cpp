/*
 * Checks UI::LineBreaker against two sources: a table of expected lines at ten pixels a character,
 * and LiteralBreak, a slow reference that measures prefixes anew. The random tests use an invented
 * font whose KernedWidth comes from integer formulas for advance, ink edges and kerning, so no
 * real font is needed. The table is run through LiteralBreak as well, which ties the reference
 * itself to known lines. Break puts the breaker's lines and offsets into the pairs that
 * LiteralBreak returns, so the two can be compared directly.
 */
#include "UI/Controls/LineBreaker.h"
#include "Util/Utf.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// A font of the FreeType renderer's shape, computed independently: ink left edge of the first glyph,
// advances plus pair kerning rounded one step at a time (26.6), ink right edge of the last glyph.
std::vector<uint32_t> CodePoints(const std::string& text)
{
  std::vector<uint32_t> points;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // The shifted mask strips the length bits: for \xC3\xA9, extra is 1, the mask 0x1F leaves 3,
    // and the loop gives (3 << 6) | 0x29 = 0xE9.
    uint32_t point = extra == 0 ? lead : lead & (0x3F >> extra);
    size_t j = i + 1;
    for (; j < text.size() && extra > 0 && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80; ++j, --extra)
      point = (point << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
    points.push_back(point);
    i = j;
  }
  return points;
}

// Widths in 1/64 pixel: a space is 4 pixels, other characters 300 to 699 units. For 'a', 97 * 37 %
// 400 = 389, so 689 units.
int Advance64(uint32_t c) { return c == ' ' ? 256 : 300 + static_cast<int>((c * 37u) % 400u); }
int InkLeft(uint32_t c) { return c == ' ' ? 0 : static_cast<int>(c % 3u) - 1; }
int InkRight(uint32_t c) { return c == ' ' ? 0 : (Advance64(c) >> 6) - static_cast<int>(c % 2u); }
int Kerning64(uint32_t a, uint32_t b)
{
  if ((a * 31u + b * 17u) % 7u == 0)
    return -64;
  return (a + b) % 11u == 0 ? -40 : 0;
}

int KernedWidth(const String& text)
{
  const std::vector<uint32_t> points = CodePoints(text.c_str());
  if (points.empty())
    return 0;
  // Adding 32 before the shift rounds each step to the nearest pixel. For "ab": left edge 0, one
  // step (689 + 0 + 32) >> 6 = 11, right edge of 'b' 5, so 16.
  int width = -InkLeft(points[0]);
  for (size_t i = 1; i < points.size(); ++i)
    width += (Advance64(points[i - 1]) + Kerning64(points[i - 1], points[i]) + 32) >> 6;
  return width + InkRight(points.back());
}

// Counts characters, not bytes, so a two-byte character is 10 wide and the table's widths can be
// worked out by hand.
int TenPerCharacter(const String& text) { return static_cast<int>(CodePoints(text.c_str()).size()) * 10; }

bool IsBreak(unsigned char c) { return c == 32 || (c >= 9 && c <= 13); }
bool IsContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

std::string Trim(const std::string& s)
{
  size_t b = 0, e = s.size();
  while (b < e && IsBreak(static_cast<unsigned char>(s[b])))
    ++b;
  while (e > b && IsBreak(static_cast<unsigned char>(s[e - 1])))
    --e;
  return s.substr(b, e - b);
}

using Lines = std::vector<std::pair<std::string, int>>;

// The walk as written, measuring every prefix from scratch, with the mends: a first character wider
// than the width is a line of its own, and below width 1 only line feeds break.
Lines LiteralBreak(std::string rest, int width, bool wrap, const std::function<int(const String&)>& measure)
{
  Lines lines;
  if (rest.empty())
    return { { "", 0 } };
  if (width < 1)
    wrap = false;
  auto w = [&](size_t n) { return measure(String(rest.substr(0, n).c_str())); };
  int offset = 0, indent = 0;
  size_t p = 0;
  for (;;) {
    // Lets p stop only at character boundaries, so no prefix is measured or cut inside a
    // multi-byte character.
    if (p < rest.size() && IsContinuation(static_cast<unsigned char>(rest[p]))) {
      ++p;
      continue;
    }
    // p is now the first boundary whose prefix is too wide. The walk back finds the start of the
    // last character (first) and the nearest blank. For "aaa bbb ccc" at ten pixels a character
    // and width 75, p is 8 (80 pixels) and the blank is at 7, so "aaa bbb" is cut off.
    if (wrap && w(p) > width) {
      size_t q = p, first = std::string::npos, blank = std::string::npos;
      while (q > 0) {
        size_t cs = q - 1;
        while (cs > 0 && IsContinuation(static_cast<unsigned char>(rest[cs])))
          --cs;
        if (first == std::string::npos)
          first = cs;
        if (IsBreak(static_cast<unsigned char>(rest[cs]))) {
          blank = cs;
          break;
        }
        q = cs;
      }
      // A blank at 0 is not used, as it would cut nothing off and the walk would not advance.
      // Without a usable blank the cut falls before the last character ("abcdefghij" at width 45:
      // p is 5, cut is 4), or after it when it is the only one.
      size_t cut = (blank != std::string::npos && blank > 0) ? blank : (first > 0 ? first : p);
      lines.push_back({ Trim(rest.substr(0, cut)), offset });
      // A last single character wider than the width uses up the text; stopping here avoids an
      // extra empty line.
      if (cut == rest.size())
        break;
      rest = rest.substr(cut);
      // Wrapped lines start where the paragraph's last tab left the indent; a line feed sets it
      // back to 0.
      offset = indent;
      p = 0;
      continue;
    }
    if (p == rest.size()) {
      lines.push_back({ Trim(rest), offset });
      break;
    }
    if (rest[p] == '\n') {
      lines.push_back({ Trim(rest.substr(0, p)), offset });
      rest = rest.substr(p + 1);
      offset = indent = 0;
      p = 0;
      continue;
    }
    if (rest[p] == '\t') {
      // The tab is erased and p stays, so the next character is read at the same place. In
      // "ab\tcd" the indent becomes w(2) = 20 at ten pixels a character.
      rest.erase(p, 1);
      indent = w(p);
      continue;
    }
    ++p;
  }
  return lines;
}

Lines Break(UI::LineBreaker& breaker, const std::string& text, int width, bool wrap)
{
  std::vector<int> offsets;
  const std::vector<String> lines = breaker.Break(String(text.c_str()), width, wrap, offsets);
  EXPECT_EQ(lines.size(), offsets.size());
  Lines out;
  for (size_t i = 0; i < lines.size(); ++i)
    out.push_back({ lines[i].c_str(), offsets[i] });
  return out;
}

struct Case
{
  const char* name;
  std::string text;
  int width;
  bool wrap;
  Lines expected;
};

TEST(LineBreakerTest, CasesAtTenPixelsACharacter)
{
  const std::vector<Case> cases = {
    { "two line feeds give an empty line", "a\n\nb", 100, true, { { "a", 0 }, { "", 0 }, { "b", 0 } } },
    { "a trailing line feed gives an empty line", "ab\n", 100, true, { { "ab", 0 }, { "", 0 } } },
    { "wraps at the last blank", "aaa bbb ccc", 75, true, { { "aaa bbb", 0 }, { "ccc", 0 } } },
    { "the blank is not shown on the next line", "aaa  bbb", 45, true, { { "aaa", 0 }, { "bbb", 0 } } },
    { "a long word is cut between characters", "abcdefghij", 45, true, { { "abcd", 0 }, { "efgh", 0 }, { "ij", 0 } } },
    { "the last word moves to its own line", "aa bb\ncc", 40, true, { { "aa", 0 }, { "bb", 0 }, { "cc", 0 } } },
    { "a tab indents the wrapped lines", "ab\tcd ef gh\nij kl mn", 65, true,
      { { "abcd", 0 }, { "ef gh", 20 }, { "ij kl", 0 }, { "mn", 0 } } },
    { "without wrap only line feeds break", "aaa bbb ccc\nd", 20, false, { { "aaa bbb ccc", 0 }, { "d", 0 } } },
    { "multi-byte characters are never split", "\xC3\xA9\xC3\xA9\xC3\xA9", 25, true,
      { { "\xC3\xA9\xC3\xA9", 0 }, { "\xC3\xA9", 0 } } },
    { "a trailing a-grave keeps its last byte", "voil\xC3\xA0 voil\xC3\xA0", 60, true,
      { { "voil\xC3\xA0", 0 }, { "voil\xC3\xA0", 0 } } },
    { "a character wider than the width is a line of its own", "abc", 5, true,
      { { "a", 0 }, { "b", 0 }, { "c", 0 } } },
    { "below width 1 line feeds still break", "first\nsecond", 0, true, { { "first", 0 }, { "second", 0 } } },
    { "below width 1 nothing wraps", "aaa bbb", -3, true, { { "aaa bbb", 0 } } },
    { "carriage returns are trimmed", "ab\r\ncd", 100, true, { { "ab", 0 }, { "cd", 0 } } },
  };
  for (bool additive : { false, true }) {
    UI::LineBreaker breaker(TenPerCharacter, additive);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (additive ? " (additive)" : " (measured)"));
      EXPECT_EQ(Break(breaker, c.text, c.width, c.wrap), c.expected);
      // The reference has to meet the same expected lines, otherwise its agreement with the
      // breaker in the random tests would prove little.
      EXPECT_EQ(LiteralBreak(c.text, c.width, c.wrap, TenPerCharacter), c.expected);
    }
  }
}

TEST(LineBreakerTest, NullAndEmptyTextGiveOneNullLine)
{
  UI::LineBreaker breaker(TenPerCharacter, true);
  for (const String& text : { String(), String("") }) {
    std::vector<int> offsets;
    const std::vector<String> lines = breaker.Break(text, 100, true, offsets);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].IsNull());
    EXPECT_EQ(offsets, std::vector<int>{ 0 });
  }
}

// Random paragraphs against the literal walk: the incremental widths must give the same lines as
// measuring every prefix, with kerning, multi-byte characters, tabs and line feeds.
TEST(LineBreakerTest, IncrementalWidthsGiveTheLiteralLines)
{
  const std::vector<std::string> pieces = { "a", "e", "T", "o", "W", "y", "l", " ", " ", " ", "\t", "\n", "\r",
                                            "\xC3\xA9", "\xC3\xA0", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "AV", "ff" };
  std::mt19937 random(1234);
  UI::LineBreaker additive(KernedWidth, true);
  UI::LineBreaker measured(KernedWidth, false);
  int compared = 0;
  for (int round = 0; round < 150; ++round) {
    std::string text;
    const int count = static_cast<int>(random() % 80);
    for (int i = 0; i < count; ++i)
      text += pieces[random() % pieces.size()];
    // At width 1 no character but the space fits: the narrowest other ink is 4 - 1 - 1 = 2 pixels,
    // so with wrap on the text is cut after each one.
    for (int width : { 1, 4, 9, 23, 40, 77, 150 }) {
      for (bool wrap : { true, false }) {
        const Lines expected = LiteralBreak(text, width, wrap, KernedWidth);
        ASSERT_EQ(Break(additive, text, width, wrap), expected) << "text '" << text << "' width " << width;
        ASSERT_EQ(Break(measured, text, width, wrap), expected) << "text '" << text << "' width " << width;
        ++compared;
      }
    }
  }
  EXPECT_EQ(compared, 150 * 7 * 2);
}

// The same font when it has no glyph for some characters (as the renderer has none for a character
// beyond the first plane, or for one that no face holds): they add nothing, and their neighbours meet,
// kerning included.
bool HasNoGlyph(uint32_t c) { return c >= 0x10000 || c == 0x378 || c == 1; }

// Drops the missing characters first and measures what is left, so the characters on both sides of
// a gap are kerned as a pair.
int KernedWidthWithoutMissing(const String& text)
{
  std::vector<uint32_t> points = CodePoints(text.c_str());
  points.erase(std::remove_if(points.begin(), points.end(), HasNoGlyph), points.end());
  std::string kept;
  for (uint32_t point : points)
    Util::Utf::AppendUtf8(point, kept);
  return KernedWidth(String(kept.c_str()));
}

// The check for emptiness is needed because all_of is true for an empty range, which would make an
// empty String count as missing.
bool IsMissing(const String& character)
{
  const std::vector<uint32_t> points = CodePoints(character.c_str());
  return !points.empty() && std::all_of(points.begin(), points.end(), HasNoGlyph);
}

// Random paragraphs with such characters against the literal walk: told which characters the font
// leaves out, the incremental widths leave them out too and give the same lines.
TEST(LineBreakerTest, CharactersWithoutGlyphsAddNothing)
{
  const std::vector<std::string> pieces = { "a", "T", "o", "W", "y", " ", " ", "\t", "\n", "\xC3\xA9", "\xE2\x82\xAC",
                                            "\xF0\x9F\x98\x80", "\xF0\x9F\x9A\x80", "\xCD\xB8", "\x01", "AV" };
  std::mt19937 random(4321);
  UI::LineBreaker additive(KernedWidthWithoutMissing, true, IsMissing);
  for (int round = 0; round < 150; ++round) {
    std::string text;
    const int count = static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i)
      text += pieces[random() % pieces.size()];
    for (int width : { 4, 9, 23, 40, 77 }) {
      const Lines expected = LiteralBreak(text, width, true, KernedWidthWithoutMissing);
      ASSERT_EQ(Break(additive, text, width, true), expected) << "text '" << text << "' width " << width;
    }
    EXPECT_EQ(additive.MeasureLine(String(text.c_str())), KernedWidthWithoutMissing(String(text.c_str()))) << text;
  }
}

TEST(LineBreakerTest, EveryWrappedLineFitsUnlessItIsOneCharacter)
{
  UI::LineBreaker breaker(KernedWidth, true);
  std::mt19937 random(99);
  for (int round = 0; round < 200; ++round) {
    std::string text;
    for (int i = 0; i < 120; ++i)
      text += (random() % 6 == 0) ? ' ' : static_cast<char>('a' + random() % 26);
    const int width = 5 + static_cast<int>(random() % 200);
    for (const auto& line : Break(breaker, text, width, true)) {
      // A single character may be wider than the width, so only longer lines are held to it. The
      // width is measured again from the trimmed line.
      if (CodePoints(line.first).size() > 1) {
        EXPECT_LE(KernedWidth(String(line.first.c_str())), width) << line.first;
      }
    }
  }
}

} // namespace
