#pragma once

#include "Util/CheckedValue.h"
#include "Util/Point.h"

namespace UI {

// The press-drag-release gesture of a combo box and its list. A press on the box opens the list and
// keeps the mouse; dragging 3 pixels or more from the press into the list makes the release choose the
// row under the mouse, while a press and release without such a drag leave the list open for a second
// click. The list highlights the row under the mouse only once the mouse has moved 3 pixels from where
// the list opened, so that a list opened from the keyboard under a resting mouse keeps its highlight.
// All points are in the box's coordinates. The box owns the gesture; its list reads it.
class ComboBoxGesture
{
public:
  // The least distance, in pixels, that counts as a movement.
  static const int kDragThreshold = 3;
  static bool IsDrag(const Point& to, const Point& from);

  // The list opened at the point, by a mouse press or not.
  void Open(const Point& point, bool byMouse);
  // The mouse, dragging from the press, is over the list at the point.
  void DragOverList(const Point& point);
  // The button went up: the press is over, the list stays as it is.
  void Release();
  // Whether the mouse has moved since the opening, now that it is at the point; once it has, it stays so.
  bool NoteMouse(const Point& point);

  bool HasOpenPoint() const { return m_openPoint.IsValid(); }
  const checked_value<Point>& GetOpenPoint() const { return m_openPoint; }
  const Point& GetPressPoint() const { return m_pressPoint; }
  bool IsOpenedByPress() const { return m_bOpenedByPress; }
  bool ReleaseChooses() const { return m_bReleaseChooses; }
  bool HasMovedSinceOpen() const { return m_bMovedSinceOpen; }

private:
  // Where the last opening was asked for, kept after the list closes.
  checked_value<Point> m_openPoint;
  Point m_pressPoint;
  bool m_bOpenedByPress = false;
  bool m_bReleaseChooses = false;
  bool m_bMovedSinceOpen = false;
};

} // namespace UI
