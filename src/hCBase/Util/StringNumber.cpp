#include "Util/String.h"

#include "Util/StringBuffer.h"
#include "Util/Utf.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <limits>
#include <string>

using StringDetail::IsWhiteSpace;

namespace {

// The decimal point strtod and printf use: that of the process's numeric locale.
char ProcessDecimalPoint()
{
    const char* radix = nl_langinfo(RADIXCHAR);
    if (!radix || !radix[0])
        return '.';
    return radix[0];
}

int DigitValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 36;
}

// Full-width and other East Asian forms of the characters of a number.
bool MapWideNumberChars(String& text, char decimalPoint)
{
    String::UnicodeArray units = text.Unicode(String::kEncodingUTF8);
    if (!units)
        return false;
    for (uint16_t* u = units.get(); *u; ++u)
    {
        if (*u == 0x2212 || *u == 0xFF0D)
            *u = '-';
        else if (*u == 0x3002 || *u == 0xFF0E)
            *u = static_cast<unsigned char>(decimalPoint);
        else if (*u >= 0xFF10 && *u <= 0xFF19)
            *u = static_cast<uint16_t>('0' + (*u - 0xFF10));
    }
    text = String(units.get(), String::kEncodingUTF8);
    return !text.IsNull();
}

struct ParsedInteger
{
    bool valid;
    bool negative;
    unsigned long long magnitude;
};

ParsedInteger ParseMagnitude(const String& normalized, int base, bool allowMinus, unsigned long long max)
{
    ParsedInteger r = {false, false, 0};
    if (base < 2 || base > 36)
        return r;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(normalized.c_str());
    while (*p && IsWhiteSpace(*p))
        ++p;
    if (!*p)
        return r;
    if (*p == '-' && allowMinus)
    {
        r.negative = true;
        ++p;
    }
    else if (*p == '+')
        ++p;
    if (!*p || DigitValue(*p) >= base)
        return r;
    const unsigned long long b = static_cast<unsigned long long>(base);
    unsigned long long value = 0;
    for (int digit; *p && (digit = DigitValue(*p)) < base; ++p)
    {
        const unsigned long long d = static_cast<unsigned long long>(digit);
        if (value > max / b || (value == max / b && d > max % b))
            return r;
        value = value * b + d;
    }
    while (*p && IsWhiteSpace(*p))
        ++p;
    if (*p)
        return r;
    r.valid = true;
    r.magnitude = value;
    return r;
}

