/*
 * Drives the animator of a test scene with a clock set by hand, so each step can be checked
 * against exact numbers. A test starts animations, moves the clock and ticks once, then looks at
 * the window's values and at which identifiers are still alive. The first tests cover
 * interpolation of alpha, rectangles, text and floats; the next ones cover followers, groups and
 * removal. The later ones let completions and window hooks cancel or start animations in the
 * middle of a tick, where a freed identifier may already belong to a new animation.
 */
#include "FrameworkTestSupport.h"

#include "UI/AnimationHandler.h"
#include "UI/Controls/MultiText.h"
#include "UI/Controls/Text.h"

#include <gtest/gtest.h>

#include <functional>

using hc::test::FrameworkScene;
using UI::AnimationHandler;
using UI::Rect;
using UI::Window;

namespace {

// Copies the value at each change, so a test can see steps that a later one has overwritten.
class RectLog : public Window
{
public:
  RectLog(UI::Frame* frame, const String& name)
    : Window(frame, nullptr, name)
  {
  }
  void OnRectChanged() override { m_rects.push_back(m_rect); }
  void OnAnimatedValueChanged() override { m_values.push_back(m_fAnimatedValue); }

  std::vector<Rect> m_rects;
  std::vector<float> m_values;
};

class AnimatorTest : public ::testing::Test
{
protected:
  AnimatorTest()
    : m_animator(*m_scene.GetFrame()->GetAnimator())
  {
  }

  // The time counts from the start of the fixture, not from the previous tick, and the clock may
  // also be set back.
  void TickAt(uint32_t elapsedMs)
  {
    m_scene.m_clock.Set(m_start + elapsedMs);
    m_animator.Tick();
  }

  // Has to stay the first member: the animator reference and the start time are both taken from
  // the scene during construction.
  FrameworkScene m_scene;
  AnimationHandler& m_animator;
  const uint32_t m_start = m_scene.m_clock.Now();
};

const AnimationHandler::Group kNoGroup;

} // namespace

TEST_F(AnimatorTest, AlphaIsInterpolatedAndRoundedAwayFromZero)
{
  struct Case
  {
    uint8_t from;
    uint8_t to;
    int duration;
    uint32_t at;
    uint8_t expected;
  };
  // Rounding applies to the final value, not to the distance moved: 255 to 0 at half time is 127.5
  // and gives 128, whereas rounding the distance to 128 first would leave 127. The step at 5000 of
  // 1000 ms must stop at the end value, and 100 to 200 after 1 of 3 ms is 133.33, so 133.
  const Case cases[] = {
    { 0, 255, 1000, 500, 128 }, { 255, 0, 1000, 250, 191 }, { 0, 255, 1000, 0, 0 },  { 0, 255, 1000, 1000, 255 },
    { 0, 255, 1000, 5000, 255 }, { 255, 0, 1000, 500, 128 }, { 10, 10, 1000, 500, 10 }, { 100, 200, 3, 1, 133 },
  };
  for (const Case& c : cases)
  {
    Window* window = new Window(m_scene.GetFrame(), nullptr, "W");
    // The previous case left the clock at its own time, and an animation counts from the moment it
    // is started.
    m_scene.m_clock.Set(m_start);
    const unsigned int id = m_animator.AnimateAlpha(kNoGroup, window, c.duration, c.from, c.to);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(window->m_uAlpha, c.from);
    TickAt(c.at);
    EXPECT_EQ(window->m_uAlpha, c.expected) << int(c.from) << "->" << int(c.to) << " at " << c.at;
    // An animation is gone at exactly its duration, not one tick later; one with equal ends still
    // lasts its full time.
    EXPECT_EQ(m_animator.HasAnimation(id), c.at < static_cast<uint32_t>(c.duration));
    // Some cases stop halfway; deleting the window takes the unfinished animation with it before
    // the next case.
    delete window;
  }
}

