/*
 * Exercises the String class through tables and single tests: cutting, searching, comparing,
 * joining and editing text, with null, empty, out-of-range and multi-byte input. In most tables a
 * nullptr stands for the null String, and Show turns both sides into standard strings in which
 * null and empty differ; the comparison operators of String treat those two as equal and would
 * hide a mix-up. Where a result should equal its source, some tests compare c_str() pointers to
 * check that the buffer is shared and not copied. Tables with a "got" member hold results computed
 * before the test body runs.
 */
#include "Util/String.h"

#include "StringTestUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A value that is not valid. It is the expected result of a failed search, and as an argument it
// means no limit: Remove then cuts to the end, and ReverseFind starts at the last character.
const checked_value<unsigned int> kAbsent;

// The brackets mark where each piece ends, so an empty piece shows as "[]" and a null one as
// "[<null>]".
std::string ShowAll(const std::vector<String>& parts)
{
    std::string out;
    for (const String& p : parts)
        out += "[" + Show(p) + "]";
    return out;
}

} // namespace

// --- substrings ---------------------------------------------------------------------------------------

struct SubstringCase
{
    // Filled while the table is built, during test registration, so the String call itself runs
    // there and the test body only compares.
    std::string got;
    const char* expected;
};

class StringSubstring : public testing::TestWithParam<SubstringCase>
{
};

TEST_P(StringSubstring, Cuts)
{
    EXPECT_EQ(Show(GetParam().expected), GetParam().got);
}

// Counts beyond the length are clamped, so Left(10) of "abc" is the whole text. A count of 0 gives
// an empty text, but a null String stays null whatever the count.
INSTANTIATE_TEST_SUITE_P(
    Left, StringSubstring,
    testing::Values(SubstringCase{Show(String("abc").Left(2)), "ab"},
                    SubstringCase{Show(String("abc").Left(3)), "abc"},
                    SubstringCase{Show(String("abc").Left(10)), "abc"},
                    SubstringCase{Show(String("abc").Left(0)), ""},
                    SubstringCase{Show(String().Left(2)), nullptr},
                    SubstringCase{Show(String().Left(0)), nullptr}));

// A start at or past the length gives null, even for the empty text at 0. A start inside the text
// with a count of 0 gives an empty text instead, and a count that is too large stops at the end:
// Mid(4, 100) of "abcdef" is "ef".
INSTANTIATE_TEST_SUITE_P(
    Mid, StringSubstring,
    testing::Values(SubstringCase{Show(String("abcdef").Mid(2)), "cdef"},
                    SubstringCase{Show(String("abcdef").Mid(2, 3u)), "cde"},
                    SubstringCase{Show(String("abcdef").Mid(4, 100u)), "ef"},
                    SubstringCase{Show(String("abc").Mid(2, 0u)), ""},
                    SubstringCase{Show(String("abc").Mid(3)), nullptr},
                    SubstringCase{Show(String("abc").Mid(7, 1u)), nullptr},
                    SubstringCase{Show(String("").Mid(0)), nullptr},
                    SubstringCase{Show(String().Mid(0)), nullptr}));

INSTANTIATE_TEST_SUITE_P(
    Right, StringSubstring,
    testing::Values(SubstringCase{Show(String("abcdef").Right(2)), "ef"},
                    SubstringCase{Show(String("abc").Right(3)), "abc"},
                    SubstringCase{Show(String("abc").Right(9)), "abc"},
                    SubstringCase{Show(String("abc").Right(0)), ""},
                    SubstringCase{Show(String().Right(1)), nullptr}));

// Both separators must be present, and the second argument is where the search for the first one
// starts. In "a:b:c:" a start of 2 finds the separators at 3 and 5 and yields "c"; without the
// last colon there is no closing one, and the result is null. Adjacent separators yield an empty
// text, not null.
INSTANTIATE_TEST_SUITE_P(
    Between, StringSubstring,
    testing::Values(SubstringCase{Show(String("a:b:c").Between(':')), "b"},
                    SubstringCase{Show(String("a:b:c").Between(':', 2)), nullptr},
                    SubstringCase{Show(String("a:b:c:").Between(':', 2)), "c"},
                    SubstringCase{Show(String("a::c").Between(':')), ""},
                    SubstringCase{Show(String("a:b").Between(':')), nullptr},
                    SubstringCase{Show(String("a:b:c").Between(':', 5)), nullptr},
                    SubstringCase{Show(String().Between(':')), nullptr},
                    SubstringCase{Show(String("CrashID=bp-42\n").Between('=')), nullptr}));

