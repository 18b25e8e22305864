/*
 * Turns numbers into text and puts arguments into formats with placeholders %0 to %9. Each Arg
 * call fills one placeholder, the leftmost of the lowest digit present, so a chain of calls works
 * through the format; an argument that finds none is appended. Integers pass through the Format
 * helpers and ArgText to FillPlaceholder, while floating-point values become a String first. Args
 * does the work of a chain in one pass and one allocation, but does not look for placeholders
 * inside the arguments. FromNumber uses the same helpers without a format.
 */
#include "Util/String.h"

#include "Util/StringBuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Indexed by a remainder below the base, so its 36 entries set the largest base Format32 accepts.
const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Number texts are built as std::string: they fit its inline storage, so a number put into a format
// costs no allocation of its own.
void PadWithZeros(std::string& digits, const checked_value<unsigned int>& width)
{
    // The width is a minimum; longer numbers are not cut. The text must not carry a sign, or the
    // zeros would land in front of it.
    if (width.IsValid() && digits.size() < width.GetValue())
        digits.insert(0, width.GetValue() - digits.size(), '0');
}

// Writes digits in base, zero-padded to width, with the sign in front and not counted: 255 in base
// 16 with width 4 gives "00FF", and -5 in base 10 with width 3 gives "-005".
std::string Format32(uint32_t magnitude, bool negative, int base, const checked_value<unsigned int>& width)
{
    // An unsupported base falls back to decimal, which also rules out a division by zero.
    if (base < 2 || base > 36)
        base = 10;
    // Base 2 is the longest case: 32 digits for 32 bits.
    char reversed[32];
    size_t count = 0;
    // Runs at least once, so zero prints as "0" and not as an empty text.
    do
    {
        reversed[count++] = kDigits[magnitude % static_cast<uint32_t>(base)];
        magnitude /= static_cast<uint32_t>(base);
    } while (magnitude != 0);
    const size_t padding = width.IsValid() && width.GetValue() > count ? width.GetValue() - count : 0;
    // Filled with '0' from the start, so the padding is already in place and the writer only steps
    // over it.
    std::string digits((negative ? 1 : 0) + padding + count, '0');
    char* out = &digits[0];
    if (negative)
        *out++ = '-';
    out += padding;
    while (count != 0)
        *out++ = reversed[--count];
    return digits;
}

std::string FormatSigned32(int value, int base, const checked_value<unsigned int>& width)
{
    // The magnitude is taken in unsigned arithmetic, so the smallest int needs no special case.
    const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    return Format32(magnitude, value < 0, base, width);
}

std::string FormatUnsigned32(unsigned int value, int base, const checked_value<unsigned int>& width)
{
    return Format32(value, false, base, width);
}

std::string Format64(std::string text, const checked_value<unsigned int>& width)
{
    if (width.IsValid())
    {
        // The sign is taken off while padding and put back after it: "-5" with width 3 goes
        // through "005" to "-005".
        const bool negative = !text.empty() && text[0] == '-';
        if (negative)
            text.erase(0, 1);
        PadWithZeros(text, width);
        if (negative)
            text.insert(0, 1, '-');
    }
    return text;
}

// Supports base 16 and decimal; any other base prints decimal. Hexadecimal shows the 64-bit
// pattern without a sign, so -1 gives sixteen F digits.
std::string FormatSigned64(long long value, int base, const checked_value<unsigned int>& width)
{
    char buffer[4096];
    if (base == 16)
        std::snprintf(buffer, sizeof(buffer), "%llX", static_cast<unsigned long long>(value));
    else
        std::snprintf(buffer, sizeof(buffer), "%lld", value);
    return Format64(buffer, width);
}

std::string FormatUnsigned64(unsigned long long value, int base, const checked_value<unsigned int>& width)
{
    char buffer[4096];
    std::snprintf(buffer, sizeof(buffer), base == 16 ? "%llX" : "%llu", value);
    return Format64(buffer, width);
}

