/*
 * Checks how String reads numbers from text, and that numbers written by FromNumber read back
 * unchanged. Each parser returns a checked_value, which the Result overloads turn into text or
 * "invalid", so one table column covers success and failure. The parsers see the text as
 * NormalizeNumber maps it, with full-width digits and signs turned into ASCII and separators into
 * a point. The user's separator is shared static state, so tests that depend on it set it through
 * DecimalSeparatorScope before parsing. Empty text has no common rule: the signed integer parsers
 * give 0, the unsigned and floating-point ones give "invalid".
 */
#include "Util/String.h"

#include "StringTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// A parse result as the tables write it: the value, or "invalid".
template <typename T>
std::string Result(const checked_value<T>& r)
{
    if (!r.IsValid())
        return "invalid";
    // std::to_string prints a float with six decimals, which is why the float rows expect texts
    // like "2.500000".
    return std::to_string(r.GetValue());
}

// Wins over the template for double, since a non-template overload is preferred when both match
// equally well. 17 significant digits tell any two doubles apart, and %g drops trailing zeros, so
// 1000 is written "1000" and not "1000.000000".
std::string Result(const checked_value<double>& r)
{
    if (!r.IsValid())
        return "invalid";
    char text[64];
    std::snprintf(text, sizeof(text), "%.17g", r.GetValue());
    return text;
}

struct NumberParseCase
{
    // nullptr gives the null String. Some literals are split behind a byte escape, or write the
    // digit 5 as \x35, because a hex escape takes in every hex digit that follows it.
    const char* text;
    int base;
    // The value in decimal, whatever the base of the text.
    const char* expected;
};

// GoogleTest prints the parameter with this operator when a row fails. It has to stay in the
// namespace of NumberParseCase, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& os, const NumberParseCase& c)
{
    return os << "\"" << Show(c.text) << "\" base " << c.base;
}

} // namespace

// --- 32-bit --------------------------------------------------------------------------------------------

class StringToInt : public testing::TestWithParam<NumberParseCase>
{
};

TEST_P(StringToInt, Parses)
{
    EXPECT_EQ(GetParam().expected, Result(String(GetParam().text).ToInt(GetParam().base)));
}

// The limit depends on the sign: 2147483648 is accepted only with a minus in front. Base 16 reads
// a signed number and not a bit pattern, so "80000000" is invalid while "-80000000" is the
// minimum. A "0x" prefix isn't skipped, a sign must touch its digits, and blanks may stand only at
// the ends. Empty, null and blank text give 0. Leading zeros don't count towards overflow, so the
// long run ending in 2147483647 still fits.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringToInt,
    testing::Values(NumberParseCase{" -42 ", 10, "-42"},
                    NumberParseCase{"+42", 10, "42"},
                    NumberParseCase{"\t\n7\r\v\f", 10, "7"},
                    NumberParseCase{"-2147483648", 10, "-2147483648"},
                    NumberParseCase{"2147483647", 10, "2147483647"},
                    NumberParseCase{"2147483648", 10, "invalid"},
                    NumberParseCase{"-2147483649", 10, "invalid"},
                    NumberParseCase{"99999999999", 10, "invalid"},
                    NumberParseCase{"12a", 10, "invalid"},
                    NumberParseCase{"1 2", 10, "invalid"},
                    NumberParseCase{"--1", 10, "invalid"},
                    NumberParseCase{"+-1", 10, "invalid"},
                    NumberParseCase{"-", 10, "invalid"},
                    NumberParseCase{"+", 10, "invalid"},
                    NumberParseCase{"- 1", 10, "invalid"},
                    NumberParseCase{"0x10", 16, "invalid"},
                    NumberParseCase{"", 10, "0"},
                    NumberParseCase{nullptr, 10, "0"},
                    NumberParseCase{"   ", 10, "0"},
                    NumberParseCase{"ff", 16, "255"},
                    NumberParseCase{"FF", 16, "255"},
                    NumberParseCase{"-80000000", 16, "-2147483648"},
                    NumberParseCase{"80000000", 16, "invalid"},
                    NumberParseCase{"7fffffff", 16, "2147483647"},
                    NumberParseCase{"z", 36, "35"},
                    NumberParseCase{"Z", 36, "35"},
                    NumberParseCase{"101", 2, "5"},
                    NumberParseCase{"102", 2, "invalid"},
                    NumberParseCase{"9", 8, "invalid"},
                    NumberParseCase{"a", 10, "invalid"},
                    NumberParseCase{"1", 1, "invalid"},
                    NumberParseCase{"1", 37, "invalid"},
                    NumberParseCase{"1.5", 10, "invalid"},
                    NumberParseCase{"1,5", 10, "invalid"},
                    NumberParseCase{"1,000", 10, "invalid"},
                    // runs of eight digits and more, with leading zeros and a stop inside the run
                    NumberParseCase{"12345678", 10, "12345678"},
                    NumberParseCase{"-123456789 ", 10, "-123456789"},
                    NumberParseCase{"1234567a9", 10, "invalid"},
                    NumberParseCase{"12345678 9", 10, "invalid"},
                    NumberParseCase{"0000000000000000000000002147483647", 10, "2147483647"},
                    NumberParseCase{"-0000000000000000000000002147483649", 10, "invalid"},
                    NumberParseCase{"99999999999999999999999", 10, "invalid"},
                    // full-width digits and minus signs read as ASCII
                    NumberParseCase{"\xEF\xBC\x91\xEF\xBC\x92", 10, "12"},
                    NumberParseCase{"\xE2\x88\x92\x35", 10, "-5"},
                    NumberParseCase{"\xEF\xBC\x8D\xEF\xBC\x99", 10, "-9"},
                    NumberParseCase{"\xE3\x80\x80" "1", 10, "invalid"},           // ideographic space is no blank
                    NumberParseCase{"\xC2\xA0" "1", 10, "invalid"},               // nor is the no-break space
                    // text that is not UTF-8 is never a number
                    NumberParseCase{"\xFF" "5", 10, "invalid"},
                    NumberParseCase{"5\xC0\x80", 10, "invalid"},
                    NumberParseCase{"\xED\xA0\x80", 10, "invalid"}));

