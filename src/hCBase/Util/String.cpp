/*
 * Builds, shares and converts the reference-counted text. The constructors from UTF-16 and UTF-32
 * look for a terminator within a fixed bound, convert to UTF-8, and leave the String null when a
 * step fails. Copying adds a reference to the same buffer, Release gives one up, and MakeWritable
 * replaces a shared or too short buffer before bytes are stored in place.
 */
#include "Util/String.h"

#include "Util/StringBuffer.h"
#include "Util/Utf.h"

#include <cstring>
#include <glib.h>

namespace {

const char kEmptyText[1] = {0};

// Longest UTF-16 or UTF-32 text accepted, terminator included.
const size_t kMaxUnits = 100000;
// Longest platform text accepted, in UTF-16 units.
const size_t kMaxPlatformUnits = 1000000;

template <typename Unit>
bool FindTerminator(const Unit* units, size_t& length)
{
    // Caps the scan of an array without a terminator: a 0 at index 99,999 is still found, one at
    // 100,000 is not.
    for (size_t i = 0; i < kMaxUnits; ++i)
    {
        if (units[i] == 0)
        {
            length = i;
            return true;
        }
    }
    return false;
}

// The units up to and with the terminator, when it is among the first kMaxUnits.
template <typename From, typename To>
bool CopyTerminated(const From* units, std::vector<To>& out)
{
    size_t length;
    if (!units || !FindTerminator(units, length))
        return false;
    // The terminator is copied too, because the constructor that receives the copy searches for it
    // again.
    out.assign(units, units + length + 1);
    return true;
}

} // namespace

String::String(const char* text) : m_pBuffer(nullptr)
{
    if (text)
        m_pBuffer = Buffer::Create(std::string_view(text));
}

String::String(const char* bytes, uint32_t maxLength) : m_pBuffer(nullptr)
{
    if (!bytes)
        return;
    const void* zero = std::memchr(bytes, 0, maxLength);
    const size_t length = zero ? static_cast<const char*>(zero) - bytes : maxLength;
    m_pBuffer = Buffer::Create(std::string_view(bytes, length));
}

// A negative int wraps to a huge maximum, -1 to 4294967295, so in practice the zero byte ends the
// text.
String::String(const char* bytes, int maxLength) : String(bytes, static_cast<uint32_t>(maxLength)) {}

// Clamped before the cast, which would keep only the low 32 bits: 0x100000005 would become a
// maximum of 5.
String::String(const char* bytes, unsigned long maxLength)
    : String(bytes, static_cast<uint32_t>(maxLength > 0xFFFFFFFFul ? 0xFFFFFFFFul : maxLength))
{
}

String::String(const char* bytes, long maxLength)
    : String(bytes, static_cast<uint32_t>(maxLength < 0 || maxLength > 0xFFFFFFFFl ? 0xFFFFFFFFl : maxLength))
{
}

String::String(const char16_t* units, int encoding) : m_pBuffer(nullptr)
{
    // char16_t and uint16_t are distinct types, so the units are copied instead of read through a
    // cast pointer, which the aliasing rules forbid.
    std::vector<uint16_t> copy;
    if (CopyTerminated(units, copy))
        *this = String(copy.data(), encoding);
}

String::String(const char32_t* codePoints) : m_pBuffer(nullptr)
{
    std::vector<uint32_t> copy;
    if (CopyTerminated(codePoints, copy))
        *this = String(copy.data());
}

String::String(const uint16_t* units, int encoding) : m_pBuffer(nullptr)
{
    size_t length;
    if (!units || !FindTerminator(units, length))
        return;
    std::string utf8;
    if (!Util::Utf::Utf16ToUtf8(units, length, utf8))
        return;
    if (encoding == kEncodingMacRoman)
    {
        std::string macRoman;
        if (!Util::Utf::ConvertWithIconv("UTF-8", "MACINTOSH", utf8, macRoman))
            return;
        utf8.swap(macRoman);
    }
    m_pBuffer = Buffer::Create(utf8);
}

