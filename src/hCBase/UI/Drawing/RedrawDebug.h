#pragma once

#include <cstdint>

namespace UI {

// The redraw debug overlay: text drawing can paint each area it covered in a random red, to show what
// a paint pass redraws. The mode (0 off, 1 while Caps Lock is on, 2 while the mouse is in the top-left
// 20 x 20 pixels of the screen, 3 always) and the painting flag are process-wide; the frame sets the
// flag while it paints. Both start at 0 and only diagnosis changes the mode. User-interface thread only.
class RedrawDebug
{
public:
  static int GetMode();
  static void SetMode(int mode);
  static bool GetPaintingFlag();
  static void SetPaintingFlag(bool painting);

  // The mode's condition and the flag together.
  static bool IsOverlayActive();
  // The overlay's next colour: opaque, red from 50 to 254, from a generator seeded by the clock.
  static uint32_t NextOverlayColor();
};

} // namespace UI
