/*
 * Draws a dial and converts between three scales: the parameter's value, an integer position and a
 * pointer angle. User input becomes a target position or a value and is written to the controller
 * through WriteValue; m_nPosition follows in UpdateFromValue, which also refreshes the readout and
 * emits m_positionChanged. Drags and held keys keep an edit gesture open between BeginEdit and
 * EndEdit. Signals and writes can run handlers that destroy the knob, so many methods take a watch
 * on m_life beforehand and test it before touching members again.
 */
#include "UI/Controls/Knob.h"

#include "UI/Controls/Menu.h"
#include "UI/Controls/Text.h"
#include "UI/Controls/ValueClipboard.h"
#include "UI/Drawing/AGGRenderer.h"
#include "UI/Frame.h"
#include "UI/Keyboard.h"
#include "UI/PlatformSupport.h"
#include "Util/Clipboard.h"

#include <memory>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace UI {
namespace {

const float kPi = 3.14159265f;

int RoundHalfAway(float x)
{
  return static_cast<int>(x >= 0.0f ? x + 0.5f : x - 0.5f);
}

} // namespace

Knob::Knob(Frame* frame, Window* parent, const String& name, const String& label, int decimals)
  : Window(frame, parent, name)
  , ParamView<float>(this)
{
  Construct(label, decimals);
}

Knob::Knob(Frame* frame, Window* parent, const String& name, const String& label, Controller::FloatParam* param,
           int decimals)
  : Window(frame, parent, name)
  , ParamView<float>(this, param)
{
  Construct(label, decimals);
}

Knob::Knob(Frame* frame, Window* parent, const String& name, const String& label, const String& keyPath,
           int decimals)
  : Window(frame, parent, name)
  , ParamView<float>(this, keyPath)
{
  Construct(label, decimals);
}

void Knob::Construct(const String& label, int decimals)
{
  m_label = label;
  m_nDecimals = decimals;
  m_uClipboardFormat = Util::Clipboard::GetFormatId(String("Halcyra_Audio_KnobValue"), kClipboardCode);
  // Position 0 lies outside the range set next, so the first UpdateFromValue finds a difference
  // and emits the real position.
  m_nPosition = 0;
  m_positionRange = std::make_pair(1, 20000);
  // The sweep runs from 225 degrees at the lowest position down to -45 degrees at the highest,
  // which is 270 degrees clockwise over the top.
  m_angleRange = std::make_pair(5.0f * kPi / 4.0f, -kPi / 4.0f);
  m_fRememberedValue = CurrentValue();

  // Both texts must exist before Refresh, since UpdateReadout uses m_pReadout without a null
  // check.
  m_pReadout = new Text(m_pFrame, this, GetName() + String(" Readout Text"), String(""),
                        checked_value<unsigned int>(), 4);
  m_pReadout->SetPreRendered(true);
  m_pReadout->SetColor(0xFFFFFFFFu);
  m_pLabel = new Text(m_pFrame, this, GetName() + String(" Label"), String(""), checked_value<unsigned int>(), 4);
  m_pLabel->SetPreRendered(true);
  m_pLabel->SetColor(0xFFFFFFFFu);
  m_pLabel->SetText(m_label);

  Refresh();
  m_layoutMode = 1;
}

Knob::~Knob()
{
  // A gesture left open would keep the parameter grabbed for good.
  m_bKeyGesture = false;
  EndEdit();
}

// --- value and position -----------------------------------------------------------------------------------

float Knob::CurrentValue() const
{
  return GetController()->Get();
}

std::pair<float, float> Knob::GetRange() const
{
  if (m_valueRange.IsValid())
    return m_valueRange.GetValue();
  return GetController()->GetRange();
}

float Knob::GetDefault() const
{
  if (m_defaultOverride.IsValid())
    return m_defaultOverride.GetValue();
  return GetController()->GetDefault();
}

void Knob::WriteValue(float value)
{
  GetController()->SetAsGesture(value);
}

int Knob::ClampPosition(int position) const
{
  if (position < m_positionRange.first)
    return m_positionRange.first;
  return std::min(position, m_positionRange.second);
}

// Rounds within almost the whole int range first and clamps to the knob's own range after. From
// 19900 a delta of 200 gives 20100, which becomes 20000.
int Knob::TargetPosition(float base, float delta) const
{
  return ClampPosition(Taper::RoundToPosition(base + delta, std::make_pair(INT32_MIN + 1, INT32_MAX - 1)));
}

