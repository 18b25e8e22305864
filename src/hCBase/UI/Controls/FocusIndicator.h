#pragma once

#include "UI/Window.h"
#include "Util/CheckedValue.h"
#include "Util/Rect.h"

namespace UI {

// The window that marks the keyboard focus. The frame moves it over the focused window; between two
// windows of the same indicator style it slides there over 125 ms. The base draws nothing: a skin
// derived from it paints the mark.
class FocusIndicator : public Window
{
public:
  FocusIndicator(Frame* frame, Window* parent);
  ~FocusIndicator() override;

  // rect has inclusive edges, in the indicator's parent coordinates.
  void MoveTo(const Rect& rect, int style, bool immediate);
  using Window::MoveTo;
  void CancelAnimation();
  bool IsAnimating() const { return m_moveAnimation.IsValid(); }

  void Draw(DrawContext& dc) override;
  virtual bool IsIndicatorQuery();
  // Lets a derived indicator change the focused window's rectangle before the move.
  virtual void AdjustFocusRect(Rect& rect);

  static const int kSlideMs = 125;

  int m_style = 0;
  checked_value<int> m_moveAnimation;
  // The frame's name for the style it stores before placing a hidden indicator.
  int& m_iStyle = m_style;

private:
  void SetRectAtOnce(const Rect& rect);
};

// The default focus-indicator creator: a plain indicator.
FocusIndicator* NewFocusIndicator(Frame* frame, Window* parent);

} // namespace UI
