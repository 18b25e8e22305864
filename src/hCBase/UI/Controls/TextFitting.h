#pragma once

#include "Util/CheckedValue.h"
#include "Util/String.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace UI {

// Measuring rules of the single-line text window that need nothing but a width function: the
// character under a horizontal position and shortening a text with an ellipsis. Characters are whole
// UTF-8 sequences, so no answer ever splits one.
class TextFitting
{
public:
  using WidthFunction = std::function<int(const String&)>;

  // The byte positions where characters start, followed by the text's length.
  static std::vector<uint32_t> CharacterStarts(const String& text);

  // The character boundary nearest to x: the first boundary i whose next boundary j has
  // x < (width(first i bytes) + width(first j bytes)) / 2, else the text's length. Absent for no text.
  static checked_value<unsigned int> CharIndexAtX(const WidthFunction& width, const String& text, int x);

  // The text when it is narrower than maxWidth; otherwise the text shortened with "…" at the end
  // (mode 0, and any mode but 1) or in the middle (mode 1), never wider than maxWidth; the empty text
  // when not even "…" fits.
  static String FitWithEllipsis(const WidthFunction& width, const String& text, int maxWidth, int mode);

  static const char* Ellipsis() { return "\xE2\x80\xA6"; }
};

} // namespace UI
