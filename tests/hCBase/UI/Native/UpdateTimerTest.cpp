/*
 * Checks the timer that calls a host window's idle hook from the default GLib context. The path
 * under test is source, tick, code token, hook: a tick is counted whether or not the hook runs,
 * and the hook runs with the token entered. The tests cover repeated starts and stops, interval
 * changes, a hook that runs a nested loop, and a hook that deletes its own host.
 */
#include "UI/Canvas.h"
#include "UI/CanvasUICodeToken.h"
#include "UI/Native/HostWindowCocoa.h"
#include "UI/Native/NestedLoop.h"
#include "UI/Native/UpdateTimer.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>

using UI::Native::HostWindowCocoa;
using UI::Native::NestedLoop;

namespace {

// Records how deep the bracket is at each first entry and how often it was entered at all.
class CountingToken : public UI::CanvasUICodeToken
{
public:
  int GetPlatformValue() override { return 0; }
  void OnFirstEnter() override { ++m_firstEnters; }
  void OnLastLeave() override { ++m_lastLeaves; }
  int m_firstEnters = 0;
  int m_lastLeaves = 0;
};

// Iterates the default context until the condition holds (bounded, so a fault cannot hang the suite).
bool IterateUntil(const std::function<bool()>& condition)
{
  // Each turn blocks until a source is ready, so callers need a timer running before they wait
  // here.
  for (int i = 0; i < 200000 && !condition(); ++i)
    g_main_context_iteration(nullptr, TRUE);
  return condition();
}

class UpdateTimerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_pCanvas.reset(new UI::Canvas("Test", 1000, 5, "Test/resources", "UI/Layout"));
    m_pHost.reset(new HostWindowCocoa(m_pCanvas.get(), String("Idle Host")));
    m_pToken.reset(new CountingToken);
    // The fixture keeps its own reference, so the token's counters can still be read after the
    // host is gone.
    m_pHost->SetCodeToken(m_pToken);
  }
  void TearDown() override
  {
    // The host was built on the canvas pointer, so it goes first. A test may already have deleted
    // it; reset on an empty pointer does nothing.
    m_pHost.reset();
    m_pCanvas.reset();
  }

  std::unique_ptr<UI::Canvas> m_pCanvas;
  std::unique_ptr<HostWindowCocoa> m_pHost;
  boost::shared_ptr<CountingToken> m_pToken;
};

} // namespace

TEST_F(UpdateTimerTest, StartsOnceTicksInsideTheTokenAndStopsTwiceHarmlessly)
{
  struct State
  {
    int calls = 0;
    // -1 tells a hook that never ran from one that ran outside the token, which would give 0.
    int depthInside = -1;
    CountingToken* pToken = nullptr;
  } state;
  state.pToken = m_pToken.get();
  m_pHost->SetIdleCallback(
    [](void* data) {
      auto* s = static_cast<State*>(data);
      ++s->calls;
      s->depthInside = s->pToken->GetUseCount();
    },
    &state);
  m_pHost->StartIdleTimer(1);
  m_pHost->StartIdleTimer(1);
  UI::UpdateTimer* pTimer = m_pHost->GetIdleTimer();
  ASSERT_NE(nullptr, pTimer);
  EXPECT_TRUE(pTimer->IsRunning());
  ASSERT_TRUE(IterateUntil([&] { return state.calls >= 3; }));
  // One source: every tick ran the hook once, inside the token.
  EXPECT_EQ(static_cast<unsigned long>(state.calls), pTimer->GetTickCount());
  EXPECT_EQ(1, state.depthInside);
  EXPECT_EQ(m_pToken->m_firstEnters, m_pToken->m_lastLeaves);
  EXPECT_EQ(0, m_pToken->GetUseCount());

  m_pHost->StopIdleTimer();
  m_pHost->StopIdleTimer();
  EXPECT_FALSE(pTimer->IsRunning());
  const unsigned long ticks = pTimer->GetTickCount();
  // These turns must not block: with the timer stopped, there may be no source left to wake the
  // context.
  for (int i = 0; i < 20; ++i)
    g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(ticks, pTimer->GetTickCount());

  // A null user data keeps the hook from running; the tick itself goes on.
  m_pHost->SetIdleCallback([](void*) { ADD_FAILURE() << "hook ran without user data"; }, nullptr);
  m_pHost->StartIdleTimer(1);
  // pTimer was fetched before the stop, so the restart has to go on with the same timer object for
  // this count to grow.
  ASSERT_TRUE(IterateUntil([&] { return pTimer->GetTickCount() >= ticks + 2; }));
}