TEST_F(AnimatorTest, NoDurationOrDisabledAppliesTheEndAndRunsTheCompletionAtOnce)
{
  Window* window = new Window(m_scene.GetFrame(), nullptr, "W");
  int completions = 0;
  AnimationHandler::Completion done = [&]() { ++completions; };
  // Identifier 0 means that nothing was queued. The end value and the completion are then already
  // done when the call returns.
  EXPECT_EQ(m_animator.AnimateAlpha(kNoGroup, window, 0, 0, 40, 0u, done), 0u);
  EXPECT_EQ(window->m_uAlpha, 40);
  EXPECT_EQ(completions, 1);

  m_animator.m_bEnabled = false;
  EXPECT_EQ(m_animator.AnimateAlpha(kNoGroup, window, 100, 0, 90, 0u, done, false, true), 0u);
  EXPECT_EQ(window->m_uAlpha, 90);
  EXPECT_EQ(window->m_uOpacity, 255);
  EXPECT_EQ(completions, 2);
  // The animator is still disabled, but with the eighth argument true the animation is queued and
  // gets a real identifier.
  EXPECT_NE(m_animator.AnimateAlpha(kNoGroup, window, 100, 0, 90, 0u, done, true), 0u);
  EXPECT_TRUE(m_animator.GetAnimations().size() == 1u);
}

TEST_F(AnimatorTest, FreeIdentifiersAreReused)
{
  Window* window = new Window(m_scene.GetFrame(), nullptr, "W");
  EXPECT_EQ(m_animator.FadeIn(kNoGroup, window, 100), 1u);
  EXPECT_EQ(m_animator.FadeIn(kNoGroup, window, 100), 2u);
  EXPECT_EQ(m_animator.FadeIn(kNoGroup, window, 100), 3u);
  // Leaves 1 and 3 in use. The lowest free number is handed out, so the next animation becomes 2
  // and the one after it would be 4. A caller that keeps an old identifier may therefore find a
  // different animation under it.
  m_animator.EndAnimation(2, false);
  EXPECT_EQ(m_animator.GetFreeId(), 2u);
  EXPECT_EQ(m_animator.FadeOut(kNoGroup, window, 100), 2u);
  EXPECT_EQ(m_animator.GetFreeId(), 4u);
}

TEST_F(AnimatorTest, RectanglesAreInterpolatedEdgeByEdge)
{
  RectLog* window = new RectLog(m_scene.GetFrame(), "W");
  // The edges are given as left, right, top, bottom and are inclusive, so 0 to 9 is ten wide. The
  // starting rectangle is applied by this call, before the first tick.
  m_animator.AnimateRect(kNoGroup, window, 100, Rect(0, 9, 0, 9), Rect(20, 49, 0, 19));
  EXPECT_EQ(window->m_rect, Rect(0, 9, 0, 9));
  TickAt(50);
  // left 10, right 29, top 0, bottom 14: SetRect(10, 0, 20, 15).
  EXPECT_EQ(window->m_rect, Rect(10, 29, 0, 14));
  TickAt(100);
  EXPECT_EQ(window->m_rect, Rect(20, 49, 0, 19));
  EXPECT_TRUE(m_animator.GetAnimations().empty());
}

TEST_F(AnimatorTest, TextIsTypedOnAsPrefixesOfTheTarget)
{
  UI::Text* text = new UI::Text(m_scene.GetFrame(), nullptr, "T", "");
  m_animator.AnimateText(kNoGroup, text, 500, String(""), String("Hello"));
  // 200 of 500 ms is two fifths of the five characters, which gives two.
  TickAt(200);
  EXPECT_EQ(text->GetText(), "He");
  TickAt(500);
  EXPECT_EQ(text->GetText(), "Hello");

  UI::MultiText* multi = new UI::MultiText(m_scene.GetFrame(), nullptr, "M", "");
  // Set back so that the second animation also starts at m_start and the 50 below is half of its
  // 100 ms.
  m_scene.m_clock.Set(m_start);
  m_animator.AnimateText(kNoGroup, multi, 100, String("abcdefghij"), String("xyz"));
  EXPECT_EQ(multi->GetText(), "abcdefghij");
  TickAt(50);
  // 10 bytes towards 3: round(6.5) = 7, but the target has only 3.
  EXPECT_EQ(multi->GetText(), "xyz");
}

