/*
 * Declares the animator that changes a frame's windows over time, with one stored record for each
 * running or waiting animation. Callers start an animation, keep the returned identifier to chain,
 * query or end it, and rely on Tick being called regularly to move it. Group, wait and completion
 * are optional and travel as checked_value, so leaving one out differs from giving a value.
 * Identifiers are reused after an animation ends, which is why records also carry a serial.
 */
#pragma once

#include "Util/CheckedValue.h"
#include "Util/Rect.h"
#include "Util/String.h"
#include "Util/Trackable.h"

#include <boost/function.hpp>

#include <cstdint>
#include <map>
#include <vector>

namespace UI {

class Frame;
class MultiText;
class Text;
class Window;

// The frame's animator: window alpha, rectangle, typed-on text and a float value, linear in time, with
// groups, chains (an animation that waits for another to end) and completion callbacks. Tick runs on
// the frame's idle step.
class AnimationHandler : public Trackable
{
public:
  typedef checked_value<unsigned int> Group;
  // Unset and 0 both mean that there is nothing to wait for.
  typedef checked_value<unsigned int> AnimationId;
  typedef boost::function<void()> Completion;
  // When set it must hold something callable: the handler tests IsValid only, and calling an empty
  // boost::function throws.
  typedef checked_value<Completion> OptionalCompletion;

  // The flags say which pairs of from and to values have a meaning. Several may be set in one
  // record; a step then applies alpha, rectangle, text and value in that order.
  struct Animation
  {
    Group group;
    // While this is set the record takes no steps; it is cleared when the animation it names ends
    // and releases its followers.
    AnimationId waitFor;
    // A Clock::GetMilliseconds reading, taken when the record is stored and again when its wait
    // ends.
    uint32_t start = 0;
    // In milliseconds, and above zero in a stored record.
    int32_t duration = 0;
    // Not owned. RemoveWindow drops the records of a window that is going away.
    Window* window = nullptr;
    bool animatesAlpha = false;
    bool animatesRect = false;
    bool animatesText = false;
    bool animatesMultiText = false;
    bool animatesValue = false;
    // Sends the same alpha to SetOpacity as well, at the start and on each step.
    bool alsoOpacity = false;
    checked_value<uint8_t> fromAlpha;
    checked_value<uint8_t> toAlpha;
    // Right and bottom are inclusive, as in the window's own rectangle.
    Rect fromRect;
    Rect toRect;
    // Shown whole at the start; after that only its length counts, as the point from which typing
    // proceeds.
    String fromText;
    String toText;
    checked_value<float> fromValue;
    checked_value<float> toValue;
    // Runs when the animation ends or is applied at once, but not when it is cancelled.
    OptionalCompletion completion;
    // Tells a record from a later one under the same identifier.
    uint64_t serial = 0;
  };
  // Must stay an ordered map: GetFreeId finds gaps by walking the keys upwards.
  typedef std::map<unsigned int, Animation> AnimationMap;

  explicit AnimationHandler(Frame* frame);
  // Remaining records are discarded without running their completions.
  ~AnimationHandler();

