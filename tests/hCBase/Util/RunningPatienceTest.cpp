#include "Util/RunningPatience.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using std::chrono::milliseconds;

// A patience counts the time the process ran. A process stopped (SIGSTOP, then SIGCONT seconds later)
// or starved right after it began to wait finds one step that took far longer than asked: that step
// counts as long as it was meant to, so what came meanwhile still has the rest of the patience to be
// taken in; once the patience is spent, one last look is made before giving up.
TEST(RunningPatienceTest, AStepTheProcessSpentStoppedCountsOnlyItsLength)
{
  struct Case
  {
    const char* what;
    int stoppedMs;   // how long the first step takes instead of its length
    int comesAtStep; // the step whose wait finds what is waited for; 0: never
    bool found;
  };
  const Case cases[] = {
    {"nothing stops it, it comes in time", 0, 3, true},
    {"stopped longer than the patience, it comes right after", 600, 2, true},
    {"stopped longer than the patience, it comes a little later", 600, 4, true},
    {"it never comes", 600, 0, false},
    {"it comes at the last look", 0, 5, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    int steps = 0;
    milliseconds asked(0);
    const bool found = Util::WaitRunning(milliseconds(200), [&](milliseconds step) {
      ++steps;
      asked += step;
      std::this_thread::sleep_for(steps == 1 && c.stoppedMs > 0 ? milliseconds(c.stoppedMs) : step);
      return steps == c.comesAtStep;
    });
    EXPECT_EQ(c.found, found);
    // The steps asked for add up to the patience: a stop does not shorten it.
    if (!c.found)
    {
      EXPECT_EQ(milliseconds(200), asked);
    }
  }
}

} // namespace
