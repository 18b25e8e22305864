#include "Util/String.h"

#include "StringTestUtil.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Gives count copies of unit with a zero at index terminatorAt. An index at or past count leaves
// the buffer with no terminator, and the bounds test keeps the write inside the vector.
// Units16(100000, 'x', 99999) is 99,999 units of text plus their terminator.
std::vector<uint16_t> Units16(size_t count, uint16_t unit, size_t terminatorAt)
{
    std::vector<uint16_t> units(count, unit);
    if (terminatorAt < count)
        units[terminatorAt] = 0;
    return units;
}

// Does for 32-bit code points what Units16 does for 16-bit units.
std::vector<uint32_t> Units32(size_t count, uint32_t unit, size_t terminatorAt)
{
    std::vector<uint32_t> units(count, unit);
    if (terminatorAt < count)
        units[terminatorAt] = 0;
    return units;
}

std::u16string Utf16Of(const String& s)
{
    String::UnicodeArray units = s.Unicode();
    if (!units)
        return u"<none>";
    return std::u16string(reinterpret_cast<const char16_t*>(units.get()), String::UnicodeLength(units.get()));
}

} // namespace

// --- null, empty and the constructors from bytes -------------------------------------------------

TEST(StringValue, NullAndEmptyAreDistinctButReadAlike)
{
    const String null;
    const String empty("");
    EXPECT_TRUE(null.IsNull());
    EXPECT_FALSE(empty.IsNull());
    // Both go through the same reads, so IsNull is what tells them apart here; comparing with ==
    // does not.
    for (const String* s : {&null, &empty})
    {
        EXPECT_TRUE(s->IsEmpty());
        EXPECT_EQ(0u, s->Length());
        EXPECT_STREQ("", s->c_str());
        EXPECT_EQ(0, s->At(0));
        EXPECT_TRUE(*s == "");
    }
    EXPECT_TRUE(null == empty);
    EXPECT_TRUE(String(static_cast<const char*>(nullptr)).IsNull());
    // An untyped nullptr would fit the char, uint32_t and char32_t pointer constructors equally
    // well, so this line also checks that the call compiles without a cast.
    EXPECT_TRUE(String(nullptr).IsNull());
}

// One input for the constructor that takes a byte pointer and a maximum length.
struct BytesCase
{
    const char* bytes;
    // Number of bytes to copy from the literal. It is given outright because strlen would stop at
    // an embedded zero: "ab\0cd" counts as 5.
    size_t available;
    uint32_t maximum;
    const char* expected;
};

// Empty on purpose: it ties the parameter type to the TEST_P body and to the table that
// instantiates it.
class StringFromBytes : public testing::TestWithParam<BytesCase>
{
};

// Whichever comes first ends the text: "abcdef" with maximum 3 gives "abc", while "ab\0cd" with
// maximum 5 gives "ab". The casts send the same maximum through four integer types, which must
// agree.
TEST_P(StringFromBytes, StopsAtZeroByteOrMaximum)
{
    const BytesCase& c = GetParam();
    // A std::string may not be built from a null pointer, so the null row gets an empty storage
    // and passes nullptr on separately. The storage must live as long as p, which points into it.
    const std::string storage = c.bytes ? std::string(c.bytes, c.available) : std::string();
    const char* p = c.bytes ? storage.data() : nullptr;
    EXPECT_EQ(Show(c.expected), Show(String(p, c.maximum)));
    EXPECT_EQ(Show(c.expected), Show(String(p, static_cast<int>(c.maximum))));
    EXPECT_EQ(Show(c.expected), Show(String(p, static_cast<unsigned long>(c.maximum))));
    EXPECT_EQ(Show(c.expected), Show(String(p, static_cast<long>(c.maximum))));
}

TEST(StringFromBytesLimits, PointerDifferenceAndNegativeMaximaReadToTheZeroByte)
{
    const char text[] = "abcdef";
    const char* end = text + 4;
    // The difference has type ptrdiff_t and value 4, so the text stops after "abcd".
    EXPECT_EQ("abcd", Show(String(text, end - text)));
    // A negative maximum means no limit, so the zero byte alone ends the text.
    EXPECT_EQ("abcdef", Show(String(text, -1)));
    EXPECT_EQ("abcdef", Show(String(text, -1L)));
}

