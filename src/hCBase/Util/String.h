#pragma once

#include "Util/CharCategory.h"
#include "Util/CheckedValue.h"
#include "Util/Types.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// The one text type of the system: UTF-8 bytes in a shared, reference-counted buffer. Copies share
// the buffer and never write into it; every change gives this String a buffer of its own.
//
// A String is either null (no buffer), empty (a buffer of length 0) or holds text. Every reader
// treats null as the empty text. Positions and lengths are byte counts. The bytes may hold zero
// bytes inside the length; c_str() then ends the visible text at the first of them.
class String
{
public:
    // A shared, NUL-terminated array of UTF-16 units (see Unicode()). Empty when conversion failed.
    typedef std::shared_ptr<uint16_t[]> UnicodeArray;

    enum
    {
        kEncodingUTF8 = 1,
        kEncodingMacRoman = 2
    };

    // --- construction -----------------------------------------------------------------------
    String() : m_pBuffer(nullptr) {}
    String(std::nullptr_t) : m_pBuffer(nullptr) {}
    // Null for a null pointer, empty for "", else a copy of the bytes up to the NUL.
    String(const char* text);
    // The bytes up to the first zero byte or maxLength, whichever comes first; null for a null
    // pointer, empty when the first byte is 0 or maxLength is 0.
    String(const char* bytes, uint32_t maxLength);
    String(const char* bytes, int maxLength);
    String(const char* bytes, unsigned long maxLength);
    // A difference of two pointers; negative means no maximum, as with the int form.
    String(const char* bytes, long maxLength);
    // NUL-terminated UTF-16 (at most 99,999 units before the terminator), converted to UTF-8, or to
    // Mac Roman bytes when encoding is kEncodingMacRoman. Null when the text is too long, holds an
    // unpaired surrogate or (Mac Roman) a character the encoding lacks.
    String(const uint16_t* units, int encoding);
    String(const char16_t* units, int encoding);
    // NUL-terminated UTF-32 little-endian code points (at most 99,999), converted to UTF-8. Null when
    // too long or when a code point is a surrogate or above U+10FFFF.
    explicit String(const uint32_t* codePoints);
    explicit String(const char32_t* codePoints);

    String(const String& other);
    String(String&& other) noexcept;
    ~String();

    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    // A new buffer; a null pointer gives null.
    String& operator=(const char* text);

    // Text handed over by the platform layer (GLib/GTK hand out UTF-8). Null for a null pointer, an
    // empty text, a text of more than 1,000,000 UTF-16 units, or one that is not valid UTF-8.
    static String FromPlatform(const char* utf8);
    // As FromPlatform, and frees the text with g_free (for the platform's newly allocated texts).
    static String TakePlatform(char* utf8);

    // --- accessors ----------------------------------------------------------------------------
    uint32_t Length() const;
    bool IsNull() const { return m_pBuffer == nullptr; }
    bool IsEmpty() const { return Length() == 0; }
    // The NUL-terminated bytes (a static empty text for null); valid while this String keeps its buffer.
    const char* c_str() const;
    // The byte at index, 0 past the end.
    char At(uint32_t index) const;

    // --- conversions --------------------------------------------------------------------------
    // The text as NUL-terminated UTF-16 (bytes read as Mac Roman for kEncodingMacRoman, else as
    // UTF-8). Null and empty give {0}; text that does not convert or needs more than 100,000 units
    // gives an empty handle: callers test it before use.
    UnicodeArray Unicode(int encoding = kEncodingUTF8) const;
    // Units before the terminating 0; 0 for a null pointer.
    static uint32_t UnicodeLength(const uint16_t* units);
    static String EOL();

    // Makes this String the only holder of a buffer of at least index + 1 bytes (lengthened with zero
    // bytes when needed) and returns its bytes, so that the byte at index can be stored in place.
    char* MakeWritable(uint32_t index);

    // --- character categories and locale ------------------------------------------------------
    // Unicode general category of a byte read as a Latin-1 code point.
    static CharCategory GetCharCategory(unsigned char byte);

    // The user's decimal separator byte: the first byte of the user locale's radix character when it
    // is ASCII, '.' otherwise. Read once from the environment's locale on first use.
    static char GetLocaleDecimalSeparator();
    // Sets the separator for the whole process. For start-up code and tests only: every formatter
    // and parser reads it, so change it before other threads use String.
    static void SetLocaleDecimalSeparator(char separator);
    // Puts LC_NUMERIC back to "C". Call on the main thread right after any toolkit start-up (gtk_init
    // and friends set the numeric locale from the environment, which would change printf and strtod),
    // before other threads run.
    static void RestoreNumericLocale();