TEST_F(AnimatorTest, ATextAnimationWithoutATextWindowStillEnds)
{
  Window* plain = new Window(m_scene.GetFrame(), nullptr, "Plain");
  int completions = 0;
  AnimationHandler::Completion done = [&]() { ++completions; };
  // With no window there is nothing to write the text to, but the record must still run out its
  // time, leave the list and call its completion once, or whatever waits for it would hang.
  const unsigned int id =
    m_animator.AnimateText(kNoGroup, static_cast<UI::Text*>(nullptr), 100, String(""), String("abc"), 0u, done);
  ASSERT_NE(id, 0u);
  TickAt(100);
  EXPECT_FALSE(m_animator.HasAnimation(id));
  EXPECT_EQ(completions, 1);
  (void)plain;
}

TEST_F(AnimatorTest, FloatValuesAreStoredUnroundedEvenWhenConstant)
{
  RectLog* window = new RectLog(m_scene.GetFrame(), "W");
  m_animator.AnimateValue(kNoGroup, window, 400, 1.0f, 2.0f);
  TickAt(100);
  // Starts at 100 ms with equal ends. Its step at 200 ms changes nothing, yet it must still be
  // stored and reported.
  m_animator.AnimateValue(kNoGroup, window, 400, 5.0f, 5.0f);
  TickAt(200);
  ASSERT_GE(window->m_values.size(), 4u);
  // Entry 0 comes from the start of the animation, entry 1 from the first tick: 1.0 plus 100/400
  // is 1.25.
  EXPECT_FLOAT_EQ(window->m_values[1], 1.25f);
  EXPECT_FLOAT_EQ(window->m_values.back(), 5.0f);
}

TEST_F(AnimatorTest, AFollowerStartsWhenItsLeaderEndsAndStepsOnTheNextTick)
{
  Window* a = new Window(m_scene.GetFrame(), nullptr, "A");
  Window* b = new Window(m_scene.GetFrame(), nullptr, "B");
  const unsigned int first = m_animator.AnimateAlpha(kNoGroup, a, 100, 0, 255);
  // The follower's starting alpha is applied at once, although its time does not run until the
  // leader has ended.
  const unsigned int second = m_animator.AnimateAlpha(kNoGroup, b, 100, 10, 110, first);
  EXPECT_EQ(b->m_uAlpha, 10);
  TickAt(50);
  EXPECT_EQ(b->m_uAlpha, 10);
  TickAt(100);
  EXPECT_FALSE(m_animator.HasAnimation(first));
  EXPECT_EQ(b->m_uAlpha, 10);
  // The follower counts from the tick that ended its leader, not from its own creation. At 150 it
  // is therefore 50 of 100 ms along: 10 plus half of 100 is 60.
  EXPECT_EQ(m_animator.GetAnimations().at(second).start, m_start + 100);
  TickAt(150);
  EXPECT_EQ(b->m_uAlpha, 60);
}

TEST_F(AnimatorTest, EndingWithCancelRemovesTheChainWithoutTheirCompletions)
{
  Window* window = new Window(m_scene.GetFrame(), nullptr, "W");
  std::vector<std::string> completed;
  // The text is captured by value and the list by reference, as the completions run after note has
  // returned.
  auto note = [&](const char* what) { return AnimationHandler::Completion([&completed, what]() { completed.push_back(what); }); };
  const unsigned int a = m_animator.FadeIn(kNoGroup, window, 100, 0u, note("A"));
  const unsigned int b = m_animator.FadeIn(kNoGroup, window, 100, a, note("B"));
  const unsigned int c = m_animator.FadeIn(kNoGroup, window, 100, b, note("C"));
  const unsigned int other = m_animator.FadeIn(kNoGroup, window, 100, 0u, note("Other"));
  // Only the animation that is ended runs its completion. B waits for A and C for B, so both go
  // silently, while Other waits for nothing and stays.
  m_animator.EndAnimation(a, true);
  EXPECT_EQ(completed, std::vector<std::string>{ "A" });
  EXPECT_FALSE(m_animator.HasAnimation(b));
  EXPECT_FALSE(m_animator.HasAnimation(c));
  EXPECT_TRUE(m_animator.HasAnimation(other));
}

