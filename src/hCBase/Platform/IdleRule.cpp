#include "Platform/IdleRule.h"

#include <algorithm>

namespace Platform {
namespace {

// One mark of progress per this much time, so the record stays small.
const std::chrono::milliseconds kMarkSpacing(100);

} // namespace

IdleRule::IdleRule(int idleMs, unsigned long long minBytes)
  : m_window(std::chrono::milliseconds(std::max(idleMs, 1)))
  , m_uMinBytes(minBytes)
{
}

void IdleRule::Start(Clock::time_point now, unsigned long long moved)
{
  m_marks.clear();
  m_marks.emplace_back(now, moved);
}

void IdleRule::Note(Clock::time_point now, unsigned long long moved)
{
  if (m_marks.empty() || moved == m_marks.back().second)
    return;
  // Each mark says exactly how much had moved by its time; the last one moves on until the one before
  // it is kMarkSpacing old.
  if (m_marks.size() >= 2 && now - m_marks[m_marks.size() - 2].first < kMarkSpacing)
    m_marks.back() = {now, moved};
  else
    m_marks.emplace_back(now, moved);
}

bool IdleRule::IsIdle(Clock::time_point now)
{
  if (m_marks.empty())
    return false;
  // What had moved one idle window ago: the latest mark at or before then (the connection's own mark is
  // the first, so there is one once a whole window has passed since).
  const Clock::time_point windowStart = now - m_window;
  if (m_marks.front().first > windowStart)
    return false;
  while (m_marks.size() >= 2 && m_marks[1].first <= windowStart)
    m_marks.pop_front();
  return m_marks.back().second - m_marks.front().second < m_uMinBytes;
}

} // namespace Platform
