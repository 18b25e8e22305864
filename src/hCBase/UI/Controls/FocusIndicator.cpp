#include "UI/Controls/FocusIndicator.h"

namespace UI {

FocusIndicator::FocusIndicator(Frame* frame, Window* parent)
  : Window(frame, parent, "FocusIndicator")
{
}

void FocusIndicator::MoveTo(const Rect& rect, int style, bool)
{
  m_iStyle = style;
  SetCanvasRect(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
}

void FocusIndicator::CancelAnimation() {}

void FocusIndicator::AdjustFocusRect(Rect&) {}

} // namespace UI