TEST_F(AnimatorTest, CancelFollowersStopsAtACycle)
{
  Window* window = new Window(m_scene.GetFrame(), nullptr, "W");
  const unsigned int a = m_animator.FadeIn(kNoGroup, window, 100);
  const unsigned int b = m_animator.FadeIn(kNoGroup, window, 100, a);
  // Make a wait on b from a: a cycle the callers must not make, handled all the same.
  const_cast<AnimationHandler::Animation&>(m_animator.GetAnimations().at(a)).waitFor = b;
  // Followers of a include b, and those of b now include a, so both are removed. The search has to
  // end although each leads back to the other.
  m_animator.CancelFollowers(a);
  EXPECT_TRUE(m_animator.GetAnimations().empty());
}

TEST_F(AnimatorTest, GroupsAreCountedAndCancelledTogether)
{
  Window* window = new Window(m_scene.GetFrame(), nullptr, "W");
  const AnimationHandler::Group one(1u);
  m_animator.FadeIn(one, window, 100);
  m_animator.FadeIn(one, window, 100);
  m_animator.FadeIn(kNoGroup, window, 100);
  m_animator.FadeIn(AnimationHandler::Group(2u), window, 100);
  EXPECT_EQ(m_animator.CountAnimations(one), 2u);
  EXPECT_EQ(m_animator.CountAnimations(kNoGroup), 1u);
  // The empty group is a group of its own and does not stand for all: of four animations only the
  // ungrouped one goes.
  m_animator.CancelGroup(kNoGroup);
  EXPECT_EQ(m_animator.GetAnimations().size(), 3u);
  m_animator.CancelGroup(one);
  EXPECT_FALSE(m_animator.HasAnimations(one));
  EXPECT_TRUE(m_animator.HasAnimations(AnimationHandler::Group(2u)));
}

TEST_F(AnimatorTest, RemoveWindowTakesItsAnimationsAndTheirFollowers)
{
  Window* gone = new Window(m_scene.GetFrame(), nullptr, "Gone");
  Window* stays = new Window(m_scene.GetFrame(), nullptr, "Stays");
  const unsigned int a = m_animator.FadeIn(kNoGroup, gone, 100);
  m_animator.FadeIn(kNoGroup, gone, 100);
  const unsigned int follower = m_animator.FadeIn(kNoGroup, stays, 100, a);
  const unsigned int independent = m_animator.FadeIn(kNoGroup, stays, 100);
  // No call to the animator is needed, the deletion itself clears the records. The follower
  // belongs to the other window but goes as well, because its leader can no longer end.
  delete gone;
  EXPECT_FALSE(m_animator.HasAnimation(follower));
  EXPECT_TRUE(m_animator.HasAnimation(independent));
  EXPECT_EQ(m_animator.GetAnimations().size(), 1u);
}

TEST_F(AnimatorTest, ACompletionStartingAnAnimationGetsAFreshIdAndItPlays)
{
  Window* window = new Window(m_scene.GetFrame(), nullptr, "W");
  unsigned int started = 0;
  const unsigned int first = m_animator.AnimateAlpha(kNoGroup, window, 100, 0, 255, 0u,
                                                     AnimationHandler::Completion([&]() {
                                                       // Runs inside the tick while the finished animation
                                                       // still holds its identifier, so the new one cannot
                                                       // be given the same number.
                                                       started = m_animator.AnimateAlpha(kNoGroup, window, 100, 255, 0);
                                                     }));
  TickAt(100);
  EXPECT_NE(started, first);
  EXPECT_FALSE(m_animator.HasAnimation(first));
  EXPECT_TRUE(m_animator.HasAnimation(started));
  // The second animation began at 100, so this is its halfway point: 127.5, rounded to 128.
  TickAt(150);
  EXPECT_EQ(window->m_uAlpha, 128);
}