TEST(StringToInt, ReadsTheTextNormalisingGives)
{
    // Normalising cuts the text at its first zero byte (after trimming).
    String cut("12 x");
    cut.MakeWritable(3)[3] = 0;  // "12 \0"
    EXPECT_EQ("12", Result(cut.ToInt()));
    String blankThenZero(" \x01 5");
    // The \x01 only held the place, because a zero byte in the literal itself would have ended the
    // C string there.
    blankThenZero.MakeWritable(1)[1] = 0;  // " \0 5"
    // Nothing but a blank stands in front of the zero byte, so both checks follow the rule for
    // empty text: 0 when signed, invalid when unsigned.
    EXPECT_EQ("0", Result(blankThenZero.ToInt()));
    EXPECT_EQ("invalid", Result(blankThenZero.ToUInt()));
    // A user's separator that is a digit becomes the decimal point wherever it stands.
    {
        // "17" becomes "1." and "7" becomes ".", neither of which is an integer, while "12" holds
        // no separator and reads as usual.
        DecimalSeparatorScope scope('7');
        EXPECT_EQ("invalid", Result(String("17").ToInt()));
        EXPECT_EQ("invalid", Result(String("7").ToUInt()));
        EXPECT_EQ("12", Result(String("12").ToInt()));
    }
    {
        DecimalSeparatorScope scope(',');
        EXPECT_EQ("-12", Result(String(" -12 ").ToInt()));
        // The text becomes "1.2". An integer parser doesn't stop at the point and return 1, it
        // rejects the whole text.
        EXPECT_EQ("invalid", Result(String("1,2").ToInt()));
    }
}

class StringToUInt : public testing::TestWithParam<NumberParseCase>
{
};

TEST_P(StringToUInt, Parses)
{
    EXPECT_EQ(GetParam().expected, Result(String(GetParam().text).ToUInt(GetParam().base)));
}

// A minus sign is refused even in "-0", where the value would fit. 4294967300 is 4 more than 2 to
// the power of 32, so a sum kept in 32 bits would wrap round to 4 and look valid if overflow went
// unnoticed.
INSTANTIATE_TEST_SUITE_P(Cases, StringToUInt,
                         testing::Values(NumberParseCase{"4294967295", 10, "4294967295"},
                                         NumberParseCase{"4294967296", 10, "invalid"},
                                         NumberParseCase{"4294967300", 10, "invalid"},
                                         NumberParseCase{"+0", 10, "0"},
                                         NumberParseCase{" 17 ", 10, "17"},
                                         NumberParseCase{"-1", 10, "invalid"},
                                         NumberParseCase{"-0", 10, "invalid"},
                                         NumberParseCase{"", 10, "invalid"},
                                         NumberParseCase{nullptr, 10, "invalid"},
                                         NumberParseCase{" ", 10, "invalid"},
                                         NumberParseCase{"ffffffff", 16, "4294967295"},
                                         NumberParseCase{"100000000", 16, "invalid"},
                                         NumberParseCase{"DeadBeef", 16, "3735928559"},
                                         NumberParseCase{"\xFF", 10, "invalid"}));

