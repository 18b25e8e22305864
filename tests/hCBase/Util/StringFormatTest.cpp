/*
 * Checks how String turns values into text: Arg fills one placeholder of a format per call, Args
 * fills several in one pass, and FromNumber needs no format. Show turns both sides of a comparison
 * into std::string, so a null String stays distinct from an empty one. The integer tables hold
 * text that is already formatted. The floating-point table holds raw inputs instead, because their
 * text depends on the decimal separator, which is shared static state of String and must be set
 * before formatting.
 */
#include "Util/String.h"

#include "StringTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

// --- placeholders -----------------------------------------------------------------------------------

struct ArgCase
{
    const char* format;
    const char* argument;
    const char* expected;
};

class StringArgPlaceholder : public testing::TestWithParam<ArgCase>
{
};

TEST_P(StringArgPlaceholder, FillsTheLowestPlaceholderOrAppends)
{
    const ArgCase& c = GetParam();
    const String format(c.format);
    // Show copies the bytes, so this snapshot can't change along with the format if Arg wrote into
    // its buffer.
    const std::string before = Show(format);
    EXPECT_EQ(Show(c.expected), Show(format.Arg(String(c.argument))));
    EXPECT_EQ(Show(c.expected), Show(format.Arg(c.argument)));
    EXPECT_EQ(before, Show(format)) << "the format is unchanged";
}

// A placeholder is a percent sign and one digit, 0 included, so "%12" becomes "v2". The lowest
// digit is filled first, and the leftmost among equals: "%3 %2 %2" loses only its first %2.
// Without a placeholder the argument goes on the end. In "%%1" the first percent sign has no digit
// behind it and stays as text. The last row shows that inserted text isn't expanded by the same
// call.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringArgPlaceholder,
    testing::Values(ArgCase{"%1 Host Window", "Main", "Main Host Window"},
                    ArgCase{"%2 and %1", "a", "%2 and a"},
                    ArgCase{"%1%1", "x", "x%1"},
                    ArgCase{"No placeholder", "x", "No placeholderx"},
                    ArgCase{nullptr, "x", "x"},
                    ArgCase{nullptr, nullptr, nullptr},
                    ArgCase{"", nullptr, ""},
                    ArgCase{"", "x", "x"},
                    ArgCase{"%", "x", "%x"},
                    ArgCase{"ends in %", "x", "ends in %x"},
                    ArgCase{"%9 %0", "z", "%9 z"},
                    ArgCase{"%3 %2 %2", "y", "%3 y %2"},
                    ArgCase{"%%1", "v", "%v"},
                    ArgCase{"%12", "v", "v2"},
                    ArgCase{"%a %1", "v", "%a v"},
                    ArgCase{"[%1]", nullptr, "[]"},
                    ArgCase{"[%1]", "", "[]"},
                    ArgCase{"%1", "%2", "%2"}));

TEST(StringArg, ChainedCallsFillPlaceholdersInNumberOrder)
{
    EXPECT_EQ("b and a", Show(String("%2 and %1").Arg("a").Arg("b")));
    EXPECT_EQ("Can't free library: libx (code 7)",
              Show(String("Can't free library: %1 (code %2)").Arg("libx").Arg(7)));
    // An argument holding a placeholder is filled by the next call.
    EXPECT_EQ("outer inner", Show(String("%1").Arg("outer %2").Arg("inner")));
}

