#include "Util/Utf.h"

#include <cerrno>
#include <iconv.h>

namespace Util {
namespace Utf {

namespace {

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

bool IsSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

} // namespace

size_t DecodeUtf8(const unsigned char* p, size_t available, uint32_t& codePoint)
{
    if (available == 0)
        return 0;
    const unsigned char lead = p[0];
    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }
    size_t length;
    uint32_t value;
    // The second byte's range rules out overlong forms, surrogates and values above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        value = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    }
    else
        return 0;

    if (available < length || p[1] < low || p[1] > high)
        return 0;
    for (size_t i = 1; i < length; ++i)
    {
        if (!IsContinuation(p[i]))
            return 0;
        value = (value << 6) | (p[i] & 0x3F);
    }
    codePoint = value;
    return length;
}

bool IsValidUtf8(const char* bytes, size_t length)
{
    size_t units;
    return CountUtf16Units(bytes, length, units);
}

bool CountUtf16Units(const char* bytes, size_t length, size_t& units)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    units = 0;
    size_t i = 0;
    while (i < length)
    {
        if (p[i] < 0x80)
        {
            ++i;
            ++units;
            continue;
        }
        uint32_t c;
        const size_t n = DecodeUtf8(p + i, length - i, c);
        if (n == 0)
            return false;
        i += n;
        units += c >= 0x10000 ? 2 : 1;
    }
    return true;
}

void AppendUtf8(uint32_t c, std::string& out)
{
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool Utf8ToUtf16(const char* bytes, size_t length, std::u16string& out)
{
    out.clear();
    out.reserve(length);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < length)
    {
        uint32_t c;
        const size_t n = DecodeUtf8(p + i, length - i, c);
        if (n == 0)
            return false;
        i += n;
        if (c >= 0x10000)
        {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 | (c >> 10));
            out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
        }
        else
            out += static_cast<char16_t>(c);
    }
    return true;
}

bool Utf16ToUtf8(const uint16_t* units, size_t count, std::string& out)
{
    out.clear();
    out.reserve(count * 3);
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            if (i + 1 >= count || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        else if (c >= 0xDC00 && c <= 0xDFFF)
            return false;
        AppendUtf8(c, out);
    }
    return true;
}

bool Utf32ToUtf8(const uint32_t* codePoints, size_t count, std::string& out)
{
    out.clear();
    out.reserve(count * 2);
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t c = codePoints[i];
        if (c > 0x10FFFF || IsSurrogate(c))
            return false;
        AppendUtf8(c, out);
    }
    return true;
}

bool ConvertWithIconv(const char* from, const char* to, const std::string& in, std::string& out)
{
    out.clear();
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    bool ok = true;
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char chunk[1024];
    while (inLeft > 0)
    {
        char* outPtr = chunk;
        size_t outLeft = sizeof(chunk);
        const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(chunk, sizeof(chunk) - outLeft);
        if (r == static_cast<size_t>(-1) && errno != E2BIG)
        {
            ok = false;
            break;
        }
        // iconv counts characters it replaced without failing; a lossless conversion has none.
        if (r != static_cast<size_t>(-1) && r != 0)
        {
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    if (!ok)
        out.clear();
    return ok;
}

} // namespace Utf
} // namespace Util