  // Like the other starting functions, returns the new identifier, or 0 if the end state was
  // applied at once. force overrides m_bEnabled, but not a duration of zero or less.
  unsigned int AnimateAlpha(const Group& group, Window* window, int durationMs, uint8_t fromAlpha, uint8_t toAlpha,
                            const AnimationId& waitFor = AnimationId(), const OptionalCompletion& done = OptionalCompletion(),
                            bool force = false, bool alsoOpacity = false);
  unsigned int AnimateRect(const Group& group, Window* window, int durationMs, const Rect& fromRect, const Rect& toRect,
                           const AnimationId& waitFor = AnimationId(), const OptionalCompletion& done = OptionalCompletion(),
                           bool force = false);
  unsigned int AnimateAlphaAndRect(const Group& group, Window* window, int durationMs, uint8_t fromAlpha,
                                   uint8_t toAlpha, const Rect& fromRect, const Rect& toRect,
                                   const AnimationId& waitFor = AnimationId(),
                                   const OptionalCompletion& done = OptionalCompletion(), bool force = false);
  unsigned int AnimateText(const Group& group, Text* text, int durationMs, const String& fromText, const String& toText,
                           const AnimationId& waitFor = AnimationId(), const OptionalCompletion& done = OptionalCompletion(),
                           bool force = false);
  unsigned int AnimateText(const Group& group, MultiText* text, int durationMs, const String& fromText,
                           const String& toText, const AnimationId& waitFor = AnimationId(),
                           const OptionalCompletion& done = OptionalCompletion(), bool force = false);
  unsigned int AnimateAlphaAndText(const Group& group, Text* text, int durationMs, uint8_t fromAlpha, uint8_t toAlpha,
                                   const String& fromText, const String& toText,
                                   const AnimationId& waitFor = AnimationId(),
                                   const OptionalCompletion& done = OptionalCompletion(), bool force = false);
  unsigned int AnimateAlphaAndText(const Group& group, MultiText* text, int durationMs, uint8_t fromAlpha,
                                   uint8_t toAlpha, const String& fromText, const String& toText,
                                   const AnimationId& waitFor = AnimationId(),
                                   const OptionalCompletion& done = OptionalCompletion(), bool force = false);
  unsigned int AnimateValue(const Group& group, Window* window, int durationMs, float from, float to,
                            const AnimationId& waitFor = AnimationId(), const OptionalCompletion& done = OptionalCompletion(),
                            bool force = false);
  unsigned int FadeIn(const Group& group, Window* window, int durationMs, const AnimationId& waitFor = AnimationId(),
                      const OptionalCompletion& done = OptionalCompletion(), bool force = false, bool alsoOpacity = false);
  unsigned int FadeOut(const Group& group, Window* window, int durationMs, const AnimationId& waitFor = AnimationId(),
                       const OptionalCompletion& done = OptionalCompletion(), bool force = false, bool alsoOpacity = false);
  unsigned int FadeInText(const Group& group, Text* text, int durationMs, const String& fromText, const String& toText,
                          const AnimationId& waitFor = AnimationId(), const OptionalCompletion& done = OptionalCompletion(),
                          bool force = false);

  // Runs the completion in both cases; the flag decides whether the animations waiting for this
  // one are dropped or set going.
  void EndAnimation(unsigned int id, bool cancelFollowers);
  void CancelFollowers(unsigned int id);
  // Releases direct followers only, and leaves the record under id in place.
  void StartFollowers(unsigned int id);
  void CancelGroup(const Group& group);
  bool HasAnimations(const Group& group) const;
  unsigned int CountAnimations(const Group& group) const;
  void RemoveWindow(Window* window);
  // Reserves nothing: two calls with no change to the map between them return the same number.
  unsigned int GetFreeId() const;
  void Tick();

  bool HasAnimation(unsigned int id) const { return m_animations.count(id) != 0; }
  // A live view of the map. Starting, ending or ticking can change it, so a caller must not do so
  // while iterating.
  const AnimationMap& GetAnimations() const { return m_animations; }

  Frame* m_pFrame;
  // Read when an animation starts: turning it off leaves the ones already stored running.
  bool m_bEnabled = true;
  bool m_bAnimateFocusIndicator = true;

private:
  // Fills in the caller's record before storing a copy of it.
  unsigned int Start(Animation& animation, int durationMs, bool force);
  static void ApplyEnd(Animation& animation);
  static void ApplyStart(Animation& animation);
  bool IsCurrent(unsigned int id, uint64_t serial) const;
  // One step at t of the record under id, which must have that serial; false when the step had to be
  // skipped (a text animation without its text window).
  bool Step(unsigned int id, uint64_t serial, float t);

  AnimationMap m_animations;
  // The last serial given out. It is raised before use, so no stored record carries 0.
  uint64_t m_uNextSerial = 0;
};

} // namespace UI