// A cut that covers the whole text returns the same buffer, also when the count is larger than the
// length.
TEST(StringSubstring, WholeTextSharesTheBuffer)
{
    const String s("abc");
    EXPECT_EQ(s.c_str(), s.Left(5).c_str());
    EXPECT_EQ(s.c_str(), s.Right(3).c_str());
}

// --- search -------------------------------------------------------------------------------------------

struct FindCase
{
    checked_value<unsigned int> got;
    checked_value<unsigned int> expected;
};

class StringSearch : public testing::TestWithParam<FindCase>
{
};

// Presence is compared first, and the values are read only when both exist, so a wrong absence
// fails the test without reading an absent value.
TEST_P(StringSearch, Finds)
{
    EXPECT_EQ(GetParam().expected.IsValid(), GetParam().got.IsValid());
    if (GetParam().expected.IsValid() && GetParam().got.IsValid())
    {
        EXPECT_EQ(GetParam().expected.GetValue(), GetParam().got.GetValue());
    }
}

// The second argument is the first index looked at, yet the result counts from the start of the
// text: 'a' from 1 in "abcabc" is found at 3. A start equal to the length finds nothing.
INSTANTIATE_TEST_SUITE_P(
    FindChar, StringSearch,
    testing::Values(FindCase{String("abc").Find('x'), kAbsent},
                    FindCase{String("abc").Find('b'), 1u},
                    FindCase{String("abc").Find('B'), kAbsent},
                    FindCase{String("abc").Find('B', 0, false), 1u},
                    FindCase{String("ABC").Find('b', 0, false), 1u},
                    FindCase{String("abcabc").Find('a', 1), 3u},
                    FindCase{String("abc").Find('c', 2), 2u},
                    FindCase{String("abc").Find('a', 3), kAbsent},
                    FindCase{String().Find('a'), kAbsent},
                    FindCase{String("").Find('a'), kAbsent}));

// An empty or null search text matches at the start index as long as that index lies inside the
// text: in "abc" a start of 2 gives 2, but 3 gives nothing. For the same reason an empty text
// doesn't even contain the empty text.
INSTANTIATE_TEST_SUITE_P(
    FindText, StringSearch,
    testing::Values(FindCase{String("abc").Find("bc", 1), 1u},
                    FindCase{String("abcbc").Find("bc", 2), 3u},
                    FindCase{String("abc").Find("BC", 0), kAbsent},
                    FindCase{String("abc").Find("BC", 0, false), 1u},
                    FindCase{String("aBc").Find("bC", 0, false), 1u},
                    FindCase{String("abc").Find("abcd"), kAbsent},
                    FindCase{String("abc").Find(""), 0u},
                    FindCase{String("abc").Find("", 2), 2u},
                    FindCase{String("abc").Find("a", 3), kAbsent},
                    FindCase{String("abc").Find("", 3), kAbsent},
                    FindCase{String("").Find(""), kAbsent},
                    FindCase{String().Find("a"), kAbsent},
                    FindCase{String("abc").Find(static_cast<const char*>(nullptr), 1), 1u},
                    FindCase{String("key=value").Find(String("=")), 3u},
                    FindCase{String("Key=Value").Find(String("VALUE"), 0, false), 4u},
                    FindCase{String("abc").Find(String()), 0u}));

// The start index is itself examined, and the search runs towards the front: in "banana" 'a' from
// 4 is found at 3, and from 1 at 1. A start equal to the length, here 6, is not clamped and finds
// nothing.
INSTANTIATE_TEST_SUITE_P(
    ReverseFind, StringSearch,
    testing::Values(FindCase{String("banana").ReverseFind('a'), 5u},
                    FindCase{String("banana").ReverseFind('a', 4u), 3u},
                    FindCase{String("banana").ReverseFind('a', 1u), 1u},
                    FindCase{String("banana").ReverseFind('b', 0u), 0u},
                    FindCase{String("banana").ReverseFind('n', 1u), kAbsent},
                    FindCase{String("banana").ReverseFind('A'), kAbsent},
                    FindCase{String("banana").ReverseFind('A', kAbsent, false), 5u},
                    FindCase{String("BANANA").ReverseFind('n', kAbsent, false), 4u},
                    FindCase{String("banana").ReverseFind('a', 6u), kAbsent},
                    FindCase{String("").ReverseFind('a'), kAbsent},
                    FindCase{String().ReverseFind('a'), kAbsent}));

