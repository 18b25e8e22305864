/*
 * Drives a pulse timer with a fake clock and checks the state and alpha it reports to its clients.
 * A client joins, the timer starts one animation in the frame's animator, and each tick moves the
 * shared cycle on and calls the clients back. The cycle ends when the last client leaves. The
 * later tests cover lifetime, since timer and clients hold on to each other and either side may be
 * destroyed first.
 */
#include "SkinnedTestSupport.h"

#include "UI/AnimationHandler.h"
#include "UI/Controls/CheckBox.h"
#include "UI/Controls/OnOffButton.h"
#include "UI/Controls/PulseOverlayTimer.h"
#include "UI/Controls/PulseOverlayTimerClient.h"

#include <utility>
#include <vector>

namespace {

// Leaves, as real clients do, every timer it has seen when it goes first.
class RecordingClient : public UI::PulseOverlayTimerClient
{
public:
  // A timer joined twice is listed twice, and tests may have unregistered already, so Unregister
  // has to tolerate a client it no longer knows. The timer that announced its own end is skipped
  // because its memory is gone.
  ~RecordingClient() override
  {
    for (UI::PulseOverlayTimer* timer : m_timers)
    {
      if (timer != m_pDestroyedBy)
        timer->Unregister(this);
    }
  }
  void Join(UI::PulseOverlayTimer& timer, bool startHidden)
  {
    m_timers.push_back(&timer);
    timer.Register(this, startHidden);
  }
  // The alpha is widened to int here, which lets the pairs compare directly with the int values in
  // the tables.
  void OnPulseOverlay(int state, uint8_t alpha) override { m_calls.emplace_back(state, alpha); }
  void OnPulseOverlayTimerDestroyed(UI::PulseOverlayTimer* timer) override { m_pDestroyedBy = timer; }

  std::vector<UI::PulseOverlayTimer*> m_timers;

  // Returns -1, -1 before the first call, a pair that no expected row contains.
  std::pair<int, int> Last() const { return m_calls.empty() ? std::make_pair(-1, -1) : m_calls.back(); }

  std::vector<std::pair<int, int>> m_calls;
  // Only compared by address; it may point to a deleted timer and must not be dereferenced.
  UI::PulseOverlayTimer* m_pDestroyedBy = nullptr;
};

class PulseOverlayTimerTest : public hc::test::ControlTest
{
protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    m_pTimer = new UI::PulseOverlayTimer(m_pFrame.get(), nullptr, String("Pulse Timer"));
  }

  // Moves the fake clock to `at` milliseconds after the start and ticks the animator once.
  void TickAt(uint32_t at)
  {
    // Times are absolute from m_start, not steps: TickAt(500) followed by TickAt(750) advances the
    // clock by 250.
    m_now = m_start + at;
    m_pFrame->GetAnimator()->Tick();
  }

  // Counts over the whole frame, so two running timers give 2.
  unsigned int GroupCount() const
  {
    return m_pFrame->GetAnimator()->CountAnimations(
      UI::AnimationHandler::Group(UI::PulseOverlayTimer::kAnimationGroup));
  }

  UI::PulseOverlayTimer* m_pTimer = nullptr;
  // Captured when the fixture is constructed, before any test moves the clock.
  uint32_t m_start = m_now;
};

// One expected sample: after a tick at this many milliseconds, the client sees this state and
// alpha.
struct TimelineRow
{
  uint32_t at;
  int state;
  int alpha;
};