TEST(StringArgs, FillsEveryPlaceholderInOnePassWithoutRescanningTheTexts)
{
    struct Case
    {
        const char* format;
        // At most three entries, because the switch below reads no further than index 2.
        std::vector<const char*> arguments;
        const char* expected;
    };
    // In the third row the digits 0, 3 and 9 take z, y and x, which gives "x z y". In the row with
    // a, %1 and c the appended "%1" survives, while a chained Arg("c") would have replaced it.
    const Case cases[] = {
        // The order of a chain of Arg calls: lowest digit first, leftmost among equals.
        {"%2 and %1", {"a", "b"}, "b and a"},
        {"%1%1", {"x", "y"}, "xy"},
        {"%9 %0 %3", {"z", "y", "x"}, "x z y"},
        {"%3/%4", {"folder", "name.layout"}, "folder/name.layout"},
        // Texts from outside keep their own percent signs.
        {"The plugin %1 running in %2", {"A %2 B", "H"}, "The plugin A %2 B running in H"},
        {"%1 in %2", {"%1", "%2"}, "%1 in %2"},
        {"%1 in %2", {"%%", "100%"}, "%% in 100%"},
        {"%1%2", {"100%", "2"}, "100%2"},
        {"%1 %2 %3", {"%3", "%2", "%1"}, "%3 %2 %1"},
        // Only the format's own placeholders count, and an emptied one does not join its neighbours.
        {"%%1%2", {"", "2"}, "%2"},
        {"%%12", {"v"}, "%v2"},
        // Missing arguments leave placeholders, extra ones are appended.
        {"%1 %2 %3", {"a"}, "a %2 %3"},
        {"[%1]", {"a", "%1", "c"}, "[a]%1c"},
        {"No placeholder", {"x", "y"}, "No placeholderxy"},
        {"[%1]", {nullptr}, "[]"},
        {"[%1]", {}, "[%1]"},
        {nullptr, {"x", "%1"}, "x%1"},
        {nullptr, {nullptr}, nullptr},
        {"", {nullptr}, ""},
    };
    for (const Case& c : cases)
    {
        const String format(c.format);
        String result;
        // Args is called with a braced list, whose length is fixed in the source, so the vector's
        // size selects the call.
        switch (c.arguments.size())
        {
        case 0: result = format.Args({}); break;
        case 1: result = format.Args({c.arguments[0]}); break;
        case 2: result = format.Args({c.arguments[0], c.arguments[1]}); break;
        default: result = format.Args({c.arguments[0], c.arguments[1], c.arguments[2]}); break;
        }
        EXPECT_EQ(Show(c.expected), Show(result)) << Show(c.format);
    }
}

// These arguments bring in no new placeholders, so scanning again after each call makes no
// difference. In "%5%%4%3%" the digits 3, 4 and 5 take x, yy and the empty text, giving "%yyx%";
// "none" has nothing to fill and gives "nonexyy".
TEST(StringArgs, AgreesWithChainedArgWhenTheArgumentsHoldNoPercentSign)
{
    const char* const formats[] = {"%1 (%2): %3", "%3 %2 %1 %1", "a%1b%0c%1", "%2", "none", "%5%%4%3%"};
    for (const char* text : formats)
    {
        const String format(text);
        EXPECT_EQ(Show(format.Arg("x").Arg("yy").Arg("")), Show(format.Args({"x", "yy", ""}))) << text;
        EXPECT_EQ(Show(format.Arg("x").Arg(7)), Show(format.Args({"x", String::FromNumber(7)}))) << text;
    }
}

TEST(StringArg, CharAndZeroBytesInTheFormat)
{
    EXPECT_EQ("a-b", Show(String("a%1b").Arg('-')));
    String withZero("x%1");
    // Writing at index 4 leaves a zero byte at index 3, inside the text, which is now five bytes
    // long.
    withZero.MakeWritable(4)[4] = 'y';  // "x%1\0y"
    // The explicit 5 is needed, since a std::string made from the literal alone would end at the
    // zero. The tail behind the placeholder has to be copied by length.
    EXPECT_EQ(std::string("xAB\0y", 5), Show(withZero.Arg("AB")));
}

// --- 32-bit integers ----------------------------------------------------------------------------------

struct IntCase
{
    // Formatted while the parameter table is built, before the test body runs. Holding finished
    // text lets one table cover overloads for many types, but a row can't rely on anything the
    // body sets up.
    std::string got;
    const char* expected;
};

// Serves the 32-bit and 64-bit tables alike. In the 64-bit rows base 16 prints the two's
// complement bits for Arg and FromNumber, so -1LL is sixteen F, while bases 2 and 36 fall back to
// decimal: 255LL gives "255" in both.
class StringIntegerText : public testing::TestWithParam<IntCase>
{
};

TEST_P(StringIntegerText, Formats)
{
    EXPECT_EQ(GetParam().expected, GetParam().got);
}

namespace {

// A default-constructed width means no padding, which prints like a width of 0.
std::string A(int v, int base = 10, checked_value<unsigned int> w = checked_value<unsigned int>())
{
    return Show(String("%1").Arg(v, base, w));
}

} // namespace

