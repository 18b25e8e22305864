#pragma once

#include <chrono>
#include <deque>
#include <utility>

namespace Platform {

// The idle rule of a transfer, counted here for any pattern of bursts rather than by an averaged speed:
// fewer than a given number of bytes moved (in either direction) within any stretch of the idle window,
// once the connection stands, ends the transfer.
class IdleRule
{
public:
  using Clock = std::chrono::steady_clock;

  IdleRule(int idleMs, unsigned long long minBytes);

  // A new round: nothing is counted until its connection stands.
  void Clear() { m_marks.clear(); }
  bool IsCounting() const { return !m_marks.empty(); }
  // The connection stands now, with this many bytes moved by then (all rounds together).
  void Start(Clock::time_point now, unsigned long long moved);
  // How many bytes have moved by now.
  void Note(Clock::time_point now, unsigned long long moved);
  // Whether less than the least moved within the idle window up to now.
  bool IsIdle(Clock::time_point now);

private:
  Clock::duration m_window;
  unsigned long long m_uMinBytes;
  // (time, bytes moved by then), at least about 100 ms apart, from the connection on: the rule looks up
  // how much had moved one idle window ago.
  std::deque<std::pair<Clock::time_point, unsigned long long>> m_marks;
};

} // namespace Platform
