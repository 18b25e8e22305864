#pragma once

namespace Util {

// Measures seconds between Start and Stop, for diagnosis.
class Stopwatch
{
public:
  explicit Stopwatch(bool start);

  // Does nothing while running: the first start is kept.
  void Start();
  // The seconds since the start, and stops; 0 when not running.
  double Stop();

  bool IsRunning() const { return m_bRunning; }

private:
  bool m_bRunning = false;
  double m_dStart = 0.0;
};

} // namespace Util