// --- 16-bit ---------------------------------------------------------------------------------------------

class StringToShort : public testing::TestWithParam<NumberParseCase>
{
};

TEST_P(StringToShort, Parses)
{
    EXPECT_EQ(GetParam().expected, Result(String(GetParam().text).ToShort(GetParam().base)));
}

// The low 16 bits of 65536 are zero, so that row fails if the value is cut to a short before its
// range is checked. Empty text gives 0 as in ToInt, but text that isn't UTF-8 stays invalid.
INSTANTIATE_TEST_SUITE_P(Cases, StringToShort,
                         testing::Values(NumberParseCase{"-32768", 10, "-32768"},
                                         NumberParseCase{"32767", 10, "32767"},
                                         NumberParseCase{"32768", 10, "invalid"},
                                         NumberParseCase{"-32769", 10, "invalid"},
                                         NumberParseCase{"65536", 10, "invalid"},
                                         NumberParseCase{"-8000", 16, "-32768"},
                                         NumberParseCase{"", 10, "0"},
                                         NumberParseCase{"\xFF", 10, "invalid"}));

class StringToUShort : public testing::TestWithParam<NumberParseCase>
{
};

TEST_P(StringToUShort, Parses)
{
    EXPECT_EQ(GetParam().expected, Result(String(GetParam().text).ToUShort(GetParam().base)));
}

// Hex 10000 is 65536, one past the maximum, and would read as 0 if cut to 16 bits.
INSTANTIATE_TEST_SUITE_P(Cases, StringToUShort,
                         testing::Values(NumberParseCase{"65535", 10, "65535"},
                                         NumberParseCase{"65536", 10, "invalid"},
                                         NumberParseCase{"ffff", 16, "65535"},
                                         NumberParseCase{"10000", 16, "invalid"},
                                         NumberParseCase{"-1", 10, "invalid"},
                                         NumberParseCase{"", 10, "invalid"}));

// --- 64-bit ---------------------------------------------------------------------------------------------

class StringToInt64 : public testing::TestWithParam<NumberParseCase>
{
};

TEST_P(StringToInt64, Parses)
{
    EXPECT_EQ(GetParam().expected, Result(String(GetParam().text).ToInt64(GetParam().base)));
}

// 18446744073709551616 is 2 to the power of 64 and would wrap round to 0 in a 64-bit sum.
// "FFFFFFFFFFFFFFFF" is invalid although FromNumber(-1LL, 16) writes exactly that, so negative
// 64-bit numbers written in base 16 don't read back through ToInt64.
INSTANTIATE_TEST_SUITE_P(Cases, StringToInt64,
                         testing::Values(NumberParseCase{"-9223372036854775808", 10, "-9223372036854775808"},
                                         NumberParseCase{"9223372036854775807", 10, "9223372036854775807"},
                                         NumberParseCase{"9223372036854775808", 10, "invalid"},
                                         NumberParseCase{"-9223372036854775809", 10, "invalid"},
                                         NumberParseCase{"18446744073709551616", 10, "invalid"},
                                         NumberParseCase{"7FFFFFFFFFFFFFFF", 16, "9223372036854775807"},
                                         NumberParseCase{"-8000000000000000", 16, "-9223372036854775808"},
                                         NumberParseCase{"FFFFFFFFFFFFFFFF", 16, "invalid"},
                                         NumberParseCase{"  +12  ", 10, "12"},
                                         NumberParseCase{"", 10, "0"}));

class StringToUInt64 : public testing::TestWithParam<NumberParseCase>
{
};

TEST_P(StringToUInt64, Parses)
{
    EXPECT_EQ(GetParam().expected, Result(String(GetParam().text).ToUInt64(GetParam().base)));
}