TEST_F(UpdateTimerTest, IntervalChangesKeepItRunningAndAnUnchangedOneChangesNothing)
{
  UI::UpdateTimer timer(m_pHost.get(), 33);
  timer.SetInterval(33);
  EXPECT_FALSE(timer.IsRunning());
  timer.SetInterval(1);
  EXPECT_EQ(1, timer.GetInterval());
  EXPECT_FALSE(timer.IsRunning());
  timer.Start();
  ASSERT_TRUE(IterateUntil([&] { return timer.GetTickCount() >= 2; }));
  // Changing the interval of a running timer must leave it running, whereas the change made before
  // Start must not have started it.
  timer.SetInterval(2);
  EXPECT_TRUE(timer.IsRunning());
  const unsigned long ticks = timer.GetTickCount();
  ASSERT_TRUE(IterateUntil([&] { return timer.GetTickCount() >= ticks + 2; }));
}

TEST_F(UpdateTimerTest, AHookThatRunsANestedLoopKeepsTheTicksGoingWithoutReentering)
{
  struct State
  {
    int calls = 0;
    int callsSeenInsideLoop = 0;
    unsigned long ticksAtEntry = 0;
    unsigned long ticksInsideLoop = 0;
    HostWindowCocoa* pHost = nullptr;
  } state;
  state.pHost = m_pHost.get();
  m_pHost->SetIdleCallback(
    [](void* data) {
      auto* s = static_cast<State*>(data);
      // Only the first call nests a loop; later calls just count, which shows that the hook runs
      // again once the loop has ended.
      if (++s->calls != 1)
        return;
      // Like a message box from the idle poll: a nested loop inside the tick.
      UI::UpdateTimer* pTimer = s->pHost->GetIdleTimer();
      s->ticksAtEntry = pTimer->GetTickCount();
      NestedLoop loop;
      struct Watch
      {
        State* s;
        NestedLoop* loop;
      } watch{s, &loop};
      guint source = g_timeout_add(
        1,
        [](gpointer d) -> gboolean {
          auto* w = static_cast<Watch*>(d);
          // If the hook was entered at tick 7, the loop ends when the count reaches 12: the ticks
          // go on while the first hook call is still on the stack.
          if (w->s->pHost->GetIdleTimer()->GetTickCount() >= w->s->ticksAtEntry + 5)
          {
            w->s->ticksInsideLoop = w->s->pHost->GetIdleTimer()->GetTickCount();
            w->s->callsSeenInsideLoop = w->s->calls;
            w->loop->Quit();
          }
          // The source stays alive even after Quit, so that g_source_remove below still finds its
          // id.
          return G_SOURCE_CONTINUE;
        },
        &watch);
      loop.Run();
      // watch and loop are locals of the hook, so the source that points at them has to go before
      // the hook returns.
      g_source_remove(source);
    },
    &state);
  m_pHost->StartIdleTimer(1);
  ASSERT_TRUE(IterateUntil([&] { return state.calls >= 2; }));
  EXPECT_GE(state.ticksInsideLoop, state.ticksAtEntry + 5);
  // At least five ticks passed inside the loop, yet the hook was not entered a second time.
  EXPECT_EQ(1, state.callsSeenInsideLoop);
  EXPECT_EQ(0, m_pToken->GetUseCount());
}

TEST_F(UpdateTimerTest, AHookThatDeletesItsHostEndsTheTickWithoutTouchingIt)
{
  struct State
  {
    // Points at the fixture's own unique_ptr, so that the hook can destroy the host while its tick
    // is still on the call stack.
    std::unique_ptr<HostWindowCocoa>* ppHost;
    bool bRan = false;
  } state{&m_pHost};
  m_pHost->SetIdleCallback(
    [](void* data) {
      auto* s = static_cast<State*>(data);
      s->bRan = true;
      s->ppHost->reset();
    },
    &state);
  m_pHost->StartIdleTimer(1);
  ASSERT_TRUE(IterateUntil([&] { return state.bRan; }));
  EXPECT_EQ(nullptr, m_pHost.get());
  // The token has to be left even though the host that entered it is gone.
  EXPECT_EQ(0, m_pToken->GetUseCount());
  // A source that outlived the host would be dispatched in these turns.
  for (int i = 0; i < 20; ++i)
    g_main_context_iteration(nullptr, FALSE);
}
