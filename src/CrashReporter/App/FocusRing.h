#pragma once

#include "UI/Controls/FocusIndicator.h"

namespace UI {

class Canvas;

// The reporter's focus mark: a ring drawn just outside the control that has the keyboard focus, so
// that it also shows around the native comment box, which covers its own rectangle.
class FocusRing : public FocusIndicator
{
public:
  FocusRing(Frame* frame, Window* parent);

  void Draw(DrawContext& dc) override;
  void AdjustFocusRect(Rect& rect) override;

  static const unsigned int kColor = 0xff1f62d0u;
  // Pixels between the control's edge and the ring, and the ring's width.
  static const int kGap = 1;
  static const int kThickness = 2;
};

// Every frame the canvas makes from now on marks its focus with a FocusRing. The framework's own
// indicator only keeps the geometry and draws nothing.
void UseFocusRing(Canvas* canvas);

// Once a key has shown the frame's focus mark it stays: a mark that fades after a few seconds would
// leave a user without a mouse guessing where the next key goes. Until then a click marks nothing.
void KeepFocusMarked(Frame* frame);

} // namespace UI