// Prints through a printf conversion built here, then swaps in the locale's decimal separator. A
// format letter other than e, f or g in either case is ignored in favour of 'f'.
String FormatDouble(double value, int decimals, const checked_value<char>& format)
{
    char letter = 'f';
    if (format.IsValid())
    {
        switch (format.GetValue())
        {
        case 'e': case 'E': case 'f': case 'F': case 'g': case 'G':
            letter = format.GetValue();
            break;
        default:
            break;
        }
    }
    std::string conversion = "%";
    // A value of -1 leaves the precision out, which printf takes as 6 digits.
    if (decimals != -1)
    {
        // Other negative values become huge as unsigned and end up at 99 like any large count.
        unsigned int count = static_cast<unsigned int>(decimals);
        if (count > 99)
            count = 99;
        conversion += '.';
        conversion += std::to_string(count);
    }
    conversion += letter;

    // Large enough for the longest result: the largest double under %.99f takes a sign, 309
    // digits, a point and 99 decimals, 410 characters.
    char buffer[1024];
    std::snprintf(buffer, sizeof(buffer), conversion.c_str(), value);
    String text = String(buffer).Trimmed();

    const char separator = String::GetLocaleDecimalSeparator();
    // With ',' as separator, "3.50" becomes "3,50".
    if (separator != '.')
        text = text.Replace('.', separator);
    // A numeric locale left behind by a toolkit may have printed a comma.
    if (separator != ',')
        text = text.Replace(',', separator);
    return text;
}

// Reads two bytes, so callers check that i + 1 is still inside the text.
bool IsPlaceholderAt(const char* bytes, uint32_t i)
{
    return bytes[i] == '%' && bytes[i + 1] >= '0' && bytes[i + 1] <= '9';
}

} // namespace

// Replaces one placeholder in a new buffer: "%2-%1-%1" with "x" picks position 3 and gives
// "%2-x-%1". This String must not be empty, since the buffer is read at once and last is computed
// from length - 1; the callers handle that case. The argument is copied by length and may point
// into this String's own buffer.
String String::FillPlaceholder(const char* argument, uint32_t argumentLength) const
{
    const uint32_t length = Length();
    const char* bytes = m_pBuffer->Data();
    // The length stands for "none found", as no placeholder can start there.
    uint32_t position = length;
    char lowest = 0;
    // A placeholder starts at a percent sign before the last byte.
    const char* const last = bytes + length - 1;
    for (const char* p = bytes; p < last; ++p)
    {
        // The range leaves out the last byte, so p[1] below is always part of the text.
        p = static_cast<const char*>(std::memchr(p, '%', static_cast<size_t>(last - p)));
        if (p == nullptr)
            break;
        const char digit = p[1];
        // A percent sign without a digit is plain text, and the scan resumes at the next byte.
        // "%%1" therefore holds a placeholder at 1; doubling does not escape it.
        if (digit < '0' || digit > '9')
            continue;
        // Strictly lower, so of equal digits the leftmost wins.
        if (position == length || digit < lowest)
        {
            position = static_cast<uint32_t>(p - bytes);
            lowest = digit;
            // No digit is lower and later ones lose the tie, so the search can end.
            if (digit == '0')
                break;
        }
    }

    // Without a placeholder the argument is appended; an empty one leaves the format as it is.
    const bool found = position != length;
    if (!found && argumentLength == 0)
        return *this;
    const uint32_t head = found ? position : length;
    // The 2 is the percent sign and its digit. When appending, the head is the whole text and the
    // tail is empty.
    const uint32_t tail = found ? length - head - 2 : 0;
    Buffer* filled = Buffer::Allocate(size_t(head) + argumentLength + tail);
    char* out = filled->MutableData();
    std::memcpy(out, bytes, head);
    std::memcpy(out + head, argument, argumentLength);
    std::memcpy(out + head + argumentLength, bytes + length - tail, tail);
    return String(filled);
}

