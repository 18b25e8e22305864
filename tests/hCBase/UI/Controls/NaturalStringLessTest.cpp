/*
 * Checks a comparison that orders names by their number runs, against hand-picked pairs and
 * against a second implementation written here. Less feeds names to the comparator under test,
 * while ReferenceLess cuts the same names into tokens and compares the token lists. A seeded sweep
 * then compares the two on random names and checks the laws a sort relies on. The last test sorts
 * file entries by their lower-cased file names.
 */
#include "UI/Controls/FileEntryLess.h"
#include "UI/Controls/NaturalStringLess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using UI::NaturalStringLess;

bool Less(const std::string& a, const std::string& b)
{
  return NaturalStringLess()(String(a.data(), a.size()), String(b.data(), b.size()));
}

// An independent reference: each name becomes a list of tokens, and the lists compare
// lexicographically. A digit token is (significant digits, total length), a text token its bytes as
// signed chars; a digit token sorts before a text token.
struct Token
{
  bool digit;
  std::string significant;
  std::string text;
};

// Takes an unsigned char because a plain char may be signed, and 0xBC would then be negative and
// fail the range tests. The high bytes in the list can split a two-byte UTF-8 character into a
// text byte and a digit byte.
bool IsDigit(unsigned char c)
{
  return (c >= '0' && c <= '9') || c == 0xB2 || c == 0xB3 || c == 0xB9 || (c >= 0xBC && c <= 0xBE);
}

// Neighbouring tokens alternate between digit and text, since a run extends as far as its kind
// lasts. "ab012" gives text "ab" and digit "012" with "12" significant; an empty name gives an
// empty list.
std::vector<Token> Tokens(const std::string& name)
{
  std::vector<Token> tokens;
  for (size_t i = 0; i < name.size();)
  {
    const bool digit = IsDigit(static_cast<unsigned char>(name[i]));
    size_t j = i;
    while (j < name.size() && IsDigit(static_cast<unsigned char>(name[j])) == digit)
      ++j;
    Token token{digit, "", name.substr(i, j - i)};
    // For a run of zeros find_first_not_of returns npos; the min turns that into the length, where
    // substr yields an empty string instead of throwing.
    if (digit)
      token.significant = token.text.substr(std::min(token.text.find_first_not_of('0'), token.text.size()));
    tokens.push_back(token);
    i = j;
  }
  return tokens;
}

// std::string compares its bytes as unsigned, which would put 0xC3 after 'A'; as a signed char it
// is -61 and comes before.
std::vector<signed char> Signed(const std::string& text)
{
  return std::vector<signed char>(text.begin(), text.end());
}

bool TokenLess(const Token& a, const Token& b)
{
  if (a.digit != b.digit)
    return a.digit;
  // The count of significant digits decides first, so 9 precedes 10 and no number has to fit an
  // integer type. The total length only breaks ties: "1" before "01".
  if (a.digit)
    return std::make_tuple(a.significant.size(), Signed(a.significant), a.text.size()) <
           std::make_tuple(b.significant.size(), Signed(b.significant), b.text.size());
  return Signed(a.text) < Signed(b.text);
}

// The first differing token settles it, so "a1b" precedes "a01a" because of the extra zero, before
// the last letters are looked at.
bool ReferenceLess(const std::string& a, const std::string& b)
{
  const std::vector<Token> ta = Tokens(a);
  const std::vector<Token> tb = Tokens(b);
  return std::lexicographical_compare(ta.begin(), ta.end(), tb.begin(), tb.end(), TokenLess);
}

TEST(NaturalStringLess, OrdersThePairsOfTheNaturalOrderOneWayOnly)
{
  const std::vector<std::pair<std::string, std::string>> pairs = {
    {"b9", "b10"},     {"b10", "b10a"},   {"b2x", "b10x"},     {"x1", "x01"},       {"x01", "x001"},
    {"x01", "x2"},     {"1a", "a"},       {"a1", "ab"},        {"Zeta", "alpha"},   {"", "a"},
    {"\xC3\xA9t\xC3\xA9", "Apple"},       {"file7", "file007"}, {"a", "a0"},         {"Z", "a"},
    {"file99999999999999999999", "file100000000000000000000"},
    {"v000000000000000000000000000042", "v43"},
    {"n\xC3\xBC", "nu"},                  // ü ends in 0xBC, a digit byte, which sorts before the letter run
    {"\xFF\xFE", "a"},                    // invalid UTF-8 still orders as signed bytes
    {"x\xB2", "x\xB3"},
  };
  for (const auto& pair : pairs)
  {
    EXPECT_TRUE(Less(pair.first, pair.second)) << pair.first << " < " << pair.second;
    EXPECT_FALSE(Less(pair.second, pair.first)) << pair.second << " !< " << pair.first;
    EXPECT_EQ(ReferenceLess(pair.first, pair.second), Less(pair.first, pair.second)) << pair.first;
  }
  for (const char* same : {"", "b10", "x001", "\xC3\xBC"})
    EXPECT_FALSE(Less(same, same)) << same;
  EXPECT_FALSE(NaturalStringLess()(String(), String("")));
  EXPECT_TRUE(NaturalStringLess()(String(), String("a")));
}