// The 17-digit hex row is 2 to the power of 64, the first value that doesn't fit.
INSTANTIATE_TEST_SUITE_P(Cases, StringToUInt64,
                         testing::Values(NumberParseCase{"18446744073709551615", 10, "18446744073709551615"},
                                         NumberParseCase{"18446744073709551616", 10, "invalid"},
                                         NumberParseCase{"99999999999999999999", 10, "invalid"},
                                         NumberParseCase{"FFFFFFFFFFFFFFFF", 16, "18446744073709551615"},
                                         NumberParseCase{"10000000000000000", 16, "invalid"},
                                         NumberParseCase{"-1", 10, "invalid"},
                                         NumberParseCase{"", 10, "invalid"},
                                         NumberParseCase{"\xEF\xBC\x95", 10, "5"}));

// --- floating point -------------------------------------------------------------------------------------

struct DoubleCase
{
    const char* text;
    // The user's separator during the parse. '.' and ',' read as the decimal point under either
    // setting, but the apostrophe does so only when it is set here.
    char separator;
    const char* expected;
};

class StringToDouble : public testing::TestWithParam<DoubleCase>
{
};

TEST_P(StringToDouble, Parses)
{
    const DoubleCase& c = GetParam();
    DecimalSeparatorScope scope(c.separator);
    EXPECT_EQ(c.expected, Result(String(c.text).ToDouble())) << "\"" << Show(c.text) << "\"";
}

// A comma is a decimal point and not a thousands separator, so "1,000.5" has two points and is
// invalid. Blank text gives 0 while empty and null text are invalid, unlike ToInt, where all three
// give 0. Exponents, "inf" and a "0x" prefix are accepted here. A value too large for a double
// isn't an error: "1e400" is a valid infinity.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringToDouble,
    testing::Values(DoubleCase{"1.5", '.', "1.5"},
                    DoubleCase{"1,5", '.', "1.5"},
                    DoubleCase{"1,000.5", '.', "invalid"},
                    DoubleCase{"  2.5  ", '.', "2.5"},
                    DoubleCase{"   ", '.', "0"},
                    DoubleCase{"", '.', "invalid"},
                    DoubleCase{nullptr, '.', "invalid"},
                    DoubleCase{"-0.25", '.', "-0.25"},
                    DoubleCase{"+3", '.', "3"},
                    DoubleCase{"1e3", '.', "1000"},
                    DoubleCase{"1E-2", '.', "0.01"},
                    DoubleCase{"0x10", '.', "16"},
                    DoubleCase{"inf", '.', "inf"},
                    DoubleCase{"-Infinity", '.', "-inf"},
                    DoubleCase{"2.5x", '.', "invalid"},
                    DoubleCase{"2.5 x", '.', "invalid"},
                    DoubleCase{"x", '.', "invalid"},
                    DoubleCase{"1..5", '.', "invalid"},
                    DoubleCase{"1e400", '.', "inf"},
                    // full-width digits with the ideographic and the full-width full stop
                    DoubleCase{"\xEF\xBC\x91\xE3\x80\x82\xEF\xBC\x95", '.', "1.5"},
                    DoubleCase{"\xEF\xBC\x92\xEF\xBC\x8E\xEF\xBC\x95", '.', "2.5"},
                    DoubleCase{"\xE2\x88\x92\x31.5", '.', "-1.5"},
                    // the user's separator reads as the decimal point too
                    DoubleCase{"3,25", ',', "3.25"},
                    DoubleCase{"3.25", ',', "3.25"},
                    DoubleCase{"3'25", '\'', "3.25"},
                    DoubleCase{"3'25", '.', "invalid"},
                    // text that is not UTF-8 is never a number
                    DoubleCase{"\xFF" "5", '.', "invalid"},
                    DoubleCase{"1.5\xE2\x82", '.', "invalid"}));

// The two parsers part ways only on text that reads as NaN. Infinities are valid in both,
// including the one from 1e39, which fits a double but not a float.
TEST(StringToFloat, NarrowsAndTreatsNaNByVariant)
{
    struct Row
    {
        const char* text;
        const char* toFloat;
        const char* toFloatNoNaN;
    };
    const Row rows[] = {
        {"2.5", "2.500000", "2.500000"},
        {"nan", "nan", "invalid"},
        {"-NAN", "-nan", "invalid"},
        {"1e39", "inf", "inf"},
        {"-1e39", "-inf", "-inf"},
        {"abc", "invalid", "invalid"},
        {"", "invalid", "invalid"},
        {" ", "0.000000", "0.000000"},
    };
    for (const Row& r : rows)
    {
        EXPECT_EQ(r.toFloat, Result(String(r.text).ToFloat())) << r.text;
        EXPECT_EQ(r.toFloatNoNaN, Result(String(r.text).ToFloatNoNaN())) << r.text;
    }
}