// For an int, base 16 prints the two's complement bits, so -1 is "FFFFFFFF", while bases such as 2
// and 36 write a sign and the magnitude. A negative short keeps its sign even in base 16. Bases 1
// and 37 print as decimal. The width counts digits without the sign, so -5 with width 3 is "-005",
// and it doesn't cut longer numbers. A long is first reduced to 32 bits: 0x123456789 becomes
// 0x23456789, which is 591751049.
INSTANTIATE_TEST_SUITE_P(
    Arg32, StringIntegerText,
    testing::Values(IntCase{A(0), "0"},
                    IntCase{A(42), "42"},
                    IntCase{A(-42), "-42"},
                    IntCase{A(-1, 16), "FFFFFFFF"},
                    IntCase{A(255, 16), "FF"},
                    IntCase{A(255, 2), "11111111"},
                    IntCase{A(35, 36), "Z"},
                    IntCase{A(-35, 36), "-Z"},
                    IntCase{A(255, 1), "255"},
                    IntCase{A(255, 37), "255"},
                    IntCase{A(-5, 10, 3u), "-005"},
                    IntCase{A(5, 10, 0u), "5"},
                    IntCase{A(12345, 10, 3u), "12345"},
                    IntCase{A(std::numeric_limits<int>::min()), "-2147483648"},
                    IntCase{A(std::numeric_limits<int>::min(), 10, 12u), "-002147483648"},
                    IntCase{A(std::numeric_limits<int>::min(), 16), "80000000"},
                    IntCase{A(std::numeric_limits<int>::min(), 2), "-10000000000000000000000000000000"},
                    IntCase{A(std::numeric_limits<int>::max()), "2147483647"},
                    IntCase{Show(String("%1").Arg(4294967295u)), "4294967295"},
                    IntCase{Show(String("%1").Arg(4294967295u, 36)), "1Z141Z3"},
                    IntCase{Show(String("%1").Arg(10u, 16, 4u)), "000A"},
                    IntCase{Show(String("%1").Arg(static_cast<short>(-1), 16)), "-1"},
                    IntCase{Show(String("%1").Arg(static_cast<short>(-32768))), "-32768"},
                    IntCase{Show(String("%1").Arg(static_cast<unsigned short>(65535), 16)), "FFFF"},
                    IntCase{Show(String("%1").Arg(0x123456789L)), "591751049"},        // low 32 bits
                    IntCase{Show(String("%1").Arg(0x1FFFFFFFFL, 16)), "FFFFFFFF"},
                    IntCase{Show(String("%1").Arg(-1L)), "-1"},
                    IntCase{Show(String("%1").Arg(0x100000005ul)), "5"},
                    IntCase{Show(String("%1").Arg(static_cast<unsigned char>(200))), "200"},
                    IntCase{Show(String("%1").Arg(static_cast<signed char>(-8))), "-8"}));

// Unlike Arg, FromNumber writes a negative int in base 16 with a sign, so -1 is "-1" and the
// minimum is "-80000000", a form that ToInt can read back.
INSTANTIATE_TEST_SUITE_P(
    FromNumber32, StringIntegerText,
    testing::Values(IntCase{Show(String::FromNumber(-1, 16)), "-1"},
                    IntCase{Show(String::FromNumber(-255, 16, 4u)), "-00FF"},
                    IntCase{Show(String::FromNumber(7)), "7"},
                    IntCase{Show(String::FromNumber(std::numeric_limits<int>::min(), 16)), "-80000000"},
                    IntCase{Show(String::FromNumber(0xFFFFFFFFu, 16)), "FFFFFFFF"},
                    IntCase{Show(String::FromNumber(8u, 2, 8u)), "00001000"},
                    IntCase{Show(String::FromNumber(8u, 40)), "8"}));