struct AffixCase
{
    const char* text;
    const char* affix;
    bool caseSensitive;
    bool starts;
    bool ends;
};

class StringAffix : public testing::TestWithParam<AffixCase>
{
};

TEST_P(StringAffix, StartsAndEndsWith)
{
    const AffixCase& c = GetParam();
    EXPECT_EQ(c.starts, String(c.text).StartsWith(String(c.affix), c.caseSensitive));
    EXPECT_EQ(c.ends, String(c.text).EndsWith(String(c.affix), c.caseSensitive));
}

// A null or empty affix matches any text, a null one included. The last row shows that ignoring
// case covers ASCII only: the small and capital accented letters differ in their second byte, 0xA9
// against 0x89, and don't match.
INSTANTIATE_TEST_SUITE_P(Cases, StringAffix,
                         testing::Values(AffixCase{"ABCdef", "abc", true, false, false},
                                         AffixCase{"ABCdef", "abc", false, true, false},
                                         AffixCase{"ABCdef", "DEF", false, false, true},
                                         AffixCase{"ABCdef", "def", true, false, true},
                                         AffixCase{"ab", "abc", false, false, false},
                                         AffixCase{"abc", "abc", true, true, true},
                                         AffixCase{"abc", "", true, true, true},
                                         AffixCase{"abc", nullptr, true, true, true},
                                         AffixCase{nullptr, "", true, true, true},
                                         AffixCase{nullptr, "a", true, false, false},
                                         AffixCase{"\xC3\xA9t\xC3\xA9", "\xC3\x89", false, false, false}));

// --- comparison ---------------------------------------------------------------------------------------

struct CompareCase
{
    const char* a;
    const char* b;
    bool equal;
    bool less;
};

class StringCompare : public testing::TestWithParam<CompareCase>
{
};

TEST_P(StringCompare, IsByteWise)
{
    const CompareCase& c = GetParam();
    const String a(c.a), b(c.b);
    EXPECT_EQ(c.equal, a == b);
    EXPECT_EQ(!c.equal, a != b);
    EXPECT_EQ(c.less, a < b);
    EXPECT_EQ(c.less || c.equal, a <= b);
    // The overloads for C strings run only with a real pointer, because a null pointer compares
    // false even with a null String, unlike the String overloads above.
    if (c.b)
    {
        EXPECT_EQ(c.equal, a == c.b);
        EXPECT_EQ(c.equal, c.b == a);
        EXPECT_EQ(c.less, a < c.b);
        EXPECT_EQ(c.less || c.equal, a <= c.b);
    }
}

// Order follows byte values, not the alphabet: "B" (0x42) comes before "a" (0x61). A text that is
// the beginning of another one is the smaller of the two.
INSTANTIATE_TEST_SUITE_P(Cases, StringCompare,
                         testing::Values(CompareCase{"a", "b", false, true},
                                         CompareCase{"b", "a", false, false},
                                         CompareCase{"a", "ab", false, true},
                                         CompareCase{"abc", "abc", true, false},
                                         CompareCase{"B", "a", false, true},
                                         CompareCase{"z", "\xC3\xA9", false, true},    // bytes are unsigned
                                         CompareCase{nullptr, "", true, false},
                                         CompareCase{"", nullptr, true, false},
                                         CompareCase{nullptr, nullptr, true, false},
                                         CompareCase{nullptr, "a", false, true}));

TEST(StringCompare, NullPointerTextComparesFalse)
{
    const char* none = nullptr;
    // Even the null String is not equal to a null pointer, so code that wants to detect null has
    // to ask IsNull.
    for (const String& s : {String(), String(""), String("a")})
    {
        EXPECT_FALSE(s == none);
        EXPECT_FALSE(s < none);
        EXPECT_FALSE(s <= none);
    }
}