String::String(const uint32_t* codePoints) : m_pBuffer(nullptr)
{
    size_t length;
    // Zero has the same bytes in either byte order, so the terminator can be found before the
    // values are decoded.
    if (!codePoints || !FindTerminator(codePoints, length))
        return;
    // The code points are little-endian whatever the processor's byte order.
    std::vector<uint32_t> values(length);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(codePoints);
    for (size_t i = 0; i < length; ++i)
    {
        // For example, the bytes AC 20 00 00 give 0x20AC.
        const unsigned char* b = bytes + 4 * i;
        values[i] = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    std::string utf8;
    if (!Util::Utf::Utf32ToUtf8(values.data(), length, utf8))
        return;
    m_pBuffer = Buffer::Create(utf8);
}

String::String(const String& other) : m_pBuffer(other.m_pBuffer)
{
    if (m_pBuffer)
        m_pBuffer->AddRef();
}

String::String(String&& other) noexcept : m_pBuffer(other.m_pBuffer)
{
    other.m_pBuffer = nullptr;
}

String::~String()
{
    Release();
}

void String::Release()
{
    if (m_pBuffer && m_pBuffer->ReleaseRef())
        Buffer::Destroy(m_pBuffer);
    m_pBuffer = nullptr;
}

String& String::operator=(const String& other)
{
    // The new reference is taken before the old one is dropped: in a self-assignment, releasing
    // first could destroy the buffer about to be kept.
    if (other.m_pBuffer)
        other.m_pBuffer->AddRef();
    Release();
    m_pBuffer = other.m_pBuffer;
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    // Without this test a self-move would release the buffer and leave the String null.
    if (this != &other)
    {
        Release();
        m_pBuffer = other.m_pBuffer;
        other.m_pBuffer = nullptr;
    }
    return *this;
}

String& String::operator=(const char* text)
{
    // Build first: text may point into our own buffer.
    String copy(text);
    *this = std::move(copy);
    return *this;
}

String String::FromBytes(const char* bytes, size_t length)
{
    // The private constructor adopts the new buffer without AddRef. Zero bytes within length are
    // kept, unlike in the constructors that take a char pointer.
    return String(Buffer::Create(std::string_view(bytes, length)));
}

String String::FromPlatform(const char* utf8)
{
    if (!utf8 || !*utf8)
        return String();
    const size_t length = std::strlen(utf8);
    size_t units;
    // The count serves only to check validity and size; the UTF-8 bytes themselves are stored.
    if (!Util::Utf::CountUtf16Units(utf8, length, units) || units > kMaxPlatformUnits)
        return String();
    return FromBytes(utf8, length);
}

String String::TakePlatform(char* utf8)
{
    String result = FromPlatform(utf8);
    // The result holds its own copy by now, and a rejected text is freed as well; g_free accepts
    // null.
    g_free(utf8);
    return result;
}

uint32_t String::Length() const
{
    return m_pBuffer ? m_pBuffer->Size() : 0;
}

const char* String::c_str() const
{
    return m_pBuffer ? m_pBuffer->Data() : kEmptyText;
}

char String::At(uint32_t index) const
{
    // A null String has length 0, so its missing buffer is never dereferenced.
    return index < Length() ? m_pBuffer->Data()[index] : 0;
}

String::UnicodeArray String::Unicode(int encoding) const
{
    // Taken through c_str(), the text ends at its first zero byte, and whatever follows is not
    // converted.
    std::string utf8(c_str());
    if (encoding == kEncodingMacRoman)
    {
        std::string converted;
        if (!Util::Utf::ConvertWithIconv("MACINTOSH", "UTF-8", utf8, converted))
            return UnicodeArray();
        utf8.swap(converted);
    }
    std::u16string units;
    if (!Util::Utf::Utf8ToUtf16(utf8.data(), utf8.size(), units) || units.size() > kMaxUnits)
        return UnicodeArray();
    UnicodeArray result(new uint16_t[units.size() + 1]);
    for (size_t i = 0; i < units.size(); ++i)
        result[i] = units[i];
    result[units.size()] = 0;
    return result;
}

uint32_t String::UnicodeLength(const uint16_t* units)
{
    uint32_t length = 0;
    if (units)
        while (units[length])
            ++length;
    return length;
}

String String::EOL()
{
    return String("\n");
}

char* String::MakeWritable(uint32_t index)
{
    if (!m_pBuffer)
        m_pBuffer = Buffer::Create(std::string_view());
    // An index equal to the size needs growth too: index 5 in a 5-byte text makes it 6 bytes long.
    const bool grow = index >= m_pBuffer->Bytes().size();
    if (!m_pBuffer->IsUnique() || grow)
    {
        // Copied out before Release, which may destroy the buffer these bytes come from.
        std::string bytes(m_pBuffer->Bytes());
        if (grow)
            bytes.resize(size_t(index) + 1, '\0');
        Buffer* own = Buffer::Create(bytes);
        Release();
        m_pBuffer = own;
    }
    // Store through this pointer before copying the String: a copy shares the buffer and would
    // show the later change.
    return m_pBuffer->MutableData();
}