TEST(NaturalStringLess, NextRunSplitsDigitAndOtherBytes)
{
  const String text("ab012\xC3\xBC");
  unsigned int end = 0;
  // Starts as the opposite of the first run's kind, so the first call has to write it.
  bool digit = true;
  NaturalStringLess::NextRun(text, 0, end, digit);
  EXPECT_EQ(2u, end);
  EXPECT_FALSE(digit);
  NaturalStringLess::NextRun(text, 2, end, digit);
  EXPECT_EQ(5u, end);
  EXPECT_TRUE(digit);
  NaturalStringLess::NextRun(text, 5, end, digit);
  EXPECT_EQ(6u, end);
  EXPECT_FALSE(digit);
  NaturalStringLess::NextRun(text, 6, end, digit);
  EXPECT_EQ(7u, end);
  EXPECT_TRUE(digit);
  // A start beyond the 7 bytes still gives an end one further on, reported as not a digit.
  NaturalStringLess::NextRun(text, 9, end, digit);
  EXPECT_EQ(10u, end);
  EXPECT_FALSE(digit);
}

// Seeded names from a small alphabet that makes many runs, zeros and ties: the order agrees with the
// reference and is a strict weak order (irreflexive, asymmetric, transitive, equivalence transitive).
TEST(NaturalStringLess, IsAStrictWeakOrderThatAgreesWithTheReference)
{
  std::mt19937 random(27);
  const std::string alphabet = std::string("0019aAb.-") + "\xC3\xBC\xB2\xFF";
  std::vector<std::string> names;
  for (int i = 0; i < 150; ++i)
  {
    std::string name;
    const int length = static_cast<int>(random() % 7);
    for (int j = 0; j < length; ++j)
      name += alphabet[random() % alphabet.size()];
    names.push_back(name);
  }
  for (const std::string& a : names)
    for (const std::string& b : names)
    {
      ASSERT_EQ(ReferenceLess(a, b), Less(a, b)) << "'" << a << "' vs '" << b << "'";
      ASSERT_FALSE(Less(a, b) && Less(b, a));
    }
  for (size_t i = 0; i < 40; ++i)
    for (size_t j = 0; j < 40; ++j)
      for (size_t k = 0; k < 40; ++k)
      {
        const std::string& a = names[i];
        const std::string& b = names[j];
        const std::string& c = names[k];
        if (Less(a, b) && Less(b, c))
        {
          ASSERT_TRUE(Less(a, c));
        }
        // Only identical names tie under the reference, since equal significant digits and equal
        // length also fix the leading zeros. This case is therefore met by repeats such as i == j
        // == k.
        const bool abEqual = !Less(a, b) && !Less(b, a);
        const bool bcEqual = !Less(b, c) && !Less(c, b);
        if (abEqual && bcEqual)
        {
          ASSERT_TRUE(!Less(a, c) && !Less(c, a));
        }
      }
}

TEST(FileEntryLess, ComparesLowerCasedFileNamesOfThePaths)
{
  using Entry = UI::FileExplorerNode::FileEntry;
  UI::FileEntryLess less;
  // The display names say the opposite: only the paths count.
  const Entry alpha{String("/r/alpha.xml"), String("z")};
  const Entry zeta{String("/r/Zeta.xml"), String("a")};
  EXPECT_TRUE(less(alpha, zeta));
  EXPECT_FALSE(less(zeta, alpha));
  // In plain byte order the capitals would put "File10" and "Zeta" first. Lower-cased, "file9"
  // precedes "file10" by digit count, while the entries keep their spelling.
  std::vector<Entry> entries = {{String("/r/File10.xml"), String()}, zeta, {String("/r/file9.xml"), String()}, alpha};
  UI::FileEntryLess::Sort(entries);
  std::vector<std::string> order;
  for (const Entry& entry : entries)
    order.push_back(entry.m_path.c_str());
  EXPECT_EQ((std::vector<std::string>{"/r/alpha.xml", "/r/file9.xml", "/r/File10.xml", "/r/Zeta.xml"}), order);
}

} // namespace
