#include "Util/ShownName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Outside text as it is shown and copied: not UTF-8 becomes U+FFFD, what would act instead of showing
// goes, and the rest is cut after 256 bytes where a character starts, ended with an ellipsis.
TEST(ShownNameTest, OutsideTextIsShownByOneRule)
{
  const std::string ellipsis = "\xE2\x80\xA6";
  const std::string replacement = "\xEF\xBF\xBD";
  const std::string latin1Degrees(300, '\xB0');
  std::string replacements82;
  for (int i = 0; i < 82; ++i)
    replacements82 += replacement;
  struct Case
  {
    std::string m_text;
    std::string m_shown;
  } const cases[] = {
    { "crash.dmp", "crash.dmp" },
    { "a\rb\nc\r\nd\te\vf\fg", "abcdefg" },
    { "\x01start\x1F", "start" },
    { "\x1B[31mred\x1B[0m\x07", "[31mred[0m" },
    { "del\x7F", "del" },
    // C1: U+0080, U+0085 (next line), U+009B (the one-character escape), U+009F; U+00A0 stays.
    { "a\xC2\x80" "b\xC2\x85" "c\xC2\x9B" "d\xC2\x9F" "e\xC2\xA0", "abcde\xC2\xA0" },
    // Each bidirectional control, and the line and paragraph separators.
    { "1\xD8\x9C" "2\xE2\x80\x8E" "3\xE2\x80\x8F" "4", "1234" },
    { "1\xE2\x80\xAA" "2\xE2\x80\xAB" "3\xE2\x80\xAC" "4\xE2\x80\xAD" "5\xE2\x80\xAE" "6", "123456" },
    { "1\xE2\x81\xA6" "2\xE2\x81\xA7" "3\xE2\x81\xA8" "4\xE2\x81\xA9" "5", "12345" },
    { "1\xE2\x80\xA8" "2\xE2\x80\xA9" "3", "123" },
    // Their neighbours are letters and stay: U+200D (joiner), U+202F, U+2065, U+206A, U+061B.
    { "\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xD8\x9B", "\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xD8\x9B" },
    // Not UTF-8: one U+FFFD for each piece that cannot start a character; an encoded control is no
    // control (the overlong C0 80).
    { "Caf\xE9", "Caf" + replacement },
    { "\xC3\x28 \xFF\xFE \xC0\x80", replacement + "( " + replacement + replacement + " " + replacement + replacement },
    // Cut points: whole up to 256 bytes, then cut where a character starts.
    { std::string(256, 'p'), std::string(256, 'p') },
    { std::string(257, 'p'), std::string(256, 'p') + ellipsis },
    { std::string(3000000, 'p'), std::string(256, 'p') + ellipsis },
    { std::string(255, 'p') + "\xC3\xA9tail", std::string(255, 'p') + ellipsis },
    { std::string(254, 'p') + "\xE2\x80\xA6tail", std::string(254, 'p') + ellipsis },
    { std::string(253, 'p') + "\xF0\x9F\x98\x80tail", std::string(253, 'p') + ellipsis },
    { std::string(252, 'p') + "\xF0\x9F\x98\x80tail", std::string(252, 'p') + "\xF0\x9F\x98\x80" + ellipsis },
    // The 256th byte inside the third U+FFFD: the cut comes before it.
    { std::string(250, 'p') + "\xE9\xE9\xE9", std::string(250, 'p') + replacement + replacement + ellipsis },
    // What is removed takes no room: the controls before a name of 256 bytes leave it whole.
    { std::string(1000, '\n') + std::string(256, 'p'), std::string(256, 'p') },
    // A long name in Latin-1: every byte one U+FFFD, cut before the 83rd, which the limit falls in.
    { "/home/u/" + latin1Degrees, "/home/u/" + replacements82 + ellipsis },
  };
  for (const Case& c : cases)
  {
    const String shown = Util::ShownText(String(c.m_text.data(), static_cast<uint32_t>(c.m_text.size())));
    EXPECT_EQ(std::string(shown.c_str(), shown.Length()), c.m_shown) << c.m_text.substr(0, 40);
    // Shown text shown once more is the same text.
    EXPECT_EQ(std::string(Util::ShownText(shown).c_str()), std::string(shown.c_str())) << c.m_text.substr(0, 40);
  }
  EXPECT_TRUE(Util::ShownText(String()).IsNull());
  EXPECT_TRUE(Util::ShownText(String("")).IsEmpty());
  EXPECT_TRUE(Util::ShownText(String("\r\n\t")).IsEmpty());
}

// The cut alone, for names the system gave (a file's path): the same cut, the bytes left as they are.
TEST(ShownNameTest, TheCutAloneKeepsTheBytes)
{
  const std::string ellipsis = "\xE2\x80\xA6";
  struct Case
  {
    std::string m_name;
    std::string m_shown;
  } const cases[] = {
    { "caf\xE9.xml", "caf\xE9.xml" },
    { std::string(256, 'p'), std::string(256, 'p') },
    { std::string(254, 'p') + "\xE9\xE9\xE9", std::string(254, 'p') + "\xE9\xE9" + ellipsis },
    { std::string(255, 'p') + "\xC3\xA9tail", std::string(255, 'p') + ellipsis },
    // Latin-1 letters past the first ASCII: bytes that look like the middle of a character, but no
    // character is more than four bytes long, so the cut stays at 256.
    { "/home/u/" + std::string(300, '\xB0'), "/home/u/" + std::string(248, '\xB0') + ellipsis },
  };
  for (const Case& c : cases)
  {
    const String shown = Util::CutShownName(String(c.m_name.data(), static_cast<uint32_t>(c.m_name.size())));
    EXPECT_EQ(std::string(shown.c_str(), shown.Length()), c.m_shown) << c.m_name.size();
  }
}

} // namespace
