#pragma once

#include "UI/Controls/PressRepeatTimer.h"
#include "UI/LifeFlag.h"
#include "UI/Orientation.h"
#include "UI/Window.h"
#include "Util/CheckedValue.h"
#include "Util/Signal.h"

#include <cstdint>
#include <utility>

namespace UI {

// The scroll bar's model and behaviour: an integer range with both ends included, a page and a position;
// a thumb whose length and place follow them; arrow and track presses that repeat on frame timers while
// the button stays down over the pressed part; thumb dragging and the wheel. Where the arrows and the
// track lie is left to a skin.
class ScrollBar : public Window
{
public:
  enum Part
  {
    kPartNone = 0,
    kPartThumb = 1,
    kPartTrack = 2,
    kPartDecrementArrow = 3,
    kPartIncrementArrow = 4
  };

  ScrollBar(Frame* frame, Window* parent, const String& name, Orientation orientation);
  ~ScrollBar() override;

  // --- its own operations, in this order ---
  virtual int GetThumbLength();
  virtual Rect GetDecrementArrowRect() = 0;
  virtual Rect GetIncrementArrowRect() = 0;
  virtual Rect GetTrackRect() = 0;
  virtual int GetMinThumbLength() = 0;
  virtual int GetRepeatDelay();
  virtual int GetRepeatInterval();

  // Range, position (clamped) and page; no signal. Nothing when all three are unchanged.
  void SetRange(const std::pair<int, int>& range, int position, int page);
  int GetPosition() const { return m_nPosition; }
  int GetPage() const { return m_nPage; }
  const std::pair<int, int>& GetRange() const { return m_range; }
  // Clamps; stores, moves the thumb and emits m_positionChanged when the position changes.
  void SetPosition(int position);
  void ScrollBy(int delta);
  // No range (min 1, max 0), position and page 0.
  void ClearRange();
  bool HasRange() const { return m_range.second >= m_range.first; }
  int GetTrackLength();
  void UpdateThumb();
  // Ends a press without releasing the mouse capture: no part pressed, no repeat timers.
  void CancelTracking();

  int GetThumbOffset() const { return m_nThumbOffset; }
  int GetThumbLengthValue() const { return m_nThumbLength; }
  int GetPressedPart() const { return m_nPressedPart; }
  Orientation GetOrientation() const { return m_orientation; }
  bool IsVertical() const { return m_orientation != 0; }

  // --- Window ---
  void OnRectChanged() override;
  void OnTimer(int timerId) override;
  bool OnLeftDown(const Point& local, unsigned int flags) override;
  bool OnLeftUp(const Point& local, unsigned int flags) override;
  bool OnMouseMove(const Point& local, unsigned int flags) override;
  bool OnMouseWheel(const Point& local, int delta, unsigned int flags) override;

  Signal<int> m_positionChanged;
  Signal<bool> m_scrolledPastEnd;

  Orientation m_orientation;
  int m_nPosition = 0;
  int m_nPage = 100;
  std::pair<int, int> m_range = std::pair<int, int>(0, 100);
  int m_nThumbOffset = 0;
  int m_nThumbLength = 0;
  int m_nDragOffset = 0;
  int m_nPressedPart = kPartNone;

protected:
  // The coordinate along the bar's axis.
  int Along(const Point& point) const { return IsVertical() ? point.y : point.x; }
  int StartAlong(const Rect& rect) const { return IsVertical() ? rect.top : rect.left; }
  int LengthAlong(const Rect& rect) const;

private:
  // Clamps into the range; when the result differs from the position: store, thumb, signal.
  void MoveTo(int64_t value);
  void BeginTracking(int part);
  void StartRepeatDelay();
  void StepRepeat();
  int64_t Span() const { return static_cast<int64_t>(m_range.second) - m_range.first; }
  int Clamp(int64_t value) const;

  LifeFlag m_life;
  // The repeat of an arrow or track press.
  PressRepeatTimer m_repeat;
};

// Half away from zero, then saturated into int: the rounding of every pixel and position computation.
int RoundSaturated(double value);

} // namespace UI