// A maximum of 0 and a leading zero byte both expect empty text; the null pointer is the one row
// that expects null, even though its maximum is 5.
INSTANTIATE_TEST_SUITE_P(Cases, StringFromBytes,
                         testing::Values(BytesCase{"abcdef", 6, 3, "abc"},
                                         BytesCase{"ab\0cd", 5, 5, "ab"},
                                         BytesCase{"abc", 3, 3, "abc"},
                                         BytesCase{"abc", 3, 0, ""},
                                         BytesCase{"\0abc", 4, 4, ""},
                                         BytesCase{nullptr, 0, 5, nullptr}));

TEST(StringValue, AssignmentFromTextMakesNewBufferAndNullPointerGivesNull)
{
    String s("abc");
    // Taken before the assignment, so it must go on reading "abc" after s receives a new text.
    String copy = s;
    s = "xyz";
    EXPECT_EQ("abc", Show(copy));
    EXPECT_EQ("xyz", Show(s));
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.IsNull());
    // Assigning a text that lives in the String's own buffer.
    String self("self");
    // The source pointer lies inside the buffer being replaced. The new text has to be copied out
    // before that buffer is released, or the assignment would read freed memory.
    self = self.c_str() + 1;
    EXPECT_EQ("elf", Show(self));
}

TEST(StringValue, AtReturnsZeroPastTheEnd)
{
    const String s("ab");
    EXPECT_EQ('a', s.At(0));
    EXPECT_EQ('b', s.At(1));
    // Index 2 equals the length, the first position past the text.
    EXPECT_EQ(0, s.At(2));
    // This is the largest 32-bit index. A bounds check written as index + 1 would wrap to 0 and
    // let the read through.
    EXPECT_EQ(0, s.At(0xFFFFFFFFu));
}

// --- sharing --------------------------------------------------------------------------------------

TEST(StringSharing, CopiesShareAndChangesNeverReachOtherCopies)
{
    String original("abc");
    String copy = original;
    // Equal addresses prove that the copy uses the same buffer and not a duplicate with the same
    // text.
    EXPECT_EQ(original.c_str(), copy.c_str());

    copy.Append(String("def"));
    EXPECT_EQ("abc", Show(original));
    EXPECT_EQ("abcdef", Show(copy));

    String edited = original;
    // Insert meets the buffer still shared with original and has to leave it; Remove and Resize
    // then work on what is already a separate buffer. The edited text itself is not checked here.
    edited.Insert(1, "X");
    edited.Remove(0, 1u);
    edited.Resize(2, false);
    // A fresh copy is needed so that Truncate, too, starts from a shared buffer.
    String truncated = original;
    truncated.Truncate(1);
    EXPECT_EQ("abc", Show(original));
}

TEST(StringSharing, MakeWritableCopiesASharedBufferOnly)
{
    String a("abc");
    const char* before = a.c_str();
    // The argument is the highest index the caller means to write. No other String holds this
    // buffer, so the address must not change.
    a.MakeWritable(1)[1] = 'X';
    EXPECT_EQ(before, a.c_str()) << "a buffer held alone is written in place";
    EXPECT_EQ("aXc", Show(a));

    String b = a;
    // Here b still shares with a, so the call must give b its own buffer before the write;
    // otherwise a would read "YXc" as well.
    b.MakeWritable(0)[0] = 'Y';
    EXPECT_EQ("aXc", Show(a));
    EXPECT_EQ("YXc", Show(b));
    EXPECT_NE(a.c_str(), b.c_str());
}

// An index past the end lengthens the String until that index exists, and the added bytes are
// zero.
TEST(StringSharing, MakeWritableLengthensWithZeroBytes)
{
    String null;
    // Index 2 needs three bytes, so even a null String becomes "z\0\0" with length 3.
    null.MakeWritable(2)[0] = 'z';
    EXPECT_EQ(std::string("z\0\0", 3), Show(null));

    String s("ab");
    String copy = s;
    // The length grows from 2 to 4: index 3 receives 'd' and the skipped index 2 stays zero. Show
    // sees all four bytes, while c_str() read as a C string stops after "ab".
    s.MakeWritable(3)[3] = 'd';
    EXPECT_EQ(std::string("ab\0d", 4), Show(s));
    EXPECT_STREQ("ab", s.c_str()) << "the visible text ends at the first zero byte";
    EXPECT_EQ("ab", Show(copy));
}

