#pragma once

#include "Util/String.h"

#include <cstdint>

namespace UI {

namespace Detail {
// One flag per byte value: is the byte a digit.
struct NaturalDigitTable
{
  unsigned char bytes[256];
  constexpr NaturalDigitTable() : bytes()
  {
    for (unsigned int i = 0; i < 256; ++i)
      bytes[i] = ((i >= 0x30 && i <= 0x39) || i == 0xB2 || i == 0xB3 || i == 0xB9 || (i >= 0xBC && i <= 0xBE)) ? 1 : 0;
  }
};
inline constexpr NaturalDigitTable kNaturalDigits{};
} // namespace Detail

// Natural order of names: runs of digit bytes compare by their value (so "b9" sorts before "b10"),
// other runs byte by byte as signed values, so case counts and non-ASCII text sorts before ASCII.
// Works on the UTF-8 bytes without decoding and allocates nothing.
class NaturalStringLess
{
public:
  // The digit bytes are those whose Latin-1 code point is a number: "0" to "9" and the superscripts
  // and fractions 0xB2, 0xB3, 0xB9, 0xBC to 0xBE, which inside UTF-8 are continuation bytes.
  static bool IsDigitByte(unsigned char byte) { return Detail::kNaturalDigits.bytes[byte] != 0; }

  // The run that starts at start: its class and the position just past it (at least start + 1). A start
  // at or past the end reads as a non-digit byte 0.
  static void NextRun(const String& text, unsigned int start, unsigned int& end, bool& isDigit);

  bool operator()(const String& a, const String& b) const
  {
    return Less(a.c_str(), a.Length(), b.c_str(), b.Length());
  }
  static bool Less(const char* a, uint32_t la, const char* b, uint32_t lb);
};

} // namespace UI