TEST(StringCompare, ZeroByteEndsTheComparedText)
{
    String withZero("ab");
    // Index 2 holds the zero byte that ends "ab", and the 'x' goes behind it. Equality and order
    // both stop at the zero byte and never see it.
    withZero.MakeWritable(3)[3] = 'x';
    EXPECT_TRUE(withZero == String("ab"));
    EXPECT_FALSE(String("ab") < withZero);
}

TEST(StringCompare, OrdersMapKeys)
{
    std::map<String, int> m;
    m[String("b")] = 2;
    m[String("a")] = 1;
    m[String()] = 0;
    m[String("")] = 9;  // the same key as null
    // Four assignments leave three keys, since null and empty text are neither less than the
    // other. The entry that sorts first holds 9, the later value.
    ASSERT_EQ(3u, m.size());
    EXPECT_EQ(9, m.begin()->second);
    EXPECT_EQ("a", Show(std::next(m.begin())->first));
}

// --- appending and concatenation ------------------------------------------------------------------------

TEST(StringAppend, EmptySidesShareTheOtherBuffer)
{
    const String text("abc");
    String null;
    // Appending to a null or empty text takes over the other side's buffer, so no characters are
    // copied. Later edits of either side must therefore detach first.
    null.Append(text);
    EXPECT_EQ(text.c_str(), null.c_str());

    String empty("");
    empty.Append(text);
    EXPECT_EQ(text.c_str(), empty.c_str());

    String unchanged("xyz");
    const char* before = unchanged.c_str();
    unchanged.Append(String());
    unchanged.Append(String(""));
    EXPECT_EQ(before, unchanged.c_str());

    // Null plus empty stays null; appending nothing doesn't turn it into an empty text.
    String stillNull;
    stillNull.Append(String(""));
    EXPECT_TRUE(stillNull.IsNull());
}

TEST(StringAppend, Concatenates)
{
    String s("ab");
    s.Append('c');
    s.Append(String("de"));
    s += "f";
    s += String("g");
    s += 'h';
    EXPECT_EQ("abcdefgh", Show(s));
    // The concatenations return new texts and leave s alone, so each of these lines starts from
    // "abcdefgh" again.
    EXPECT_EQ("abcdefghij", Show(s + "ij"));
    EXPECT_EQ("0abcdefgh", Show("0" + s));
    EXPECT_EQ("abcdefghabcdefgh", Show(s + s));
    // The casts pick the overload for C strings. A null pointer adds nothing there, and two null
    // sides give null, not an empty text.
    EXPECT_TRUE((String() + static_cast<const char*>(nullptr)).IsNull());
    EXPECT_TRUE((static_cast<const char*>(nullptr) + String()).IsNull());
    EXPECT_EQ("x", Show(static_cast<const char*>(nullptr) + String("x")));
    // A zero byte appended as a character counts in the length.
    String z("a");
    z.Append('\0');
    EXPECT_EQ(2u, z.Length());
}

// --- in-place edits -----------------------------------------------------------------------------------

struct EditCase
{
    std::string got;
    const char* expected;
};

class StringInPlaceEdit : public testing::TestWithParam<EditCase>
{
};

TEST_P(StringInPlaceEdit, Edits)
{
    EXPECT_EQ(Show(GetParam().expected), GetParam().got);
}

namespace {

// Insert changes the text in place, so the helper edits a local String and shows the outcome. The
// three helpers after it do the same for their own edits, which lets a table row hold a finished
// result.
std::string Inserted(const char* text, uint32_t position, const char* s)
{
    String t(text);
    t.Insert(position, String(s));
    return Show(t);
}

std::string Removed(const char* text, uint32_t position, checked_value<unsigned int> count)
{
    String t(text);
    t.Remove(position, count);
    return Show(t);
}

std::string Resized(const char* text, uint32_t n, bool utf8)
{
    String t(text);
    t.Resize(n, utf8);
    return Show(t);
}

std::string Truncated(const char* text, uint32_t n)
{
    String t(text);
    t.Truncate(n);
    return Show(t);
}

} // namespace

