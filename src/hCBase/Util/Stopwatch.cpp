/*
 * Times an interval with the monotonic clock, so that setting the wall clock meanwhile does not
 * distort it.
 */
#include "Util/Stopwatch.h"

#include <ctime>

namespace Util {

namespace {

double NowSeconds()
{
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace

Stopwatch::Stopwatch(bool start)
{
  if (start)
    Start();
}

void Stopwatch::Start()
{
  if (m_bRunning)
    return;
  m_dStart = NowSeconds();
  m_bRunning = true;
}

double Stopwatch::Stop()
{
  if (!m_bRunning)
    return 0.0;
  // Cleared here, so a second Stop gives 0.
  m_bRunning = false;
  return NowSeconds() - m_dStart;
}

} // namespace Util
