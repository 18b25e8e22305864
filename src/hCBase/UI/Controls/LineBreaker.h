#pragma once

#include "Util/String.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace UI {

// Breaks a text into lines for the multi-line text window: line feeds end paragraphs, a tab sets the
// indent of a paragraph's wrapped lines, and a line that grows wider than the width is broken at its
// last blank, or between characters when it has none.
//
// The walk asks for the width of every growing prefix of the line being built. Measured from scratch
// each time that is quadratic in the line length, so a breaker told that its font measures additively
// (the FreeType renderer: ink of the first glyph, rounded advances with pair kerning, ink of the last
// glyph) grows the widths one character at a time instead:
//   width(c0..cn) = sum over i of [width(c(i-1) ci) - width(ci)] + width(cn),
// which equals the font's own answer for such a font, with the single and pair widths remembered.
// A character that no face of the font draws (an emoji, or a sign the installed faces lack) adds
// nothing to the font's width, not even a gap: its neighbours meet as if it were not there, kerning
// included. Told which characters those are, the sum leaves them out the same way; without, it would
// drop the advance before each one and size the line narrower than it is drawn.
class LineBreaker
{
public:
  using WidthFunction = std::function<int(const String&)>;
  // True for a character that the font leaves out of what it measures and draws.
  using OmittedFunction = std::function<bool(const String&)>;

  LineBreaker() = default;
  LineBreaker(WidthFunction width, bool additive, OmittedFunction omitted = OmittedFunction());

  // A new measuring function forgets every remembered width.
  void SetWidthFunction(WidthFunction width, bool additive, OmittedFunction omitted = OmittedFunction());

  // The lines of text and, in offsets, the x offset of each. With wrap off (or a width below 1) only
  // line feeds break. There is always at least one line; a null or empty text gives one null line.
  std::vector<String> Break(const String& text, int width, bool wrap, std::vector<int>& offsets);

  // Width of one whole text through the measuring function (0 without one).
  int Measure(const String& text) const;
  // Width of one line: from the remembered widths when the font measures additively, which gives the
  // font's own answer without measuring the line again; else through the measuring function.
  int MeasureLine(const String& line);
  bool IsAdditive() const { return m_bAdditive; }

  // True for the bytes that may end a soft-wrapped line: blank and 9 to 13.
  static bool IsBreakByte(unsigned char byte) { return byte == 32 || (byte >= 9 && byte <= 13); }
  static bool IsContinuationByte(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

private:
  // The growing prefix of the line being built.
  struct Prefix
  {
    uint32_t end = 0; // bytes of the line measured so far (always a character boundary)
    int sum = 0;      // the pair terms of the characters so far
    int lastWidth = 0;
    uint32_t lastStart = 0; // the last character counted (omitted ones are not)
    uint32_t lastLength = 0;
    uint32_t lastKey = 0;
    bool lastKeyValid = false;
    uint32_t count = 0;
  };

  int PrefixWidth(const std::string& rest, uint32_t start, uint32_t length, Prefix& prefix);
  bool IsOmitted(const char* bytes, uint32_t length, uint32_t key, bool keyValid);
  int SingleWidth(const char* bytes, uint32_t length, uint32_t key, bool keyValid);
  int PairTerm(const char* first, uint32_t firstLength, uint32_t firstKey, bool firstKeyValid,
               const char* second, uint32_t secondLength, uint32_t secondKey, bool secondKeyValid);
  int MeasureBytes(const char* bytes, uint32_t length) const;

  WidthFunction m_fnWidth;
  OmittedFunction m_fnOmitted;
  bool m_bAdditive = false;
  std::vector<int8_t> m_asciiOmitted;
  std::unordered_map<uint32_t, bool> m_omitted;
  std::vector<int> m_asciiSingles;
  std::vector<int> m_asciiPairs;
  std::unordered_map<uint32_t, int> m_singles;
  std::unordered_map<uint64_t, int> m_pairs;
};

} // namespace UI