String String::ArgText(const std::string& text) const
{
    // FillPlaceholder cannot take an empty format, so the text itself is the result; if that is
    // empty too, this String is returned as it is.
    if (IsEmpty())
        return text.empty() ? *this : FromBytes(text.data(), text.size());
    return FillPlaceholder(text.data(), static_cast<uint32_t>(text.size()));
}

String String::Arg(const String& argument) const
{
    if (IsEmpty())
    {
        String result = *this;
        result.Append(argument);
        return result;
    }
    // A null String has no buffer to read, so an empty literal stands in, with length 0.
    return FillPlaceholder(argument.IsNull() ? "" : argument.m_pBuffer->Data(), argument.Length());
}

String String::Arg(const char* argument) const
{
    // Both cases go through the String overload; otherwise the bytes are used directly, with no
    // temporary String.
    if (IsEmpty() || argument == nullptr)
        return Arg(String(argument));
    return FillPlaceholder(argument, static_cast<uint32_t>(std::strlen(argument)));
}

String String::Arg(char argument) const
{
    if (IsEmpty())
        return FromBytes(&argument, 1);
    return FillPlaceholder(&argument, 1);
}

String String::Arg(int value, int base, checked_value<unsigned int> width) const
{
    // Hexadecimal shows the bit pattern: -1 gives "FFFFFFFF". In other bases a negative value has
    // a minus sign.
    if (base == 16)
        return ArgText(FormatUnsigned32(static_cast<unsigned int>(value), base, width));
    return ArgText(FormatSigned32(value, base, width));
}

String String::Arg(unsigned int value, int base, checked_value<unsigned int> width) const
{
    return ArgText(FormatUnsigned32(value, base, width));
}

String String::Arg(long value, int base, checked_value<unsigned int> width) const
{
    // Formats the low 32 bits whatever the size of long, so -1 in base 16 has eight digits.
    return Arg(static_cast<int>(static_cast<unsigned int>(value)), base, width);
}

String String::Arg(unsigned long value, int base, checked_value<unsigned int> width) const
{
    return Arg(static_cast<unsigned int>(value), base, width);
}

String String::Arg(short value, int base, checked_value<unsigned int> width) const
{
    // Unlike the int overload, base 16 keeps the sign here: -1 gives "-1".
    return ArgText(FormatSigned32(value, base, width));
}

String String::Arg(unsigned short value, int base, checked_value<unsigned int> width) const
{
    // An unsigned short widens to a non-negative int, so no sign can appear.
    return ArgText(FormatSigned32(value, base, width));
}

String String::Arg(long long value, int base, checked_value<unsigned int> width) const
{
    return ArgText(FormatSigned64(value, base, width));
}

String String::Arg(unsigned long long value, int base, checked_value<unsigned int> width) const
{
    return ArgText(FormatUnsigned64(value, base, width));
}

String String::Arg(float value, int decimals, checked_value<char> format) const
{
    return Arg(FormatDouble(value, decimals, format));
}

String String::Arg(double value, int decimals, checked_value<char> format) const
{
    return Arg(FormatDouble(value, decimals, format));
}

String String::Arg(long double value, int decimals, checked_value<char> format) const
{
    // Narrowed to double first, so digits beyond its precision are lost.
    return Arg(FormatDouble(static_cast<double>(value), decimals, format));
}