// Follows a full cycle and the start of the next. State 1 is shown, 2 fades out, 3 is hidden and 4
// fades in. A tick exactly on a boundary already belongs to the next state, as 500 gives state 2
// with alpha still 255. At 600 a fifth of the fade is over, so 255 x 0.8 gives 204; at 750 the
// half, 127.5, rounds up to 128.
TEST_F(PulseOverlayTimerTest, OneClientTimeline)
{
  RecordingClient client;
  client.Join(*m_pTimer, false);
  EXPECT_EQ(std::make_pair(1, 255), client.Last());
  // 255 for 500 ms, linear to 0 over 500 ms, 0 for 500 ms, linear to 255 over 500 ms, and again.
  const TimelineRow rows[] = {
    { 0, 1, 255 },    { 250, 1, 255 },  { 500, 2, 255 },  { 600, 2, 204 },  { 750, 2, 128 },
    { 900, 2, 51 },   { 1000, 3, 0 },   { 1250, 3, 0 },   { 1500, 4, 0 },   { 1600, 4, 51 },
    { 1750, 4, 128 }, { 1900, 4, 204 }, { 2000, 1, 255 }, { 2250, 1, 255 }, { 2500, 2, 255 },
    { 2750, 2, 128 }, { 3000, 3, 0 },
  };
  for (const TimelineRow& row : rows)
  {
    TickAt(row.at);
    SCOPED_TRACE(testing::Message() << "at " << row.at);
    EXPECT_EQ(row.state, m_pTimer->GetClientState(&client));
    EXPECT_EQ(row.alpha, m_pTimer->GetClientAlpha(&client));
    EXPECT_EQ(std::make_pair(row.state, row.alpha), client.Last());
  }
  // The cycle repeats without piling up animations.
  EXPECT_EQ(1u, GroupCount());
}

TEST_F(PulseOverlayTimerTest, ClientJoiningMidFadeShowsFullyUntilTheNextFadeOut)
{
  RecordingClient first;
  RecordingClient late;
  first.Join(*m_pTimer, false);
  TickAt(500);
  TickAt(750);
  // Joins halfway through a fade-out, when the common alpha is 128. Jumping in at that value would
  // flash, so this client is held at state 1 and 255 until the fade-out at 2500.
  late.Join(*m_pTimer, false);
  EXPECT_EQ(1, m_pTimer->GetClientState(&late));
  EXPECT_EQ(255, m_pTimer->GetClientAlpha(&late));
  EXPECT_EQ(2, m_pTimer->GetClientState(&first));
  EXPECT_EQ(128, m_pTimer->GetClientAlpha(&first));

  const TimelineRow rows[] = { { 900, 1, 255 }, { 1000, 1, 255 }, { 1500, 1, 255 }, { 2000, 1, 255 },
                               { 2500, 2, 255 }, { 2750, 2, 128 }, { 3000, 3, 0 } };
  for (const TimelineRow& row : rows)
  {
    TickAt(row.at);
    SCOPED_TRACE(testing::Message() << "at " << row.at);
    EXPECT_EQ(row.state, m_pTimer->GetClientState(&late));
    EXPECT_EQ(row.alpha, m_pTimer->GetClientAlpha(&late));
    EXPECT_EQ(std::make_pair(row.state, row.alpha), late.Last());
  }
  // Both clients are in step again once the late one has joined the common fade.
  EXPECT_EQ(0, m_pTimer->GetClientAlpha(&first));

  // A client joining while visible (state 1) follows the common alpha at once.
  RecordingClient third;
  // These ticks bring the cycle through the fade-in at 3500 back to fully shown at 4000.
  TickAt(3500);
  TickAt(4000);
  ASSERT_EQ(1, m_pTimer->GetState());
  third.Join(*m_pTimer, false);
  TickAt(4500);
  TickAt(4750);
  EXPECT_EQ(128, m_pTimer->GetClientAlpha(&third));
}

