#pragma once

#include <cstdint>

namespace UI::Native {

// Counts successive presses of one mouse button, as the frame view reports them: a press continues the
// series when it comes within the double-click time of the previous press of the same button and
// within the double-click distance of it (root coordinates); otherwise a new series starts at 1. The
// count has no ceiling, so a triple click counts 1, 2, 3 and the view sends down, double, down.
class ClickCounter
{
public:
  // timeMs and distance as GtkSettings' gtk-double-click-time and gtk-double-click-distance.
  ClickCounter(unsigned timeMs = 400, int distance = 5);

  void SetLimits(unsigned timeMs, int distance);

  // Registers a press of button (1..5) at the event time (ms, wrapping 32-bit as X server times do)
  // and root position; returns its click count.
  int Press(unsigned button, uint32_t timeMs, int rootX, int rootY);

  // Forgets every series (the pointer left, the view was unmapped).
  void Reset();

private:
  struct Series
  {
    bool bValid = false;
    uint32_t time = 0;
    int x = 0;
    int y = 0;
    int count = 0;
  };

  unsigned m_uTimeMs;
  int m_distance;
  Series m_series[6];
};

} // namespace UI::Native
