#include "Platform/WindowThreadWatch.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

using std::chrono::milliseconds;

// Half a second without a turn: far beyond what a loaded machine keeps a turning thread waiting.
const milliseconds kTick(50);
const unsigned kPatience = 10;

// What the watch reports, waited for within a bound.
struct Stuck
{
  std::mutex mutex;
  std::condition_variable said;
  int calls = 0;

  std::function<void()> Callback()
  {
    return [this] {
      {
        std::lock_guard<std::mutex> guard(mutex);
        ++calls;
      }
      said.notify_all();
    };
  }
  bool WaitForCall(milliseconds within)
  {
    std::unique_lock<std::mutex> lock(mutex);
    return said.wait_for(lock, within, [this] { return calls > 0; });
  }
  int Calls()
  {
    std::lock_guard<std::mutex> guard(mutex);
    return calls;
  }
};

// Turns the default main context for a while, as the window's loops do.
void TurnLoopFor(milliseconds length)
{
  const auto end = std::chrono::steady_clock::now() + length;
  while (std::chrono::steady_clock::now() < end)
  {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(milliseconds(2));
  }
}

} // namespace

// A window's thread that keeps turning its loop is never taken for stuck, however long it runs; one that
// stops turning (blocked in a library's open of a FIFO, here a sleep) is, once the patience is spent.
TEST(WindowThreadWatchTest, OnlyAThreadThatStopsTurningItsLoopIsReported)
{
  Stuck stuck;
  Platform::WindowThreadWatch watch(kTick, kPatience, stuck.Callback());
  TurnLoopFor(kTick * kPatience * 4);
  EXPECT_EQ(stuck.Calls(), 0);

  EXPECT_TRUE(stuck.WaitForCall(milliseconds(20000))) << "a thread that never turned its loop was not reported";
  // Reported once.
  TurnLoopFor(kTick * kPatience * 2);
  EXPECT_EQ(stuck.Calls(), 1);
}

TEST(WindowThreadWatchTest, AStoppedWatchReportsNothing)
{
  Stuck stuck;
  {
    Platform::WindowThreadWatch watch(kTick, kPatience, stuck.Callback());
    watch.Stop();
    std::this_thread::sleep_for(kTick * kPatience * 2);
  }
  // Made and ended without turning the loop: the destructor stops it as well.
  {
    Platform::WindowThreadWatch watch(kTick, kPatience, stuck.Callback());
  }
  std::this_thread::sleep_for(kTick * kPatience * 2);
  TurnLoopFor(kTick);
  EXPECT_EQ(stuck.Calls(), 0);
}

namespace {

// The end of a run as the reporter has it: the loop turns no more (here it does all the same), Stop
// is called and the watch goes; the bound holds whatever follows.
void EndThatNeverFinishes()
{
  alarm(30);
  {
    Platform::WindowThreadWatch watch(kTick, kPatience, [] { std::_Exit(4); });
    watch.LastFor(4, [] {
      std::fputs("the end did not finish\n", stderr);
      std::_Exit(3);
    });
    watch.Stop();
  }
  TurnLoopFor(kTick * kPatience * 10);
  std::_Exit(0);
}

} // namespace

// Once the window has gone nothing turns the loop, so only time counts: past the bound the watch
// calls the end's own callback, and neither Stop nor the watch's end cancels that.
TEST(WindowThreadWatchTest, TheEndOfARunLastsNoLongerThanItsBound)
{
  // The child is a fresh run of this test, which needs no display: no thread is started after a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(EndThatNeverFinishes(), ::testing::ExitedWithCode(3), "the end did not finish");
}

