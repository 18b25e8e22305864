#include "Util/Utf.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

bool Valid(const std::string& bytes)
{
  return Util::Utf::IsValidUtf8(bytes.data(), bytes.size());
}

TEST(Utf8ValidationTest, AcceptsExactlyWellFormedUtf8)
{
  struct Case
  {
    const char* bytes;
    bool valid;
  };
  const Case cases[] = {
    { "", true },
    { "plain ascii", true },
    { "\xc3\xa9", true },                  // U+00E9
    { "\xe6\x97\xa5", true },              // U+65E5
    { "\xf0\x9f\x98\x80", true },          // U+1F600
    { "\xf4\x8f\xbf\xbf", true },          // U+10FFFF
    { "\xed\x9f\xbf", true },              // U+D7FF, last before the surrogates
    { "\xee\x80\x80", true },              // U+E000, first after them
    { "\xc0\x80", false },                 // overlong NUL
    { "\xc1\xbf", false },                 // overlong
    { "\xe0\x80\x80", false },             // overlong three-byte
    { "\xe0\x9f\xbf", false },             // overlong three-byte
    { "\xf0\x8f\xbf\xbf", false },         // overlong four-byte
    { "\xed\xa0\x80", false },             // surrogate
    { "\xf4\x90\x80\x80", false },         // above U+10FFFF
    { "\xf5\x80\x80\x80", false },
    { "\xff", false },
    { "\x80", false },                     // lone continuation
    { "abc\xc3", false },                  // cut short
    { "\xe6\x97", false },
    { "\xe6\x97x", false },
    { "\xf0\x9f\x98", false },
  };
  for (const Case& c : cases)
    EXPECT_EQ(Valid(c.bytes), c.valid) << testing::PrintToString(std::string(c.bytes));
}

TEST(Utf8ValidationTest, AgreesWithGLibOnRandomTexts)
{
  // Mostly well-formed pieces with a damaged byte now and then, at every length up to 64, so that both
  // halves and the cut between them see every situation.
  const char* const pieces[] = { "a", "\xc3\xa9", "\xe6\x97\xa5", "\xf0\x9f\x98\x80", "\x80", "\xed\xa0\x80", "\xc3" };
  std::mt19937 random(99);
  std::uniform_int_distribution<int> pick(0, 40);
  for (int round = 0; round < 4000; ++round)
  {
    std::string text;
    const size_t target = static_cast<size_t>(round % 64);
    while (text.size() < target)
    {
      const int n = pick(random);
      text += n < 4 ? pieces[n] : (n < 37 ? pieces[n % 4] : pieces[4 + n % 3]);
    }
    ASSERT_EQ(Valid(text), static_cast<bool>(g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)))
      << testing::PrintToString(text);
  }
}

} // namespace
