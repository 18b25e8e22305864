/*
 * Checks that nested main loops form one stack: a Run called from a callback blocks on top of the
 * loop that dispatched it, and a Quit aimed at a lower loop takes effect only after the loops
 * above it have returned. Work reaches a loop through idles and timers of the default GLib
 * context, which are posted before Run blocks. The log strings record the order in which the loops
 * unwind.
 */
#include "UI/Native/NestedLoop.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using UI::Native::NestedLoop;

namespace {

// Runs fn once from an idle of the default context.
void PostIdle(std::function<void()> fn)
{
  // The closure goes to the heap because it has to outlive this call; the destroy notify deletes
  // it once the idle has returned G_SOURCE_REMOVE.
  auto* pFn = new std::function<void()>(std::move(fn));
  g_idle_add_full(
    G_PRIORITY_DEFAULT,
    [](gpointer data) -> gboolean {
      (*static_cast<std::function<void()>*>(data))();
      return G_SOURCE_REMOVE;
    },
    pFn, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

} // namespace

TEST(NestedLoopTest, StackOrderTopAndQuitOfAnOuterLoopFromInside)
{
  NestedLoop outer;
  NestedLoop inner;
  std::vector<std::string> log;
  EXPECT_EQ(nullptr, NestedLoop::GetTop());

  PostIdle([&] {
    log.push_back("outer running");
    EXPECT_TRUE(outer.IsOnTop());
    EXPECT_EQ(1u, NestedLoop::GetDepth());
    PostIdle([&] {
      log.push_back("inner running");
      EXPECT_TRUE(inner.IsOnTop());
      EXPECT_FALSE(outer.IsOnTop());
      EXPECT_TRUE(outer.IsRunning());
      EXPECT_EQ(&inner, NestedLoop::GetTop());
      // Quitting the outer loop first must not end the inner one.
      outer.Quit();
      // Posted after outer.Quit(), so this idle can run only if the inner loop keeps iterating.
      PostIdle([&] {
        log.push_back("inner still running");
        inner.Quit();
      });
    });
    EXPECT_TRUE(inner.Run());
    log.push_back("inner returned");
    EXPECT_TRUE(outer.IsOnTop());
  });
  EXPECT_TRUE(outer.Run());
  log.push_back("outer returned");

  EXPECT_EQ((std::vector<std::string>{"outer running", "inner running", "inner still running", "inner returned",
                                      "outer returned"}),
            log);
  EXPECT_EQ(0u, NestedLoop::GetDepth());
  EXPECT_FALSE(outer.IsRunning());
}

TEST(NestedLoopTest, QuitBeforeRunReturnsAtOnceAndTheLoopCanRunAgain)
{
  NestedLoop loop;
  loop.Quit();
  // A Quit with no Run in progress stays pending. The next Run uses it up, so the Run after that
  // blocks as usual.
  EXPECT_TRUE(loop.IsQuitRequested());
  EXPECT_TRUE(loop.Run());
  EXPECT_FALSE(loop.IsQuitRequested());

  int ticks = 0;
  PostIdle([&] { ++ticks; loop.Quit(); });
  EXPECT_TRUE(loop.Run());
  EXPECT_EQ(1, ticks);
}

TEST(NestedLoopTest, TimersOfTheDefaultContextFireInsideAndReentrantRunIsRefused)
{
  NestedLoop loop;
  int fired = 0;
  struct State { NestedLoop* pLoop; int* pFired; } state{&loop, &fired};
  g_timeout_add(
    1,
    [](gpointer data) -> gboolean {
      auto* s = static_cast<State*>(data);
      // This has to return at once: GLib does not dispatch a source again while its callback is on
      // the stack, so a loop nested here would wait in vain for the third tick.
      EXPECT_FALSE(s->pLoop->Run());  // already running
      if (++*s->pFired == 3)
      {
        s->pLoop->Quit();
        return G_SOURCE_REMOVE;
      }
      return G_SOURCE_CONTINUE;
    },
    &state);
  loop.Run();
  EXPECT_EQ(3, fired);
}

// The application's loop and the layer's nested loops share one stack: the application's Quit ends the
// innermost loop, here a nested one, and the application's loop goes on until asked again.
TEST(NestedLoopTest, TheApplicationLoopSharesTheStack)
{
  std::vector<std::string> log;
  PostIdle([&] {
    EXPECT_EQ(1u, NestedLoop::GetDepth());
    NestedLoop dialog;
    PostIdle([&] {
      EXPECT_EQ(2u, NestedLoop::GetDepth());
      EXPECT_TRUE(dialog.IsOnTop());
      // At depth 2 this ends dialog, so dialog.Run() below returns at depth 1; the second Quit
      // then ends the application's loop.
      Platform::MainLoop::Quit();
    });
    dialog.Run();
    log.push_back("dialog ended");
    EXPECT_EQ(1u, Platform::MainLoop::GetDepth());
    Platform::MainLoop::Quit();
  });
  Platform::MainLoop::Run();
  log.push_back("application ended");
  EXPECT_EQ((std::vector<std::string>{"dialog ended", "application ended"}), log);
  EXPECT_EQ(0u, NestedLoop::GetDepth());
}