// Four threads copy and drop the same buffer 10,000 times each. An update of the reference count
// lost between threads could free the buffer while another copy still reads it, or leave it never
// freed.
TEST(StringSharing, CopiesOnManyThreadsKeepTheCountRight)
{
    const String shared("shared text");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared] {
            for (int i = 0; i < 10000; ++i)
            {
                String copy = shared;
                String other = copy;
                // Drops one reference while other still holds the buffer, so the following read
                // must find the text intact.
                copy = String();
                // A failed ASSERT returns from the lambda only, so the remaining threads run on
                // and the joins below are still reached.
                ASSERT_EQ(11u, other.Length());
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ("shared text", Show(shared));
}

// --- UTF-16 and UTF-32 ----------------------------------------------------------------------------

struct Utf16Case
{
    // Must end in a zero, because the constructor receives a pointer without a length.
    std::vector<uint16_t> units;
    // In these rows 1 and 7 expect UTF-8 bytes and 2 expects Mac Roman bytes.
    int encoding;
    const char* expected;
};

class StringFromUtf16 : public testing::TestWithParam<Utf16Case>
{
};

TEST_P(StringFromUtf16, Converts)
{
    const Utf16Case& c = GetParam();
    EXPECT_EQ(Show(c.expected), Show(String(c.units.data(), c.encoding)));
}

// A pair joins into one character: 0xD83D, 0xDE00 is 0x10000 + (0x3D << 10) + 0x200 = U+1F600,
// four bytes in UTF-8. One unit that cannot be converted refuses the whole text, so 'a' followed
// by a lone surrogate gives null and not "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, StringFromUtf16,
    testing::Values(Utf16Case{{0}, 1, ""},
                    Utf16Case{{'a', 'b', 0}, 1, "ab"},
                    Utf16Case{{0xE9, 0x20AC, 0}, 1, "\xC3\xA9\xE2\x82\xAC"},
                    Utf16Case{{0xD83D, 0xDE00, 0}, 1, "\xF0\x9F\x98\x80"},      // a surrogate pair
                    Utf16Case{{'a', 0xD83D, 0}, 1, nullptr},                    // lone high surrogate at the end
                    Utf16Case{{0xD83D, 'a', 0}, 1, nullptr},                    // high surrogate without its pair
                    Utf16Case{{0xDE00, 0xD83D, 0}, 1, nullptr},                 // pair in the wrong order
                    Utf16Case{{0xDC00, 0}, 1, nullptr},                         // lone low surrogate
                    Utf16Case{{'a', 0xE9, 0x2122, 0}, 2, "a\x8E\xAA"},          // Mac Roman
                    Utf16Case{{0x4E2D, 0}, 2, nullptr},                         // CJK has no Mac Roman form
                    Utf16Case{{0xE9, 0}, 7, "\xC3\xA9"}));                      // any other encoding is UTF-8

// char16_t is a type of its own, distinct from uint16_t, so these calls need their own check
// against the same results.
TEST(StringFromUtf16Units, CharacterUnitTypesConvertAlike)
{
    struct Row
    {
        std::u16string units;
        int encoding;
        const char* expected;
    };
    const Row rows[] = {
        {u"", 1, ""},
        {u"a\u00E9\U0001F600", 1, "a\xC3\xA9\xF0\x9F\x98\x80"},
        {u"\u00E9\u2122", 2, "\x8E\xAA"},
        {u"\u4E2D", 2, nullptr},
        {std::u16string(1, char16_t(0xD800)), 1, nullptr},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Show(r.expected), Show(String(r.units.c_str(), r.encoding)));
    EXPECT_TRUE(String(static_cast<const char16_t*>(nullptr), 1).IsNull());

    // c_str() adds the terminator, so 99,999 characters fill exactly the 100,000 units that may be
    // examined.
    std::u16string longest(99999, u'x');
    EXPECT_EQ(99999u, String(longest.c_str(), 1).Length());
    std::vector<char16_t> tooLong(100001, u'x');
    // Puts the only zero at index 100,000, one past the last unit that counts, so the text is
    // refused outright and not cut.
    tooLong.back() = 0;
    EXPECT_TRUE(String(tooLong.data(), 1).IsNull());
}

