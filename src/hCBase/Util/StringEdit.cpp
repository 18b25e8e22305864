/*
 * Cuts, searches, compares and edits the bytes of a String, whose text lives in a
 * reference-counted Buffer. Editing methods build the new text apart and then replace their own
 * buffer, so other Strings that share the old one keep their text. Positions and lengths count
 * bytes, not characters. A checked_value without a value means "not found" as a result and "up to
 * the end" as a count. A null String has no buffer, so its length or nullness is tested before
 * m_pBuffer is read. Comparisons and pattern searches stop at a zero byte, while the other
 * searches use the full length.
 */
#include "Util/String.h"

#include "Util/StringBuffer.h"

#include <cstring>

using StringDetail::IsWhiteSpace;
using StringDetail::ToLowerAscii;
using StringDetail::ToUpperAscii;

namespace {

// Both pointers must have n readable bytes; zero bytes are compared like others. Without case
// sensitivity only A to Z are folded, so the bytes of a multi-byte UTF-8 character must match
// exactly.
bool EqualBytes(const char* a, const char* b, size_t n, bool caseSensitive)
{
    if (caseSensitive)
        return std::memcmp(a, b, n) == 0;
    for (size_t i = 0; i < n; ++i)
        if (ToLowerAscii(static_cast<unsigned char>(a[i])) != ToLowerAscii(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

// --- substrings -----------------------------------------------------------------------------------

String String::Left(uint32_t n) const
{
    // Asking for the whole text or more hands back this String itself, so a null String stays
    // null.
    if (IsNull() || n >= Length())
        return *this;
    return FromBytes(c_str(), n);
}

// Takes up to count bytes from start, or the rest when count has no value. With "hello", Mid(3,
// 10) has 2 bytes left, so it returns "lo".
String String::Mid(uint32_t start, checked_value<unsigned int> count) const
{
    const uint32_t length = Length();
    if (IsNull() || start >= length)
        return String();
    uint32_t n = length - start;
    // The count is compared with what is left instead of being added to start, so a huge count
    // cannot overflow.
    if (count.IsValid() && count.GetValue() < n)
        n = count.GetValue();
    return FromBytes(m_pBuffer->Bytes().data() + start, n);
}

// Right(2) of "hello" copies from offset 5 - 2 = 3 and gives "lo".
String String::Right(uint32_t n) const
{
    const uint32_t length = Length();
    if (IsNull() || n >= length)
        return *this;
    return FromBytes(m_pBuffer->Bytes().data() + (length - n), n);
}

// Returns what lies between the first c at or after start and the next c. In "a|bc|d" the bars are
// at 1 and 4, so 4 - 1 - 1 = 2 bytes are copied from offset 2: "bc". If either one is missing the
// result is a default String.
String String::Between(char c, uint32_t start) const
{
    const checked_value<unsigned int> first = Find(c, start);
    if (!first.IsValid())
        return String();
    // If the first hit is the last byte, this start equals the length and Find reports nothing.
    const checked_value<unsigned int> second = Find(c, first.GetValue() + 1);
    if (!second.IsValid())
        return String();
    return FromBytes(m_pBuffer->Bytes().data() + first.GetValue() + 1, second.GetValue() - first.GetValue() - 1);
}

// --- search ---------------------------------------------------------------------------------------

checked_value<unsigned int> String::Find(char c, uint32_t start, bool caseSensitive) const
{
    const uint32_t length = Length();
    // Also covers a null or empty text, so the buffer below exists.
    if (start >= length)
        return checked_value<unsigned int>();
    const char* bytes = m_pBuffer->Bytes().data();
    if (caseSensitive)
    {
        // Searches by length, so it finds characters behind a zero byte too, unlike the pattern
        // overload.
        const void* hit = std::memchr(bytes + start, c, length - start);
        if (!hit)
            return checked_value<unsigned int>();
        return static_cast<unsigned int>(static_cast<const char*>(hit) - bytes);
    }
    const unsigned char wanted = ToLowerAscii(static_cast<unsigned char>(c));
    for (uint32_t i = start; i < length; ++i)
        if (ToLowerAscii(static_cast<unsigned char>(bytes[i])) == wanted)
            return i;
    return checked_value<unsigned int>();
}

// Tries each offset from start in turn and returns the position in the whole text, not relative to
// start: "ab" in "abcab" from 1 matches at i = 2 and yields 3. An empty or null pattern matches at
// start itself, provided start lies inside the text.
checked_value<unsigned int> String::Find(const char* pattern, uint32_t start, bool caseSensitive) const
{
    if (start >= Length())
        return checked_value<unsigned int>();
    if (!pattern)
        pattern = "";
    // Both texts end at their first zero byte, as with strstr.
    const char* text = c_str() + start;
    const size_t textLength = std::strlen(text);
    const size_t patternLength = std::strlen(pattern);
    if (patternLength > textLength)
        return checked_value<unsigned int>();
    for (size_t i = 0; i + patternLength <= textLength; ++i)
        if (EqualBytes(text + i, pattern, patternLength, caseSensitive))
            return static_cast<unsigned int>(start + i);
    return checked_value<unsigned int>();
}

// The pattern's length is not passed on, so a pattern with a zero byte inside is matched only up
// to that byte.
checked_value<unsigned int> String::Find(const String& pattern, uint32_t start, bool caseSensitive) const
{
    return Find(pattern.c_str(), start, caseSensitive);
}

// Searches backwards from start, inclusive, or from the last byte when start has no value. In
// "a.b.c", a '.' sought from 2 is found at 1. A start past the end finds nothing; it is not moved
// back to the last byte.
checked_value<unsigned int> String::ReverseFind(char c, checked_value<unsigned int> start, bool caseSensitive) const
{
    const uint32_t length = Length();
    if (length == 0)
        return checked_value<unsigned int>();
    const uint32_t from = start.IsValid() ? start.GetValue() : length - 1;
    if (from >= length)
        return checked_value<unsigned int>();
    const char* bytes = m_pBuffer->Bytes().data();
    const unsigned char wanted = caseSensitive ? static_cast<unsigned char>(c) : ToLowerAscii(static_cast<unsigned char>(c));
    // The test reads i before the decrement, so the unsigned index visits from down to 0 and stops
    // without wrapping.
    for (uint32_t i = from + 1; i-- > 0;)
    {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (!caseSensitive)
            b = ToLowerAscii(b);
        if (b == wanted)
            return i;
    }
    return checked_value<unsigned int>();
}

bool String::StartsWith(const String& prefix, bool caseSensitive) const
{
    const uint32_t n = prefix.Length();
    // An empty prefix matches any text, even a null one. Returning here also guarantees that both
    // buffers exist at the comparison below, since both lengths are then at least 1.
    if (n == 0)
        return true;
    if (Length() < n)
        return false;
    return EqualBytes(m_pBuffer->Bytes().data(), prefix.m_pBuffer->Bytes().data(), n, caseSensitive);
}

bool String::EndsWith(const String& suffix, bool caseSensitive) const
{
    const uint32_t n = suffix.Length();
    // As in StartsWith, an empty suffix matches and leaves before a buffer is read.
    if (n == 0)
        return true;
    const uint32_t length = Length();
    if (length < n)
        return false;
    return EqualBytes(m_pBuffer->Bytes().data() + (length - n), suffix.m_pBuffer->Bytes().data(), n, caseSensitive);
}

// --- comparison -----------------------------------------------------------------------------------

bool String::operator==(const String& other) const
{
    // Strings sharing a buffer, or both null, are equal without reading a byte.
    if (m_pBuffer == other.m_pBuffer)
        return true;
    // Bytes after the first zero do not count, so a text whose tail Resize has zeroed equals the
    // same text without that tail.
    return std::strcmp(c_str(), other.c_str()) == 0;
}

bool String::operator==(const char* other) const
{
    // A null pointer equals no String, not even an empty one.
    return other && std::strcmp(c_str(), other) == 0;
}

bool String::operator<(const String& other) const
{
    // Orders by unsigned byte value: case matters, and 'Z' sorts before 'a'.
    return std::strcmp(c_str(), other.c_str()) < 0;
}

bool String::operator<(const char* other) const
{
    // False for a null pointer, as in the other comparisons with a const char*.
    return other && std::strcmp(c_str(), other) < 0;
}

bool String::operator<=(const String& other) const
{
    return std::strcmp(c_str(), other.c_str()) <= 0;
}

bool String::operator<=(const char* other) const
{
    return other && std::strcmp(c_str(), other) <= 0;
}

// --- editing --------------------------------------------------------------------------------------

void String::Append(const String& other)
{
    // Leaves this String as it is, so a null one does not turn into an empty one.
    if (other.IsEmpty())
        return;
    // May have no buffer, so the join below cannot serve this case.
    if (IsEmpty())
    {
        *this = other;
        return;
    }
    // The bytes are copied before the buffer is replaced, so appending a String to itself works.
    // Zero bytes inside either text are kept.
    std::string joined(m_pBuffer->Bytes());
    joined += other.m_pBuffer->Bytes();
    *this = String(Buffer::Create(joined));
}

void String::Append(char c)
{
    Append(FromBytes(&c, 1));
}

String& String::operator+=(const String& other)
{
    Append(other);
    return *this;
}

String& String::operator+=(const char* other)
{
    Append(String(other));
    return *this;
}

String& String::operator+=(char c)
{
    Append(c);
    return *this;
}

String String::operator+(const char* other) const
{
    // Append gives the copy a buffer of its own, so the operand on the left does not change.
    String result = *this;
    result.Append(String(other));
    return result;
}

String String::operator+(const String& other) const
{
    String result = *this;
    result.Append(other);
    return result;
}

String operator+(const char* text, const String& s)
{
    String result(text);
    result.Append(s);
    return result;
}

// Puts s before the byte at position: "abcd" with "XY" at 2 becomes "ab" + "XY" + "cd". A position
// at or past the end appends.
void String::Insert(uint32_t position, const String& s)
{
    if (position >= Length())
    {
        Append(s);
        return;
    }
    // Assembled apart from this String, because Mid still needs the old text and s may be this
    // very String.
    String result = Left(position);
    result.Append(s);
    result.Append(Mid(position));
    *this = result;
}

// Removes count bytes from position, or everything after it when count has no value. Removing all
// bytes leaves an empty buffer, not a null String.
void String::Remove(uint32_t position, checked_value<unsigned int> count)
{
    const uint32_t length = Length();
    if (position >= length || (count.IsValid() && count.GetValue() == 0))
        return;
    std::string bytes(m_pBuffer->Bytes());
    const uint32_t available = length - position;
    // Limits the count to what is left: on "abcdef", Remove(4, 5) erases 2 bytes.
    bytes.erase(position, count.IsValid() && count.GetValue() < available ? count.GetValue() : available);
    *this = String(Buffer::Create(bytes));
}

// Only shortens; a larger n has no effect. Passing true lets Resize clear a UTF-8 character cut at
// the new end.
void String::Truncate(uint32_t n)
{
    if (n < Length())
        Resize(n, true);
}

// Sets the length to exactly n, padding with zero bytes when it grows. A null String gets a
// buffer, even for n = 0. With utf8, a cut character is zeroed but still counted: "a" C3 A9
// resized to 2 becomes "a" 00 with length 2.
void String::Resize(uint32_t n, bool utf8)
{
    std::string bytes = IsNull() ? std::string() : std::string(m_pBuffer->Bytes());
    bytes.resize(n, '\0');
    // An ASCII or padding byte at the end cannot belong to a cut sequence.
    if (utf8 && n > 0 && static_cast<unsigned char>(bytes[n - 1]) >= 0x80)
    {
        // Zero a multi-byte sequence that the new end cut short.
        uint32_t lead = n;
        // Steps back over continuation bytes, 80 to BF, until bytes[lead - 1] is a lead byte.
        while (lead > 0 && static_cast<unsigned char>(bytes[lead - 1]) < 0xC0)
            --lead;
        if (lead > 0)
        {
            --lead;
            const unsigned char b = static_cast<unsigned char>(bytes[lead]);
            uint32_t sequence = 0;
            // The leading one bits of a lead byte give its sequence length: E2 is 1110 0010, so 3
            // bytes.
            while (sequence < 7 && (b & (0x80 >> sequence)))
                ++sequence;
            // A sequence that ends exactly at n is complete and stays.
            if (lead + sequence > n)
                std::memset(&bytes[lead], 0, n - lead);
        }
    }
    *this = String(Buffer::Create(bytes));
}

// Replaces matches from left to right and goes on behind each one, so inserted text is not
// searched again: "aaa" with "aa" to "b" gives "ba".
String String::Replace(const String& from, const String& to) const
{
    if (IsNull())
        return String();
    if (IsEmpty())
        return String("");
    if (from.IsEmpty())
        return *this;
    const std::string_view text = m_pBuffer->Bytes();
    const std::string_view pattern = from.m_pBuffer->Bytes();
    const char* replacement = to.IsNull() ? "" : to.m_pBuffer->Bytes().data();
    std::string result;
    size_t position = 0;
    while (position < text.size())
    {
        if (text.size() - position >= pattern.size() && text.compare(position, pattern.size(), pattern) == 0)
        {
            result.append(replacement, to.Length());
            position += pattern.size();
        }
        else
            result += text[position++];
    }
    // A text replaced away entirely yields a default String, whereas an empty input above yields
    // String("").
    if (result.empty())
        return String();
    return String(Buffer::Create(result));
}

String String::Replace(char from, char to) const
{
    // Copies up to the first zero byte only; what follows it is not in the result.
    String result(c_str());
    const uint32_t length = result.Length();
    // Keeps length - 1 below from wrapping.
    if (length == 0)
        return result;
    char* bytes = result.MakeWritable(length - 1);
    for (uint32_t i = 0; i < length; ++i)
        if (bytes[i] == from)
            bytes[i] = to;
    return result;
}

String String::ToLower() const
{
    if (IsNull())
        return String();
    std::string bytes(m_pBuffer->Bytes());
    // Bytes outside A to Z pass unchanged, so UTF-8 characters stay whole and the length is the
    // same.
    for (char& c : bytes)
        c = static_cast<char>(ToLowerAscii(static_cast<unsigned char>(c)));
    return String(Buffer::Create(bytes));
}

String String::ToUpper() const
{
    if (IsNull())
        return String();
    std::string bytes(m_pBuffer->Bytes());
    for (char& c : bytes)
        c = static_cast<char>(ToUpperAscii(static_cast<unsigned char>(c)));
    return String(Buffer::Create(bytes));
}

String String::Trimmed() const
{
    const uint32_t length = Length();
    if (length == 0)
        return *this;
    const std::string_view bytes = m_pBuffer->Bytes();
    // With nothing to cut, no new text is made.
    if (!IsWhiteSpace(bytes[0]) && !IsWhiteSpace(bytes[length - 1]))
        return *this;
    uint32_t first = 0;
    while (first < length && IsWhiteSpace(bytes[first]))
        ++first;
    if (first == length)
        return String("");
    uint32_t last = length - 1;
    // Needs no bound: the byte at first is not white space, so the loop stops there at the latest.
    while (IsWhiteSpace(bytes[last]))
        --last;
    return FromBytes(bytes.data() + first, last - first + 1);
}

// Turns each run of white space into one space and drops it at both ends: "  a \t b " becomes "a
// b".
String String::Simplified() const
{
    const uint32_t length = Length();
    if (length == 0)
        return *this;
    const std::string_view bytes = m_pBuffer->Bytes();
    std::string written;
    written.reserve(length);
    uint32_t i = 0;
    while (i < length && IsWhiteSpace(bytes[i]))
        ++i;
    while (i < length)
    {
        if (IsWhiteSpace(bytes[i]))
        {
            written += ' ';
            while (i < length && IsWhiteSpace(bytes[i]))
                ++i;
        }
        else
            written += bytes[i++];
    }
    // The loop leaves at most one space at the end, so one removal is enough.
    if (!written.empty() && written.back() == ' ')
        written.pop_back();
    String result(Buffer::Create(written));
    // The length is already right; Resize is called for its UTF-8 step, which zeroes an incomplete
    // sequence at the end.
    if (written.size() < length)
        result.Resize(static_cast<uint32_t>(written.size()), true);
    return result;
}

// Gives one piece more than there are separators, keeping empty ones: "a,,b," yields "a", "", "b"
// and an empty last piece. Without a separator the whole text is the single piece.
void String::Split(char separator, std::vector<String>& out) const
{
    // Happens before the text is read, so this String must not be an element of out.
    out.clear();
    checked_value<unsigned int> next = Find(separator);
    if (!next.IsValid())
    {
        out.push_back(*this);
        return;
    }
    out.push_back(Left(next.GetValue()));
    while (next.IsValid())
    {
        const uint32_t start = next.GetValue() + 1;
        next = Find(separator, start);
        if (next.IsValid())
            out.push_back(Mid(start, next.GetValue() - start));
        else
            out.push_back(Mid(start));
    }
}

String String::Join(const String& separator, const std::vector<String>& parts)
{
    String result;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        // Depends on the index, not on the text so far, so empty parts keep their separators: "",
        // "b" joined by "," gives ",b".
        if (i > 0)
            result.Append(separator);
        result.Append(parts[i]);
    }
    return result;
}