    // --- placeholders and number formatting ---------------------------------------------------
    // Fills the first occurrence of the lowest-numbered placeholder "%0".."%9" with the argument;
    // without a placeholder the argument is appended. The format itself is unchanged.
    String Arg(const String& argument) const;
    String Arg(const char* argument) const;
    String Arg(char argument) const;
    // Base 16 writes the 32 bits as an unsigned number; other bases write a signed number.
    String Arg(int value, int base = 10, checked_value<unsigned int> width = checked_value<unsigned int>()) const;
    String Arg(unsigned int value, int base = 10, checked_value<unsigned int> width = checked_value<unsigned int>()) const;
    // long and unsigned long are written from their low 32 bits.
    String Arg(long value, int base = 10, checked_value<unsigned int> width = checked_value<unsigned int>()) const;
    String Arg(unsigned long value, int base = 10, checked_value<unsigned int> width = checked_value<unsigned int>()) const;
    String Arg(short value, int base = 10, checked_value<unsigned int> width = checked_value<unsigned int>()) const;
    String Arg(unsigned short value, int base = 10, checked_value<unsigned int> width = checked_value<unsigned int>()) const;
    // 64-bit values: decimal, or hexadecimal (two's complement for negative values) for base 16.
    String Arg(long long value, int base = 10, checked_value<unsigned int> width = checked_value<unsigned int>()) const;
    String Arg(unsigned long long value, int base = 10, checked_value<unsigned int> width = checked_value<unsigned int>()) const;
    // decimals -1: printf's default precision; format: 'e', 'E', 'f', 'F', 'g' or 'G' (else 'f').
    String Arg(float value, int decimals = -1, checked_value<char> format = checked_value<char>()) const;
    String Arg(double value, int decimals = -1, checked_value<char> format = checked_value<char>()) const;
    String Arg(long double value, int decimals = -1, checked_value<char> format = checked_value<char>()) const;
    // Fills the format's placeholders with all the arguments in one pass, in the order a chain of Arg
    // calls would (the first argument takes the first occurrence of the lowest-numbered placeholder,
    // and so on); arguments beyond the placeholders are appended. The texts put in are never scanned
    // again, so an argument holding "%2" or "100%" stays as it is: use it for texts from outside.
    String Args(std::initializer_list<String> arguments) const;

    // Number texts: digits "0-9A-Z", bases 2 to 36 (another base gives decimal), width pads with
    // "0" after the sign. The int forms are signed in every base.
    static String FromNumber(int value, int base = 10, checked_value<unsigned int> width = checked_value<unsigned int>());
    static String FromNumber(unsigned int value, int base = 10, checked_value<unsigned int> width = checked_value<unsigned int>());
    static String FromNumber(long value, int base = 10, checked_value<unsigned int> width = checked_value<unsigned int>());
    static String FromNumber(unsigned long value, int base = 10, checked_value<unsigned int> width = checked_value<unsigned int>());
    static String FromNumber(long long value, int base = 10, checked_value<unsigned int> width = checked_value<unsigned int>());
    static String FromNumber(unsigned long long value, int base = 10, checked_value<unsigned int> width = checked_value<unsigned int>());
    static String FromNumber(float value, int decimals = -1, checked_value<char> format = checked_value<char>());
    static String FromNumber(double value, int decimals = -1, checked_value<char> format = checked_value<char>());

    // --- substrings ---------------------------------------------------------------------------
    String Left(uint32_t n) const;
    // Null for a start at or past the end; an absent count runs to the end.
    String Mid(uint32_t start, checked_value<unsigned int> count = checked_value<unsigned int>()) const;
    String Right(uint32_t n) const;
    // The text strictly between the first c at or after start and the next c.
    String Between(char c, uint32_t start = 0) const;

