#pragma once

#include "Util/CheckedValue.h"

namespace UI {

class Window;

// The auto-repeat of a held press, on the frame's timers of the window pressed: a one-shot delay, then
// an interval that ticks until the press ends. The window hands every timer tick it gets to OnTimer and
// stops the repeat when the press ends.
class PressRepeatTimer
{
public:
  enum class Tick
  {
    // Not a timer of this repeat.
    Other,
    // The delay is over; the interval runs from now on.
    DelayOver,
    // One tick of the interval.
    Interval
  };

  explicit PressRepeatTimer(Window* owner);
  ~PressRepeatTimer();
  PressRepeatTimer(const PressRepeatTimer&) = delete;
  PressRepeatTimer& operator=(const PressRepeatTimer&) = delete;

  // Starts the delay. A repeat still running (a press that never saw its release) stops first. Without a
  // frame nothing runs.
  void Start(int delayMs, int intervalMs);
  // What the tick of that timer is to the repeat; the end of the delay starts the interval.
  Tick OnTimer(int timerId);
  // Removes the timer; nothing when none runs.
  void Stop();
  bool IsRunning() const { return m_timer.IsValid(); }
  bool IsDelaying() const { return m_timer.IsValid() && m_bDelaying; }

private:
  Window* m_pOwner;
  int m_nIntervalMs = 0;
  bool m_bDelaying = false;
  checked_value<int> m_timer;
};

} // namespace UI