String String::Args(std::initializer_list<String> arguments) const
{
    // There is nothing to fill, so all arguments are joined in order.
    if (IsEmpty())
    {
        String result = *this;
        for (const String& argument : arguments)
            result.Append(argument);
        return result;
    }

    // The placeholders of the format alone are filled, in the order a chain of Arg calls would fill
    // them: by digit, then from the left. Texts put in are never scanned, so a placeholder in an
    // argument, or one that an argument would complete with a neighbouring byte, stays as it is.
    // Counting each digit's placeholders tells which argument the k-th placeholder of a digit takes.
    const uint32_t length = Length();
    const char* bytes = m_pBuffer->Data();
    uint32_t counts[10] = {};
    for (uint32_t i = 0; i + 1 < length; ++i)
    {
        if (IsPlaceholderAt(bytes, i))
            ++counts[bytes[i + 1] - '0'];
    }
    // Index of the argument that the first placeholder of each digit takes. For "%2 %1 %1" with a,
    // b, c, digit 1 starts at 0 and digit 2 at 2, so the result is "c a b".
    size_t firstArgument[10];
    size_t placeholders = 0;
    for (int digit = 0; digit < 10; ++digit)
    {
        firstArgument[digit] = placeholders;
        placeholders += counts[digit];
    }

    const String* const argument = arguments.begin();
    const size_t filledCount = std::min(placeholders, arguments.size());
    // Each filled placeholder gives up its 2 bytes. All argument lengths are added, because those
    // without a placeholder are appended.
    size_t size = length - 2 * filledCount;
    for (const String& text : arguments)
        size += text.Length();
    // True only if no placeholder is filled and every argument is empty.
    if (filledCount == 0 && size == length)
        return *this;

    Buffer* filled = Buffer::Allocate(size);
    char* out = filled->MutableData();
    uint32_t seen[10] = {};
    for (uint32_t i = 0; i < length; ++i)
    {
        // Must be the same test as in the counting loop, or the bytes written would not match the
        // size allocated.
        if (i + 1 < length && IsPlaceholderAt(bytes, i))
        {
            const int digit = bytes[i + 1] - '0';
            const size_t index = firstArgument[digit] + seen[digit]++;
            // With too few arguments the placeholder stays: its percent sign is copied below and
            // its digit in the next round.
            if (index < arguments.size())
            {
                out = std::copy_n(argument[index].c_str(), argument[index].Length(), out);
                // Skips the digit; the loop's own step skips the percent sign.
                ++i;
                continue;
            }
        }
        *out++ = bytes[i];
    }
    // Appends the arguments that had no placeholder. The loop does not run when the placeholders
    // used them all.
    for (size_t index = filledCount; index < arguments.size(); ++index)
        out = std::copy_n(argument[index].c_str(), argument[index].Length(), out);
    return String(filled);
}

String String::FromNumber(int value, int base, checked_value<unsigned int> width)
{
    // Signed in every base, so -1 in base 16 gives "-1", where Arg(int) gives "FFFFFFFF".
    const std::string text = FormatSigned32(value, base, width);
    return FromBytes(text.data(), text.size());
}

String String::FromNumber(unsigned int value, int base, checked_value<unsigned int> width)
{
    const std::string text = FormatUnsigned32(value, base, width);
    return FromBytes(text.data(), text.size());
}

String String::FromNumber(long value, int base, checked_value<unsigned int> width)
{
    // Takes the 64-bit path, unlike Arg(long): -1 in base 16 has sixteen digits, and bases other
    // than 16 print decimal.
    const std::string text = FormatSigned64(value, base, width);
    return FromBytes(text.data(), text.size());
}

String String::FromNumber(unsigned long value, int base, checked_value<unsigned int> width)
{
    const std::string text = FormatUnsigned64(value, base, width);
    return FromBytes(text.data(), text.size());
}

String String::FromNumber(long long value, int base, checked_value<unsigned int> width)
{
    const std::string text = FormatSigned64(value, base, width);
    return FromBytes(text.data(), text.size());
}

String String::FromNumber(unsigned long long value, int base, checked_value<unsigned int> width)
{
    const std::string text = FormatUnsigned64(value, base, width);
    return FromBytes(text.data(), text.size());
}

String String::FromNumber(float value, int decimals, checked_value<char> format)
{
    // Shares the rules of Arg for decimals, format letter and locale separator.
    return FormatDouble(value, decimals, format);
}

String String::FromNumber(double value, int decimals, checked_value<char> format)
{
    return FormatDouble(value, decimals, format);
}