// 3.4028235e38 is slightly larger than FLT_MAX, so simply comparing it with the maximum would make
// it infinite, although FLT_MAX is the nearest float. Infinity may start only at the midpoint
// between FLT_MAX and 2 to the power of 128.
TEST(StringToFloat, RoundsToNearestAtTheTopOfTheRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float max = std::numeric_limits<float>::max();
    struct Row
    {
        const char* text;
        float expected;
    };
    const Row rows[] = {
        {"3.40282347e+38", max},           // FLT_MAX as "%.9g" prints it
        {"3.4028235e38", max},             // and as "%.8g" does
        {"-3.4028235e38", -max},
        {"3.4028235677973362e38", max},    // just below the midpoint to the next power of two
        {"3.4028235677973366e38", inf},    // the midpoint itself rounds to even: infinity
        {"3.5e38", inf},
        {"-3.5e38", -inf},
        {"1e-50", 0.0f},
    };
    for (const Row& r : rows)
    {
        const checked_value<float> f = String(r.text).ToFloat();
        // Has to hold for 1e-50 too, which underflows to 0 without being reported as an error.
        ASSERT_TRUE(f.IsValid()) << r.text;
        EXPECT_EQ(r.expected, f.GetValue()) << r.text;
    }
    // Nine significant digits identify any float, so FLT_MAX must survive being printed and read.
    char printed[64];
    std::snprintf(printed, sizeof(printed), "%.9g", static_cast<double>(max));
    EXPECT_EQ(max, String(printed).ToFloatNoNaN().GetValue());
}

// --- normalisation --------------------------------------------------------------------------------------

TEST(StringNormalizeNumber, GivesTheTextTheParsersRead)
{
    // Keeps the rows independent of whatever separator was set before.
    DecimalSeparatorScope scope('.');
    struct Row
    {
        const char* text;
        const char* expected;
    };
    // Null stays null, and characters that have no part in numbers, such as \xC3\xA9, pass
    // through. Text that isn't UTF-8 becomes empty, yet ToInt gives 0 for "" and "invalid" for
    // "\xFF", so the integer parsers must tell the two apart by more than this result.
    const Row rows[] = {
        {nullptr, nullptr},
        {"", ""},
        {" 1,5 ", "1.5"},
        {"\xEF\xBC\x91\xEF\xBC\x90\xE3\x80\x82\xEF\xBC\x95", "10.5"},
        {"\xE2\x88\x92\xEF\xBC\x8D", "--"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xFF", ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Show(r.expected), Show(String(r.text).NormalizeNumber()));
}

TEST(StringNormalizeNumber, TextTooLongToMapIsNoNumber)
{
    std::string digits(100001, '1');
    // A full-width 1, so the text isn't plain ASCII and has to be mapped.
    digits += "\xEF\xBC\x91";
    // Infinity counts as valid, so without a length limit this many digits could pass as "1e400"
    // does. The ToInt check would fail on overflow in any case.
    EXPECT_FALSE(String(digits.c_str()).ToDouble().IsValid());
    EXPECT_FALSE(String(digits.c_str()).ToInt().IsValid());
}

TEST(StringNumberRoundTrip, FormattedNumbersParseBack)
{
    for (char separator : {'.', ','})
    {
        DecimalSeparatorScope scope(separator);
        // 17 significant digits identify every double, so the values can be compared exactly.
        for (double v : {0.0, -1.25, 3.5e-7, 123456.789, 1e300})
        {
            // Writing and reading happen under the same separator: with ',' the value -1.25 passes
            // through "-1,25".
            const checked_value<double> back = String::FromNumber(v, 17, 'g').ToDouble();
            ASSERT_TRUE(back.IsValid());
            EXPECT_EQ(v, back.GetValue());
        }
    }
    // The minimum is written as a difference because 2147483648 doesn't fit an int and the list
    // needs elements of one type. In base 16 it passes through "-80000000", the signed form that
    // ToInt accepts.
    for (int v : {0, 1, -1, 2147483647, -2147483647 - 1})
        for (int base : {2, 10, 16, 36})
            EXPECT_EQ(v, String::FromNumber(v, base).ToInt(base).GetValue()) << v << " base " << base;
}
