/*
 * Keeps a separate series for each button number and decides at each press whether it goes on or
 * starts again.
 */
#include "UI/Native/ClickCounter.h"

#include <cstdlib>

namespace UI::Native {

ClickCounter::ClickCounter(unsigned timeMs, int distance)
  : m_uTimeMs(timeMs)
  , m_distance(distance)
{
}

void ClickCounter::SetLimits(unsigned timeMs, int distance)
{
  m_uTimeMs = timeMs;
  m_distance = distance;
}

int ClickCounter::Press(unsigned button, uint32_t timeMs, int rootX, int rootY)
{
  // A button beyond the array counts as a single click and leaves no trace.
  if (button >= sizeof(m_series) / sizeof(m_series[0]))
    return 1;
  Series& series = m_series[button];
  // Unsigned subtraction keeps the interval right across the wrap of the server clock.
  const bool bContinues = series.bValid && static_cast<uint32_t>(timeMs - series.time) <= m_uTimeMs &&
                          std::abs(rootX - series.x) <= m_distance && std::abs(rootY - series.y) <= m_distance;
  // The interval runs from the previous press, not the first: with a 400 ms limit, presses at 0,
  // 300 and 600 count 1, 2, 3.
  series.count = bContinues ? series.count + 1 : 1;
  series.bValid = true;
  series.time = timeMs;
  series.x = rootX;
  series.y = rootY;
  return series.count;
}

void ClickCounter::Reset()
{
  for (Series& series : m_series)
    series = Series();
}

} // namespace UI::Native