// Counts positions with both ends included, so 1 to 20000 gives 20000. The sum is done in float so
// that extreme ends can't overflow an int; an inverted range counts as 0. Drag, wheel and key
// steps are fractions of this span.
float Knob::PositionSpan() const
{
  if (m_positionRange.second < m_positionRange.first)
    return 0.0f;
  return static_cast<float>(m_positionRange.second) - static_cast<float>(m_positionRange.first) + 1.0f;
}

void Knob::OnValueChanged(float value)
{
  UpdateFromValue(value);
}

// The argument is ignored and the value is read afresh from the controller. The readout is updated
// before the position is compared, because two different values can round to the same position and
// still need different text. m_nPosition is stored before the signal, so slots that ask for it get
// the new one.
void Knob::UpdateFromValue(float)
{
  const int position =
    ClampPosition(Taper::ValueToPosition(m_taper, CurrentValue(), m_positionRange, GetRange(), m_fTaperPercent));
  UpdateReadout();
  if (position == m_nPosition)
    return;
  m_nPosition = position;
  const std::shared_ptr<const bool> alive = m_life.Watch();
  m_positionChanged.Emit(position);
  if (*alive)
    Invalidate();
}

void Knob::SetPosition(int position)
{
  if (position != m_nPosition)
    SetPositionFromUser(position);
}

// Leaves m_nPosition alone: the position is clamped, turned into a value by the taper and written,
// and UpdateFromValue later brings the position in line.
void Knob::SetPositionFromUser(int position)
{
  const int p = ClampPosition(position);
  WriteValue(Taper::PositionToValue(m_taper, p, m_positionRange, GetRange(), m_fTaperPercent));
}

void Knob::SetValueFromUser(float value)
{
  WriteValue(AdjustUserValue(value));
}

// Hook for subclasses to alter a value before it is written. It is applied by SetValueFromUser
// only: position moves and resets to the default go straight to WriteValue.
float Knob::AdjustUserValue(float value)
{
  return value;
}

void Knob::UpdateReadout()
{
  if (!m_readoutOverride.IsEmpty())
  {
    m_pReadout->SetText(m_readoutOverride);
    return;
  }
  const float value = CurrentValue();
  String text = String("%1").Arg(value, m_nDecimals);
  // Zero gets no sign, and a negative number brings its own.
  if (m_bShowPlusSign && value > 0.0f)
    text = String("+") + text;
  m_pReadout->SetText(text);
}

void Knob::EmitStatusText()
{
  if (m_statusName.IsEmpty())
    return;
  // A hidden readout is not quoted; the number is formatted again without the plus sign or the
  // override text. The units follow the value directly, so a space between them has to be part of
  // m_units.
  const String valueText =
    m_pReadout->IsVisible() ? m_pReadout->GetText() : String("%1").Arg(CurrentValue(), m_nDecimals);
  m_statusText.Emit(String("%1: %2%3").Arg(m_statusName).Arg(valueText).Arg(m_units));
}

void Knob::StepPosition(float delta)
{
  MovePositionFrom(m_nPosition, delta);
}

void Knob::MovePositionFrom(int base, float delta)
{
  MoveToTarget(TargetPosition(static_cast<float>(base), delta));
}

void Knob::MoveToTarget(int target)
{
  // A target equal to the current position writes nothing and emits nothing, so pushing against an
  // end of the range creates no empty gestures.
  if (target == m_nPosition)
    return;
  const std::shared_ptr<const bool> alive = m_life.Watch();
  SetPositionFromUser(target);
  if (*alive)
    m_userMoved.Emit(target);
}

// --- settings -------------------------------------------------------------------------------------------

void Knob::SetLabel(const String& label)
{
  m_label = label;
  m_pLabel->SetText(label);
}

// An empty string removes the override and brings the number back.
void Knob::SetReadoutText(const String& text)
{
  if (text == m_readoutOverride)
    return;
  m_readoutOverride = text;
  UpdateReadout();
}

void Knob::SetValueRange(checked_value<std::pair<float, float>> range)
{
  // The range is stored before the write, so conversions triggered by it already use the new
  // limits. With limits 0 to 10, a current value of 12 is written as 10.
  m_valueRange = range;
  if (range.IsValid())
  {
    const std::pair<float, float> r = range.GetValue();
    const float value = CurrentValue();
    const std::shared_ptr<const bool> alive = m_life.Watch();
    SetValueFromUser(value < r.first ? r.first : (value > r.second ? r.second : value));
    if (!*alive)
      return;
  }
  // Needed even if the value stayed the same: the same value can map to another position under the
  // new range.
  UpdateFromValue(CurrentValue());
}