TEST_F(AnimatorTest, AnAnimationStartedUnderAFreedIdDuringATickIsNotEndedByIt)
{
  Window* window = new Window(m_scene.GetFrame(), nullptr, "W");
  Window* other = new Window(m_scene.GetFrame(), nullptr, "Other");
  unsigned int restarted = 0;
  // Both finish in one tick; the first's completion cancels the second and starts a new animation,
  // which takes the second's freed id. The tick must not end the newcomer.
  const unsigned int first = m_animator.AnimateAlpha(
    AnimationHandler::Group(7u), window, 100, 0, 255, 0u, AnimationHandler::Completion([&]() {
      m_animator.CancelGroup(AnimationHandler::Group(8u));
      restarted = m_animator.AnimateAlpha(kNoGroup, other, 100, 0, 200);
    }));
  const unsigned int second = m_animator.AnimateAlpha(AnimationHandler::Group(8u), other, 100, 0, 255);
  TickAt(100);
  EXPECT_FALSE(m_animator.HasAnimation(first));
  // Same number, different record: an identifier noted earlier in the tick is not enough to tell
  // which animation was due to end.
  EXPECT_EQ(restarted, second);
  EXPECT_TRUE(m_animator.HasAnimation(restarted));
  // The newcomer began at 100 and is halfway from 0 to 200.
  TickAt(150);
  EXPECT_EQ(other->m_uAlpha, 100);
}

TEST_F(AnimatorTest, AStepThatCancelsOtherAnimationsIsSafe)
{
  // A window whose rectangle change cancels every animation (as the focus indicator's does).
  class Canceller : public Window
  {
  public:
    Canceller(UI::Frame* frame, AnimationHandler& animator)
      : Window(frame, nullptr, "C")
      , m_animator(animator)
    {
    }
    void OnRectChanged() override { m_animator.CancelGroup(AnimationHandler::Group(3u)); }
    AnimationHandler& m_animator;
  };
  Canceller* canceller = new Canceller(m_scene.GetFrame(), m_animator);
  Window* victim = new Window(m_scene.GetFrame(), nullptr, "V");
  m_animator.AnimateRect(kNoGroup, canceller, 100, Rect(0, 9, 0, 9), Rect(10, 19, 0, 9));
  // Started second on purpose: the call above already applies a rectangle, and a change hook run
  // by it would cancel a victim that existed by then.
  m_animator.FadeIn(AnimationHandler::Group(3u), victim, 100);
  TickAt(50);
  // The victim had 50 ms left, so only the cancel from within the step can have removed it.
  EXPECT_EQ(m_animator.GetAnimations().size(), 1u);
  TickAt(100);
  EXPECT_TRUE(m_animator.GetAnimations().empty());
}

// Windows whose change hooks end or replace the animation that is stepping them; the step must read
// nothing of the freed record (run under ASan) and must not step a record that took its place.
class HookWindow : public RectLog
{
public:
  HookWindow(UI::Frame* frame, AnimationHandler& animator)
    : RectLog(frame, "H")
    , m_animator(animator)
  {
  }
  void OnAlphaChanged() override
  {
    // The trigger value defaults to 0, a real alpha, so it is the empty hook that keeps an unused
    // trigger quiet.
    if (m_onAlpha && m_uAlpha == m_uFireAtAlpha)
      FireOnce(m_onAlpha);
  }
  void OnRectChanged() override
  {
    RectLog::OnRectChanged();
    if (m_onRect && m_rect == m_fireAtRect)
      FireOnce(m_onRect);
  }
  // The hook is moved out and cleared before the call, because it may set the very value that
  // triggers it, as a restarted slide does with its starting rectangle. The explicit null is
  // needed since a moved-from std::function is left in an unspecified state.
  static void FireOnce(std::function<void()>& hook)
  {
    const std::function<void()> once = std::move(hook);
    hook = nullptr;
    once();
  }

  AnimationHandler& m_animator;
  uint8_t m_uFireAtAlpha = 0;
  Rect m_fireAtRect;
  std::function<void()> m_onAlpha;
  std::function<void()> m_onRect;
};