// A position past the end appends, so 10 in "abc" acts like 3. Inserting into a null text gives
// just the inserted part.
INSTANTIATE_TEST_SUITE_P(Insert, StringInPlaceEdit,
                         testing::Values(EditCase{Inserted("abc", 1, "X"), "aXbc"},
                                         EditCase{Inserted("abc", 0, "X"), "Xabc"},
                                         EditCase{Inserted("abc", 3, "X"), "abcX"},
                                         EditCase{Inserted("abc", 10, "X"), "abcX"},
                                         EditCase{Inserted(nullptr, 4, "X"), "X"},
                                         EditCase{Inserted("abc", 1, nullptr), "abc"}));

// Removing all six characters leaves an empty text, not null. A start at the length or a count of
// 0 changes nothing, and a count that is too large cuts to the end.
INSTANTIATE_TEST_SUITE_P(Remove, StringInPlaceEdit,
                         testing::Values(EditCase{Removed("abcdef", 2, 2u), "abef"},
                                         EditCase{Removed("abcdef", 2, kAbsent), "ab"},
                                         EditCase{Removed("abcdef", 2, 100u), "ab"},
                                         EditCase{Removed("abcdef", 0, 6u), ""},
                                         EditCase{Removed("abcdef", 6, 1u), "abcdef"},
                                         EditCase{Removed("abcdef", 1, 0u), "abcdef"},
                                         EditCase{Removed(nullptr, 0, 1u), nullptr}));

// Resize turns a null text into an empty one, but Truncate leaves it null and also never lengthens
// a text. Without the UTF-8 flag, Resize cuts a sequence in the middle and keeps its first byte.
// The literal with "b" is split in two, because the hex escape would otherwise swallow that letter
// as a digit.
INSTANTIATE_TEST_SUITE_P(
    Resize, StringInPlaceEdit,
    testing::Values(EditCase{Resized("abcdef", 3, false), "abc"},
                    EditCase{Resized(nullptr, 0, false), ""},
                    EditCase{Resized("\xC3\xA9", 1, false), "\xC3"},
                    EditCase{Truncated("abc", 5), "abc"},
                    EditCase{Truncated("abc", 0), ""},
                    EditCase{Truncated(nullptr, 0), nullptr},
                    EditCase{Truncated("a\xE2\x82\xAC" "b", 4), "a\xE2\x82\xAC"},         // complete sequence kept
                    EditCase{Truncated("\xF0\x9F\x98\x80" "x", 4), "\xF0\x9F\x98\x80"}));

// With the UTF-8 flag the length is exactly the one asked for, and a sequence that no longer fits
// is overwritten with zero bytes. For "a" and a three-byte sign cut to 3, the lead byte claims
// three bytes but only two remain, so both become zero and "a" stays.
TEST(StringInPlaceEdit, ResizeKeepsTheLengthAndZerosACutSequence)
{
    struct Row
    {
        std::string text;
        uint32_t n;
        std::string expected;
    };
    // Expected texts with zero bytes are given with their length, since a standard string built
    // from a plain literal would end at the first zero.
    const Row rows[] = {
        {"\xC3\xA9", 1, std::string("\0", 1)},
        {"a\xE2\x82\xAC", 3, std::string("a\0\0", 3)},
        {"ab\xF0\x9F\x98\x80", 5, std::string("ab\0\0\0", 5)},
        {"ab", 4, std::string("ab\0\0", 4)},
        {"a\xC3\xA9", 3, "a\xC3\xA9"},
        // A stray continuation byte after a complete sequence: the sequence is whole, nothing changes.
        {"\xC3\xA9\x80", 3, "\xC3\xA9\x80"},
        // Continuation bytes without any lead byte are left alone.
        {"\x80\x80", 2, "\x80\x80"},
        // A lead byte 0xFF claims seven bytes.
        {"abcdefg\xFF", 8, std::string("abcdefg\0", 8)},
    };
    for (const Row& r : rows)
    {
        String s(r.text.c_str());
        s.Resize(r.n, true);
        EXPECT_EQ(r.expected, Show(s)) << "text of " << r.text.size() << " bytes resized to " << r.n;
        EXPECT_EQ(r.n, s.Length());
    }
    // A null text grows as well: all three new bytes are zero.
    String null;
    null.Resize(3, true);
    EXPECT_EQ(std::string(3, '\0'), Show(null));
}

