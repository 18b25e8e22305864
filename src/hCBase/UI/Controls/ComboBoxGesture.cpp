/*
 * Keeps the state of one press and drag as two points and three flags. Open sets them all anew,
 * DragOverList and NoteMouse can only raise a flag, and Release ends the press without touching
 * what NoteMouse uses.
 */
#include "UI/Controls/ComboBoxGesture.h"

#include <cstdint>

namespace UI {

// The squares of distances far beyond a display still fit in 64 bits.
bool ComboBoxGesture::IsDrag(const Point& to, const Point& from)
{
  const int64_t dx = static_cast<int64_t>(to.x) - from.x;
  const int64_t dy = static_cast<int64_t>(to.y) - from.y;
  // Comparing squares avoids a root: a move of (2, 2) gives 8, below 9, and is no drag, while (3,
  // 0) gives 9 and is one.
  return dx * dx + dy * dy >= static_cast<int64_t>(kDragThreshold) * kDragThreshold;
}

void ComboBoxGesture::Open(const Point& point, bool byMouse)
{
  m_openPoint = point;
  m_pressPoint = byMouse ? point : Point(0, 0);
  m_bOpenedByPress = byMouse;
  m_bReleaseChooses = false;
  m_bMovedSinceOpen = false;
}

void ComboBoxGesture::DragOverList(const Point& point)
{
  if (IsDrag(point, m_pressPoint))
    m_bReleaseChooses = true;
}

void ComboBoxGesture::Release()
{
  m_pressPoint = Point(0, 0);
  m_bOpenedByPress = false;
  m_bReleaseChooses = false;
}

bool ComboBoxGesture::NoteMouse(const Point& point)
{
  if (!m_bMovedSinceOpen && m_openPoint.IsValid() && IsDrag(point, m_openPoint.GetValue()))
    m_bMovedSinceOpen = true;
  return m_bMovedSinceOpen;
}

} // namespace UI