TEST_F(AnimatorTest, AnAlphaHookCancellingItsGroupEndsTheCombinedStepThere)
{
  const AnimationHandler::Group group(5u);
  HookWindow* window = new HookWindow(m_scene.GetFrame(), m_animator);
  // The rounded alpha at half time. At 25 ms it is 64, so the first tick passes without firing.
  window->m_uFireAtAlpha = 128;
  window->m_onAlpha = [&]() { m_animator.CancelGroup(group); };
  int completions = 0;
  m_animator.AnimateAlphaAndRect(group, window, 100, 0, 255, Rect(0, 9, 0, 9), Rect(20, 29, 0, 9), 0u,
                                 AnimationHandler::Completion([&]() { ++completions; }));
  TickAt(25);
  EXPECT_EQ(window->m_rect, Rect(5, 14, 0, 9));
  TickAt(50);
  // The alpha of the step is set, the cancelled animation moves the window no further.
  EXPECT_EQ(window->m_uAlpha, 128);
  // Uncancelled, the rectangle would be at 10 to 19 now. It stays where the first tick left it,
  // which shows that the step sets the alpha before the rectangle and checks in between that its
  // animation still exists.
  EXPECT_EQ(window->m_rect, Rect(5, 14, 0, 9));
  EXPECT_FALSE(m_animator.HasAnimations(group));
  TickAt(100);
  EXPECT_EQ(window->m_rect, Rect(5, 14, 0, 9));
  // Cancelling a group drops the completion, unlike ending an animation.
  EXPECT_EQ(completions, 0);
}

TEST_F(AnimatorTest, ARectHookRestartingItsAnimationUnderTheFreedIdKeepsTheNewOne)
{
  const AnimationHandler::Group group(6u);
  HookWindow* window = new HookWindow(m_scene.GetFrame(), m_animator);
  unsigned int restarted = 0;
  int firstCompletions = 0;
  // On the last step of the first animation the hook cancels the group (a value animation with it) and
  // starts a slide back, which takes the first one's identifier.
  window->m_fireAtRect = Rect(20, 29, 0, 9);
  window->m_onRect = [&]() {
    m_animator.CancelGroup(group);
    restarted = m_animator.AnimateRect(group, window, 100, Rect(20, 29, 0, 9), Rect(0, 9, 0, 9));
  };
  const unsigned int first =
    m_animator.AnimateRect(group, window, 100, Rect(0, 9, 0, 9), Rect(20, 29, 0, 9), 0u,
                           AnimationHandler::Completion([&]() { ++firstCompletions; }));
  const unsigned int firstValue = m_animator.AnimateValue(group, window, 100, 0.0f, 1.0f);
  // Starting the value animation may have logged its first value; from here on an entry can only
  // come from a tick.
  window->m_values.clear();
  TickAt(100);
  // The cancel freed both identifiers before the restart, so the lowest one is given out again. A
  // completion is different: there the old number is still taken.
  EXPECT_EQ(restarted, first);
  EXPECT_TRUE(m_animator.HasAnimation(restarted));
  EXPECT_FALSE(m_animator.HasAnimation(firstValue));
  EXPECT_EQ(firstCompletions, 0);
  // The tick goes on after the hook but must neither step the new slide nor end it as if it were
  // the old one, so the window rests at the slide's start.
  EXPECT_EQ(window->m_rect, Rect(20, 29, 0, 9));
  EXPECT_TRUE(window->m_values.empty());

  // The slide back began at 100, so 150 is its middle and 200 its end.
  TickAt(150);
  EXPECT_EQ(window->m_rect, Rect(10, 19, 0, 9));
  TickAt(200);
  EXPECT_EQ(window->m_rect, Rect(0, 9, 0, 9));
  EXPECT_FALSE(m_animator.HasAnimations(group));
}

TEST_F(AnimatorTest, TicksCountForwardAcrossAClockWrap)
{
  Window* window = new Window(m_scene.GetFrame(), nullptr, "W");
  m_scene.m_clock.Set(0xFFFFFFCEu); // 50 ms before the wrap
  // The end time also wraps, to 950, which is below the start. Only the unsigned difference of now
  // and start is usable: 450 minus 0xFFFFFFCE is 500 modulo 2^32, half of the duration.
  m_animator.AnimateAlpha(kNoGroup, window, 1000, 0, 255);
  m_scene.m_clock.Set(0x000001C2u); // 500 ms after the start
  m_animator.Tick();
  EXPECT_EQ(window->m_uAlpha, 128);
}
