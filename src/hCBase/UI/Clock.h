#pragma once

#include <cstdint>
#include <functional>

namespace UI {

// The framework's millisecond clock: the low 32 bits of the system's monotonic clock, compared by
// unsigned differences so that a wrap past zero still counts forward. Timers, animations, the focus
// indicator, tooltips and dialogs all read it here, so tests can replace the source with a fake.
class Clock
{
public:
  typedef std::function<uint32_t()> Source;

  static uint32_t GetMilliseconds();
  // An empty source restores the system clock.
  static void SetSource(Source source);
  // now - earlier >= interval, in unsigned 32-bit arithmetic.
  static bool HasElapsed(uint32_t now, uint32_t earlier, uint32_t interval)
  {
    return static_cast<uint32_t>(now - earlier) >= interval;
  }
};

} // namespace UI
