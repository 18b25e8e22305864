/*
 * Maps an integer range to a thumb measured in pixels along one axis, and maps presses, drags and
 * wheel turns back to positions. Position moves go through MoveTo, which clamps, stores, updates
 * the thumb and emits, while SetRange and ClearRange change the model silently. A press records
 * its part and takes the mouse capture; timer ticks or mouse moves then act on that part until
 * release or CancelTracking. Thumb offset and length are cached, so UpdateThumb must follow a
 * change of range, page, position or track. Signal listeners may delete the bar, so members are
 * used after an emit only if the life flag allows it.
 */
#include "UI/Controls/ScrollBar.h"

#include "UI/Frame.h"

#include <climits>
#include <cmath>

namespace UI {

namespace {

// The delay's end does not step by itself, so with these defaults the first repeated step comes
// about 300 ms after the press.
const int kRepeatDelayMs = 200;
const int kRepeatIntervalMs = 100;
// The thumb travel of one wheel notch, in pixels.
const float kWheelNotchPixels = 3.0f;

bool Hits(const Rect& rect, const Point& point)
{
  return !rect.IsEmpty() && rect.Contains(point);
}

} // namespace

int RoundSaturated(double value)
{
  // Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
  const double rounded = value >= 0.0 ? std::trunc(value + 0.5) : std::trunc(value - 0.5);
  // The comparison is negated so that NaN, which fails every ordering test, also lands here and
  // becomes 0. Casting NaN or an out-of-range double to int would be undefined.
  if (!(rounded > static_cast<double>(INT_MIN)))
    return std::isnan(rounded) ? 0 : INT_MIN;
  if (rounded >= static_cast<double>(INT_MAX))
    return INT_MAX;
  return static_cast<int>(rounded);
}

ScrollBar::ScrollBar(Frame* frame, Window* parent, const String& name, Orientation orientation)
  : Window(frame, parent, name)
  , m_orientation(orientation)
  , m_repeat(this)
{
}

ScrollBar::~ScrollBar()
{
  m_repeat.Stop();
  // Releases only its own capture; another window may have taken it since the press.
  if (m_pFrame && m_pFrame->GetMouseCapture() == this)
    m_pFrame->ReleaseMouseCapture();
}

int ScrollBar::GetRepeatDelay()
{
  return kRepeatDelayMs;
}

int ScrollBar::GetRepeatInterval()
{
  return kRepeatIntervalMs;
}

int ScrollBar::LengthAlong(const Rect& rect) const
{
  return IsVertical() ? rect.Height() : rect.Width();
}

int ScrollBar::GetTrackLength()
{
  const Rect track = GetTrackRect();
  return track.IsEmpty() ? 0 : LengthAlong(track);
}

// Takes 64 bits so that callers can add a page or delta to a position near the int limits without
// overflow. The range must not be inverted, so callers test HasRange first.
int ScrollBar::Clamp(int64_t value) const
{
  if (value < m_range.first)
    return m_range.first;
  if (value > m_range.second)
    return m_range.second;
  return static_cast<int>(value);
}

// --- model -------------------------------------------------------------------------------------------

int ScrollBar::GetThumbLength()
{
  const int length = GetTrackLength();
  if (!HasRange() || m_nPage <= 0)
    return length;
  // The page's share of the whole content, where Span() + 1 counts the positions with both ends
  // included. Track 200, range 0 to 100 and page 100 give 200 * 100 / 201 = 99.5, rounded to 100.
  const double x = static_cast<double>(length) * m_nPage / (static_cast<double>(Span()) + m_nPage + 1.0);
  const int rounded = RoundSaturated(x);
  const int minimum = GetMinThumbLength();
  // The minimum wins even over the track length, so the thumb can be longer than a short track.
  // The drag and wheel code therefore checks that some travel is left.
  if (rounded < minimum)
    return minimum;
  return std::min(rounded, length);
}

void ScrollBar::UpdateThumb()
{
  if (!HasRange())
  {
    m_nThumbOffset = 0;
    m_nThumbLength = 0;
  }
  else
  {
    m_nThumbLength = GetThumbLength();
    const int64_t span = Span();
    const int64_t travel = static_cast<int64_t>(GetTrackLength()) - m_nThumbLength;
    // The position's fraction of the range, applied to the free track: position 25 in 0 to 100
    // with 100 pixels of travel gives offset 25. A single-position range has span 0 and would
    // divide by zero, so its thumb stays at the start.
    m_nThumbOffset = span == 0 ? 0
                               : RoundSaturated(static_cast<double>(static_cast<int64_t>(m_nPosition) - m_range.first) /
                                                static_cast<double>(span) * static_cast<double>(travel));
  }
  // The whole track is repainted, which covers both the old and the new place of the thumb.
  Invalidate(checked_value<Rect>(GetTrackRect()));
}

void ScrollBar::SetRange(const std::pair<int, int>& range, int position, int page)
{
  // The ends themselves are compared: a lower end and a span alone cannot tell (4, 3) from (3, 3).
  if (range == m_range && position == m_nPosition && page == m_nPage)
    return;
  m_range = range;
  m_nPosition = HasRange() ? Clamp(position) : 0;
  m_nPage = page;
  UpdateThumb();
}

void ScrollBar::SetPosition(int position)
{
  MoveTo(position);
}

void ScrollBar::ScrollBy(int delta)
{
  MoveTo(static_cast<int64_t>(m_nPosition) + delta);
}

void ScrollBar::MoveTo(int64_t value)
{
  if (!HasRange())
    return;
  const int clamped = Clamp(value);
  // Stopping on an unchanged position also ends the loop when a listener of m_positionChanged sets
  // the same position again.
  if (clamped == m_nPosition)
    return;
  m_nPosition = clamped;
  UpdateThumb();
  // Emitted last, since a listener may delete the bar and nothing here may touch a member
  // afterwards.
  m_positionChanged.Emit(m_nPosition);
}

void ScrollBar::ClearRange()
{
  // An inverted range is the mark for no range that HasRange tests; (0, 0) would still hold one
  // position.
  m_range = std::pair<int, int>(1, 0);
  m_nPosition = 0;
  m_nPage = 0;
  m_nThumbOffset = 0;
  m_nThumbLength = 0;
  UpdateThumb();
}

void ScrollBar::CancelTracking()
{
  m_nPressedPart = kPartNone;
  Invalidate();
  m_nDragOffset = 0;
  m_repeat.Stop();
}

// --- input -------------------------------------------------------------------------------------------

void ScrollBar::OnRectChanged()
{
  // The cached thumb values are pixels of the old track and must be computed again.
  UpdateThumb();
}

void ScrollBar::BeginTracking(int part)
{
  m_nPressedPart = part;
  if (m_pFrame)
    m_pFrame->SetMouseCapture(this);
  Invalidate();
}

void ScrollBar::StartRepeatDelay()
{
  // A press that never saw its release (a capture taken away without one) must not leave timers behind:
  // starting again stops the repeat still running.
  m_repeat.Start(GetRepeatDelay(), GetRepeatInterval());
}

bool ScrollBar::OnLeftDown(const Point& local, unsigned int)
{
  const Rect decrement = GetDecrementArrowRect();
  const Rect increment = GetIncrementArrowRect();
  if (!HasRange())
  {
    // With nothing to scroll the arrows still report the direction, but the press takes no capture
    // and starts no repeat.
    if (Hits(decrement, local))
      m_scrolledPastEnd.Emit(false);
    else if (Hits(increment, local))
      m_scrolledPastEnd.Emit(true);
    return true;
  }
  const int64_t arrowStep = m_nPage / 10;
  // The signals run the owner's code, which may delete this bar.
  const auto alive = m_life.Watch();
  if (Hits(decrement, local))
  {
    // Tracking begins before the signals run: if a listener deletes the bar, the destructor finds
    // the capture and releases it.
    BeginTracking(kPartDecrementArrow);
    if (m_nPosition > m_range.first)
      MoveTo(m_nPosition - arrowStep);
    else
      m_scrolledPastEnd.Emit(false);
    if (*alive)
      StartRepeatDelay();
    return true;
  }
  if (Hits(increment, local))
  {
    BeginTracking(kPartIncrementArrow);
    if (m_nPosition < m_range.second)
      MoveTo(m_nPosition + arrowStep);
    else
      m_scrolledPastEnd.Emit(true);
    if (*alive)
      StartRepeatDelay();
    return true;
  }
  const Rect track = GetTrackRect();
  if (!Hits(track, local))
    return true;
  const int a = Along(local) - StartAlong(track);
  const int64_t thumbEnd = static_cast<int64_t>(m_nThumbOffset) + m_nThumbLength - 1;
  // Sorting the ends keeps the hit test valid for a thumb of length 0, whose last pixel would lie
  // one before its offset. Offset 50 and length 100 cover pixels 50 to 149.
  const int64_t low = std::min<int64_t>(m_nThumbOffset, thumbEnd);
  const int64_t high = std::max<int64_t>(m_nThumbOffset, thumbEnd);
  if (a >= low && a <= high)
  {
    m_nPressedPart = kPartThumb;
    // Remembers where the thumb was grabbed so that it does not jump under the mouse: a press at
    // 70 on a thumb at 50 stores 20.
    m_nDragOffset = a - m_nThumbOffset;
    if (m_pFrame)
      m_pFrame->SetMouseCapture(this);
    Invalidate();
    return true;
  }
  BeginTracking(kPartTrack);
  // Pages towards the press at once; the timers only add further steps.
  MoveTo(a < m_nThumbOffset ? static_cast<int64_t>(m_nPosition) - m_nPage
                            : static_cast<int64_t>(m_nPosition) + m_nPage);
  if (*alive)
    StartRepeatDelay();
  return true;
}

bool ScrollBar::OnLeftUp(const Point&, unsigned int)
{
  // Also without a range: the owner may have shrunk the content during the press, and the capture and
  // the timers must not outlive it.
  if (m_pFrame && m_pFrame->GetMouseCapture() == this)
    m_pFrame->ReleaseMouseCapture();
  m_nPressedPart = kPartNone;
  Invalidate();
  m_nDragOffset = 0;
  m_repeat.Stop();
  return true;
}

void ScrollBar::OnTimer(int timerId)
{
  // The end of the delay only starts the interval; the interval's ticks step.
  if (m_repeat.OnTimer(timerId) != PressRepeatTimer::Tick::Interval)
    return;
  // The press ended without a release reaching this bar (its capture went elsewhere).
  if (!m_pFrame || m_pFrame->GetMouseCapture() != this)
  {
    CancelTracking();
    return;
  }
  StepRepeat();
}

void ScrollBar::StepRepeat()
{
  // OnTimer has already checked the frame. Its mouse position is converted to the local
  // coordinates that the part rects use.
  const Point mouse = m_pFrame->GetMousePosition();
  const Point local(mouse.x - m_canvasPosition.x, mouse.y - m_canvasPosition.y);
  const int64_t arrowStep = m_nPage / 10;
  switch (m_nPressedPart)
  {
  case kPartTrack:
  {
    const Rect track = GetTrackRect();
    // Off the pressed part the tick is skipped but the timers go on, so stepping resumes when the
    // mouse returns.
    if (!Hits(track, local))
      return;
    const int64_t a = Along(local) - StartAlong(track);
    // The direction is chosen anew on each tick, and neither branch applies once the thumb lies
    // under the mouse, which ends the paging there.
    if (a < m_nThumbOffset)
      MoveTo(static_cast<int64_t>(m_nPosition) - m_nPage);
    else if (a >= static_cast<int64_t>(m_nThumbOffset) + m_nThumbLength)
      MoveTo(static_cast<int64_t>(m_nPosition) + m_nPage);
    return;
  }
  case kPartIncrementArrow:
    // At the end of the range MoveTo does nothing, so m_scrolledPastEnd comes from the press alone
    // and not from its repeats.
    if (Hits(GetIncrementArrowRect(), local))
      MoveTo(m_nPosition + arrowStep);
    return;
  case kPartDecrementArrow:
    if (Hits(GetDecrementArrowRect(), local))
      MoveTo(m_nPosition - arrowStep);
    return;
  default:
    return;
  }
}

bool ScrollBar::OnMouseMove(const Point& local, unsigned int)
{
  if (m_nPressedPart != kPartThumb || !(m_range.first < m_range.second))
    return true;
  const int64_t a = static_cast<int64_t>(Along(local)) - StartAlong(GetTrackRect());
  const int64_t s = static_cast<int64_t>(GetTrackLength()) - m_nThumbLength;
  // A thumb that fills the track has nowhere to go, and s is the divisor below.
  if (s < 1)
    return true;
  // The thumb offset the mouse asks for. With range 0 to 1000 and s = 100, an offset of 25 gives
  // position 250.
  const int64_t travelled = a - m_nDragOffset;
  // The ends are exact, whatever the span's precision in floating point.
  if (travelled <= 0)
    MoveTo(m_range.first);
  else if (travelled >= s)
    MoveTo(m_range.second);
  else
    MoveTo(RoundSaturated(m_range.first + static_cast<double>(Span()) * static_cast<double>(travelled) /
                                              static_cast<double>(s)));
  return true;
}

bool ScrollBar::OnMouseWheel(const Point&, int delta, unsigned int flags)
{
  if (!HasRange())
    return true;
  // A delta of 120 is one notch, and a positive one moves towards the start. A notch is 3 pixels,
  // 30 with shift, 1 with command and 10 with both.
  float step = static_cast<float>(delta) / 120.0f * -kWheelNotchPixels;
  if (flags & kInputShift)
    step *= 10.0f;
  if (flags & kInputCommand)
    step /= 3.0f;
  // Smooth deltas bring fractions of a pixel: they are carried per bar until they add up.
  const int pixels = m_pFrame ? m_pFrame->AccumulateWheelDelta(this, step) : RoundSaturated(step);
  if (pixels == 0)
    return true;
  // The wheel moves the thumb in pixels and converts back to a position, so a notch covers more
  // positions in a longer range. The offset may pass the track's ends because MoveTo clamps the
  // result.
  const int64_t t = static_cast<int64_t>(m_nThumbOffset) + pixels;
  const int64_t s = static_cast<int64_t>(GetTrackLength()) - m_nThumbLength;
  if (s < 1)
    return true;
  int64_t target = RoundSaturated(m_range.first + static_cast<double>(Span()) * static_cast<double>(t) /
                                                      static_cast<double>(s));
  // A small range on a long track maps several pixels to one position: the wheel still moves one.
  if (target == m_nPosition)
    target += pixels > 0 ? 1 : -1;
  MoveTo(target);
  return true;
}

} // namespace UI
