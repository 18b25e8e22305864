#include "Platform/WindowThreadWatch.h"

#include "TestEnvironment.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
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
  std::string waits;
  // Run on the watching thread after the call is noted: lets the window's thread go.
  std::function<void()> release;

  std::function<void(const Platform::ThreadWait&)> Callback()
  {
    return [this](const Platform::ThreadWait& wait) {
      {
        std::lock_guard<std::mutex> guard(mutex);
        ++calls;
        waits = wait.Describe();
      }
      said.notify_all();
      if (release)
        release();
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

// What held the window's thread is handed on for the line: here a plain open of a FIFO that nobody
// writes, as a library's open of a file it was told of would be.
TEST(WindowThreadWatchTest, WhatTheThreadWaitsForIsNamed)
{
  const std::string fifo = hc::test::TempDir() + "/settings.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Stuck stuck;
  // A writer that comes and goes lets the open end.
  stuck.release = [&fifo] {
    for (int attempt = 0; attempt < 100; ++attempt)
    {
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0)
      {
        ::close(writer);
        return;
      }
      std::this_thread::sleep_for(milliseconds(20));
    }
  };
  Platform::WindowThreadWatch watch(kTick, kPatience, stuck.Callback());
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ::close(reader);
  ASSERT_TRUE(stuck.WaitForCall(milliseconds(20000)));
  std::lock_guard<std::mutex> guard(stuck.mutex);
  EXPECT_EQ(stuck.waits, "waits to open the FIFO " + fifo);
}
namespace {

// The end of a run as the reporter has it: the loop turns no more (here it does all the same), Stop
// is called and the watch goes; the bound holds whatever follows.
void EndThatNeverFinishes()
{
  alarm(30);
  {
    Platform::WindowThreadWatch watch(kTick, kPatience, [](const Platform::ThreadWait&) { std::_Exit(4); });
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

