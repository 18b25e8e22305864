#pragma once

#include "UI/Window.h"
#include "Util/Rect.h"

namespace UI {

// The frame's focus indicator: a window named "FocusIndicator" that the frame keeps on top of its
// windows and moves to the focused window.
class FocusIndicator : public Window
{
public:
  FocusIndicator(Frame* frame, Window* parent);

  // Moves the indicator to the rectangle (canvas coordinates).
  virtual void MoveTo(const Rect& rect, int style, bool immediate);
  virtual void CancelAnimation();
  // Lets a subclass change the rectangle; the base leaves it unchanged.
  virtual void AdjustFocusRect(Rect& rect);

  using Window::MoveTo;

  int m_iStyle = 0;
};

} // namespace UI