void Knob::SetPositionRange(std::pair<int, int> range)
{
  // The difference is taken in 64 bits because the ends may be further apart than an int can hold.
  // Inverted ranges all count as extent 0.
  const auto extent = [](const std::pair<int, int>& r) {
    return r.second < r.first ? 0 : static_cast<int64_t>(r.second) - r.first;
  };
  if (range.first == m_positionRange.first && extent(range) == extent(m_positionRange))
    return;
  m_positionRange = range;
  const int clamped = ClampPosition(m_nPosition);
  if (clamped != m_nPosition)
  {
    m_nPosition = clamped;
    m_positionChanged.Emit(clamped);
  }
}

void Knob::SetAngleRange(std::pair<float, float> range)
{
  if (range.first == m_angleRange.first && range.second - range.first == m_angleRange.second - m_angleRange.first)
    return;
  m_angleRange = range;
  Invalidate();
}

void Knob::SetTaper(TaperType taper)
{
  if (taper == m_taper)
    return;
  m_taper = taper;
  UpdateFromValue(CurrentValue());
}

void Knob::SetColors(uint32_t body, uint32_t outline, uint32_t pointer)
{
  m_uBodyColor = body;
  m_uOutlineColor = outline;
  m_uPointerColor = pointer;
  Invalidate();
}

void Knob::ShowReadout(bool show)
{
  show ? m_pReadout->Show() : m_pReadout->Hide();
}

void Knob::ShowLabel(bool show)
{
  show ? m_pLabel->Show() : m_pLabel->Hide();
}

// --- angles ---------------------------------------------------------------------------------------------

float Knob::GetAngleForPosition(int position) const
{
  const float a0 = m_angleRange.first;
  const float a1 = m_angleRange.second;
  // A range of one position would divide zero by zero below.
  if (m_positionRange.first == m_positionRange.second)
    return a0;
  const float min = static_cast<float>(m_positionRange.first);
  const float max = static_cast<float>(m_positionRange.second);
  return a0 + (a1 - a0) * ((static_cast<float>(position) - min) / (max - min));
}

// Inverse of GetAngleForPosition. Angles beyond the sweep end up at the nearer end of the range,
// since TargetPosition clamps.
int Knob::GetPositionForAngle(float angle) const
{
  const float a0 = m_angleRange.first;
  const float a1 = m_angleRange.second;
  if (a0 == a1)
    return m_positionRange.first;
  const float min = static_cast<float>(m_positionRange.first);
  const float max = static_cast<float>(m_positionRange.second);
  return TargetPosition(min, (max - min) * ((angle - a0) / (a1 - a0)));
}

std::pair<int, float> Knob::GetPositionAndAngleForValue(float value) const
{
  const int position = Taper::ValueToPosition(m_taper, value, m_positionRange, GetRange(), m_fTaperPercent);
  return std::make_pair(position, GetAngleForPosition(position));
}

Rect Knob::GetReadoutEditorRect() const
{
  const Rect& r = m_pReadout->GetRect();
  // Centres the editor's width on the readout. A readout at left 100 and 30 wide with an editor
  // width of 50 gives 100 + 15 - 25 = 90, and the inclusive right edge is 139.
  const int left = r.left + m_pReadout->GetWidth() / 2 - m_nEditorWidth / 2;
  return Rect(left, left + m_nEditorWidth - 1, r.top, r.bottom);
}

// --- window ---------------------------------------------------------------------------------------------

String Knob::GetWindowType()
{
  return String("Knob");
}

bool Knob::HasAccessibleChildren()
{
  return false;
}

void Knob::OnEnabledChanged(bool enabled)
{
  SetOpacity(enabled ? 255 : 90);
}

// Only the places of the texts follow the knob; their sizes are kept. In a height of 60, a label
// 12 high starts at 47 and leaves one free row below it.
void Knob::OnRectChanged()
{
  const int w = GetWidth();
  const int h = GetHeight();
  m_pReadout->SetRect(w / 2, 1, m_pReadout->GetWidth(), m_pReadout->GetHeight());
  m_pLabel->SetRect(w / 2, h - 1 - m_pLabel->GetHeight(), m_pLabel->GetWidth(), m_pLabel->GetHeight());
}

