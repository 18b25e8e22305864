/*
 * Marks the focused control with a ring: UseFocusRing has the canvas create it for new frames,
 * AdjustFocusRect widens the control's rectangle, and Draw paints along the widened edge.
 */
#include "CrashReporter/App/FocusRing.h"

#include "UI/Canvas.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Frame.h"
#include "UI/WidgetCreatorTable.h"

namespace UI {

FocusRing::FocusRing(Frame* frame, Window* parent)
  : FocusIndicator(frame, parent)
{
}

void FocusRing::Draw(DrawContext& dc)
{
  const int right = GetWidth() - 1;
  const int bottom = GetHeight() - 1;
  // Edges are inclusive, so a 20 by 10 window gets Rect(0, 19, 0, 9), then Rect(1, 18, 1, 8).
  for (int i = 0; i < kThickness; ++i)
    dc.DrawRect(Rect(i, right - i, i, bottom - i), 0, kColor, 255);
}

void FocusRing::AdjustFocusRect(Rect& rect)
{
  // 1 + 2 = 3 pixels a side: a control spanning 10 to 50 gives 7 to 53, with pixel 9 left as the
  // gap.
  const int outset = kGap + kThickness;
  rect = Rect(rect.left - outset, rect.right + outset, rect.top - outset, rect.bottom + outset);
}

void UseFocusRing(Canvas* canvas)
{
  if (canvas && canvas->GetWidgetCreators())
    canvas->GetWidgetCreators()->SetFocusIndicatorCreator(
      [](Frame* frame, Window* parent) -> FocusIndicator* { return new FocusRing(frame, parent); });
}

void KeepFocusMarked(Frame* frame)
{
  // Not through SetFocusIndicatorTimeout: an absent time-out there also shows the mark at once.
  if (frame)
    frame->m_focusIndicatorTimeout = checked_value<unsigned int>();
}

} // namespace UI
