/*
 * Checks, decodes, encodes and repairs Unicode text held in memory. IsValidUtf8 answers from a
 * state table, while counting, repair and conversion to UTF-16 step through the text with
 * DecodeUtf8; both directions into UTF-8 end in AppendUtf8. The table, DecodeUtf8 and
 * InvalidPieceLength each spell out the same ranges for the first and second byte, so a change to
 * one has to be made in all three. The only state shared between calls is that table, built once
 * and then only read. ConvertWithIconv stands apart and leaves the work to iconv.
 */
#include "Util/Utf.h"

#include <array>
#include <cerrno>
#include <iconv.h>

namespace Util {
namespace Utf {

namespace {

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

bool IsSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// An automaton that accepts exactly the valid UTF-8 texts, as one table indexed by state and byte. It
// runs before every hand-over of a long text to the toolkit, which refuses invalid text, so it must be
// fast: one table step a byte.
class Utf8Automaton
{
public:
    enum
    {
        kAccept = 0,
        kReject = 8,
        kStates = 9
    };

    Utf8Automaton()
    {
        // Whatever is not set below rejects. The row of state 8 is never set, so a rejected text
        // stays rejected whatever bytes follow.
        m_next.fill(kReject);
        // States: 0 between characters, 1-3 that many continuation bytes to come, 4 after E0 (A0-BF
        // next), 5 after ED (80-9F next), 6 after F0 (90-BF next), 7 after F4 (80-8F next); 8 rejects.
        Set(0, 0x00, 0x7F, 0);
        // C0 and C1 are left out because they could only begin overlong forms of ASCII; F5 to FF,
        // left out too, would exceed U+10FFFF or are no lead bytes at all.
        Set(0, 0xC2, 0xDF, 1);
        Set(0, 0xE0, 0xE0, 4);
        Set(0, 0xE1, 0xEC, 2);
        Set(0, 0xED, 0xED, 5);
        Set(0, 0xEE, 0xEF, 2);
        Set(0, 0xF0, 0xF0, 6);
        Set(0, 0xF1, 0xF3, 3);
        Set(0, 0xF4, 0xF4, 7);
        // Each continuation byte lowers the number still to come, and state 1 leads back to 0,
        // between characters.
        for (int state = 1; state <= 3; ++state)
            Set(state, 0x80, 0xBF, state - 1);
        Set(4, 0xA0, 0xBF, 1);
        Set(5, 0x80, 0x9F, 1);
        Set(6, 0x90, 0xBF, 2);
        Set(7, 0x80, 0x8F, 2);
    }

    unsigned Next(unsigned state, unsigned char byte) const { return m_next[state * 256 + byte]; }

private:
    void Set(int state, int first, int last, int to)
    {
        for (int byte = first; byte <= last; ++byte)
            m_next[state * 256 + byte] = static_cast<uint8_t>(to);
    }

    std::array<uint8_t, kStates * 256> m_next;
};

// How many bytes at p form the longest start of a sequence that could still have become valid (at
// least one): they are replaced together by one U+FFFD.
size_t InvalidPieceLength(const unsigned char* p, size_t available)
{
    // Called where DecodeUtf8 has returned 0. E2 82 41 gives 2: the cut-off start is one piece and
    // the 41 is kept as text. ED A0 80 gives 1, since A0 may not follow ED; the next two bytes are
    // then stray pieces of their own, making three replacements.
    const unsigned char lead = p[0];
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    else
        return 1;
    size_t taken = 1;
    if (taken < available && p[taken] >= low && p[taken] <= high)
    {
        ++taken;
        while (taken < length && taken < available && IsContinuation(p[taken]))
            ++taken;
    }
    return taken;
}

} // namespace

// On 0 codePoint is left as it was, so callers must test the length before using it.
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

    // The length is tested first, so that neither p[1] nor the loop below reads past the available
    // bytes.
    if (available < length || p[1] < low || p[1] > high)
        return 0;
    for (size_t i = 1; i < length; ++i)
    {
        if (!IsContinuation(p[i]))
            return 0;
        // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82, then 0x20AC.
        value = (value << 6) | (p[i] & 0x3F);
    }
    codePoint = value;
    return length;
}

bool IsValidUtf8(const char* bytes, size_t length)
{
    static const Utf8Automaton automaton;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    // Two halves, the second starting at a character's first byte, run side by side: each step of the
    // automaton waits for the one before, the halves do not wait for each other.
    size_t middle = length / 2;
    // Three steps are enough, as a valid character has at most three continuation bytes. If a
    // fourth follows, the text is invalid anyway, and the second half rejects it at its first
    // byte.
    for (int i = 0; i < 3 && middle < length && IsContinuation(p[middle]); ++i)
        ++middle;
    const unsigned char* a = p;
    const unsigned char* aEnd = p + middle;
    const unsigned char* b = aEnd;
    const unsigned char* bEnd = p + length;
    unsigned stateA = Utf8Automaton::kAccept;
    unsigned stateB = Utf8Automaton::kAccept;
    while (a < aEnd && b < bEnd)
    {
        stateA = automaton.Next(stateA, *a++);
        stateB = automaton.Next(stateB, *b++);
    }
    // The halves can differ in length, so whichever is left over is finished alone.
    while (a < aEnd)
        stateA = automaton.Next(stateA, *a++);
    while (b < bEnd)
        stateB = automaton.Next(stateB, *b++);
    // Not having rejected is not enough: a half that ends inside a character stops in one of the
    // states 1 to 7 and is refused as well.
    return stateA == Utf8Automaton::kAccept && stateB == Utf8Automaton::kAccept;
}

// When this returns false, units holds the count up to the invalid sequence, not zero.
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

// Encodes whatever it is given without checking it; the converters below refuse surrogates and
// values above U+10FFFF before they call it.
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

std::string ReplaceInvalidUtf8(const char* bytes, size_t length)
{
    if (IsValidUtf8(bytes, length))
        return std::string(bytes, length);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    std::string repaired;
    // A replacement takes three bytes, so a stray byte grows the text by two; the spare 16 cover
    // eight of them before the string has to grow.
    repaired.reserve(length + 16);
    size_t at = 0;
    while (at < length)
    {
        uint32_t codePoint = 0;
        const size_t valid = DecodeUtf8(p + at, length - at, codePoint);
        if (valid > 0)
        {
            repaired.append(bytes + at, valid);
            at += valid;
            continue;
        }
        repaired += "\xEF\xBF\xBD";
        // At least 1, so the loop always moves on.
        at += InvalidPieceLength(p + at, length - at);
    }
    return repaired;
}

bool Utf8ToUtf16(const char* bytes, size_t length, std::u16string& out)
{
    out.clear();
    // Enough for any text: one to three bytes give one unit and four bytes give two. On failure
    // out keeps what was converted before the invalid sequence.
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
            // U+1F600 leaves 0xF600, whose upper ten bits 0x3D give D83D and whose lower ten 0x200
            // give DE00.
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
    // The worst case is three bytes for a single unit; a pair needs four bytes for its two.
    out.reserve(count * 3);
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            // A high surrogate as the last unit is refused before the unit after it would be read.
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
    // Only an estimate: a code point can take four bytes, and the string then grows by itself.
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

// The two strings must be different objects, because out is emptied before in is read. Unlike the
// converters above, this one leaves out empty on failure.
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
        // E2BIG only means that the chunk is full: iconv has advanced inPtr and inLeft, and the
        // next round goes on from there. Other errors, such as an invalid or cut-off input
        // sequence, end the conversion.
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