TEST(StringFromUtf16Limits, TerminatorMustBeAmongTheFirst100000Units)
{
    EXPECT_TRUE(String(static_cast<const uint16_t*>(nullptr), 1).IsNull());

    // The zero sits at index 99,999, the last position where it is still accepted.
    const std::vector<uint16_t> longest = Units16(100000, 'x', 99999);
    const String s(longest.data(), 1);
    EXPECT_EQ(99999u, s.Length());

    // One unit more moves the terminator out of range, and the result is null.
    const std::vector<uint16_t> tooLong = Units16(100001, 'x', 100000);
    EXPECT_TRUE(String(tooLong.data(), 1).IsNull());
}

// Code points ending in a zero, with the UTF-8 expected from them; null where a value is not a
// valid character.
struct Utf32Case
{
    std::vector<uint32_t> codePoints;
    const char* expected;
};

class StringFromUtf32 : public testing::TestWithParam<Utf32Case>
{
};

TEST_P(StringFromUtf32, Converts)
{
    EXPECT_EQ(Show(GetParam().expected), Show(String(GetParam().codePoints.data())));
}

// The values sit on both sides of each change in UTF-8 length: 0x7F takes one byte, 0x80 and 0x7FF
// two, 0x800 and 0xFFFF three, 0x10000 and 0x10FFFF four. Surrogates and values above 0x10FFFF
// refuse the whole text.
INSTANTIATE_TEST_SUITE_P(Cases, StringFromUtf32,
                         testing::Values(Utf32Case{{0}, ""},
                                         Utf32Case{{'h', 'i', 0}, "hi"},
                                         Utf32Case{{0x7F, 0x80, 0x7FF, 0x800, 0}, "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80"},
                                         Utf32Case{{0xFFFF, 0x10000, 0x10FFFF, 0}, "\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
                                         Utf32Case{{0xD800, 0}, nullptr},
                                         Utf32Case{{'a', 0xDFFF, 0}, nullptr},
                                         Utf32Case{{0x110000, 0}, nullptr},
                                         Utf32Case{{0xFFFFFFFF, 0}, nullptr}));

TEST(StringFromUtf32Units, CharacterCodePointTypeConvertsAlike)
{
    EXPECT_EQ("", Show(String(U"")));
    EXPECT_EQ("a\xC3\xA9\xF0\x9F\x98\x80", Show(String(U"a\u00E9\U0001F600")));
    // Written as an array because a U"" literal cannot name a surrogate.
    const char32_t surrogate[] = {0xDFFF, 0};
    EXPECT_TRUE(String(surrogate).IsNull());
    EXPECT_TRUE(String(static_cast<const char32_t*>(nullptr)).IsNull());

    std::u32string longest(99999, U'x');
    EXPECT_EQ(99999u, String(longest.c_str()).Length());
    std::vector<char32_t> tooLong(100001, U'x');
    tooLong.back() = 0;
    EXPECT_TRUE(String(tooLong.data()).IsNull());
}

TEST(StringFromUtf32Limits, TerminatorMustBeAmongTheFirst100000CodePoints)
{
    EXPECT_TRUE(String(static_cast<const uint32_t*>(nullptr)).IsNull());

    // Each of these characters takes three bytes in UTF-8. The limit counts code points and not
    // output bytes, so the 299,997 bytes checked below are allowed.
    const std::vector<uint32_t> longest = Units32(100000, 0x4E2D, 99999);
    const String s(longest.data());
    EXPECT_EQ(99999u * 3, s.Length());

    const std::vector<uint32_t> tooLong = Units32(100001, 'x', 100000);
    EXPECT_TRUE(String(tooLong.data()).IsNull());
}

// --- to UTF-16 ------------------------------------------------------------------------------------

struct UnicodeCase
{
    // Bytes in the encoding named by the next field; a null pointer makes a null String.
    const char* text;
    int encoding;
    std::u16string expected;
};

class StringUnicode : public testing::TestWithParam<UnicodeCase>
{
};

TEST_P(StringUnicode, Converts)
{
    const UnicodeCase& c = GetParam();
    // The String is a temporary that is gone after this statement, so the array has to own its
    // units for the reads that follow.
    String::UnicodeArray units = String(c.text).Unicode(c.encoding);
    const std::u16string got =
        units ? std::u16string(reinterpret_cast<const char16_t*>(units.get()), String::UnicodeLength(units.get()))
              : u"<none>";
    EXPECT_EQ(c.expected, got);
}

// A null String converts to empty text, not to a failure. The same bytes C3 A9 give one character
// as UTF-8 and two as Mac Roman. Refused sequences include C0 AF, which would decode to 0x2F in
// two bytes where one is enough, and F4 90 80 80, which would decode to 0x110000.
INSTANTIATE_TEST_SUITE_P(Cases, StringUnicode,
                         testing::Values(UnicodeCase{nullptr, 1, u""},
                                         UnicodeCase{"", 1, u""},
                                         UnicodeCase{"abc", 1, u"abc"},
                                         UnicodeCase{"\xC3\xA9\xF0\x9F\x98\x80", 1, u"\u00E9\U0001F600"},
                                         UnicodeCase{"\x8E\xAA", 2, u"\u00E9\u2122"},          // Mac Roman
                                         UnicodeCase{"\xC3\xA9", 2, u"\u221A\u00A9"},          // UTF-8 bytes read as Mac Roman
                                         UnicodeCase{"a\xFF", 1, u"<none>"},                   // not UTF-8
                                         UnicodeCase{"\xC0\xAF", 1, u"<none>"},                // overlong '/'
                                         UnicodeCase{"\xED\xA0\x80", 1, u"<none>"},            // encoded surrogate
                                         UnicodeCase{"\xF4\x90\x80\x80", 1, u"<none>"},        // above U+10FFFF
                                         UnicodeCase{"\xE2\x82", 1, u"<none>"}));              // cut sequence

TEST(StringUnicodeLimits, AtMost100000Units)
{
    EXPECT_EQ(0u, String::UnicodeLength(nullptr));

    // Here 100,000 units of text are allowed, one more than the constructor from UTF-16 accepts,
    // since that one counts the terminator within its 100,000. The longest array produced here
    // therefore cannot be read back by it.
    const String exact(std::string(100000, 'x').c_str());
    String::UnicodeArray units = exact.Unicode();
    ASSERT_TRUE(units);
    EXPECT_EQ(100000u, String::UnicodeLength(units.get()));

    EXPECT_FALSE(String(std::string(100001, 'x').c_str()).Unicode());
    // Characters outside the basic plane take two units each.
    std::string astral;
    // 50,001 characters make 100,002 units, over the limit although the character count is only
    // half of it.
    for (int i = 0; i < 50001; ++i)
        astral += "\xF0\x9F\x98\x80";
    EXPECT_FALSE(String(astral.c_str()).Unicode());
}

TEST(StringUnicodeLimits, RoundTripsThroughUtf16)
{
    // The literal is split after \x9F because a hex escape takes every hex digit that follows, and
    // the letter e is one.
    const String text("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80");
    String::UnicodeArray units = text.Unicode();
    ASSERT_TRUE(units);
    EXPECT_EQ(Show(text), Show(String(units.get(), 1)));
    EXPECT_EQ(u"Gr\u00FC\u00DFe \u20AC \U0001F600", Utf16Of(text));
}

TEST(StringUnicodeLimits, EveryMacRomanByteRoundTrips)
{
    std::string all;
    // Starts at 1 because a zero byte would end the text at once, which leaves 255 bytes.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    String::UnicodeArray units = String(all.c_str()).Unicode(String::kEncodingMacRoman);
    ASSERT_TRUE(units);
    // One unit for each byte: every Mac Roman byte stands for a single character of the basic
    // plane, so none needs a pair.
    EXPECT_EQ(255u, String::UnicodeLength(units.get()));
    EXPECT_EQ(all, Show(String(units.get(), String::kEncodingMacRoman)));
}

// --- platform text --------------------------------------------------------------------------------

struct PlatformCase
{
    std::string text;
    // True when the text must come back as a null String.
    bool null;
};

class StringFromPlatform : public testing::TestWithParam<PlatformCase>
{
};

// Both entry points must agree on every row: FromPlatform only reads its argument, while
// TakePlatform gets a g_strdup copy that it has to free.
TEST_P(StringFromPlatform, KeepsValidUtf8AndRefusesTheRest)
{
    const PlatformCase& c = GetParam();
    const String s = String::FromPlatform(c.text.c_str());
    EXPECT_EQ(c.null, s.IsNull());
    if (!c.null)
    {
        EXPECT_EQ(c.text, Show(s));
    }
    // The owning form frees what it is given (the sanitizer would report a leak otherwise).
    EXPECT_EQ(Show(s), Show(String::TakePlatform(g_strdup(c.text.c_str()))));
}

// Empty platform text gives null, unlike String(""). 1,000,000 bytes are kept and 1,000,001
// refused. The last row is too long on either count, with 2,000,004 bytes or 1,000,002 UTF-16
// units.
INSTANTIATE_TEST_SUITE_P(Cases, StringFromPlatform,
                         testing::Values(PlatformCase{"", true},
                                         PlatformCase{"plain", false},
                                         PlatformCase{"\xE4\xB8\xAD\xF0\x9F\x98\x80", false},
                                         PlatformCase{"bad \xFF byte", true},
                                         PlatformCase{"\xC1\xBF", true},
                                         PlatformCase{std::string(1000000, 'x'), false},
                                         PlatformCase{std::string(1000001, 'x'), true},
                                         // 250,000 characters of two UTF-16 units each: 500,000 units
                                         PlatformCase{[] { std::string s; for (int i = 0; i < 250000; ++i) s += "\xF0\x9F\x98\x80"; return s; }(), false},
                                         PlatformCase{[] { std::string s; for (int i = 0; i < 500001; ++i) s += "\xF0\x9F\x98\x80"; return s; }(), true}));

TEST(StringFromPlatformNull, NullPointerGivesNull)
{
    EXPECT_TRUE(String::FromPlatform(nullptr).IsNull());
    EXPECT_TRUE(String::TakePlatform(nullptr).IsNull());
}

TEST(StringValue, EolIsLineFeed)
{
    EXPECT_EQ("\n", Show(String::EOL()));
}

// --- character categories -------------------------------------------------------------------------

namespace {

// GLib's numbering of the Unicode general categories, mapped to ours.
CharCategory FromGLib(GUnicodeType t)
{
    // There is no default label, so a compiler that checks switches over enums can report a GLib
    // category that has no case.
    switch (t)
    {
    case G_UNICODE_CONTROL: return CharCategory::Other_Control;
    case G_UNICODE_FORMAT: return CharCategory::Other_Format;
    case G_UNICODE_UNASSIGNED: return CharCategory::Other_NotAssigned;
    case G_UNICODE_PRIVATE_USE: return CharCategory::Other_PrivateUse;
    case G_UNICODE_SURROGATE: return CharCategory::Other_Surrogate;
    case G_UNICODE_LOWERCASE_LETTER: return CharCategory::Letter_Lowercase;
    case G_UNICODE_MODIFIER_LETTER: return CharCategory::Letter_Modifier;
    case G_UNICODE_OTHER_LETTER: return CharCategory::Letter_Other;
    case G_UNICODE_TITLECASE_LETTER: return CharCategory::Letter_Titlecase;
    case G_UNICODE_UPPERCASE_LETTER: return CharCategory::Letter_Uppercase;
    case G_UNICODE_SPACING_MARK: return CharCategory::Mark_SpacingCombining;
    case G_UNICODE_ENCLOSING_MARK: return CharCategory::Mark_Enclosing;
    case G_UNICODE_NON_SPACING_MARK: return CharCategory::Mark_NonSpacing;
    case G_UNICODE_DECIMAL_NUMBER: return CharCategory::Number_DecimalDigit;
    case G_UNICODE_LETTER_NUMBER: return CharCategory::Number_Letter;
    case G_UNICODE_OTHER_NUMBER: return CharCategory::Number_Other;
    case G_UNICODE_CONNECT_PUNCTUATION: return CharCategory::Punctuation_Connector;
    case G_UNICODE_DASH_PUNCTUATION: return CharCategory::Punctuation_Dash;
    case G_UNICODE_CLOSE_PUNCTUATION: return CharCategory::Punctuation_Close;
    case G_UNICODE_FINAL_PUNCTUATION: return CharCategory::Punctuation_FinalQuote;
    case G_UNICODE_INITIAL_PUNCTUATION: return CharCategory::Punctuation_InitialQuote;
    case G_UNICODE_OTHER_PUNCTUATION: return CharCategory::Punctuation_Other;
    case G_UNICODE_OPEN_PUNCTUATION: return CharCategory::Punctuation_Open;
    case G_UNICODE_CURRENCY_SYMBOL: return CharCategory::Symbol_Currency;
    case G_UNICODE_MODIFIER_SYMBOL: return CharCategory::Symbol_Modifier;
    case G_UNICODE_MATH_SYMBOL: return CharCategory::Symbol_Math;
    case G_UNICODE_OTHER_SYMBOL: return CharCategory::Symbol_Other;
    case G_UNICODE_LINE_SEPARATOR: return CharCategory::Separator_Line;
    case G_UNICODE_PARAGRAPH_SEPARATOR: return CharCategory::Separator_Paragraph;
    case G_UNICODE_SPACE_SEPARATOR: return CharCategory::Separator_Space;
    }
    // Reached only for a value that none of the cases names.
    return CharCategory::NoCategory;
}

} // namespace

TEST(StringCharCategory, EveryByteHasTheCategoryOfItsLatin1CodePoint)
{
    // Latin-1 bytes have the same numbers as the first 256 code points, so GLib can be asked about
    // b directly: byte 0xE9 is compared with U+00E9. The casts to int make a mismatch print as
    // numbers.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(static_cast<int>(FromGLib(g_unichar_type(static_cast<gunichar>(b)))),
                  static_cast<int>(String::GetCharCategory(static_cast<unsigned char>(b))))
            << "byte 0x" << std::hex << b;
}