// Blends the colour over black and returns it opaque, so a faded knob gets darker instead of
// showing what is behind it. White with a combined alpha of 90 gives (255 * 90 + 128) >> 8 = 90 in
// each channel, or 0xFF5A5A5A.
uint32_t Knob::ShadeColor(uint32_t color) const
{
  const float alpha = static_cast<float>(color >> 24) * static_cast<float>(GetEffectiveAlpha()) / 255.0f;
  const uint32_t a = static_cast<uint32_t>(alpha + 0.5f);
  if (a >= 255)
    return color;
  if (a == 0)
    return 0xFF000000u;
  const auto channel = [a](uint32_t c) { return ((c & 0xFFu) * a + 128u) >> 8; };
  return 0xFF000000u | channel(color >> 16) << 16 | channel(color >> 8) << 8 | channel(color);
}

void Knob::Draw(DrawContext& dc)
{
  const int w = GetWidth();
  const int h = GetHeight();
  // The radius is 40 percent of the smaller side: 100 by 40 gives 16. The disc is centred a
  // quarter of the way across, in the left half.
  const int radius = std::min(static_cast<int>(static_cast<float>(w) / 2.5f), static_cast<int>(static_cast<float>(h) / 2.5f));
  const float cx = static_cast<float>(w / 4);
  const float cy = static_cast<float>(h / 2);
  {
    AGGRenderer renderer(String("Knob renderer"), &dc);
    renderer.FillCircle(ShadeColor(m_uBodyColor), cx, cy, static_cast<float>(radius));
    renderer.DrawCircle(ShadeColor(m_uOutlineColor), cx, cy, 1.5f, static_cast<float>(radius), 1.0f);
    const float theta = GetAngleForPosition(m_nPosition);
    const float d = static_cast<float>(radius) * 0.65f;
    const float px = static_cast<float>(w / 2) * 0.5f + std::cos(theta) * d;
    // The sine is subtracted because y grows downward on screen while angles grow
    // counterclockwise.
    const float py = static_cast<float>(h / 2) - d * std::sin(theta);
    const float dot = static_cast<float>(std::min(w / 6, h / 6)) * 0.5f;
    renderer.FillCircle(ShadeColor(m_uPointerColor), px, py, dot);
  }
  Window::Draw(dc);
}

// --- gestures -------------------------------------------------------------------------------------------

bool Knob::OnLeftDown(const Point& local, unsigned int)
{
  const std::shared_ptr<const bool> alive = m_life.Watch();
  if (Keyboard::IsShiftDown())
  {
    // Shift swaps the current and the remembered value, so a second Shift-click swaps them back.
    // The old value is held in a local because m_fRememberedValue is still needed for the write.
    // Shift is tested before Alt and wins when both are down.
    const float value = CurrentValue();
    SetValueFromUser(m_fRememberedValue);
    if (!*alive)
      return true;
    m_fRememberedValue = value;
    EmitStatusText();
    return true;
  }
  if (Keyboard::IsAltDown())
  {
    // Remembered first, so that a Shift-click can undo the reset.
    m_fRememberedValue = CurrentValue();
    WriteValue(GetDefault());
    if (!*alive)
      return true;
    EmitStatusText();
    if (*alive)
      m_resetToDefault.Emit();
    return true;
  }
  m_pFrame->SetMouseCapture(this);
  if (!*alive)
    return true;
  BeginEdit();
  m_pFrame->SetFocusedWindow(this);
  if (!*alive)
    return true;
  // The drag's start data is recorded only after the capture and focus changes, whose handlers may
  // have moved or destroyed the knob.
  m_fRememberedValue = CurrentValue();
  m_lastMousePosition = local;
  m_dragBasePosition = m_nPosition;
  m_nPressPosition = m_nPosition;
  m_dragStarted.Emit();
  return true;
}

bool Knob::OnMouseMove(const Point& local, unsigned int flags)
{
  if (m_pFrame->GetMouseCapture() != this)
    return false;
  // A right press also takes the capture but leaves these two fields unset, so its moves are
  // consumed without turning the knob.
  if ((flags & kInputRightButton) != 0 || !m_lastMousePosition.IsValid() || !m_dragBasePosition.IsValid())
    return true;
  // Each pixel upward adds one percent of the span: 200 positions of 20000, or 20 with the
  // shortcut modifier.
  float delta = static_cast<float>(m_lastMousePosition.GetValue().y - local.y) * 0.01f * PositionSpan();
  if (Keyboard::IsShortcutModifierDown())
    delta *= 0.1f;
  const std::shared_ptr<const bool> alive = m_life.Watch();
  MoveToTarget(TargetPosition(static_cast<float>(m_dragBasePosition.GetValue()), delta));
  if (!*alive)
    return true;
  // Mouse and base are renewed after each move, so travel past an end is not saved up and turning
  // back acts at once.
  m_lastMousePosition = local;
  m_dragBasePosition = m_nPosition;
  return true;
}

