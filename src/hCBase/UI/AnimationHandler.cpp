/*
 * Runs timed changes of window alpha, rectangle, text and float value from a map of records keyed
 * by small identifiers. The animate functions build a record and pass it to Start, which either
 * shows the first state and stores the record or applies the last state at once. Tick steps the
 * stored records that wait for nothing, then passes those whose time is up to EndAnimation, which
 * releases followers, runs the completion and erases the record. Window setters and completions
 * can re-enter the handler and change the map, so records are found again by identifier and
 * serial.
 */
#include "UI/AnimationHandler.h"

#include "UI/Clock.h"
#include "UI/Controls/MultiText.h"
#include "UI/Controls/Text.h"
#include "UI/Window.h"

#include <set>

namespace UI {

namespace {

// (to - from) * t + from in single precision, rounded half away from zero.
int Interpolate(int from, int to, float t)
{
  // Equal ends return exactly, without a trip through float, which holds whole numbers exactly
  // only up to 2^24.
  if (from == to)
    return from;
  const float v = static_cast<float>(to - from) * t + static_cast<float>(from);
  // The cast truncates towards zero, so the half is added with the sign of v. From 0 to 255 at t =
  // 0.5, v is 127.5 and the result 128; a v of -2.5 gives -3.
  return static_cast<int>(v >= 0.0f ? v + 0.5f : v - 0.5f);
}

// The flag picks the control type to cast to. A window that is null or of another type is passed
// over silently.
void ApplyText(AnimationHandler::Animation& animation, const String& text)
{
  if (animation.animatesText)
  {
    if (Text* window = dynamic_cast<Text*>(animation.window))
      window->SetText(text);
  }
  else if (animation.animatesMultiText)
  {
    if (MultiText* window = dynamic_cast<MultiText*>(animation.window))
      window->SetText(text);
  }
}

void ApplyRect(Window* window, const Rect& rect)
{
  // Rect edges are inclusive while SetRect takes a size, hence the + 1: 10..19 is 10 wide.
  if (window)
    window->SetRect(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
}

void ApplyValue(Window* window, float value)
{
  if (!window)
    return;
  // Stored before the hook runs, so that the hook reads the new value.
  window->m_fAnimatedValue = value;
  window->OnAnimatedValueChanged();
}

typedef AnimationHandler::Animation Animation;

// What every kind of animation carries: its group, the one it waits for, its window and completion.
Animation MakeAnimation(const AnimationHandler::Group& group, Window* window,
                        const AnimationHandler::AnimationId& waitFor, const AnimationHandler::OptionalCompletion& done)
{
  // Start time, duration and serial are filled in by Start; until then the record is in no map and
  // has no identifier.
  Animation animation;
  animation.group = group;
  animation.waitFor = waitFor;
  animation.window = window;
  animation.completion = done;
  return animation;
}

void SetAlphaRange(Animation& animation, uint8_t fromAlpha, uint8_t toAlpha)
{
  // The flag and both ends are set together, because Step reads the ends on the strength of the
  // flag alone.
  animation.animatesAlpha = true;
  animation.fromAlpha = fromAlpha;
  animation.toAlpha = toAlpha;
}

void SetRectRange(Animation& animation, const Rect& fromRect, const Rect& toRect)
{
  animation.animatesRect = true;
  animation.fromRect = fromRect;
  animation.toRect = toRect;
}

void SetTextRange(Animation& animation, bool multiText, const String& fromText, const String& toText)
{
  // At most one of the two text flags is set, and it must match the window's type, since ApplyText
  // and Step cast by it.
  if (multiText)
    animation.animatesMultiText = true;
  else
    animation.animatesText = true;
  animation.fromText = fromText;
  animation.toText = toText;
}

} // namespace

AnimationHandler::AnimationHandler(Frame* frame)
  : m_pFrame(frame)
{
}

AnimationHandler::~AnimationHandler() = default;

void AnimationHandler::ApplyEnd(Animation& animation)
{
  // Used by Start when nothing is to be animated over time. A running animation reaches its last
  // state through Step with t = 1 instead.
  Window* window = animation.window;
  if (animation.animatesAlpha && window && animation.toAlpha.IsValid())
    window->SetAlpha(animation.toAlpha.GetValue());
  if (animation.animatesRect)
    ApplyRect(window, animation.toRect);
  if (animation.animatesText || animation.animatesMultiText)
    ApplyText(animation, animation.toText);
  if (animation.animatesValue && animation.toValue.IsValid())
    ApplyValue(window, animation.toValue.GetValue());
}

void AnimationHandler::ApplyStart(Animation& animation)
{
  // Runs as soon as an animation is accepted, even one that waits for another: a chained fade-in
  // puts its window at alpha 0 before its turn comes.
  Window* window = animation.window;
  if (animation.animatesAlpha && window && animation.fromAlpha.IsValid())
  {
    window->SetAlpha(animation.fromAlpha.GetValue());
    if (animation.alsoOpacity)
      window->SetOpacity(animation.fromAlpha.GetValue());
  }
  if (animation.animatesRect)
    ApplyRect(window, animation.fromRect);
  if (animation.animatesText || animation.animatesMultiText)
    ApplyText(animation, animation.fromText);
  if (animation.animatesValue && animation.fromValue.IsValid())
    ApplyValue(window, animation.fromValue.GetValue());
}

unsigned int AnimationHandler::Start(Animation& animation, int durationMs, bool force)
{
  // Without a usable duration, or with animations disabled and not forced, the end state is
  // applied at once. The wait is ignored and the completion runs before the caller has its return
  // value.
  if (durationMs <= 0 || (!m_bEnabled && !force))
  {
    ApplyEnd(animation);
    if (animation.completion.IsValid())
      animation.completion.GetValue()();
    // No stored animation has identifier 0. It can still be passed on as a waitFor, where it means
    // no wait, so a chain keeps working when its first link was skipped.
    return 0;
  }
  // Comes before GetFreeId because the setters run window hooks, and a hook that starts an
  // animation could otherwise take the identifier just chosen.
  ApplyStart(animation);
  const unsigned int id = GetFreeId();
  animation.duration = durationMs;
  animation.start = Clock::GetMilliseconds();
  // Grows with each stored start, so a reused identifier still comes with a new serial. The first
  // one given is 1.
  animation.serial = ++m_uNextSerial;
  // A wait for 0 would never be released, since EndAnimation returns early on 0.
  if (animation.waitFor.IsValid() && animation.waitFor.GetValue() == 0)
    animation.waitFor.Reset();
  m_animations[id] = animation;
  return id;
}

unsigned int AnimationHandler::AnimateAlpha(const Group& group, Window* window, int durationMs, uint8_t fromAlpha,
                                            uint8_t toAlpha, const AnimationId& waitFor, const OptionalCompletion& done,
                                            bool force, bool alsoOpacity)
{
  Animation animation = MakeAnimation(group, window, waitFor, done);
  SetAlphaRange(animation, fromAlpha, toAlpha);
  // Applied at once, the end state sets the alpha only.
  animation.alsoOpacity = alsoOpacity;
  return Start(animation, durationMs, force);
}

unsigned int AnimationHandler::AnimateRect(const Group& group, Window* window, int durationMs, const Rect& fromRect,
                                           const Rect& toRect, const AnimationId& waitFor,
                                           const OptionalCompletion& done, bool force)
{
  Animation animation = MakeAnimation(group, window, waitFor, done);
  SetRectRange(animation, fromRect, toRect);
  return Start(animation, durationMs, force);
}

unsigned int AnimationHandler::AnimateAlphaAndRect(const Group& group, Window* window, int durationMs,
                                                   uint8_t fromAlpha, uint8_t toAlpha, const Rect& fromRect,
                                                   const Rect& toRect, const AnimationId& waitFor,
                                                   const OptionalCompletion& done, bool force)
{
  Animation animation = MakeAnimation(group, window, waitFor, done);
  SetAlphaRange(animation, fromAlpha, toAlpha);
  // Both ranges sit in one record, so alpha and rectangle share one clock, one identifier and one
  // completion.
  SetRectRange(animation, fromRect, toRect);
  return Start(animation, durationMs, force);
}

unsigned int AnimationHandler::AnimateText(const Group& group, Text* text, int durationMs, const String& fromText,
                                           const String& toText, const AnimationId& waitFor,
                                           const OptionalCompletion& done, bool force)
{
  Animation animation = MakeAnimation(group, text, waitFor, done);
  SetTextRange(animation, false, fromText, toText);
  return Start(animation, durationMs, force);
}

unsigned int AnimationHandler::AnimateText(const Group& group, MultiText* text, int durationMs,
                                           const String& fromText, const String& toText, const AnimationId& waitFor,
                                           const OptionalCompletion& done, bool force)
{
  Animation animation = MakeAnimation(group, text, waitFor, done);
  // True selects MultiText. With the flag for Text the cast in Step would fail and no text would
  // appear.
  SetTextRange(animation, true, fromText, toText);
  return Start(animation, durationMs, force);
}

unsigned int AnimationHandler::AnimateAlphaAndText(const Group& group, Text* text, int durationMs, uint8_t fromAlpha,
                                                   uint8_t toAlpha, const String& fromText, const String& toText,
                                                   const AnimationId& waitFor, const OptionalCompletion& done,
                                                   bool force)
{
  Animation animation = MakeAnimation(group, text, waitFor, done);
  SetAlphaRange(animation, fromAlpha, toAlpha);
  // Step applies the alpha before the text, and skips the text if a hook of the alpha setter
  // removed the record.
  SetTextRange(animation, false, fromText, toText);
  return Start(animation, durationMs, force);
}

unsigned int AnimationHandler::AnimateAlphaAndText(const Group& group, MultiText* text, int durationMs,
                                                   uint8_t fromAlpha, uint8_t toAlpha, const String& fromText,
                                                   const String& toText, const AnimationId& waitFor,
                                                   const OptionalCompletion& done, bool force)
{
  Animation animation = MakeAnimation(group, text, waitFor, done);
  SetAlphaRange(animation, fromAlpha, toAlpha);
  SetTextRange(animation, true, fromText, toText);
  return Start(animation, durationMs, force);
}

unsigned int AnimationHandler::AnimateValue(const Group& group, Window* window, int durationMs, float from, float to,
                                            const AnimationId& waitFor, const OptionalCompletion& done, bool force)
{
  Animation animation = MakeAnimation(group, window, waitFor, done);
  // The value goes to the window's m_fAnimatedValue, followed by its OnAnimatedValueChanged hook,
  // so the window itself decides what the number drives.
  animation.animatesValue = true;
  animation.fromValue = from;
  animation.toValue = to;
  return Start(animation, durationMs, force);
}

unsigned int AnimationHandler::FadeIn(const Group& group, Window* window, int durationMs, const AnimationId& waitFor,
                                      const OptionalCompletion& done, bool force, bool alsoOpacity)
{
  // After 100 of 400 ms t is 0.25, and the alpha is 63.75, rounded to 64.
  return AnimateAlpha(group, window, durationMs, 0, 255, waitFor, done, force, alsoOpacity);
}

unsigned int AnimationHandler::FadeOut(const Group& group, Window* window, int durationMs, const AnimationId& waitFor,
                                       const OptionalCompletion& done, bool force, bool alsoOpacity)
{
  // The animation stops at alpha 0 and makes no call to hide or remove the window; such a
  // follow-up belongs in the completion.
  return AnimateAlpha(group, window, durationMs, 255, 0, waitFor, done, force, alsoOpacity);
}

unsigned int AnimationHandler::FadeInText(const Group& group, Text* text, int durationMs, const String& fromText,
                                          const String& toText, const AnimationId& waitFor,
                                          const OptionalCompletion& done, bool force)
{
  // Alpha and text share the same t, so the text is typed on while the window becomes opaque.
  return AnimateAlphaAndText(group, text, durationMs, 0, 255, fromText, toText, waitFor, done, force);
}

void AnimationHandler::EndAnimation(unsigned int id, bool cancelFollowers)
{
  // 0 is what Start returns when it stored nothing, so callers may pass such a result on without
  // testing it.
  if (id == 0)
    return;
  // Followers are dealt with before the completion, which therefore finds them already running or
  // gone. The end state isn't applied here: ended early, a window stays as its last step left it.
  if (cancelFollowers)
    CancelFollowers(id);
  else
    StartFollowers(id);

  auto entry = m_animations.find(id);
  if (entry != m_animations.end() && entry->second.completion.IsValid())
  {
    // A copy: the completion may change the map, and this record with it.
    Completion completion = entry->second.completion.GetValue();
    // The record is still in the map when this call begins, so GetFreeId passes over its
    // identifier for an animation started from the completion.
    completion();
  }
  // Looked up again because the completion may have erased the record, which would leave the old
  // iterator dangling.
  entry = m_animations.find(id);
  if (entry != m_animations.end())
    m_animations.erase(entry);
}

void AnimationHandler::CancelFollowers(unsigned int id)
{
  // Waits must not form a cycle; should one exist, an identifier already visited ends the walk.
  std::set<unsigned int> visited;
  // Followers of followers go too. With 2 waiting for 1 and 3 waiting for 2, CancelFollowers(1)
  // erases 2, then 3, and leaves 1 to the caller. Erased records don't run their completions.
  std::vector<unsigned int> pending(1, id);
  visited.insert(id);
  while (!pending.empty())
  {
    const unsigned int current = pending.back();
    pending.pop_back();
    for (auto entry = m_animations.begin(); entry != m_animations.end();)
    {
      const Animation& animation = entry->second;
      if (animation.waitFor.IsValid() && animation.waitFor.GetValue() == current)
      {
        // The key is copied first, as erasing destroys the entry that holds it.
        const unsigned int follower = entry->first;
        entry = m_animations.erase(entry);
        if (visited.insert(follower).second)
          pending.push_back(follower);
      }
      else
      {
        ++entry;
      }
    }
  }
}

void AnimationHandler::StartFollowers(unsigned int id)
{
  // One reading for all direct followers keeps them in step with each other. Their time counts
  // from this release, not from the call that created them; their own followers go on waiting.
  const uint32_t now = Clock::GetMilliseconds();
  for (auto& entry : m_animations)
  {
    Animation& animation = entry.second;
    if (animation.waitFor.IsValid() && animation.waitFor.GetValue() == id)
    {
      animation.waitFor.Reset();
      animation.start = now;
    }
  }
}

void AnimationHandler::CancelGroup(const Group& group)
{
  // Records are dropped without an end state or a completion, so the windows keep what the last
  // step gave them.
  for (auto entry = m_animations.begin(); entry != m_animations.end();)
  {
    if (entry->second.group == group)
      entry = m_animations.erase(entry);
    else
      ++entry;
  }
}

bool AnimationHandler::HasAnimations(const Group& group) const
{
  return CountAnimations(group) != 0;
}

unsigned int AnimationHandler::CountAnimations(const Group& group) const
{
  unsigned int count = 0;
  for (const auto& entry : m_animations)
  {
    // Animations still waiting for their turn count as well.
    if (entry.second.group == group)
      ++count;
  }
  return count;
}

void AnimationHandler::RemoveWindow(Window* window)
{
  // Records hold a bare pointer to the window, so this has to run before the window is destroyed.
  // Identifiers are collected first because CancelFollowers erases from the same map and could
  // invalidate the loop's iterator.
  std::vector<unsigned int> removed;
  for (auto entry = m_animations.begin(); entry != m_animations.end();)
  {
    if (entry->second.window == window)
    {
      removed.push_back(entry->first);
      entry = m_animations.erase(entry);
    }
    else
    {
      ++entry;
    }
  }
  // Followers are cancelled even when they animate other windows, since nothing would end the wait
  // they depend on.
  for (unsigned int id : removed)
    CancelFollowers(id);
}

unsigned int AnimationHandler::GetFreeId() const
{
  // Relies on the map being sorted by key. With 1, 2 and 4 in use the candidate moves to 2, then
  // 3, and the walk stops at 4; an empty map gives 1.
  unsigned int candidate = 1;
  for (const auto& entry : m_animations)
  {
    if (entry.first == candidate)
      ++candidate;
    else if (entry.first > candidate)
      break;
  }
  return candidate;
}

bool AnimationHandler::IsCurrent(unsigned int id, uint64_t serial) const
{
  // The identifier alone doesn't prove identity: once erased it can be given out again, and then
  // the serials differ.
  auto entry = m_animations.find(id);
  return entry != m_animations.end() && entry->second.serial == serial;
}

bool AnimationHandler::Step(unsigned int id, uint64_t serial, float t)
{
  // Every setter below runs the window's hooks, and a hook may cancel or restart this very animation:
  // the step works on a copy of the record (its completion left behind), and after each setter it goes on
  // only while the record it copied is still the one under its identifier.
  const Animation* record = &m_animations.at(id);
  // Group, wait, times and completion stay out because the step doesn't read them. A field that
  // Step comes to need must be copied here too.
  Animation animation;
  animation.window = record->window;
  animation.animatesAlpha = record->animatesAlpha;
  animation.animatesRect = record->animatesRect;
  animation.animatesText = record->animatesText;
  animation.animatesMultiText = record->animatesMultiText;
  animation.animatesValue = record->animatesValue;
  animation.alsoOpacity = record->alsoOpacity;
  animation.fromAlpha = record->fromAlpha;
  animation.toAlpha = record->toAlpha;
  animation.fromRect = record->fromRect;
  animation.toRect = record->toRect;
  animation.fromText = record->fromText;
  animation.toText = record->toText;
  animation.fromValue = record->fromValue;
  animation.toValue = record->toValue;
  // From the first setter on the map entry may be gone, so the pointer is given up before it can
  // dangle.
  record = nullptr;

  Window* window = animation.window;
  if (animation.animatesAlpha && window)
  {
    uint8_t alpha = animation.fromAlpha.GetValue();
    // Tick passes t from 0 to 1, so the result lies between the two ends and fits in a byte.
    if (animation.fromAlpha != animation.toAlpha)
      alpha = static_cast<uint8_t>(Interpolate(animation.fromAlpha.GetValue(), animation.toAlpha.GetValue(), t));
    window->SetAlpha(alpha);
    // The result is still true when the record has gone; false is kept for a text animation
    // without its control.
    if (!IsCurrent(id, serial))
      return true;
    if (animation.alsoOpacity)
    {
      window->SetOpacity(alpha);
      if (!IsCurrent(id, serial))
        return true;
    }
  }
  if (animation.animatesRect && window)
  {
    const Rect& from = animation.fromRect;
    const Rect& to = animation.toRect;
    // Each edge is interpolated and rounded by itself. Halfway from 0..9 to 5..24, left is 2.5,
    // rounded to 3, right is 16.5, rounded to 17, and the width is 17 - 3 + 1 = 15.
    const int left = Interpolate(from.left, to.left, t);
    const int right = Interpolate(from.right, to.right, t);
    const int top = Interpolate(from.top, to.top, t);
    const int bottom = Interpolate(from.bottom, to.bottom, t);
    window->SetRect(left, top, right - left + 1, bottom - top + 1);
    if (!IsCurrent(id, serial))
      return true;
  }
  if (animation.animatesText || animation.animatesMultiText)
  {
    const bool isText = animation.animatesText ? dynamic_cast<Text*>(window) != nullptr
                                               : dynamic_cast<MultiText*>(window) != nullptr;
    if (!isText)
      return false;
    // Only the length of the old text matters here; the characters come from the new one. From an
    // empty text to "Hello", t = 0.5 gives 2.5, rounded to 3, and shows "Hel".
    const int n = Interpolate(static_cast<int>(animation.fromText.Length()),
                              static_cast<int>(animation.toText.Length()), t);
    ApplyText(animation, animation.toText.Left(static_cast<uint32_t>(n < 0 ? 0 : n)));
    if (!IsCurrent(id, serial))
      return true;
  }
  if (animation.animatesValue && window)
  {
    const float from = animation.fromValue.GetValue();
    const float to = animation.toValue.GetValue();
    // Not rounded, unlike the other kinds. It is the last part of the step, so no IsCurrent test
    // has to follow.
    ApplyValue(window, (to - from) * t + from);
  }
  return true;
}

void AnimationHandler::Tick()
{
  if (m_animations.empty())
    return;
  // One reading serves the whole walk, so animations started together advance together.
  const uint32_t now = Clock::GetMilliseconds();

  // A step's hooks (SetRect moving the focus indicator, a text that lays itself out) may start, end or
  // cancel animations, so the walk goes over a snapshot of the identifiers and looks each up again. A
  // record noted as finished is ended only while it is still the record that was noted.
  std::vector<std::pair<unsigned int, uint64_t>> snapshot;
  snapshot.reserve(m_animations.size());
  for (const auto& entry : m_animations)
    snapshot.emplace_back(entry.first, entry.second.serial);

  // Endings wait for a second pass: the due steps are made before Tick releases followers or runs
  // completions, and a follower released there takes its first step on a later tick.
  std::vector<std::pair<unsigned int, uint64_t>> finished;
  for (const auto& noted : snapshot)
  {
    auto entry = m_animations.find(noted.first);
    if (entry == m_animations.end() || entry->second.serial != noted.second)
      continue;
    const Animation& animation = entry->second;
    if (animation.waitFor.IsValid())
      continue;
    // Unsigned subtraction stays right when the 32-bit clock wraps: a start of 4294967290 and a
    // now of 10 give 16 ms.
    const uint32_t elapsed = now - animation.start;
    const uint32_t duration = static_cast<uint32_t>(animation.duration);
    // Start stores positive durations only, so the division is never by zero. A late tick, say 300
    // ms into a 200 ms animation, gets exactly 1 and lands on the end state.
    const float t = elapsed < duration ? static_cast<float>(elapsed) / static_cast<float>(animation.duration) : 1.0f;
    // A text animation whose window is gone or is no text takes no step, but still ends when its time
    // is up. The step may free the record: nothing of it is read after this call.
    Step(noted.first, noted.second, t);
    // Both numbers are locals read before the step, so they hold even if the record is gone by
    // now.
    if (elapsed >= duration)
      finished.push_back(noted);
  }

  // Runs in ascending order of identifier, not in the order in which the animations ran out.
  for (const auto& done : finished)
  {
    auto entry = m_animations.find(done.first);
    // An animation that a completion started under a freed identifier is not the one that finished.
    if (entry == m_animations.end() || entry->second.serial != done.second)
      continue;
    // Followers start from a fresh clock reading, so a late tick doesn't shorten them.
    EndAnimation(done.first, false);
  }
}

} // namespace UI
