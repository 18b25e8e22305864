/*
 * Keeps a float parameter, a slider and its texts in step. A parameter change arrives in
 * OnValueChanged and runs through Refresh, which converts the value to a thumb position, a
 * reference marker and a readout text. In the other direction, the signals wired in ConnectSlider
 * bring the user's presses, drags, keys and edits to the group's handlers, and UserChange writes a
 * value as a gesture. m_pSlider must be set before ConnectSlider, which otherwise does nothing;
 * the other methods here also accept a missing slider or label.
 */
#include "UI/Controls/SliderGroup.h"

#include "UI/Controls/Slider.h"
#include "UI/Controls/Text.h"
#include "UI/Frame.h"
#include "Util/Clipboard.h"

#include <cmath>

namespace UI {
namespace {

const uint8_t kDisabledTextOpacity = 90;

// Half away from zero, kept as a float so that no value is too large.
float RoundWhole(float x)
{
  const float r = std::trunc(x >= 0.0f ? x + 0.5f : x - 0.5f);
  // Turns a negative zero into a plain one: -0.3 truncates to -0, which could otherwise print with
  // a minus sign.
  return r == 0.0f ? 0.0f : r;
}

} // namespace

SliderGroup::SliderGroup(Frame* frame, Window* parent, const String& name, Controller::FloatParam* param)
  : SimpleSliderGroup(frame, parent, name, param)
{
  Construct();
}

SliderGroup::SliderGroup(Frame* frame, Window* parent, const String& name, const String& paramKeyPath)
  : SimpleSliderGroup(frame, parent, name, paramKeyPath)
{
  Construct();
}

void SliderGroup::Construct()
{
  m_uClipboardFormat = Util::Clipboard::GetFormatId(String("Halcyra_Audio_SliderValue"), kClipboardCode);
  m_layoutMode = 1;
  // Qualified, because an unqualified call would pick the group's own Refresh.
  ParamView<float>::Refresh();
}

SliderGroup::~SliderGroup()
{
  // An open key gesture would keep the parameter grabbed for good.
  m_bKeyGestureOpen = false;
  EndEdit();
}

// --- values ---------------------------------------------------------------------------------------------

float SliderGroup::CurrentValue()
{
  return GetController()->Get();
}

std::pair<float, float> SliderGroup::GetValueRange()
{
  return GetController()->GetRange();
}

// NaN fails both comparisons and is returned unchanged.
float SliderGroup::Clamp(float value)
{
  const std::pair<float, float> range = GetValueRange();
  if (value < range.first)
    return range.first;
  if (value > range.second)
    return range.second;
  return value;
}

// Compares exactly, so a value merely close to an end does not count; an unset end matches
// nothing.
bool SliderGroup::IsEndValue(float value) const
{
  return (m_lowEndValue.IsValid() && value == m_lowEndValue.GetValue()) ||
         (m_highEndValue.IsValid() && value == m_highEndValue.GetValue());
}

// False means that the group no longer exists and the caller must not touch it. An unchanged value
// returns true without a gesture or a signal, so true does not prove a change.
bool SliderGroup::UserChange(float value)
{
  Controller::FloatParam* param = GetController();
  const float current = param->Get();
  if (value == current)
    return true;
  const std::shared_ptr<const bool> alive = m_life.Watch();
  param->SetAsGesture(value);
  if (!*alive)
    return false;
  m_valueChangedByUser.Emit();
  return *alive;
}

void SliderGroup::SetValueFromUser(float value)
{
  UserChange(value);
}

// Mirrors the position first if inverted, then maps it through the taper, limits it to the range
// and rounds last. Inverted with a maximum of 98, position 10 is looked up as 88. A missing slider
// counts as a maximum of 0.
float SliderGroup::PositionToValue(int position)
{
  const int max = m_pSlider ? m_pSlider->m_nMaxPosition : 0;
  const int p = m_bInverted ? max - position : position;
  const std::pair<float, float> range = GetValueRange();
  // Crossed bounds leave no span to map onto, so the first one is returned.
  if (range.first > range.second)
    return range.first;
  float v = Taper::PositionToValue(m_taperType, p, std::make_pair(0, max), range, m_fTaperPercent);
  v = v < range.first ? range.first : (v > range.second ? range.second : v);
  if (m_bIntegerValues)
    v = RoundWhole(v);
  return v;
}

// The way back mirrors after the taper, so 88 becomes 98 - 88 = 10 again. The cap has to come
// before that, or a position above the maximum would turn negative.
int SliderGroup::ValueToPosition(float value)
{
  const int max = m_pSlider ? m_pSlider->m_nMaxPosition : 0;
  int position = Taper::ValueToPosition(m_taperType, value, std::make_pair(0, max), GetValueRange(), m_fTaperPercent);
  position = std::min(position, max);
  return m_bInverted ? max - position : position;
}

Orientation SliderGroup::GetOrientation() const
{
  return m_pSlider ? m_pSlider->m_orientation : 0;
}

Slider* SliderGroup::GetSlider()
{
  return m_pSlider;
}

Text* SliderGroup::GetLabel()
{
  return m_pLabel;
}

void SliderGroup::ShowReadout(bool show)
{
  if (m_pSlider)
    m_pSlider->ShowReadout(show);
}

void SliderGroup::FocusSlider()
{
  if (m_pSlider)
    m_pFrame->SetFocusedWindow(m_pSlider);
}

// --- keeping the children in step -----------------------------------------------------------------------

void SliderGroup::OnValueChanged(float)
{
  Refresh();
}

void SliderGroup::Refresh()
{
  if (!m_pSlider)
    return;
  UpdateSliderFromValue();
  UpdateReferenceMarker();
  UpdateReadoutText();
}

void SliderGroup::UpdateSliderFromValue()
{
  if (!m_pSlider)
    return;
  const int position = ValueToPosition(CurrentValue());
  // Values are compared rather than positions, so a thumb that already stands for the value stays
  // put. With a linear taper, whole values and a range of 0 to 10 over 100 pixels, 40 and 43 both
  // mean 4, and a dragged thumb does not jerk back.
  if (PositionToValue(m_pSlider->m_nPosition) == PositionToValue(position))
    return;
  // A move made here must not come back as the user's.
  const bool blockedHere = !m_sliderMovedConnection.blocked();
  if (blockedHere)
    m_sliderMovedConnection.block();
  const std::shared_ptr<const bool> alive = m_life.Watch();
  m_pSlider->SetPosition(position);
  // Unblocked only if this call did the blocking, so a nested call does not undo the outer one's.
  // Once a slot has destroyed the group, the connection must not be touched.
  if (blockedHere && *alive)
    m_sliderMovedConnection.unblock();
}

void SliderGroup::UpdateReferenceMarker()
{
  if (!m_pSlider)
    return;
  m_pSlider->m_referenceMarker =
    m_referenceValue.IsValid() ? checked_value<int>(ValueToPosition(m_referenceValue.GetValue())) : checked_value<int>();
}

// Adds decimals for values that are small against the range, then applies the limits. The result
// may be negative, so UpdateReadoutText raises it to 0.
void SliderGroup::DecimalsFor(float value, int& decimals)
{
  if (m_bAutoDecimals)
  {
    const std::pair<float, float> range = GetValueRange();
    const float m = std::max(std::fabs(range.first), std::fabs(range.second));
    float k = 1e-6f;
    if (m > 1e-5f)
    {
      // Climbs to the first power of ten not below m and then steps back one, so a range of 0 to
      // 50 gives k = 10.
      k = 1e-5f;
      while (m > k && std::isfinite(k))
        k = k * 10.0f;
      k = k * 0.1f;
    }
    // With k = 10, a value of 20 gets no extra decimal, 5 gets one and 0.5 gets two. The slight
    // enlargement keeps a value just a rounding error under a power of ten from counting as
    // smaller.
    const float a = std::fabs(value) * 1.00001f;
    if (0.001f * k > a)
      decimals += 4;
    else if (0.01f * k > a)
      decimals += 3;
    else if (0.1f * k > a)
      decimals += 2;
    else if (k > a)
      decimals += 1;
    // Starting from 1 decimal, 0.5 would reach 3 in that example and is held to m_nMaxDecimals,
    // which is 2 after RestoreDefaults.
    decimals = std::min(decimals, m_nMaxDecimals);
    if (std::fabs(value) < 0.00001f)
      decimals = 0;
  }
  if (m_maxDigits.IsValid())
  {
    // The length includes a minus sign: -12.3 rounds to -12, three characters, which leaves one
    // decimal out of a maximum of 4.
    const int n = static_cast<int>(String("%1").Arg(RoundWhole(value), 0).Length());
    decimals = std::min(decimals, m_maxDigits.GetValue() - n);
  }
}

// End texts take precedence over the number, the low end first; an empty end text falls through to
// the number.
void SliderGroup::UpdateReadoutText()
{
  if (!m_pSlider)
    return;
  const float v = CurrentValue();
  if (m_lowEndValue.IsValid() && v == m_lowEndValue.GetValue() && !m_lowEndText.IsEmpty())
  {
    m_pSlider->SetReadoutText(m_lowEndText);
    return;
  }
  if (m_highEndValue.IsValid() && v == m_highEndValue.GetValue() && !m_highEndText.IsEmpty())
  {
    m_pSlider->SetReadoutText(m_highEndText);
    return;
  }
  // Settings outside these limits leave the readout with its previous text.
  if (m_nDecimals > 25 || m_taperType < 0 || m_taperType > 6)
    return;
  int d = m_nDecimals;
  String text;
  if (IsRatioTaper())
  {
    // Ratios below 1 show their reciprocal in brackets: 0.5 with one decimal reads (2.0).
    // DecimalsFor plays no part here.
    text = v >= 1.0f ? String("%1").Arg(v, std::max(d, 0)) : String("(%1)").Arg(1.0f / v, std::max(d, 0));
  }
  else
  {
    DecimalsFor(v, d);
    text = String("%1").Arg(v, std::max(d, 0));
  }
  // A small negative such as -0.04 prints as -0.0 at one decimal and loses its sign here.
  if (text == "-0.0")
    text = String("0.0");
  if (m_bPlusSign && v > 0.0f)
    text = String("+") + text;
  m_pSlider->SetReadoutText(text);
}

void SliderGroup::EmitValueText()
{
  if (m_displayName.IsEmpty())
    return;
  String valueText = String("%1").Arg(CurrentValue(), std::max(m_nDecimals, 0));
  // A visible readout is quoted as it stands, so end texts and extra decimals are passed on too.
  if (m_pSlider && m_pSlider->IsReadoutVisible())
    valueText = m_pSlider->GetReadoutText();
  // The name Gain, the value 3.5 and the suffix dB give Gain: 3.5dB, so a space has to be part of
  // the suffix.
  m_valueText.Emit(String("%1: %2%3").Arg(m_displayName).Arg(valueText).Arg(m_unitsSuffix));
}

void SliderGroup::OnTaperChanged()
{
}

// --- settings -------------------------------------------------------------------------------------------

void SliderGroup::SetTaperType(TaperType type)
{
  if (type == m_taperType)
    return;
  m_taperType = type;
  // The hook runs with the new type stored but the thumb not yet moved, so an override can adjust
  // other settings first.
  OnTaperChanged();
  UpdateSliderFromValue();
  UpdateReferenceMarker();
}

void SliderGroup::SetTaperPercent(float percent)
{
  if (percent == m_fTaperPercent)
    return;
  m_fTaperPercent = percent;
  UpdateSliderFromValue();
  UpdateReferenceMarker();
}

void SliderGroup::SetInverted(bool inverted)
{
  m_bInverted = inverted;
  UpdateSliderFromValue();
}

void SliderGroup::SetDecimals(int decimals)
{
  m_nDecimals = decimals;
  UpdateReadoutText();
}

void SliderGroup::SetMaxDecimals(int maxDecimals)
{
  if (maxDecimals == m_nMaxDecimals)
    return;
  m_nMaxDecimals = maxDecimals;
  UpdateReadoutText();
}

void SliderGroup::SetMaxDigits(checked_value<int> maxDigits)
{
  if (maxDigits.IsValid() == m_maxDigits.IsValid() && (!maxDigits.IsValid() || maxDigits.GetValue() == m_maxDigits.GetValue()))
    return;
  m_maxDigits = maxDigits;
  UpdateReadoutText();
}

void SliderGroup::SetReferenceValue(checked_value<float> value)
{
  if (value.IsValid() == m_referenceValue.IsValid() && (!value.IsValid() || value.GetValue() == m_referenceValue.GetValue()))
    return;
  m_referenceValue = value;
  UpdateReferenceMarker();
}

// Stores the pair without touching the readout; the text shows when UpdateReadoutText next runs.
// The same holds for SetHighEndText.
void SliderGroup::SetLowEndText(checked_value<float> value, const String& text)
{
  m_lowEndValue = value;
  m_lowEndText = text;
}

void SliderGroup::SetHighEndText(checked_value<float> value, const String& text)
{
  m_highEndValue = value;
  m_highEndText = text;
}

void SliderGroup::SetUnitsText(const String& text)
{
  if (!m_pUnits)
    return;
  m_pUnits->SetText(text);
  Invalidate();
}

void SliderGroup::SetLabelColor(unsigned int argb)
{
  m_uLabelColor = argb;
  if (m_pLabel)
    m_pLabel->SetColor(argb);
  if (m_pSecondLabel)
    m_pSecondLabel->SetColor(argb);
}

void SliderGroup::SetLabelFont(int fontIndex)
{
  const checked_value<unsigned int> font(static_cast<unsigned int>(fontIndex));
  if (m_pLabel)
    m_pLabel->SetFont(font);
  if (m_pSecondLabel)
    m_pSecondLabel->SetFont(font);
}

void SliderGroup::SetReadoutColor(unsigned int argb)
{
  if (m_pSlider)
    m_pSlider->SetReadoutColor(argb);
  if (m_pUnits)
    m_pUnits->SetColor(argb);
}

// x belongs to metric firstMetric and y to the next one: 0 and 1 for the label, 4 and 5 for the
// units, as registered in ConnectSlider. An unchanged pair ends early and causes no layout.
void SliderGroup::StoreOffsets(int& xOffset, int& yOffset, int x, int y, unsigned int firstMetric)
{
  if (x == xOffset && y == yOffset)
    return;
  xOffset = x;
  yOffset = y;
  OnRectChanged();
  SetMetric(firstMetric, x, false);
  SetMetric(firstMetric + 1, y, false);
}

void SliderGroup::SetLabelOffset(int x, int y)
{
  StoreOffsets(m_nLabelXOffset, m_nLabelYOffset, x, y, 0);
}

void SliderGroup::SetLabelYOffset(int y)
{
  if (y == m_nLabelYOffset)
    return;
  m_nLabelYOffset = y;
  OnRectChanged();
  SetMetric(1, y, false);
}

void SliderGroup::SetUnitsOffset(int x, int y)
{
  StoreOffsets(m_nUnitsXOffset, m_nUnitsYOffset, x, y, 4);
}

// The slider owns this offset, so the group keeps no copy; it passes the number on, lays itself
// out again and updates the metric.
void SliderGroup::SetReadoutXOffset(int x)
{
  if (m_pSlider && x != m_pSlider->m_nReadoutOffsetX)
    m_pSlider->SetReadoutOffsetX(x);
  OnRectChanged();
  SetMetric(2, x, false);
}

void SliderGroup::SetReadoutYOffset(int y)
{
  if (m_pSlider && y != m_pSlider->m_nReadoutOffsetY)
    m_pSlider->SetReadoutOffsetY(y);
  OnRectChanged();
  SetMetric(3, y, false);
}

void SliderGroup::SetSliderReadoutMode(int mode)
{
  if (m_pSlider)
    m_pSlider->SetVerticalReadoutMode(mode);
  OnRectChanged();
}

int SliderGroup::GetSliderReadoutMode() const
{
  // Without a slider, the answer is the mode a new slider starts with.
  return m_pSlider ? m_pSlider->m_nVerticalReadoutMode : 1;
}

void SliderGroup::SetSliderMarkerSwitch(bool on)
{
  if (!m_pSlider)
    return;
  m_pSlider->m_markerSwitch = on ? 1 : 0;
  m_pSlider->Invalidate();
}

void SliderGroup::SetMenuItems(bool copyPaste, bool edit)
{
  m_bCopyPasteItems = copyPaste;
  m_bEditItem = edit;
}

void SliderGroup::RestoreDefaults()
{
  m_bInverted = false;
  m_taperType = 0;
  m_nLabelXOffset = m_nLabelYOffset = m_nUnitsXOffset = m_nUnitsYOffset = 0;
  m_fTaperPercent = 50.0f;
  m_fValueAtPress = 0.0f;
  m_nDecimals = 1;
  m_nMaxDecimals = 2;
  if (m_bKeyGestureOpen)
  {
    // The flag goes down before EndEdit, so code reached from there does not find a key gesture
    // still open.
    m_bKeyGestureOpen = false;
    EndEdit();
  }
  m_bPlusSign = false;
  m_bCopyPasteItems = m_bEditItem = true;
  m_bIntegerValues = false;
  m_nReserved = 35;
  m_layoutMode = 1;
  ParamView<float>::Refresh();
}

// --- connection -----------------------------------------------------------------------------------------

void SliderGroup::ConnectSlider()
{
  Slider* s = m_pSlider;
  if (!s)
    return;
  s->m_focusGained.Connect(m_sliderFocusGained);
  s->m_focusLost.Connect(m_sliderFocusLost);
  s->m_pressed.Connect(this, &SliderGroup::OnSliderPressed);
  // The connection is kept because UpdateSliderFromValue blocks it while it moves the thumb
  // itself.
  m_sliderMovedConnection = s->m_positionChanged.Connect(this, &SliderGroup::OnSliderMoved);
  s->m_fineDrag.Connect(this, &SliderGroup::OnSliderFineDrag);
  s->m_userMoved.Connect(this, &SliderGroup::OnSliderUserMoved);
  s->m_released.Connect(this, &SliderGroup::OnSliderReleased);
  s->m_readoutTextEntered.Connect(this, &SliderGroup::OnReadoutTextEntered);
  m_editRequested.Connect(s, &Slider::EditReadout);
  s->m_doubleClicked.Connect(this, &SliderGroup::ResetToDefault);
  s->m_resetRequested.Connect(this, &SliderGroup::ResetToDefault);
  // Thumb and track presses emit m_gestureBegan before m_pressed, and a release emits m_released
  // before m_gestureEnded, so the press and release handlers run inside the edit gesture.
  s->m_gestureBegan.Connect(this, &SliderGroup::BeginEditGesture);
  s->m_gestureEnded.Connect(this, &SliderGroup::EndEditGesture);
  s->m_keyStep.Connect(this, &SliderGroup::OnSliderKeyStep);
  s->m_keyReleased.Connect(this, &SliderGroup::OnSliderKeyUp);
  s->m_pressHandled.Connect(m_sliderPressHandled);
  // The key release goes to whichever window has the focus: a key series ends when the slider loses it.
  s->m_focusLost.Connect(this, &SliderGroup::OnSliderKeyUp);

  // OnMetricChanged and the offset setters use these same indices, so renumbering means changing
  // them together.
  RegisterMetric(0, String("Label X Offset"), m_nLabelXOffset);
  RegisterMetric(1, String("Label Y Offset"), m_nLabelYOffset);
  RegisterMetric(2, String("Readout X Offset"), s->m_nReadoutOffsetX);
  RegisterMetric(3, String("Readout Y Offset"), s->m_nReadoutOffsetY);
  RegisterMetric(4, String("Units X Offset"), m_nUnitsXOffset);
  RegisterMetric(5, String("Units Y Offset"), m_nUnitsYOffset);
}

void SliderGroup::OnMetricChanged(unsigned int index)
{
  // An index beyond m_metrics reads as 0. Both halves of a label or units pair are read together,
  // since StoreOffsets takes x and y at once.
  const auto metric = [this](unsigned int i) { return i < m_metrics.size() ? m_metrics[i] : 0; };
  if (index == 0 || index == 1)
  {
    StoreOffsets(m_nLabelXOffset, m_nLabelYOffset, metric(0), metric(1), 0);
  }
  else if (index == 2 || index == 3)
  {
    if (m_pSlider)
      index == 2 ? m_pSlider->SetReadoutOffsetX(metric(2)) : m_pSlider->SetReadoutOffsetY(metric(3));
  }
  else if (index == 4 || index == 5)
  {
    StoreOffsets(m_nUnitsXOffset, m_nUnitsYOffset, metric(4), metric(5), 4);
  }
}

// --- children follow the group --------------------------------------------------------------------------

Window* SliderGroup::GetFocusTarget()
{
  // The slider handles the keys, so focus aimed at the group goes to it.
  if (m_pSlider)
    return m_pSlider;
  return SimpleSliderGroup::GetFocusTarget();
}

String SliderGroup::GetWindowType()
{
  return String("SliderGroup");
}

// Reads m_bVisible, so that flag must already hold the new state when OnShow or OnHide runs.
void SliderGroup::SyncChildVisibility()
{
  for (Text* text : { m_pLabel, m_pSecondLabel, m_pUnits })
  {
    if (text)
      m_bVisible ? text->Show() : text->Hide();
  }
}

void SliderGroup::OnShow()
{
  SyncChildVisibility();
  if (m_pSlider)
    m_pSlider->Show();
}

void SliderGroup::OnHide()
{
  SyncChildVisibility();
  if (m_pSlider)
    m_pSlider->Hide();
}

void SliderGroup::OnEnabledChanged(bool enabled)
{
  for (Text* text : { m_pLabel, m_pSecondLabel, m_pUnits })
  {
    if (!text)
      continue;
    text->SetEnabled(enabled);
    text->SetOpacity(enabled ? 255 : kDisabledTextOpacity);
  }
  // The slider dims itself to its own GetDisabledOpacity, not to the opacity given to the texts
  // above.
  if (m_pSlider)
    m_pSlider->SetEnabled(enabled);
  // The children dim themselves; dimming the group as well would multiply into them until they vanish.
  SetOpacity(255);
}

// Replaces a colour given to the labels earlier through SetLabelColor, while m_uLabelColor keeps
// its value.
void SliderGroup::OnColorChanged()
{
  if (m_pLabel)
    m_pLabel->SetColor(m_uColor);
  if (m_pSecondLabel)
    m_pSecondLabel->SetColor(m_uColor);
  if (m_pSlider)
    m_pSlider->SetColor(m_uColor);
}

void SliderGroup::OnAlphaChanged()
{
  if (m_pLabel)
    m_pLabel->SetAlpha(m_uAlpha);
  if (m_pSecondLabel)
    m_pSecondLabel->SetAlpha(m_uAlpha);
  if (m_pSlider)
    m_pSlider->SetAlpha(m_uAlpha);
}

} // namespace UI