TEST_F(PulseOverlayTimerTest, LastClientLeavingStopsWithoutCompletion)
{
  RecordingClient a;
  RecordingClient b;
  // A first client that starts hidden makes the cycle begin in state 3 instead of 1.
  a.Join(*m_pTimer, true);
  EXPECT_EQ(3, m_pTimer->GetState());
  a.Join(*m_pTimer, false);  // already registered: nothing
  EXPECT_EQ(1u, m_pTimer->GetClientCount());
  b.Join(*m_pTimer, false);
  TickAt(250);
  m_pTimer->Unregister(&a);
  // The second client asked for a visible start, but the cycle was already running and keeps its
  // state; one client leaving does not stop it either.
  EXPECT_EQ(3, m_pTimer->GetState());
  EXPECT_EQ(1u, GroupCount());
  // Counted before the last client leaves, to show that stopping sends it no final callback.
  const size_t callsBefore = b.m_calls.size();
  m_pTimer->Unregister(&b);
  EXPECT_EQ(0, m_pTimer->GetState());
  EXPECT_EQ(0, m_pTimer->GetAlpha());
  // A client that is not registered reads as state 0 and alpha 0.
  EXPECT_EQ(0, m_pTimer->GetClientState(&b));
  EXPECT_EQ(0, m_pTimer->GetClientAlpha(&b));
  EXPECT_EQ(0u, GroupCount());
  EXPECT_EQ(callsBefore, b.m_calls.size());
  // Well past the end of the stage that was running, so an animation left behind would have
  // changed the state by now.
  TickAt(600);
  TickAt(2000);
  EXPECT_EQ(0, m_pTimer->GetState());

  // A first client again restarts the cycle.
  b.Join(*m_pTimer, false);
  // The new cycle counts from the join at 2000, so its fade-out starts at 2500.
  EXPECT_EQ(1, m_pTimer->GetState());
  TickAt(2500);
  EXPECT_EQ(2, m_pTimer->GetState());
}

TEST_F(PulseOverlayTimerTest, TwoTimersInOneFrameStopIndependently)
{
  // Declared before the clients: locals are destroyed in reverse order, so the clients can still
  // unregister from it in their destructors.
  UI::PulseOverlayTimer second(m_pFrame.get(), nullptr, String("Second Pulse Timer"));
  RecordingClient a;
  RecordingClient b;
  a.Join(*m_pTimer, false);
  b.Join(second, false);
  EXPECT_EQ(2u, GroupCount());
  m_pTimer->Unregister(&a);
  // Both timers share one animation group, so stopping the first must remove its own animation and
  // not the whole group.
  EXPECT_EQ(1u, GroupCount());
  const TimelineRow rows[] = { { 500, 2, 255 }, { 750, 2, 128 }, { 1000, 3, 0 }, { 1500, 4, 0 }, { 2000, 1, 255 } };
  for (const TimelineRow& row : rows)
  {
    TickAt(row.at);
    EXPECT_EQ(row.state, second.GetClientState(&b)) << "at " << row.at;
    EXPECT_EQ(row.alpha, second.GetClientAlpha(&b)) << "at " << row.at;
  }
  EXPECT_EQ(0, m_pTimer->GetState());
  second.Unregister(&b);
}

TEST_F(PulseOverlayTimerTest, CycleRunsWithTheAnimatorSwitchedOff)
{
  // The pulse must advance even when the animator is disabled.
  m_pFrame->GetAnimator()->m_bEnabled = false;
  RecordingClient client;
  client.Join(*m_pTimer, false);
  EXPECT_EQ(1, m_pTimer->GetState());
  EXPECT_EQ(1u, GroupCount());
  TickAt(500);
  EXPECT_EQ(2, m_pTimer->GetState());
  TickAt(750);
  EXPECT_EQ(128, m_pTimer->GetClientAlpha(&client));
  TickAt(1000);
  EXPECT_EQ(3, m_pTimer->GetState());
}

TEST_F(PulseOverlayTimerTest, DisabledTimerReportsClientsHidden)
{
  RecordingClient client;
  client.Join(*m_pTimer, false);
  m_pTimer->SetEnabled(false);
  // Disabling reports hidden at once, without waiting for a tick.
  EXPECT_EQ(std::make_pair(3, 0), client.Last());
  EXPECT_EQ(3, m_pTimer->GetClientState(&client));
  EXPECT_EQ(0, m_pTimer->GetClientAlpha(&client));
  TickAt(500);
  TickAt(750);
  EXPECT_EQ(std::make_pair(3, 0), client.Last());
  const size_t calls = client.m_calls.size();
  // Disabling again changes nothing and must not call the clients.
  m_pTimer->SetEnabled(false);
  EXPECT_EQ(calls, client.m_calls.size());
  m_pTimer->SetEnabled(true);
  // The cycle kept running unseen while disabled: at 750 it is halfway through the fade-out, so
  // the client returns at 128 and not at 255.
  EXPECT_EQ(std::make_pair(2, 128), client.Last());
  m_pTimer->NotifyClients();
  // One call came from enabling and one from the explicit notification.
  EXPECT_EQ(calls + 2, client.m_calls.size());
}

