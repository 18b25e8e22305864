/*
 * Keeps a square box, its label window and a boolean parameter in step. Clicks on the box arrive
 * through m_clicked and clicks on the label through OnLabelClicked; both can end in Toggle, which
 * writes through the controller. Parameter changes come back through OnValueChanged, which updates
 * the label colour and the pulse registration. The label belongs to the box's parent, so it is
 * reached through GetLabel, which can answer null, and the box has to forward its own visibility,
 * enabled state, colour and alpha to it.
 */
#include "UI/Controls/CheckBox.h"

#include "UI/Controls/MultiText.h"
#include "UI/Controls/SideLabel.h"
#include "UI/Controls/PulseOverlayTimer.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Frame.h"
#include "UI/Keyboard.h"

#include <algorithm>

namespace UI {
namespace {

const char* const kLabelProperty = "Label";
const uint32 kBoxColor = 0xFFFFFFFFu;

// Adds with a ceiling of 255. Without it 200 + 100 would wrap to 44 in the narrower type and a
// brighter request would come out darker.
uint8_t AddAlpha(int alpha, int extra)
{
  return static_cast<uint8_t>(std::min(255, alpha + extra));
}

} // namespace

CheckBox::CheckBox(Frame* frame, Window* parent, const String& name, const String& label,
                   Controller::BoolParam* param, bool noOptionReset)
  : Button(frame, parent, name, Push)
  , ParamView<bool>(this, param)
{
  Construct(label, noOptionReset);
}

CheckBox::CheckBox(Frame* frame, Window* parent, const String& name, const String& label,
                   const String& paramKeyPath, bool noOptionReset)
  : Button(frame, parent, name, Push)
  , ParamView<bool>(this, paramKeyPath)
{
  Construct(label, noOptionReset);
}

void CheckBox::Construct(const String& label, bool noOptionReset)
{
  // The property is added before the label is made, because the label takes its first text back
  // from it through GetLabelText.
  if (Util::PropertyHolder::PropertyValue* property = AddProperty<String>(String(kLabelProperty), label))
    property->changed->Connect(this, &CheckBox::RefreshLabel);

  MultiText* labelWindow = new MultiText(m_pFrame, m_pParent, String("CheckBox %1 Label Text").Arg(GetName()),
                                         GetLabelText(), checked_value<unsigned int>(0), true, 1, 1,
                                         checked_value<unsigned int>(), false);
  m_pLabel = labelWindow;
  // The parent may delete the label before the box goes; this token is how GetLabel notices.
  m_labelAlive = labelWindow->GetTrackingToken();
  labelWindow->SetLineSpacing(-3);
  labelWindow->m_layoutMode = 4;
  labelWindow->FitHeightToLines();

  // The height of 10 is also the side of the square that Draw paints and the indent of the label
  // beside it.
  SetRect(m_rect.left, m_rect.top, 100, 10);
  labelWindow->SetEnabled(true);

  labelWindow->m_clicked.Connect(this, &CheckBox::OnLabelClicked);
  labelWindow->m_doubleClicked.Connect(this, &CheckBox::OnLabelClicked);
  m_clicked.Connect(this, &CheckBox::Toggle);
  if (!noOptionReset)
    m_optionClicked.Connect(this, &CheckBox::ResetToDefault);

  Refresh();
}

CheckBox::~CheckBox()
{
  LeavePulseTimer();
  // The label stands under the box's parent. It goes with the box, unless the parent (or the frame) is
  // being destroyed and deletes it anyway.
  MultiText* label = GetLabel();
  // Cleared before the deletion, so that GetLabel answers null to whatever runs while the label
  // goes.
  m_pLabel = nullptr;
  SideLabel::DeleteWithControl(*this, label);
}

MultiText* CheckBox::GetLabel() const
{
  if (m_pLabel == nullptr || m_labelAlive.expired())
    return nullptr;
  return m_pLabel;
}

// --- value ------------------------------------------------------------------------------------------

bool CheckBox::IsChecked() const
{
  return GetController()->Get();
}

void CheckBox::WriteValue(bool value)
{
  // One gesture of its own, unless one is already open (then a plain set).
  GetController()->SetAsGesture(value);
}

void CheckBox::SetChecked(bool checked)
{
  if (checked == IsChecked())
    return;
  WriteValue(checked);
  m_valueSet.Emit();
}

void CheckBox::Toggle()
{
  WriteValue(!IsChecked());
  m_valueSet.Emit();
  Invalidate();
  OnToggled();
}

void CheckBox::ResetToDefault()
{
  Controller::BoolParam* param = GetController();
  const bool before = param->Get();
  const bool defaultValue = param->GetDefault();
  if (defaultValue != before)
  {
    WriteValue(defaultValue);
    m_valueSet.Emit();
  }
  // The value is read again rather than assumed, so OnToggled runs when the parameter really
  // changed and not merely because a write was tried.
  if (GetController()->Get() != before)
    OnToggled();
}

void CheckBox::OnToggled()
{
  m_toggled.Emit();
  EmitStatusText();
}

void CheckBox::EmitStatusText()
{
  if (m_statusName.IsEmpty())
    return;
  m_statusText.Emit(String("%1: %2").Arg(m_statusName).Arg(IsChecked() ? "On" : "Off"));
}

void CheckBox::OnLabelClicked()
{
  // The label is a window of its own and its clicks bypass Button's handlers, so the enabled test,
  // the Alt test and the focus rule are applied again here.
  if (!m_bEnabled)
    return;
  if (Keyboard::IsAltDown())
  {
    ResetToDefault();
    return;
  }
  if (m_bFocusOnClick)
    SetFocus();
  Toggle();
}

void CheckBox::OnValueChanged(bool)
{
  // The passed value is not needed, since the pulse code reads IsChecked itself.
  UpdatePulse();
}

// --- label ------------------------------------------------------------------------------------------

String CheckBox::GetLabelText() const
{
  return GetProperty<String>(String(kLabelProperty)).GetValueOr(String(""));
}

bool CheckBox::SetLabelText(const String& text)
{
  // The label window is not touched here: the property's changed signal, connected in Construct,
  // runs RefreshLabel.
  return SetProperty<String>(String(kLabelProperty), text);
}

void CheckBox::RefreshLabel()
{
  if (MultiText* label = GetLabel())
    label->SetText(GetLabelText());
  FitToLabel();
}

void CheckBox::SetCaptionMode(bool captionMode)
{
  m_bCaptionMode = captionMode;
  // A centred label lets presses through to the box beneath it.
  if (MultiText* label = GetLabel())
    label->SetEnabled(!captionMode);
  FitToLabel();
}

void CheckBox::SetLabelXOffset(int offset)
{
  m_nLabelXOffset = offset;
  FitToLabel();
}

void CheckBox::SetLabelYOffset(int offset)
{
  m_nLabelYOffset = offset;
  FitToLabel();
}

void CheckBox::SetLabelSpacing(int spacing)
{
  m_nLabelSpacing = spacing;
  FitToLabel();
}

checked_value<unsigned int> CheckBox::GetLabelLineSetting() const
{
  MultiText* label = GetLabel();
  return label != nullptr ? label->m_fontIndex : checked_value<unsigned int>();
}

void CheckBox::SetLabelLineSetting(checked_value<unsigned int> setting)
{
  if (MultiText* label = GetLabel())
    label->SetFont(setting);
}

void CheckBox::FitToLabel()
{
  MultiText* label = GetLabel();
  if (label != nullptr)
  {
    label->FitWidthToLines();
    label->FitHeightToLines();
  }
  if (!m_bCaptionMode)
  {
    const int h = GetHeight();
    const bool empty = label == nullptr || GetLabelText().IsEmpty();
    // The square takes the height as its width, then come the gap and the label. With height 10,
    // spacing 4 and a label 60 wide the box becomes 74 wide; with no label or no text it stays 10
    // by 10.
    SetFixedSize(empty ? h : h + m_nLabelSpacing + label->GetWidth(), h);
  }
  // Called directly because a new offset, or any change in caption mode, can leave the size as it
  // was while the label still has to move.
  OnRectChanged();
}

void CheckBox::OnRectChanged()
{
  Button::OnRectChanged();
  MultiText* label = GetLabel();
  if (label == nullptr)
    return;
  const int h = GetHeight();
  // Centres the label vertically on the box: top 100, height 10 and a label 12 high give 100 + 5 -
  // 6 + 1 = 100 before the offset.
  const int top = m_rect.top + h / 2 - label->GetHeight() / 2 + 1 + m_nLabelYOffset;
  int left;
  if (!m_bCaptionMode)
  {
    left = m_rect.left + h + m_nLabelSpacing + m_nLabelXOffset;
  }
  else
  {
    label->FitWidthToLines();
    // In caption mode the label is centred across the full width: a box 100 wide and a label 60
    // wide leave 20 on the left.
    left = m_rect.left + (GetWidth() - label->GetWidth()) / 2 + m_nLabelXOffset;
  }
  label->SetRect(left, top, label->GetWidth(), label->GetHeight());
  // Painted over the label and hit before it.
  BringToFront(label);
}

// --- pulse ------------------------------------------------------------------------------------------

void CheckBox::SetPulseColor(checked_value<unsigned int> color)
{
  if (color == m_pulseColor)
    return;
  m_pulseColor = color;
  if (m_pPulseTimer != nullptr)
    UpdatePulseRegistration();
  RecolorLabel();
  OnLabelColorChanged();
  Invalidate();
}

void CheckBox::SetPulseOverlayTimer(PulseOverlayTimer* timer)
{
  if (timer == m_pPulseTimer)
    return;
  // Must come before the new pointer is stored, since it unregisters from whatever m_pPulseTimer
  // points to.
  LeavePulseTimer();
  m_pPulseTimer = timer;
  if (m_pPulseTimer != nullptr)
    UpdatePulseRegistration();
  else
    m_shownLabelColor.Reset();
  RecolorLabel();
  OnLabelColorChanged();
  Invalidate();
}

void CheckBox::LeavePulseTimer()
{
  if (m_bPulseRegistered && m_pPulseTimer != nullptr)
    m_pPulseTimer->Unregister(this);
  m_bPulseRegistered = false;
  m_bPulsePhase = false;
}

// The box belongs to the timer while three things hold: it is checked, it has a pulse colour and
// it is visible. Joining and leaving are guarded by m_bPulseRegistered, so repeated calls do not
// register twice.
void CheckBox::UpdatePulseRegistration()
{
  if (IsChecked() && m_pulseColor.IsValid())
  {
    const bool shown = IsVisibleUpTo(nullptr);
    if (shown && !m_bPulseRegistered)
    {
      m_pPulseTimer->Register(this, true);
      // The phase is taken from the timer's current alpha, so a box that joins late starts with
      // the half of the pulse already running.
      m_bPulsePhase = m_pPulseTimer->GetClientAlpha(this) < 128;
      m_bPulseRegistered = true;
    }
    else if (!shown && m_bPulseRegistered)
    {
      LeavePulseTimer();
    }
  }
  else if (m_bPulseRegistered)
  {
    LeavePulseTimer();
  }
}

void CheckBox::UpdatePulse()
{
  RecolorLabel();
  if (m_pPulseTimer != nullptr)
  {
    UpdatePulseRegistration();
    // The colour depends on m_bPulseRegistered, which the call above may have changed, so it is
    // worked out a second time.
    RecolorLabel();
    OnLabelColorChanged();
  }
  Invalidate();
}

void CheckBox::OnPulseOverlay(int state, uint8_t alpha)
{
  if (state == 0)
    return;
  const bool phase = alpha < 128;
  // Only a crossing of 128 changes the colour. Going from 130 to 120 repaints, while 120 to 40
  // stays in the same phase and returns here.
  if (m_bPulseRegistered && phase == m_bPulsePhase)
    return;
  m_bPulsePhase = phase;
  m_bPulseRegistered = true;
  RecolorLabel();
  OnLabelColorChanged();
  Invalidate();
}

void CheckBox::OnPulseOverlayTimerDestroyed(PulseOverlayTimer* timer)
{
  // The timer is going away, so it is forgotten without unregistering; news of a timer this box no
  // longer uses is ignored.
  if (timer != m_pPulseTimer)
    return;
  m_pPulseTimer = nullptr;
  m_bPulseRegistered = false;
  m_bPulsePhase = false;
  m_shownLabelColor.Reset();
  RecolorLabel();
  Invalidate();
}

void CheckBox::RecolorLabel()
{
  if (!m_bLabelFollowsColors)
    return;
  // While registered, the label alternates between the pulse colour and the box's own colour by
  // phase. Unregistered, the shown colour is reset, and a checked, enabled box with a pulse colour
  // gets that colour steadily.
  if (m_pulseColor.IsValid() && m_bPulseRegistered)
    m_shownLabelColor = m_bPulsePhase ? m_pulseColor.GetValue() : m_uColor;
  else
    m_shownLabelColor.Reset();
  MultiText* label = GetLabel();
  if (label == nullptr)
    return;
  if (IsChecked() && m_bEnabled && m_pulseColor.IsValid())
    label->SetColor(m_shownLabelColor.IsValid() ? m_shownLabelColor.GetValue() : m_pulseColor.GetValue());
  else
    label->SetColor(m_uColor);
}

// --- Window -----------------------------------------------------------------------------------------

void CheckBox::Draw(DrawContext& dc)
{
  const int h = GetHeight();
  // A disabled box is lifted by 80: an effective alpha of 135 gives 215 for the outline, and the
  // fill below adds 100 and stops at 255.
  const uint8_t alpha = AddAlpha(m_uEffectiveAlpha, m_bEnabled ? 0 : 80);
  dc.DrawRect(Rect(0, h - 1, 0, h - 1), 0, kBoxColor, alpha);
  if (IsChecked())
    dc.DrawRect(Rect(1, h - 2, 1, h - 2), 1, kBoxColor, AddAlpha(alpha, 100));
  Window::Draw(dc);
}

Rect CheckBox::GetFocusRect()
{
  const Rect box = GetCanvasRect();
  MultiText* label = GetLabel();
  if (label == nullptr || label->GetLineCount() < 2)
    return box;
  const Rect text = label->GetCanvasRect();
  // A wrapped label can be taller than the box, so the focus frame keeps the box's width but takes
  // its height from the text, drawn in by 2 at both ends.
  return Rect(box.left, box.right, text.top + 2, text.bottom - 2);
}

String CheckBox::GetWindowType()
{
  return String("CheckBox");
}

bool CheckBox::HasAccessibleChildren()
{
  return false;
}

void CheckBox::OnShow()
{
  Button::OnShow();
  // The label is a sibling and not a child, so showing the box does not show it.
  if (MultiText* label = GetLabel())
    label->Show();
}

void CheckBox::OnHide()
{
  Button::OnHide();
  if (MultiText* label = GetLabel())
    label->Hide();
}

void CheckBox::OnEnabledChanged(bool enabled)
{
  if (MultiText* label = GetLabel())
    label->SetEnabled(enabled);
  RecolorLabel();
  Button::OnEnabledChanged(enabled);
}

void CheckBox::OnColorChanged()
{
  Button::OnColorChanged();
  RecolorLabel();
}

void CheckBox::OnAlphaChanged()
{
  Button::OnAlphaChanged();
  if (MultiText* label = GetLabel())
    label->SetAlpha(m_uAlpha);
}

} // namespace UI
