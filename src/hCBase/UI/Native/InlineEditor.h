#pragma once

#include "Util/CheckedValue.h"
#include "Util/Point.h"
#include "Util/String.h"

#include <cstdint>
#include <vector>

namespace UI {

class Frame;

namespace Native {

// Edits a text in place: a one-line entry over the frame's view, centred on a point, in a nested loop
// that ends when the user accepts (Return, Enter, a click elsewhere, Tab, the window turning inactive)
// or cancels (Escape). Every other key is the entry's first, as in any GTK window; what it leaves goes
// to the window's shortcuts. An editor opened by a key press takes that key as its first. The view
// keeps its entry from one edit to the next, hidden and empty between them. The GTK platform object's
// RunInlineEditor slot runs it.
class InlineEditor
{
public:
  // True when the edit was accepted, with the edited text in text; false (text unchanged) when it was
  // cancelled or the frame has no view. The width is 100 when absent; alignment 0, 1, 2 is left,
  // centre, right. The refused characters and the flag are not used on this platform.
  static bool Run(Frame* frame, const Point& centre, String& text, const checked_value<int>& width,
                  const std::vector<uint8_t>& refusedCharacters, bool flag, int alignment);

  // The entry of the running editor, or null between edits (for tests and automation).
  static void* GetActiveEntry();
};

} // namespace Native
} // namespace UI