bool Knob::OnLeftUp(const Point&, unsigned int)
{
  // When another window takes the capture, the drag still has to end here, but there is nothing
  // left to release.
  const bool losing = m_pFrame->GetWindowLosingCapture() == this;
  if (m_pFrame->GetMouseCapture() != this && !losing)
    return false;
  if (!losing)
    m_pFrame->ReleaseMouseCapture();
  if (m_dragBasePosition.IsValid() || m_lastMousePosition.IsValid())
    EndDrag();
  else
    Invalidate();
  return true;
}

void Knob::EndDrag()
{
  EndEdit();
  // Both fields are cleared before the signal, so slots find the drag finished. A press that left
  // the position unchanged emits no status text.
  m_lastMousePosition = checked_value<Point>();
  m_dragBasePosition = checked_value<int>();
  const std::shared_ptr<const bool> alive = m_life.Watch();
  m_dragEnded.Emit();
  if (*alive && m_nPosition != m_nPressPosition)
    EmitStatusText();
}

bool Knob::OnLeftDblClk(const Point& local, unsigned int)
{
  if (GetReadoutEditorRect().Contains(local))
  {
    EditValue();
    return true;
  }
  // With Shift held, the double click counts as another press and swaps the values again.
  if (Keyboard::IsShiftDown())
    return OnLeftDown(local, 0);
  const std::shared_ptr<const bool> alive = m_life.Watch();
  WriteValue(GetDefault());
  if (*alive)
    EmitStatusText();
  return true;
}

bool Knob::OnRightDown(const Point&, unsigned int)
{
  if (m_pFrame->GetMouseCapture() != this)
  {
    m_pFrame->SetMouseCapture(this);
    Invalidate();
  }
  return true;
}

bool Knob::OnRightUp(const Point&, unsigned int)
{
  if (m_pFrame->GetMouseCapture() != this)
    return false;
  m_pFrame->ReleaseMouseCapture();
  Invalidate();
  m_contextMenuRequested.Emit();
  return true;
}

bool Knob::OnMouseWheel(const Point&, int delta, unsigned int flags)
{
  // One notch of 120 moves 2.5 percent of the span: 500 positions of 20000, 5000 with Shift and 50
  // with Command, all scaled by the sensitivity.
  float step = static_cast<float>(delta) * (PositionSpan() * 0.025f * m_fWheelSensitivity) / 120.0f;
  if ((flags & kInputShift) != 0)
    step *= 10.0f;
  if ((flags & kInputCommand) != 0)
    step *= 0.1f;
  const std::shared_ptr<const bool> alive = m_life.Watch();
  MoveToTarget(TargetPosition(static_cast<float>(m_nPosition), step));
  if (*alive)
    EmitStatusText();
  return true;
}

// --- keys -----------------------------------------------------------------------------------------------

bool Knob::OnKeyPress(unsigned int key, unsigned int flags, bool)
{
  // One percent of the span per arrow key, ten times that for Page Up and Page Down. Of 20000
  // positions that is 200 and 2000 before modifiers.
  float step = PositionSpan() * 0.01f;
  if ((flags & kInputShift) != 0)
    step *= 10.0f;
  if ((flags & kInputCommand) != 0)
    step *= 0.1f;
  // Repeats keep the first start position, so EndKeyGesture compares against where the whole hold
  // began.
  if (!m_bKeyGesture)
    m_nKeyStartPosition = m_nPosition;

  const std::shared_ptr<const bool> alive = m_life.Watch();
  const float position = static_cast<float>(m_nPosition);
  switch (key)
  {
  case Keyboard::kKeyPageUp:
    MoveToTarget(TargetPosition(position, 10.0f * step));
    break;
  case Keyboard::kKeyPageDown:
    MoveToTarget(TargetPosition(position, -10.0f * step));
    break;
  case Keyboard::kKeyUp:
  case Keyboard::kKeyRight:
    MoveToTarget(TargetPosition(position, step));
    break;
  case Keyboard::kKeyLeft:
  case Keyboard::kKeyDown:
    MoveToTarget(TargetPosition(position, -step));
    break;
  case Keyboard::kKeyHome:
    SetPositionFromUser(m_positionRange.second);
    break;
  case Keyboard::kKeyEnd:
    SetPositionFromUser(m_positionRange.first);
    break;
  default:
    return false;
  }
  if (!*alive)
    return true;
  // The gesture stays open over repeats until a key is released or the focus is lost. Keys not
  // handled above have returned already and open none.
  if (!m_bKeyGesture)
  {
    BeginEdit();
    m_bKeyGesture = true;
  }
  return true;
}