// --- replacing and case -----------------------------------------------------------------------------

struct ReplaceCase
{
    const char* text;
    const char* from;
    const char* to;
    const char* expected;
};

class StringReplace : public testing::TestWithParam<ReplaceCase>
{
};

TEST_P(StringReplace, ReplacesLeftToRightWithoutOverlap)
{
    const ReplaceCase& c = GetParam();
    EXPECT_EQ(Show(c.expected), Show(String(c.text).Replace(String(c.from), String(c.to))));
}

// Matching goes on behind each match, so "aaa" with "aa" to "b" gives "ba", and inserted text is
// not searched again: "abab" becomes "baba" although that contains "ab". If nothing is left the
// result is null, whereas an empty input stays empty. An empty or null search text replaces
// nothing.
INSTANTIATE_TEST_SUITE_P(Cases, StringReplace,
                         testing::Values(ReplaceCase{"aXbXc", "X", "--", "a--b--c"},
                                         ReplaceCase{"aaa", "aa", "b", "ba"},
                                         ReplaceCase{"aaa", "a", "", nullptr},
                                         ReplaceCase{"aaa", "a", nullptr, nullptr},
                                         ReplaceCase{"abc", "x", "y", "abc"},
                                         ReplaceCase{"abc", "abcd", "y", "abc"},
                                         ReplaceCase{"abab", "ab", "ba", "baba"},
                                         ReplaceCase{"a b", " ", "%20", "a%20b"},
                                         ReplaceCase{"abc", "", "y", "abc"},
                                         ReplaceCase{"abc", nullptr, "y", "abc"},
                                         ReplaceCase{"", "a", "b", ""},
                                         ReplaceCase{nullptr, "a", "b", nullptr}));

TEST(StringReplace, EmptyFromSharesTheBuffer)
{
    const String s("abc");
    EXPECT_EQ(s.c_str(), s.Replace(String(), String("x")).c_str());
}

TEST(StringReplace, CharacterReplacementCopiesUpToTheFirstZeroByte)
{
    struct Row
    {
        const char* text;
        char from;
        char to;
        const char* expected;
    };
    // Unlike the replacement of texts, the replacement of characters turns a null input into an
    // empty text, as the last row expects.
    const Row rows[] = {{"a.b.c", '.', ',', "a,b,c"}, {"abc", 'x', 'y', "abc"}, {"", 'a', 'b', ""}, {nullptr, 'a', 'b', ""}};
    for (const Row& r : rows)
        EXPECT_EQ(Show(r.expected), Show(String(r.text).Replace(r.from, r.to)));

    String withZero("a.b");
    // The text ends at index 3, and this '.' lies behind its zero byte. The result stops at "a,b",
    // so the second dot is neither replaced nor copied.
    withZero.MakeWritable(4)[4] = '.';
    EXPECT_EQ("a,b", Show(withZero.Replace('.', ',')));

    const String shared("x.y");
    // Another String holds the same text during the replacement and must still read "x.y"
    // afterwards.
    const String copy = shared;
    EXPECT_EQ("x_y", Show(shared.Replace('.', '_')));
    EXPECT_EQ("x.y", Show(copy));
}

TEST(StringCase, MapsAsciiLettersOnly)
{
    EXPECT_EQ("abc-xyz \xC3\x89", Show(String("AbC-XyZ \xC3\x89").ToLower()));
    EXPECT_EQ("ABC-XYZ \xC3\xA9", Show(String("AbC-xyz \xC3\xA9").ToUpper()));
    // These four characters stand directly before and after the letter ranges: '@' and '[' around
    // A to Z, '`' and '{' around a to z. A range check that is off by one would change one of
    // them.
    EXPECT_EQ("@[`{", Show(String("@[`{").ToLower()));
    EXPECT_EQ("@[`{", Show(String("@[`{").ToUpper()));
    EXPECT_TRUE(String().ToLower().IsNull());
    EXPECT_TRUE(String().ToUpper().IsNull());
    EXPECT_FALSE(String("").ToLower().IsNull());
}

// --- white space ----------------------------------------------------------------------------------------

struct SpaceCase
{
    const char* text;
    const char* trimmed;
    const char* simplified;
};

class StringWhiteSpace : public testing::TestWithParam<SpaceCase>
{
};

