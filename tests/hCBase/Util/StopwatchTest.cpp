/*
 * Measures short sleeps with a stopwatch to fix how it starts, stops and restarts, and that
 * stopping an idle one yields zero.
 */
#include "Util/Stopwatch.h"
#include "Util/Thread.h"

#include <gtest/gtest.h>

namespace {

TEST(StopwatchTest, StopWithoutStartIsZero)
{
  Util::Stopwatch watch(false);
  EXPECT_FALSE(watch.IsRunning());
  EXPECT_EQ(0.0, watch.Stop());
}

TEST(StopwatchTest, SecondStartKeepsTheFirst)
{
  Util::Stopwatch watch(true);
  EXPECT_TRUE(watch.IsRunning());
  Util::Thread::Sleep(30);
  watch.Start();
  double seconds = watch.Stop();
  // The bound lies just under the 30 ms sleep; had the second Start reset the count, almost
  // nothing would be left.
  EXPECT_GE(seconds, 0.029);
  EXPECT_FALSE(watch.IsRunning());
  EXPECT_EQ(0.0, watch.Stop());
}

TEST(StopwatchTest, RestartsAfterStop)
{
  Util::Stopwatch watch(false);
  watch.Start();
  Util::Thread::Sleep(10);
  EXPECT_GE(watch.Stop(), 0.009);
  watch.Start();
  EXPECT_GE(watch.Stop(), 0.0);
}

} // namespace