bool Knob::OnKeyRelease(unsigned int, unsigned int)
{
  EndKeyGesture();
  return true;
}

void Knob::OnFocusLost()
{
  // The key release goes to whichever window has the focus then: the gesture ends here instead.
  EndKeyGesture();
  Window::OnFocusLost();
}

void Knob::EndKeyGesture()
{
  if (!m_bKeyGesture)
    return;
  // Cleared before EndEdit, so a second call made from within it returns at once.
  m_bKeyGesture = false;
  const std::shared_ptr<const bool> alive = m_life.Watch();
  EndEdit();
  if (*alive && m_nPosition != m_nKeyStartPosition)
    EmitStatusText();
}

// --- commands -------------------------------------------------------------------------------------------

void Knob::ExecuteCommand(int command)
{
  switch (command)
  {
  case kCopy:
    ValueClipboard::Copy(m_uClipboardFormat, CurrentValue());
    break;
  case kPaste:
    PasteValue();
    break;
  case kEdit:
    // The menu is hidden before the editor starts its own loop; with no popup menu the command
    // does nothing.
    if (Menu* menu = m_pFrame->GetPopupMenu())
    {
      menu->Hide();
      EditValue();
    }
    break;
  default:
    break;
  }
}

void Knob::PasteValue()
{
  const std::shared_ptr<const bool> alive = m_life.Watch();
  const checked_value<float> value = ValueClipboard::Paste(m_uClipboardFormat);
  if (!*alive || !value.IsValid())
    return;
  // Lets a Shift-click take back the paste.
  m_fRememberedValue = CurrentValue();
  SetValueFromUser(value.GetValue());
  if (*alive)
    EmitStatusText();
}

std::vector<uint8_t> Knob::RefusedEditorCharacters()
{
  std::vector<uint8_t> refused;
  const auto add = [&refused](int from, int to) {
    for (int c = from; c <= to; ++c)
      refused.push_back(static_cast<uint8_t>(c));
  };
  // The gaps between the ranges are what may be typed: 44 to 46 are comma, minus and point, 48 to
  // 57 the digits. The plus sign and letters are refused, so no exponent can be typed.
  add(9, 13);
  add(32, 43);
  add(47, 47);
  add(58, 126);
  add(160, 177);
  add(180, 184);
  add(186, 187);
  add(191, 254);
  return refused;
}

void Knob::EditValue()
{
  const std::vector<uint8_t> refused = RefusedEditorCharacters();
  const Rect& r = m_pReadout->GetRect();
  // The readout's rectangle is relative to the knob, so the knob's canvas position is added for
  // the editor.
  const Point centre(r.left + m_pReadout->GetWidth() / 2 + m_canvasPosition.x,
                     r.top + m_pReadout->GetHeight() / 2 + m_canvasPosition.y);
  const int width = RoundHalfAway(static_cast<float>(m_nEditorWidth) * 1.2f);
  String text = m_pReadout->GetText();
  // The editor runs a nested main loop, in which anything may destroy the knob.
  const std::shared_ptr<const bool> alive = m_life.Watch();
  const bool accepted = Native::RunInlineEditor(m_pFrame, centre, text, checked_value<int>(width), refused, false, 0);
  if (!*alive)
    return;
  if (!accepted)
  {
    m_pFrame->SetFocusedWindow(this);
    return;
  }
  const checked_value<float> typed = text.Trimmed().ToLower().ToFloat();
  // NaN would pass both range comparisons below and reach the parameter.
  if (!typed.IsValid() || !std::isfinite(typed.GetValue()))
    return;
  m_fRememberedValue = CurrentValue();
  const std::pair<float, float> range = GetRange();
  float value = typed.GetValue();
  if (value < range.first)
    value = range.first;
  else if (value > range.second)
    value = range.second;
  SetValueFromUser(value);
  if (!*alive)
    return;
  EmitStatusText();
  if (*alive)
    m_pFrame->SetFocusedWindow(this);
}

} // namespace UI
