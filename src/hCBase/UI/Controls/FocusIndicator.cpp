/*
 * Places the focus mark over a rectangle, either at once or by a slide run by the frame's
 * animator. A move first cancels the running slide, whose id is kept in m_moveAnimation until it
 * completes or is cancelled. Drawing and rectangle adjustment do nothing here and are left to
 * derived classes.
 */
#include "UI/Controls/FocusIndicator.h"

#include "UI/AnimationHandler.h"
#include "UI/Frame.h"


namespace UI {

FocusIndicator::FocusIndicator(Frame* frame, Window* parent)
  : Window(frame, parent, String("FocusIndicator"))
{
  m_layoutMode = 4;
}

FocusIndicator::~FocusIndicator()
{
  // The completion captures this, so a running slide has to end before the object goes.
  CancelAnimation();
}

void FocusIndicator::SetRectAtOnce(const Rect& rect)
{
  // Both edges are inclusive: left 10 and right 19 give a width of 10.
  SetRect(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
}

void FocusIndicator::MoveTo(const Rect& rect, int style, bool immediate)
{
  CancelAnimation();
  AnimationHandler* animator = m_pFrame != nullptr ? m_pFrame->GetAnimator() : nullptr;
  // A new style jumps into place, even when immediate is false.
  if (style != m_style) {
    m_style = style;
    SetRectAtOnce(rect);
    return;
  }
  if (immediate || animator == nullptr || !animator->m_bAnimateFocusIndicator) {
    SetRectAtOnce(rect);
    return;
  }
  // The id is known only after the start; a completion that runs at once (nothing to animate) finds
  // no id recorded yet and leaves none.
  m_moveAnimation.Reset();
  const unsigned int id =
    animator->AnimateRect(AnimationHandler::Group(), this, kSlideMs, m_rect, rect, AnimationHandler::AnimationId(),
                          AnimationHandler::OptionalCompletion(AnimationHandler::Completion(
                            [this]() { m_moveAnimation.Reset(); })),
                          true);
  if (id != 0 && animator->HasAnimation(id))
    m_moveAnimation = static_cast<int>(id);
}

void FocusIndicator::CancelAnimation()
{
  if (!m_moveAnimation.IsValid())
    return;
  const unsigned int id = static_cast<unsigned int>(m_moveAnimation.GetValue());
  // Cleared first, so the indicator no longer counts as animating while the animator ends the
  // slide.
  m_moveAnimation.Reset();
  if (m_pFrame != nullptr && m_pFrame->GetAnimator() != nullptr)
    m_pFrame->GetAnimator()->EndAnimation(id, false);
}

void FocusIndicator::Draw(DrawContext&)
{
}

bool FocusIndicator::IsIndicatorQuery()
{
  return false;
}

void FocusIndicator::AdjustFocusRect(Rect&)
{
}

FocusIndicator* NewFocusIndicator(Frame* frame, Window* parent)
{
  return new FocusIndicator(frame, parent);
}

} // namespace UI
