#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Strict UTF-8, UTF-16 and UTF-32 codecs. Overlong forms, surrogate code points (in UTF-16: any
// surrogate that is not part of a pair) and values above U+10FFFF are refused, never repaired.
namespace Util {
namespace Utf {

// Decodes one UTF-8 sequence of at most `available` bytes; returns its length, or 0 when the bytes
// there are not a valid sequence.
size_t DecodeUtf8(const unsigned char* bytes, size_t available, uint32_t& codePoint);
bool IsValidUtf8(const char* bytes, size_t length);
// UTF-16 units needed for valid UTF-8 text; false for invalid text.
bool CountUtf16Units(const char* bytes, size_t length, size_t& units);

void AppendUtf8(uint32_t codePoint, std::string& out);
// The text with each maximal piece that is not valid UTF-8 (a stray byte, a cut-off sequence) replaced
// by one U+FFFD, so that the rest keeps its place; valid text comes back unchanged.
std::string ReplaceInvalidUtf8(const char* bytes, size_t length);

bool Utf8ToUtf16(const char* bytes, size_t length, std::u16string& out);
bool Utf16ToUtf8(const uint16_t* units, size_t count, std::string& out);
bool Utf32ToUtf8(const uint32_t* codePoints, size_t count, std::string& out);

// Between UTF-8 and another byte encoding known to iconv (such as "MACINTOSH"); false when a
// character has no form in the target.
bool ConvertWithIconv(const char* from, const char* to, const std::string& in, std::string& out);

} // namespace Utf
} // namespace Util
