/*
 * Turns mouse and key events into button states and signals. A left press enters through
 * OnLeftDown, which takes the frame's mouse capture for Push and Sticky; OnMouseMove then lets the
 * down state follow the pointer, and OnLeftUp gives the capture back and fires m_clicked if the
 * pointer is still inside. FireOnPress and Toggle click on the press itself, without capture.
 * Holding the capture marks a press in progress, so the mouse handlers test it before they act.
 * Activation keys reach the signals through OnKeyPress and take no capture.
 */
#include "UI/Controls/Button.h"

#include "UI/Frame.h"
#include "UI/Keyboard.h"

namespace UI {

Button::Button(Frame* frame, Window* parent, const String& name, Type type)
  : Window(frame, parent, name)
  , m_type(type)
{
}

Button::~Button() = default;

void Button::SetDown(bool down)
{
  ChangeDown(down);
}

void Button::ChangeDown(bool down)
{
  if (m_bDown == down)
    return;
  // Stored before OnDownChanged runs, so that an override already reads the new state.
  m_bDown = down;
  OnDownChanged();
  Invalidate();
}

void Button::SetHighlighted(bool highlighted)
{
  if (m_bHighlighted == highlighted)
    return;
  m_bHighlighted = highlighted;
  Invalidate();
}

Rect Button::GetHitRect() const
{
  if (!m_hitRect.IsEmpty())
    return m_hitRect;
  // Rect takes left, right, top, bottom with inclusive far edges: a button spanning 10 to 59 gets
  // 0 to 49.
  return Rect(0, m_rect.right - m_rect.left, 0, m_rect.bottom - m_rect.top);
}

bool Button::HitTest(const Point& local)
{
  return GetHitRect().Contains(local);
}

bool Button::HoldsCapture() const
{
  return m_pFrame != nullptr && m_pFrame->GetMouseCapture() == this;
}

bool Button::IsActivationKey(unsigned int key) const
{
  return key == Keyboard::kKeyEnter || (m_bReturnActivates && key == Keyboard::kKeyReturn);
}

String Button::GetWindowType()
{
  return String("Button");
}

String Button::GetBoundParameterName()
{
  return String("");
}

bool Button::HasAccessibleChildren()
{
  return false;
}

void Button::OnEnabledChanged(bool enabled)
{
  if (enabled) {
    SetOpacity(255);
    return;
  }
  SetHighlighted(false);
  SetOpacity(GetDisabledOpacity());
}

void Button::OnFocusGained()
{
  m_focusGained.Emit();
}

void Button::OnFocusLost()
{
  SetHighlighted(false);
}

bool Button::OnLeftDown(const Point& local, unsigned int)
{
  // A press while another button of the mouse holds the capture is swallowed, so one gesture
  // cannot start inside another.
  if (HoldsCapture())
    return true;
  if (!HitTest(local))
    return false;
  if (m_bFocusOnClick)
    SetFocus();
  if (Keyboard::IsAltDown()) {
    m_optionClicked.Emit();
    return true;
  }
  switch (m_type) {
  case Sticky:
    // A Sticky button that is already down takes no capture, so the release that follows gives no
    // second click.
    if (m_bDown)
      return true;
    [[fallthrough]];
  case Push:
    m_pFrame->SetMouseCapture(this);
    ChangeDown(true);
    if (m_bEmitPressRelease)
      m_pressed.Emit();
    Invalidate();
    return true;
  case FireOnPress:
    m_clicked.Emit();
    return true;
  case Toggle:
    m_bDown = !m_bDown;
    OnDownChanged();
    Invalidate();
    Invalidate();
    m_clicked.Emit();
    return true;
  }
  return false;
}

bool Button::OnMouseMove(const Point& local, unsigned int)
{
  if (!HoldsCapture())
    return false;
  switch (m_type) {
  case FireOnPress:
    return true;
  case Push:
  case Sticky:
    // Dragging out of the hit area raises the button and dragging back lowers it again, while the
    // capture keeps the moves coming here.
    ChangeDown(HitTest(local));
    return true;
  default:
    return false;
  }
}

bool Button::OnLeftUp(const Point& local, unsigned int)
{
  // The frame hands the capture to another window: that release is no user's, so the press ends
  // without a click.
  const bool captureLost = m_pFrame != nullptr && m_pFrame->GetWindowLosingCapture() == this;
  if (!HoldsCapture() && !captureLost)
    return false;
  if (HoldsCapture())
    m_pFrame->ReleaseMouseCapture();
  // A capture lost to another window may have belonged to a right press, so its flag is cleared
  // here too.
  m_bRightDown = false;
  if (m_bEmitPressRelease)
    m_released.Emit();
  switch (m_type) {
  case Push:
    ChangeDown(false);
    break;
  // Sticky keeps the down state that the last press or move left: down after a release inside, up
  // after dragging out.
  case Sticky:
  case FireOnPress:
    break;
  default:
    return false;
  }
  Invalidate();
  if (!captureLost && HitTest(local))
    m_clicked.Emit();
  return true;
}

bool Button::OnLeftDblClk(const Point& local, unsigned int)
{
  if (!m_bDoubleClickEnabled)
    return false;
  if (HoldsCapture())
    return true;
  if (!HitTest(local))
    return false;
  if (m_bFocusOnClick)
    SetFocus();
  m_pFrame->SetMouseCapture(this);
  ChangeDown(true);
  // The capture taken above sends the release to OnLeftUp, so a Push button released inside also
  // fires m_clicked after this signal.
  m_doubleClicked.Emit();
  Invalidate();
  return true;
}

bool Button::OnRightDown(const Point& local, unsigned int)
{
  if (HoldsCapture())
    return true;
  if (!m_bRightClickEnabled || !HitTest(local))
    return false;
  m_pFrame->SetMouseCapture(this);
  m_bRightDown = true;
  if (m_bFocusOnClick)
    SetFocus();
  Invalidate();
  return true;
}

bool Button::OnRightUp(const Point& local, unsigned int)
{
  if (!m_bRightClickEnabled || !HoldsCapture())
    return false;
  m_pFrame->ReleaseMouseCapture();
  m_bRightDown = false;
  Invalidate();
  // Under a right press OnMouseMove can still put a Push button down, so the release has to raise
  // it.
  ChangeDown(false);
  if (HitTest(local))
    m_rightClicked.Emit();
  return true;
}

bool Button::OnKeyPress(unsigned int key, unsigned int flags, bool)
{
  if (!IsActivationKey(key))
    return false;
  // A slot may close the button's window (Return on a Quit button): then nothing of it is touched.
  const std::shared_ptr<const bool> alive = m_life.Watch();
  // Alt held counts however the button is pressed: from the keyboard as with the mouse, so that what an
  // Alt-click offers can be had without one.
  if (Keyboard::IsAltDown()) {
    m_optionClicked.Emit();
    if (*alive)
      Invalidate();
    return true;
  }
  switch (m_type) {
  case Push:
  case FireOnPress:
    // The highlight stands in for the pressed look during a key press; OnKeyRelease removes it.
    SetHighlighted(true);
    if (flags & kInputShift)
      m_rightClicked.Emit();
    else
      m_clicked.Emit();
    break;
  case Sticky:
    if (!m_bDown) {
      ChangeDown(true);
      SetHighlighted(true);
      m_clicked.Emit();
    }
    break;
  case Toggle:
    // The state is inverted before m_clicked fires, so slots read the new value.
    m_bDown = !m_bDown;
    OnDownChanged();
    Invalidate();
    SetHighlighted(m_bDown);
    m_clicked.Emit();
    break;
  default:
    return false;
  }
  if (*alive)
    Invalidate();
  return true;
}

bool Button::OnKeyRelease(unsigned int, unsigned int)
{
  SetHighlighted(false);
  Invalidate();
  return true;
}

bool Button::OnChar(unsigned int, unsigned int, bool)
{
  return false;
}

bool Button::PerformClick()
{
  // Edges are inclusive, hence the added one: 10 to 59 is 50 wide, with its centre at 25.
  const int width = m_rect.right - m_rect.left + 1;
  const int height = m_rect.bottom - m_rect.top + 1;
  const Point centre(width / 2, height / 2);
  OnLeftDown(centre, 0);
  return OnLeftUp(centre, 0);
}

uint8_t Button::GetDisabledOpacity()
{
  return 135;
}

void Button::OnDownChanged()
{
}

} // namespace UI
