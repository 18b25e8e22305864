/*
 * Feeds ReplaceInvalidUtf8 valid and broken byte sequences and compares the exact bytes returned.
 */
#include "CrashReporter/ReportText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ReportTextTest, InvalidPiecesBecomeReplacementCharacters)
{
  const std::string r = "\xEF\xBF\xBD";
  // F0 9F 98 is a good start cut short, so it gives one replacement; 80 cannot follow E0, so E0 80
  // AF gives three. In C3 28 the second byte is a plain "(" and stays.
  struct Case
  {
    std::string m_in;
    std::string m_out;
  } const cases[] = {
    { "Caf\xC3\xA9 Studio", "Caf\xC3\xA9 Studio" },
    { "Caf\xE9 Studio \xFF\xFE", "Caf" + r + " Studio " + r + r },
    { "H\xF6st \xC3\x28", "H" + r + "st " + r + "(" },
    // A sequence cut short is one piece; a lead byte whose next byte cannot follow it is one alone.
    { "a\xE2\x82z", "a" + r + "z" },
    { "\xF0\x9F\x98", r },
    { "\xE0\x80\xAF", r + r + r },
    { "\xED\xA0\x80", r + r + r },
    { "\xC0\xAF", r + r },
    { "\x80\xBF", r + r },
    { "\xF4\x90\x80\x80", r + r + r + r },
    { "end\xC3", "end" + r },
  };
  for (const Case& c : cases)
  {
    const String out = Crash::ReplaceInvalidUtf8(String(c.m_in.c_str()));
    EXPECT_EQ(c.m_out, std::string(out.c_str(), out.Length())) << c.m_in;
  }
  // Null input must stay null.
  EXPECT_TRUE(Crash::ReplaceInvalidUtf8(String()).IsNull());
  EXPECT_TRUE(Crash::ReplaceInvalidUtf8(String("")).IsEmpty());
}

} // namespace