TEST_F(PulseOverlayTimerTest, TimerDeletedBeforeItsClients)
{
  std::vector<std::string> log;
  // The controls receive this parameter by address, so they are deleted at the end of the test
  // while it still exists.
  hc::test::RecordingBoolParam on(log, true);
  RecordingClient plain;
  UI::CheckBox* box = new UI::CheckBox(m_pFrame.get(), nullptr, String("Box"), String("Pulse"), &on);
  box->SetPulseColor(checked_value<unsigned int>(0xFFFF0000u));
  box->SetPulseOverlayTimer(m_pTimer);
  UI::OnOffButton* button = new UI::OnOffButton(m_pFrame.get(), nullptr, String("Switch"), &on);
  button->SetPulseOverlay(m_pTimer, UI::DIBits::Create(UI::Size(2, 2), checked_value<uint32>(0xFFFFFFFFu)),
                          boost::shared_ptr<UI::DIBits>(), UI::Point(0, 0), UI::Point(0, 0));
  plain.Join(*m_pTimer, false);
  ASSERT_TRUE(box->IsPulseRegistered());
  ASSERT_TRUE(button->IsPulseRegistered());
  ASSERT_EQ(3u, m_pTimer->GetClientCount());

  // Keeps the address for the comparison below, as m_pTimer is cleared after the delete.
  UI::PulseOverlayTimer* timer = m_pTimer;
  delete m_pTimer;
  m_pTimer = nullptr;
  EXPECT_EQ(timer, plain.m_pDestroyedBy);
  // The controls drop their registration when the timer announces its end, so their own
  // destructors have no timer to leave.
  EXPECT_FALSE(box->IsPulseRegistered());
  EXPECT_EQ(nullptr, box->GetPulseOverlayTimer());
  EXPECT_FALSE(button->IsPulseRegistered());
  EXPECT_EQ(0u, GroupCount());
  TickAt(600);
  // Nothing reaches back into the freed timer.
  on.Set(false);
  on.Set(true);
  Paint();
  delete box;
  delete button;
}

TEST_F(PulseOverlayTimerTest, ClientsDestroyedFirstLeaveTheTimer)
{
  std::vector<std::string> log;
  hc::test::RecordingBoolParam on(log, true);
  UI::CheckBox* box = new UI::CheckBox(m_pFrame.get(), nullptr, String("Box"), String("Pulse"), &on);
  box->SetPulseColor(checked_value<unsigned int>(0xFFFF0000u));
  box->SetPulseOverlayTimer(m_pTimer);
  UI::OnOffButton* button = new UI::OnOffButton(m_pFrame.get(), nullptr, String("Switch"), &on);
  // Registration does not depend on the overlay pictures; both are null here and the count still
  // reaches 2.
  button->SetPulseOverlay(m_pTimer, boost::shared_ptr<UI::DIBits>(), boost::shared_ptr<UI::DIBits>(),
                          UI::Point(0, 0), UI::Point(0, 0));
  EXPECT_EQ(2u, m_pTimer->GetClientCount());
  delete box;
  EXPECT_EQ(1u, m_pTimer->GetClientCount());
  delete button;
  EXPECT_EQ(0u, m_pTimer->GetClientCount());
  // The last control's destructor stops the cycle, just as an explicit Unregister does.
  EXPECT_EQ(0, m_pTimer->GetState());
}

} // namespace