// --- 64-bit integers ----------------------------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Arg64, StringIntegerText,
    testing::Values(IntCase{Show(String("%1").Arg(-1LL, 16)), "FFFFFFFFFFFFFFFF"},
                    IntCase{Show(String("%1").Arg(-1LL, 16, 20u)), "0000FFFFFFFFFFFFFFFF"},
                    IntCase{Show(String("%1").Arg(-42LL, 10, 5u)), "-00042"},
                    IntCase{Show(String("%1").Arg(255LL, 2)), "255"},
                    IntCase{Show(String("%1").Arg(255LL, 36)), "255"},
                    IntCase{Show(String("%1").Arg(std::numeric_limits<long long>::min())), "-9223372036854775808"},
                    IntCase{Show(String("%1").Arg(std::numeric_limits<long long>::max(), 16)), "7FFFFFFFFFFFFFFF"},
                    IntCase{Show(String("%1").Arg(18446744073709551615ULL)), "18446744073709551615"},
                    IntCase{Show(String("%1").Arg(0xABCULL, 16, 6u)), "000ABC"},
                    IntCase{Show(String::FromNumber(-1LL, 16)), "FFFFFFFFFFFFFFFF"},
                    IntCase{Show(String::FromNumber(1234567890123LL)), "1234567890123"},
                    IntCase{Show(String::FromNumber(42ULL, 10, 4u)), "0042"},
                    // long and size_t through FromNumber keep all 64 bits
                    IntCase{Show(String::FromNumber(0x123456789L)), "4886718345"},
                    IntCase{Show(String::FromNumber(static_cast<size_t>(5000000000ull))), "5000000000"}));

// --- floating point -----------------------------------------------------------------------------------

struct FloatCase
{
    double value;
    // -1 asks for the default, which is six decimals in fixed notation. 150 is cut to a lower
    // limit, and -7 doesn't count as the default but prints a long run of zeros.
    int decimals;
    // Unset, or a letter that isn't a known format such as 'x', gives fixed notation.
    checked_value<char> format;
    char separator;
    const char* expected;
};

class StringFloatText : public testing::TestWithParam<FloatCase>
{
};

TEST_P(StringFloatText, Formats)
{
    const FloatCase& c = GetParam();
    // Has to be in place before both calls, which use the separator while formatting. Its
    // destructor restores the previous one, so rows don't affect each other.
    DecimalSeparatorScope scope(c.separator);
    EXPECT_EQ(c.expected, Show(String("%1").Arg(c.value, c.decimals, c.format)));
    EXPECT_EQ(c.expected, Show(String::FromNumber(c.value, c.decimals, c.format)));
}

// The separator stands in for the decimal point only, so "inf" and "nan" look the same under ','.
// With 'G' the count means significant digits: 0.000012345 with 3 gives "1.23E-05". -0.5 without
// decimals rounds to zero but keeps its sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringFloatText,
    testing::Values(FloatCase{2.5, 3, {}, '.', "2.500"},
                    FloatCase{2.5, -1, {}, '.', "2.500000"},
                    FloatCase{2.5, -1, 'g', '.', "2.5"},
                    FloatCase{2.5, 2, 'x', '.', "2.50"},
                    FloatCase{2.5, 2, 'e', '.', "2.50e+00"},
                    FloatCase{2.5, 1, 'E', '.', "2.5E+00"},
                    FloatCase{1234.5, 1, 'F', '.', "1234.5"},
                    FloatCase{0.000012345, 3, 'G', '.', "1.23E-05"},
                    FloatCase{3.0, 1, {}, '.', "3.0"},
                    FloatCase{-0.5, 0, {}, '.', "-0"},
                    FloatCase{1.0 / 3.0, 150, {}, '.',
                              "0.333333333333333314829616256247390992939472198486328125000000000000000000000000000000000000000000000"},
                    FloatCase{1.0, -7, {}, '.',
                              "1.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"},
                    FloatCase{3.25, 2, {}, ',', "3,25"},
                    FloatCase{3.25, 2, 'e', ',', "3,25e+00"},
                    FloatCase{3.25, 2, {}, '\'', "3'25"},
                    FloatCase{std::numeric_limits<double>::infinity(), 2, {}, ',', "inf"},
                    FloatCase{-std::numeric_limits<double>::infinity(), -1, {}, '.', "-inf"},
                    FloatCase{std::nan(""), 2, {}, ',', "nan"},
                    FloatCase{1e20, 0, {}, '.', "100000000000000000000"}));

TEST(StringFloatText, FloatAndLongDoubleGoThroughDouble)
{
    DecimalSeparatorScope scope('.');
    EXPECT_EQ("0.1", Show(String("%1").Arg(0.1f, 1)));
    // 0.1f widened to double is about 0.10000000149, and nine decimals make that difference
    // visible.
    EXPECT_EQ("0.100000001", Show(String("%1").Arg(0.1f, 9)));
    EXPECT_EQ("0.5", Show(String("%1").Arg(0.5L, 1)));
    EXPECT_EQ("x = 1.50 m", Show(String("x = %1 m").Arg(1.5, 2)));
}