TEST(StringCharCategory, NumberBytesAreTheDigitsAndTheLatin1Numbers)
{
    std::vector<int> numbers;
    for (int b = 0; b < 256; ++b)
        if (IsNumberCategory(String::GetCharCategory(static_cast<unsigned char>(b))))
            numbers.push_back(b);
    // In ascending order, as the loop finds them. Besides the ten digits these are the
    // superscripts two, three and one and the three fractions, so a number category does not imply
    // a decimal digit.
    const std::vector<int> expected = {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38,
                                       0x39, 0xB2, 0xB3, 0xB9, 0xBC, 0xBD, 0xBE};
    EXPECT_EQ(expected, numbers);
}

TEST(StringCharCategory, SampleBytesByNumber)
{
    struct Row
    {
        unsigned char byte;
        int category;
    };
    // Fixes the numeric values of the categories. The tests above compare enumerators by name and
    // would still pass if the enum were reordered; here '7' must stay 4 and 0xBD must stay 6.
    const Row rows[] = {{'7', 4}, {0xBD, 6}, {' ', 7}, {0xA0, 7}, {'\n', 10}, {0x85, 10}, {'A', 15},
                        {'z', 16}, {0xAA, 19}, {'_', 20}, {'-', 21}, {'(', 22}, {']', 23}, {0xAB, 24},
                        {0xBB, 25}, {'!', 26}, {'+', 27}, {'$', 28}, {'^', 29}, {0xA9, 30}};
    for (const Row& r : rows)
        EXPECT_EQ(r.category, static_cast<int>(String::GetCharCategory(r.byte))) << "byte " << int(r.byte);
}

// --- locale -------------------------------------------------------------------------------------

TEST(StringLocale, SeparatorCanBeSetForTheProcess)
{
    DecimalSeparatorScope scope(',');
    // Shows that constructing the scope has already set the comma; the setter then replaces it
    // while the scope is still alive.
    EXPECT_EQ(',', String::GetLocaleDecimalSeparator());
    String::SetLocaleDecimalSeparator('.');
    EXPECT_EQ('.', String::GetLocaleDecimalSeparator());
}

TEST(StringLocale, RestoreNumericLocalePutsCBack)
{
    std::setlocale(LC_NUMERIC, "C.UTF-8");
    String::RestoreNumericLocale();
    // With a null second argument setlocale only reports the current locale and changes nothing.
    EXPECT_STREQ("C", std::setlocale(LC_NUMERIC, nullptr));
}
