#include "Util/String.h"

#include "Util/StringBuffer.h"

#include <cstdio>
#include <string>

namespace {

const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

void PadWithZeros(std::string& digits, const checked_value<unsigned int>& width)
{
    if (width.IsValid() && digits.size() < width.GetValue())
        digits.insert(0, width.GetValue() - digits.size(), '0');
}

String Format32(uint32_t magnitude, bool negative, int base, const checked_value<unsigned int>& width)
{
    if (base < 2 || base > 36)
        base = 10;
    std::string digits;
    do
    {
        digits += kDigits[magnitude % static_cast<uint32_t>(base)];
        magnitude /= static_cast<uint32_t>(base);
    } while (magnitude != 0);
    digits.assign(digits.rbegin(), digits.rend());
    PadWithZeros(digits, width);
    if (negative)
        digits.insert(0, 1, '-');
    return String(digits.c_str());
}

String FormatSigned32(int value, int base, const checked_value<unsigned int>& width)
{
    // The magnitude is taken in unsigned arithmetic, so the smallest int needs no special case.
    const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    return Format32(magnitude, value < 0, base, width);
}

String FormatUnsigned32(unsigned int value, int base, const checked_value<unsigned int>& width)
{
    return Format32(value, false, base, width);
}

String Format64(std::string text, const checked_value<unsigned int>& width)
{
    if (width.IsValid())
    {
        const bool negative = !text.empty() && text[0] == '-';
        if (negative)
            text.erase(0, 1);
        PadWithZeros(text, width);
        if (negative)
            text.insert(0, 1, '-');
    }
    return String(text.c_str());
}

String FormatSigned64(long long value, int base, const checked_value<unsigned int>& width)
{
    char buffer[4096];
    if (base == 16)
        std::snprintf(buffer, sizeof(buffer), "%llX", static_cast<unsigned long long>(value));
    else
        std::snprintf(buffer, sizeof(buffer), "%lld", value);
    return Format64(buffer, width);
}

String FormatUnsigned64(unsigned long long value, int base, const checked_value<unsigned int>& width)
{
    char buffer[4096];
    std::snprintf(buffer, sizeof(buffer), base == 16 ? "%llX" : "%llu", value);
    return Format64(buffer, width);
}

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
    if (decimals != -1)
    {
        unsigned int count = static_cast<unsigned int>(decimals);
        if (count > 99)
            count = 99;
        conversion += '.';
        conversion += std::to_string(count);
    }
    conversion += letter;

    char buffer[1024];
    std::snprintf(buffer, sizeof(buffer), conversion.c_str(), value);
    String text = String(buffer).Trimmed();

    const char separator = String::GetLocaleDecimalSeparator();
    if (separator != '.')
        text = text.Replace('.', separator);
    // A numeric locale left behind by a toolkit may have printed a comma.
    if (separator != ',')
        text = text.Replace(',', separator);
    return text;
}

} // namespace

String String::Arg(const String& argument) const
{
    const uint32_t length = Length();
    if (length == 0)
    {
        String result = *this;
        result.Append(argument);
        return result;
    }

    const char* bytes = m_pBuffer->Bytes().data();
    checked_value<unsigned int> position;
    char lowest = 0;
    for (uint32_t i = 0; i + 1 < length; ++i)
    {
        const char digit = bytes[i + 1];
        if (bytes[i] != '%' || digit < '0' || digit > '9')
            continue;
        if (!position.IsValid() || digit < lowest)
        {
            position = i;
            lowest = digit;
        }
    }

    if (!position.IsValid())
    {
        String result = *this;
        result.Append(argument);
        return result;
    }
    const uint32_t p = position.GetValue();
    std::string filled(bytes, p);
    filled.append(argument.IsNull() ? "" : argument.m_pBuffer->Bytes().data(), argument.Length());
    filled.append(bytes + p + 2, length - p - 2);
    return FromBytes(filled.data(), filled.size());
}

String String::Arg(const char* argument) const
{
    return Arg(String(argument));
}

String String::Arg(char argument) const
{
    return Arg(FromBytes(&argument, 1));
}

String String::Arg(int value, int base, checked_value<unsigned int> width) const
{
    if (base == 16)
        return Arg(FormatUnsigned32(static_cast<unsigned int>(value), base, width));
    return Arg(FormatSigned32(value, base, width));
}

String String::Arg(unsigned int value, int base, checked_value<unsigned int> width) const
{
    return Arg(FormatUnsigned32(value, base, width));
}

String String::Arg(long value, int base, checked_value<unsigned int> width) const
{
    return Arg(static_cast<int>(static_cast<unsigned int>(value)), base, width);
}

String String::Arg(unsigned long value, int base, checked_value<unsigned int> width) const
{
    return Arg(static_cast<unsigned int>(value), base, width);
}

String String::Arg(short value, int base, checked_value<unsigned int> width) const
{
    return Arg(FormatSigned32(value, base, width));
}

String String::Arg(unsigned short value, int base, checked_value<unsigned int> width) const
{
    return Arg(FormatSigned32(value, base, width));
}

String String::Arg(long long value, int base, checked_value<unsigned int> width) const
{
    return Arg(FormatSigned64(value, base, width));
}

String String::Arg(unsigned long long value, int base, checked_value<unsigned int> width) const
{
    return Arg(FormatUnsigned64(value, base, width));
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
    return Arg(FormatDouble(static_cast<double>(value), decimals, format));
}

String String::FromNumber(int value, int base, checked_value<unsigned int> width)
{
    return FormatSigned32(value, base, width);
}

String String::FromNumber(unsigned int value, int base, checked_value<unsigned int> width)
{
    return FormatUnsigned32(value, base, width);
}

String String::FromNumber(long value, int base, checked_value<unsigned int> width)
{
    return FormatSigned64(value, base, width);
}

String String::FromNumber(unsigned long value, int base, checked_value<unsigned int> width)
{
    return FormatUnsigned64(value, base, width);
}

String String::FromNumber(long long value, int base, checked_value<unsigned int> width)
{
    return FormatSigned64(value, base, width);
}

String String::FromNumber(unsigned long long value, int base, checked_value<unsigned int> width)
{
    return FormatUnsigned64(value, base, width);
}

String String::FromNumber(float value, int decimals, checked_value<char> format)
{
    return FormatDouble(value, decimals, format);
}

String String::FromNumber(double value, int decimals, checked_value<char> format)
{
    return FormatDouble(value, decimals, format);
}