TEST_P(StringWhiteSpace, TrimsAndSimplifies)
{
    const SpaceCase& c = GetParam();
    EXPECT_EQ(Show(c.trimmed), Show(String(c.text).Trimmed()));
    EXPECT_EQ(Show(c.simplified), Show(String(c.text).Simplified()));
}

// Trimmed cuts blanks at both ends only, while Simplified also folds each inner run into one
// space: "a \t\n b" becomes "a b". A text of blanks only becomes empty, and null stays null. Byte
// 0xA0 ends a two-byte letter in some rows, so treating it as a blank would cut that letter in
// half.
INSTANTIATE_TEST_SUITE_P(Cases, StringWhiteSpace,
                         testing::Values(SpaceCase{"  a \t\n b  ", "a \t\n b", "a b"},
                                         SpaceCase{"\t \t", "", ""},
                                         SpaceCase{"x", "x", "x"},
                                         SpaceCase{"\v\f\ra\r", "a", "a"},
                                         SpaceCase{"a  b", "a  b", "a b"},
                                         SpaceCase{"\xC3\xA0", "\xC3\xA0", "\xC3\xA0"},            // ends in byte 0xA0
                                         SpaceCase{"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},        // 0xA0 is no blank
                                         SpaceCase{" \xC3\xA0 ", "\xC3\xA0", "\xC3\xA0"},
                                         SpaceCase{"a\x1F" "b", "a\x1F" "b", "a\x1F" "b"},
                                         SpaceCase{"", "", ""},
                                         SpaceCase{nullptr, nullptr, nullptr}));

TEST(StringWhiteSpace, NothingToTrimSharesTheBuffer)
{
    const String s("x y");
    EXPECT_EQ(s.c_str(), s.Trimmed().c_str());
}

// --- split and join -------------------------------------------------------------------------------------

struct SplitCase
{
    const char* text;
    char separator;
    const char* expected;
};

class StringSplit : public testing::TestWithParam<SplitCase>
{
};

TEST_P(StringSplit, KeepsEveryPiece)
{
    const SplitCase& c = GetParam();
    // The old entry must be gone afterwards: Split replaces the contents of the vector and does
    // not add to them.
    std::vector<String> out = {String("stale")};
    String(c.text).Split(c.separator, out);
    EXPECT_EQ(c.expected, ShowAll(out));
}

// Three separators in "a,,b," give four pieces, and the one after a final separator is null.
// Unlike SplitString, Split returns one piece for empty text and one null piece for null text.
INSTANTIATE_TEST_SUITE_P(Cases, StringSplit,
                         testing::Values(SplitCase{"a,,b,", ',', "[a][][b][<null>]"},
                                         SplitCase{",", ',', "[][<null>]"},
                                         SplitCase{"abc", ',', "[abc]"},
                                         SplitCase{",a", ',', "[][a]"},
                                         SplitCase{"a|b|c", '|', "[a][b][c]"},
                                         SplitCase{"", ',', "[]"},
                                         SplitCase{nullptr, ',', "[<null>]"}));

TEST(StringJoin, PutsTheSeparatorBetweenParts)
{
    EXPECT_EQ("a/b/c", Show(String::Join("/", {"a", "b", "c"})));
    EXPECT_TRUE(String::Join("/", {}).IsNull());
    // A null part counts as empty but still gets its separator, so three parts always have two
    // between them.
    EXPECT_EQ("//c", Show(String::Join("/", {String(), "", "c"})));
    EXPECT_EQ("abc", Show(String::Join(String(), {"a", "b", "c"})));
    const String only("only");
    // A single part is handed back as it is: it shares the buffer, and a null part stays null.
    EXPECT_EQ(only.c_str(), String::Join("/", {only}).c_str());
    EXPECT_TRUE(String::Join("/", {String()}).IsNull());
}

// The null piece behind a final separator joins as empty text, which is what brings the last comma
// of "a,,b," back.
TEST(StringJoin, UndoesSplit)
{
    const char* texts[] = {"a,,b,", ",", "abc", "x,y"};
    for (const char* t : texts)
    {
        std::vector<String> parts;
        String(t).Split(',', parts);
        EXPECT_EQ(t, Show(String::Join(",", parts)));
    }
}