    // --- search -------------------------------------------------------------------------------
    checked_value<unsigned int> Find(char c, uint32_t start = 0, bool caseSensitive = true) const;
    // An empty pattern is found at start.
    checked_value<unsigned int> Find(const char* pattern, uint32_t start = 0, bool caseSensitive = true) const;
    checked_value<unsigned int> Find(const String& pattern, uint32_t start = 0, bool caseSensitive = true) const;
    // The last c at or before start (absent: the last byte).
    checked_value<unsigned int> ReverseFind(char c, checked_value<unsigned int> start = checked_value<unsigned int>(),
                                            bool caseSensitive = true) const;
    bool StartsWith(const String& prefix, bool caseSensitive = true) const;
    bool EndsWith(const String& suffix, bool caseSensitive = true) const;

    // --- comparison (byte-wise, as NUL-terminated texts; null reads as empty) -------------------
    bool operator==(const String& other) const;
    bool operator==(const char* other) const;
    bool operator!=(const String& other) const { return !(*this == other); }
    bool operator!=(const char* other) const { return !(*this == other); }
    bool operator<(const String& other) const;
    bool operator<(const char* other) const;
    bool operator<=(const String& other) const;
    bool operator<=(const char* other) const;

    // --- editing ------------------------------------------------------------------------------
    // Appending null or empty changes nothing; appending to null or empty shares other's buffer.
    void Append(const String& other);
    void Append(char c);
    String& operator+=(const String& other);
    String& operator+=(const char* other);
    String& operator+=(char c);
    String operator+(const char* other) const;
    String operator+(const String& other) const;

    // Left(position) + s + Mid(position); past the end appends.
    void Insert(uint32_t position, const String& s);
    // Removes count bytes (absent: to the end) from position.
    void Remove(uint32_t position, checked_value<unsigned int> count = checked_value<unsigned int>());
    // Resize(n, true) when n is below the length.
    void Truncate(uint32_t n);
    // Shortens to n bytes or lengthens with zero bytes. With utf8 set, a UTF-8 sequence cut at the
    // end is overwritten with zero bytes (the length stays n).
    void Resize(uint32_t n, bool utf8);

    // Every occurrence of from replaced by to, left to right, not overlapping. Null when nothing is
    // left.
    String Replace(const String& from, const String& to) const;
    // A copy of the NUL-terminated text with every byte from set to to.
    String Replace(char from, char to) const;
    String ToLower() const;
    String ToUpper() const;
    // White space is the bytes 9 to 13 and 32.
    String Trimmed() const;
    String Simplified() const;
    // k separators always give k + 1 pieces, empty ones kept.
    void Split(char separator, std::vector<String>& out) const;
    static String Join(const String& separator, const std::vector<String>& parts);

    // --- number parsing -----------------------------------------------------------------------
    // Integers: white space around, one sign (unsigned: '+' only), digits of the base (2 to 36).
    // An empty text gives a valid 0 to the signed parsers and is invalid to the unsigned ones.
    // Text that is not valid UTF-8 is invalid.
    checked_value<unsigned long long> ToUInt64(int base = 10) const;
    checked_value<long long> ToInt64(int base = 10) const;
    checked_value<unsigned int> ToUInt(int base = 10) const;
    checked_value<int> ToInt(int base = 10) const;
    checked_value<unsigned short> ToUShort(int base = 10) const;
    checked_value<short> ToShort(int base = 10) const;
    // Floating point: the whole normalised text must be a number; '.', ',' and the locale decimal
    // separator all read as the decimal point.
    checked_value<double> ToDouble() const;
    checked_value<float> ToFloat() const;
    checked_value<float> ToFloatNoNaN() const;

    // The text the parsers read: trimmed, with every decimal point character made the C locale's,
    // and full-width digits, signs and stops made ASCII. Empty when the text is not valid UTF-8.
    String NormalizeNumber() const;
    // As NormalizeNumber; false (and an empty text) when the text is not valid UTF-8 or too long to
    // map, which every parser treats as invalid.
    bool NormalizeNumberInto(String& out) const;

private:
    class Buffer;

    explicit String(Buffer* buffer) : m_pBuffer(buffer) {}
    static String FromBytes(const char* bytes, size_t length);
    // Arg on a format that is not empty: the argument's bytes in place of the lowest placeholder.
    String FillPlaceholder(const char* argument, uint32_t argumentLength) const;
    String ArgText(const std::string& text) const;
    void Release();

    Buffer* m_pBuffer;
};

String operator+(const char* text, const String& s);
inline bool operator==(const char* text, const String& s) { return s == text; }
inline bool operator!=(const char* text, const String& s) { return !(s == text); }
