/*
 * Checks the two UTF-8 functions that take a pointer and a byte count: one tells whether the bytes
 * are valid, the other also counts the UTF-16 units they need and returns false for invalid bytes.
 */
#include "Util/Utf.h"

#include <gtest/gtest.h>

#include <string>

// The strict UTF-8 check behind every conversion of String: boundaries of each sequence length.
struct Utf8Case
{
    // Carries its own length, so a row can hold a zero byte, which is valid inside the text.
    std::string bytes;
    bool valid;
};

class StringUtf8Validity : public testing::TestWithParam<Utf8Case>
{
};

TEST_P(StringUtf8Validity, AcceptsShortestFormsOfScalarValuesOnly)
{
    const Utf8Case& c = GetParam();
    EXPECT_EQ(c.valid, Util::Utf::IsValidUtf8(c.bytes.data(), c.bytes.size()));
}

// The lead byte alone doesn't decide. After E0 the second byte must be at least A0, after ED at
// most 9F, after F0 at least 90 and after F4 at most 8F, with rows on both sides of each edge.
// "\xC3" "a" is split because the escape would otherwise take in the a.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringUtf8Validity,
    testing::Values(Utf8Case{"", true},
                    Utf8Case{std::string("a\0b", 3), true},
                    Utf8Case{"\x7F", true},
                    Utf8Case{"\x80", false},                   // continuation without lead
                    Utf8Case{"\xC0\x80", false},               // overlong NUL
                    Utf8Case{"\xC1\xBF", false},               // overlong U+007F
                    Utf8Case{"\xC2\x80", true},                // U+0080
                    Utf8Case{"\xDF\xBF", true},                // U+07FF
                    Utf8Case{"\xE0\x9F\xBF", false},           // overlong U+07FF
                    Utf8Case{"\xE0\xA0\x80", true},            // U+0800
                    Utf8Case{"\xED\x9F\xBF", true},            // U+D7FF
                    Utf8Case{"\xED\xA0\x80", false},           // U+D800
                    Utf8Case{"\xED\xBF\xBF", false},           // U+DFFF
                    Utf8Case{"\xEE\x80\x80", true},            // U+E000
                    Utf8Case{"\xEF\xBF\xBF", true},            // U+FFFF
                    Utf8Case{"\xF0\x8F\xBF\xBF", false},       // overlong U+FFFF
                    Utf8Case{"\xF0\x90\x80\x80", true},        // U+10000
                    Utf8Case{"\xF4\x8F\xBF\xBF", true},        // U+10FFFF
                    Utf8Case{"\xF4\x90\x80\x80", false},       // U+110000
                    Utf8Case{"\xF5\x80\x80\x80", false},
                    Utf8Case{"\xF8\x88\x80\x80\x80", false},   // five-byte form
                    Utf8Case{"\xFE", false},
                    Utf8Case{"\xFF", false},
                    Utf8Case{"\xC3", false},                   // cut at the end
                    Utf8Case{"\xE2\x82", false},
                    Utf8Case{"\xC3" "a", false},               // lead followed by ASCII
                    Utf8Case{"\xE2\x82\xAC\xE2\x82\xAC", true}));

TEST(StringUtf16Units, CountsPairsForCharactersAboveTheBasicPlane)
{
    size_t units = 0;
    // The characters take 1, 2, 3 and 4 bytes, which makes 10. The first three need one unit each
    // and the last a surrogate pair, so 1 + 1 + 1 + 2 = 5.
    ASSERT_TRUE(Util::Utf::CountUtf16Units("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 10, units));
    EXPECT_EQ(5u, units);
    EXPECT_FALSE(Util::Utf::CountUtf16Units("\xFF", 1, units));
}
