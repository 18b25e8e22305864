#include "Platform/WindowThreadWatch.h"

#include "FuseFixture.h"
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
    return [this](const Platform::ThreadWait& wait) { Note(wait.Describe()); };
  }
  // For the end's bound, which is told nothing of the wait.
  std::function<void()> LateCallback()
  {
    return [this] { Note(""); };
  }
  void Note(const std::string& described)
  {
    {
      std::lock_guard<std::mutex> guard(mutex);
      ++calls;
      waits = described;
    }
    said.notify_all();
    if (release)
      release();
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
// A file system that stops answering (a hard network mount whose server went, a user-space file system
// that hangs) holds the window's thread in an open or a read of one of its files. The watch, the
// window's as well as the end's bound, looks only at what the kernel tells of the thread, never at the
// file system: so it still calls within its bound, and names the file the thread waits for.
TEST(WindowThreadWatchTest, AThreadHeldByAFileSystemThatStoppedAnsweringIsReported)
{
  if (const std::string why = hc::test::FuseFixture::WhyUnavailable(); !why.empty())
    GTEST_SKIP() << why;
  // A watch that waited on the file system would wait until the fixture ends.
  hc::test::FuseFixture fuse(std::chrono::seconds(30));
  ASSERT_EQ(fuse.Problem(), "");
  const std::string settings = fuse.MountPath() + "/settings.ini";
  hc::test::WriteFileBytes(fuse.BackingPath() + "/settings.ini", "[Settings]\n");
  struct Case
  {
    const char* m_pWhat;
    bool m_bEnd;
    bool m_bOpen;
    std::string m_waits;
  };
  const Case cases[] = {
    {"the window's watch, a read", false, false, "waits to read " + settings},
    {"the window's watch, an open", false, true, "waits to open " + settings},
    {"the end's bound, a read", true, false, ""},
    {"the end's bound, an open", true, true, ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.m_pWhat);
    Stuck stuck;
    stuck.release = [&fuse] { EXPECT_EQ(fuse.Command("answer"), "ok"); };
    const int opened = c.m_bOpen ? -1 : ::open(settings.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(fuse.Command("stall"), "ok");
    int held = -1;
    {
      Platform::WindowThreadWatch watch(kTick, kPatience, stuck.Callback());
      if (c.m_bEnd)
        watch.LastFor(kPatience, stuck.LateCallback());
      char byte = 0;
      held = c.m_bOpen ? ::open(settings.c_str(), O_RDONLY | O_CLOEXEC) : static_cast<int>(::read(opened, &byte, 1));
    }
    EXPECT_GE(held, 0) << "the held call failed: the watch did not let it go";
    ::close(c.m_bOpen ? held : opened);
    EXPECT_EQ(stuck.Calls(), 1);
    std::lock_guard<std::mutex> guard(stuck.mutex);
    EXPECT_EQ(stuck.waits, c.m_waits);
  }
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


// The end's bound counts whole ticks from the moment it is set: a tick already under way then counts
// for nothing, so that an end of 10 ticks of a second is never given up after 9 and a bit, when a
// request to end that came in its last second would have ended the run by its own signal.
TEST(WindowThreadWatchTest, TheEndsBoundCountsWholeTicksFromItsStart)
{
  const milliseconds tick(400);
  std::mutex mutex;
  std::condition_variable said;
  bool late = false;
  Platform::WindowThreadWatch watch(tick, 1000, [](const Platform::ThreadWait&) {});
  // Most of the first tick passes before the end begins.
  std::this_thread::sleep_for(tick * 3 / 4);
  const auto begun = std::chrono::steady_clock::now();
  watch.LastFor(2, [&] {
    std::lock_guard<std::mutex> guard(mutex);
    late = true;
    said.notify_all();
  });
  std::unique_lock<std::mutex> lock(mutex);
  ASSERT_TRUE(said.wait_for(lock, std::chrono::seconds(20), [&late] { return late; }));
  EXPECT_GE(std::chrono::steady_clock::now() - begun, tick * 2);
}
