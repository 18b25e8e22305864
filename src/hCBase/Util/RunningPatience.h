#pragma once

#include <algorithm>
#include <chrono>

namespace Util {

// Waits through waitStep(step), which waits at most step for something and answers whether it came, for
// patience of the time the process ran. A step that took longer than its length (the process was stopped
// by SIGSTOP, or starved by the machine) counts only its length: what came meanwhile, such as an answer
// that waits in a socket, still gets the rest of the patience to be taken in by the thread that reads it.
// Once the patience is spent, one last look without waiting. True once waitStep answered true.
template <class WaitStep>
bool WaitRunning(std::chrono::milliseconds patience, WaitStep waitStep)
{
  using std::chrono::milliseconds;
  const milliseconds kStep(50);
  milliseconds left = std::max(patience, milliseconds(0));
  for (;;)
  {
    const milliseconds step = std::min(kStep, left);
    const auto before = std::chrono::steady_clock::now();
    if (waitStep(step))
      return true;
    if (left.count() == 0)
      return false;
    const auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - before);
    left -= std::max(milliseconds(1), std::min(took, step));
    left = std::max(left, milliseconds(0));
  }
}

} // namespace Util