// Eight ASCII digits read at once (bytes in little-endian order): each byte within '0' to '9'.
bool AreEightDigits(uint64_t chunk)
{
    return (chunk & 0xF0F0F0F0F0F0F0F0ull) == 0x3030303030303030ull &&
           ((chunk + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) == 0x3030303030303030ull;
}

// Their value: pairs, then quads, then the eight, each step one multiplication.
uint32_t EightDigitsValue(uint64_t chunk)
{
    chunk -= 0x3030303030303030ull;
    chunk = chunk * 10 + (chunk >> 8);
    chunk = ((chunk & 0x000000FF000000FFull) * 0x000F424000000064ull +
             ((chunk >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull) >> 32;
    return static_cast<uint32_t>(chunk);
}

// std::from_chars in base 10 on NUL-terminated bytes, for the texts of every layout file and readout:
// nineteen digits cannot overflow 64 bits, so only the digits beyond them are checked one by one.
template <typename U>
std::from_chars_result ReadDecimal(const char* p, const char* end, U& magnitude)
{
    const char* const first = p;
    uint64_t value = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint64_t chunk;
    if (end - p >= 8 && (std::memcpy(&chunk, p, 8), AreEightDigits(chunk)))
    {
        value = EightDigitsValue(chunk);
        p += 8;
    }
#endif
    unsigned int digit = 0;
    while (p - first < 19 && (digit = static_cast<unsigned char>(*p) - unsigned('0')) < 10u)
    {
        value = value * 10u + digit;
        ++p;
    }
    bool overflow = false;
    for (; (digit = static_cast<unsigned char>(*p) - unsigned('0')) < 10u; ++p)
        overflow = overflow || __builtin_mul_overflow(value, 10u, &value) || __builtin_add_overflow(value, digit, &value);
    if (p == first)
        return std::from_chars_result{first, std::errc::invalid_argument};
    if (overflow || value > std::numeric_limits<U>::max())
        return std::from_chars_result{p, std::errc::result_out_of_range};
    magnitude = static_cast<U>(value);
    return std::from_chars_result{p, std::errc()};
}

// A byte that no integer text may hold: neither white space, a sign, a digit of any base, a zero byte
// nor part of a multi-byte character.
bool IsForeignToIntegers(unsigned char c)
{
    return c < 0x80 && c != 0 && !IsWhiteSpace(c) && c != '+' && c != '-' && DigitValue(c) == 36;
}

enum class Quick
{
    Empty,
    Number,
    Invalid,
    // The text holds a byte beyond ASCII (a full-width digit or sign may be mapped): normalise first.
    Undecided
};

// An integer read straight from the NUL-terminated bytes, with the result normalisation would give.
// Normalising trims, cuts the text at its first zero byte (so nothing after one counts here either),
// and makes '.', ',' and the user's separator the process's decimal point; while the separator is a
// byte foreign to integers, a text those replacements would touch is no integer here, and whether the
// decimal point would make it one is left to the full path.
template <typename U>
Quick ParseQuickly(const String& text, int base, bool allowMinus, bool& negative, U& magnitude)
{
    const char* p = text.c_str();
    const char* const end = p + text.Length();
    const char separator = String::GetLocaleDecimalSeparator();
    if (!IsForeignToIntegers(static_cast<unsigned char>(separator)))
        return Quick::Undecided;
    while (IsWhiteSpace(static_cast<unsigned char>(*p)))
        ++p;
    if (*p == 0)
        return Quick::Empty;
    if (base < 2 || base > 36)
        return Quick::Invalid;
    negative = false;
    if (*p == '-' && allowMinus)
    {
        negative = true;
        ++p;
    }
    else if (*p == '+')
    {
        ++p;
    }
    const std::from_chars_result read =
        base == 10 ? ReadDecimal(p, end, magnitude) : std::from_chars(p, p + std::strlen(p), magnitude, base);
    if (read.ec == std::errc::result_out_of_range)
        return Quick::Invalid;
    p = read.ptr;
    if (read.ec == std::errc())
    {
        while (IsWhiteSpace(static_cast<unsigned char>(*p)))
            ++p;
        if (*p == 0)
            return Quick::Number;
    }
    if (*p == 0)
        return Quick::Invalid;
    // A byte beyond ASCII may be a full-width digit or sign, a decimal point character may become one.
    const unsigned char stop = static_cast<unsigned char>(*p);
    if (stop >= 0x80 || stop == '.' || stop == ',' || stop == static_cast<unsigned char>(separator))
        return Quick::Undecided;
    return Quick::Invalid;
}

template <typename T>
checked_value<T> ParseUnsigned(const String& text, int base)
{
    T quick = 0;
    bool negative = false;
    switch (ParseQuickly<T>(text, base, false, negative, quick))
    {
    case Quick::Empty:
    case Quick::Invalid:
        return checked_value<T>();
    case Quick::Number:
        return quick;
    case Quick::Undecided:
        break;
    }
    String normalized;
    if (!text.NormalizeNumberInto(normalized) || normalized.IsEmpty())
        return checked_value<T>();
    const ParsedInteger r = ParseMagnitude(normalized, base, false, std::numeric_limits<T>::max());
    if (!r.valid)
        return checked_value<T>();
    return static_cast<T>(r.magnitude);
}

template <typename T>
checked_value<T> ParseSigned(const String& text, int base)
{
    typedef typename std::make_unsigned<T>::type U;
    const unsigned long long limit = static_cast<unsigned long long>(std::numeric_limits<T>::max());
    U quick = 0;
    bool negative = false;
    switch (ParseQuickly<U>(text, base, true, negative, quick))
    {
    case Quick::Empty:
        return T(0);
    case Quick::Invalid:
        return checked_value<T>();
    case Quick::Number:
        if (quick > limit + (negative ? 1 : 0))
            return checked_value<T>();
        return static_cast<T>(negative ? static_cast<U>(0u - quick) : quick);
    case Quick::Undecided:
        break;
    }
    String normalized;
    if (!text.NormalizeNumberInto(normalized))
        return checked_value<T>();
    if (normalized.IsEmpty())
        return T(0);
    const ParsedInteger r = ParseMagnitude(normalized, base, true, std::numeric_limits<U>::max());
    if (!r.valid)
        return checked_value<T>();
    if (r.magnitude > limit + (r.negative ? 1 : 0))
        return checked_value<T>();
    if (!r.negative)
        return static_cast<T>(r.magnitude);
    // Negate in unsigned arithmetic so that the smallest value needs no special case.
    return static_cast<T>(static_cast<U>(0u - static_cast<U>(r.magnitude)));
}

} // namespace

bool String::NormalizeNumberInto(String& out) const
{
    out = *this;
    if (IsEmpty())
        return true;
    const char point = ProcessDecimalPoint();
    if (point != '.')
        out = out.Trimmed().Replace('.', point);
    if (point != ',')
        out = out.Trimmed().Replace(',', point);
    const char separator = GetLocaleDecimalSeparator();
    if (separator != point)
        out = out.Trimmed().Replace(separator, point);

    const char* bytes = out.c_str();
    bool wide = false;
    for (const char* b = bytes; *b; ++b)
        if (static_cast<unsigned char>(*b) >= 0x80)
            wide = true;
    if (wide && !MapWideNumberChars(out, point))
    {
        out = String("");
        return false;
    }
    return true;
}

String String::NormalizeNumber() const
{
    String out;
    NormalizeNumberInto(out);
    return out;
}

checked_value<unsigned long long> String::ToUInt64(int base) const
{
    return ParseUnsigned<unsigned long long>(*this, base);
}

checked_value<long long> String::ToInt64(int base) const
{
    return ParseSigned<long long>(*this, base);
}

checked_value<unsigned int> String::ToUInt(int base) const
{
    return ParseUnsigned<unsigned int>(*this, base);
}

checked_value<int> String::ToInt(int base) const
{
    return ParseSigned<int>(*this, base);
}

checked_value<unsigned short> String::ToUShort(int base) const
{
    return ParseUnsigned<unsigned short>(*this, base);
}

checked_value<short> String::ToShort(int base) const
{
    return ParseSigned<short>(*this, base);
}

checked_value<double> String::ToDouble() const
{
    if (IsEmpty())
        return checked_value<double>();
    String normalized;
    if (!NormalizeNumberInto(normalized))
        return checked_value<double>();
    const char* text = normalized.c_str();
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end != text + std::strlen(text))
        return checked_value<double>();
    return value;
}

checked_value<float> String::ToFloat() const
{
    const checked_value<double> d = ToDouble();
    if (!d.IsValid())
        return checked_value<float>();
    const double v = d.GetValue();
    // Rounding to nearest takes a double up to half a float step above FLT_MAX down to FLT_MAX (so
    // the printed FLT_MAX reads back as itself); from that midpoint on the float is infinite.
    const double kFloatOverflow = 0x1.ffffffp127;
    if (std::isfinite(v) && std::fabs(v) >= kFloatOverflow)
        return v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

checked_value<float> String::ToFloatNoNaN() const
{
    const checked_value<float> f = ToFloat();
    if (f.IsValid() && std::isnan(f.GetValue()))
        return checked_value<float>();
    return f;
}
