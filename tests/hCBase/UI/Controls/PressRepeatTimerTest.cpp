#include "ControlTest.h"

#include "UI/Controls/PressRepeatTimer.h"
#include "UI/Frame.h"
#include "UI/Window.h"

#include <string>

namespace hc::test {
namespace {

// A window that hands its timer ticks to a repeat, unless told to let them pass, and notes each tick.
class RepeatingWindow : public UI::Window
{
public:
  explicit RepeatingWindow(UI::Frame* frame)
    : UI::Window(frame, nullptr, String("Repeating"))
    , m_repeat(this)
  {
  }
  void OnTimer(int timerId) override
  {
    if (!m_bForwards)
      return;
    switch (m_repeat.OnTimer(timerId))
    {
    case UI::PressRepeatTimer::Tick::Other: m_ticks += "o"; break;
    case UI::PressRepeatTimer::Tick::DelayOver: m_ticks += "d"; break;
    case UI::PressRepeatTimer::Tick::Interval: m_ticks += "i"; break;
    }
  }
  std::string TakeTicks()
  {
    std::string ticks;
    ticks.swap(m_ticks);
    return ticks;
  }

  UI::PressRepeatTimer m_repeat;
  bool m_bForwards = true;
  std::string m_ticks;
};

class PressRepeatTimerTest : public ControlTest
{
protected:
  void Advance(uint32_t milliseconds)
  {
    AdvanceClock(milliseconds);
    m_pFrame->OnIdle();
  }
};

TEST_F(PressRepeatTimerTest, WaitsOutTheDelayThenTicksAtTheIntervalUntilStopped)
{
  RepeatingWindow* window = new RepeatingWindow(m_pFrame.get());
  window->m_repeat.Start(500, 100);
  EXPECT_TRUE(window->m_repeat.IsDelaying());
  // The milliseconds passed before each idle step, and what the window heard in it.
  const struct
  {
    uint32_t ms;
    const char* ticks;
    bool delaying;
  } steps[] = {
    { 499, "", true }, { 1, "d", false }, { 99, "", false }, { 1, "i", false }, { 100, "i", false }, { 250, "i", false },
  };
  for (const auto& step : steps)
  {
    Advance(step.ms);
    EXPECT_EQ(window->TakeTicks(), step.ticks) << step.ms;
    EXPECT_EQ(window->m_repeat.IsDelaying(), step.delaying) << step.ms;
    // The delay's one-shot is gone once its tick is over: one timer at a time.
    EXPECT_EQ(m_pFrame->GetTimers().size(), 1u) << step.ms;
  }
  window->m_repeat.Stop();
  EXPECT_FALSE(window->m_repeat.IsRunning());
  EXPECT_TRUE(m_pFrame->GetTimers().empty());
  Advance(1000);
  EXPECT_EQ(window->TakeTicks(), "");
}

TEST_F(PressRepeatTimerTest, StartsOverStopsInTheDelayAndLeavesOtherTimers)
{
  RepeatingWindow* window = new RepeatingWindow(m_pFrame.get());
  UI::Window* other = new UI::Window(m_pFrame.get(), nullptr, String("Other"));

  // A second start (a press that never saw its release) replaces the first repeat.
  window->m_repeat.Start(500, 100);
  Advance(300);
  window->m_repeat.Start(500, 100);
  ASSERT_EQ(m_pFrame->GetTimers().size(), 1u);
  Advance(300);
  EXPECT_EQ(window->TakeTicks(), "");
  Advance(200);
  EXPECT_EQ(window->TakeTicks(), "d");

  // Stopped during the delay: nothing fires.
  window->m_repeat.Start(500, 100);
  window->m_repeat.Stop();
  EXPECT_TRUE(m_pFrame->GetTimers().empty());
  Advance(1000);
  EXPECT_EQ(window->TakeTicks(), "");

  // A timer of the window's own that is not the repeat's is told apart.
  const int own = m_pFrame->AddTimer(window, 50, false);
  window->m_repeat.Start(500, 100);
  Advance(50);
  EXPECT_EQ(window->TakeTicks(), "o");
  m_pFrame->RemoveTimer(own);
  window->m_repeat.Stop();

  // The delay ran out without its tick reaching the repeat, and the frame gave its id to another window:
  // stopping leaves that window's timer alone.
  window->m_bForwards = false;
  window->m_repeat.Start(500, 100);
  const int delayId = m_pFrame->GetTimers().at(0).m_nID;
  Advance(500);
  EXPECT_TRUE(m_pFrame->GetTimers().empty());
  const int othersTimer = m_pFrame->AddTimer(other, 1000, false);
  ASSERT_EQ(othersTimer, delayId);
  window->m_repeat.Stop();
  ASSERT_EQ(m_pFrame->GetTimers().size(), 1u);
  EXPECT_EQ(m_pFrame->GetTimers()[0].m_pWindow, other);
}

} // namespace
} // namespace hc::test
