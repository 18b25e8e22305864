// The input side of the slider group: slider drags, fine drags, key steps and readout edits, the wheel,
// Shift-clicks, the context menu and its commands. Every path ends in a user change.
#include "UI/Controls/SliderGroup.h"

#include "UI/Controls/Menu.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/Text.h"
#include "UI/Controls/ValueClipboard.h"
#include "UI/Frame.h"

#include <boost/bind/bind.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace UI {

// The value stored here is what OnSliderReleased compares against and what a later Shift-click
// goes back to.
void SliderGroup::OnSliderPressed()
{
  m_fValueAtPress = CurrentValue();
}

void SliderGroup::OnSliderMoved(int position)
{
  UserChange(PositionToValue(position));
}

void SliderGroup::OnSliderUserMoved(int)
{
}

void SliderGroup::OnSliderFineDrag(int pressPosition, int pixelDelta)
{
  // The value change of one position is measured at mid-travel, between max / 2 and the position
  // above it, so one pixel is worth the same wherever the drag began. A change of 0.25 there has
  // log10 of about -0.6, floored to -1, which gives a step of 0.01 per pixel.
  const int max = m_pSlider ? m_pSlider->m_nMaxPosition : 0;
  const int h = max / 2;
  const float d = PositionToValue(h + 1) - PositionToValue(h);
  // One tenth of the decade of one position's value change, with its sign: an inverted group runs its
  // values down the positions. A flat spot moves nothing.
  float step = 0.0f;
  if (d != 0.0f && std::isfinite(d))
    step = (d > 0.0f ? 1.0f : -1.0f) * std::pow(10.0f, std::floor(std::log10(std::fabs(d))) - 1.0f);
  // Counted from the press position and not from the current value, so successive drag events do
  // not add up.
  UserChange(Clamp(static_cast<float>(pixelDelta) * step + PositionToValue(pressPosition)));
}

void SliderGroup::OnSliderReleased()
{
  // A drag that ends on the value it started from publishes no text.
  if (CurrentValue() != m_fValueAtPress)
    EmitValueText();
}

void SliderGroup::ResetToDefault()
{
  if (!UserChange(GetController()->GetDefault()))
    return;
  // Slots of the value text may delete the group. The watched flag outlives it, so it can still be
  // read before the next member is touched.
  const std::shared_ptr<const bool> alive = m_life.Watch();
  EmitValueText();
  if (*alive)
    m_resetToDefault.Emit(this);
}

void SliderGroup::BeginEditGesture()
{
  BeginEdit();
}

void SliderGroup::EndEditGesture()
{
  EndEdit();
}

void SliderGroup::OnSliderKeyUp()
{
  if (!m_bKeyGestureOpen)
    return;
  // Cleared before the text goes out, so a slot that leads back here cannot end the same edit
  // twice.
  m_bKeyGestureOpen = false;
  const std::shared_ptr<const bool> alive = m_life.Watch();
  EmitValueText();
  if (*alive)
    EndEdit();
}

void SliderGroup::OnSliderKeyStep(bool up, const checked_value<int>& level, bool)
{
  if (!m_pSlider)
    return;
  const int q = m_pSlider->m_nPosition;
  const int max = m_pSlider->m_nMaxPosition;
  const std::pair<float, float> range = GetValueRange();
  const float v = CurrentValue();

  // At a present end value the step leaves it (or stays), without a key gesture.
  const bool atLow = m_lowEndValue.IsValid() && q == 0;
  const bool atHigh = m_highEndValue.IsValid() && q == max;
  if (atLow || atHigh)
  {
    // From the low end only an up step leaves, from the high end only a down step.
    if (atLow ? !up : up)
      return;
    float x = 0.0f;
    // A step with a level moves to the neighbouring position; one without a level jumps to the
    // opposite end of the range.
    if (atLow)
      x = level.IsValid() ? PositionToValue(1) : range.second;
    else
      x = level.IsValid() ? PositionToValue(max - 1) : range.first;
    UserChange(IsEndValue(x) ? x : Clamp(x));
    return;
  }

  float x = 0.0f;
  if (!m_pSlider->m_snapPositions.empty())
  {
    // Sorted in a copy, so the neighbours in the list are the neighbours on the track. A position
    // that is no snap counts as the first one: with snaps 10, 20 and 30 and the slider at 25, up
    // goes to 20 and down to 10.
    std::vector<int> snaps = m_pSlider->m_snapPositions;
    std::sort(snaps.begin(), snaps.end());
    size_t i = static_cast<size_t>(std::find(snaps.begin(), snaps.end(), q) - snaps.begin());
    if (i == snaps.size())
      i = 0;
    if (up && i + 1 < snaps.size())
      ++i;
    else if (!up && i > 0)
      --i;
    x = PositionToValue(snaps[i]);
  }
  else if (!level.IsValid())
  {
    x = up ? range.second : range.first;
  }
  else
  {
    // The level is a power of ten. With one decimal and no step size, level 0 steps by 0.1 and
    // level 1 by 1; with a step size of 0.5, level 1 steps by 0.5 and level 2 by 5. The exponent
    // offset shifts the level for the other tapers only, not for the ratio ones.
    const float m = static_cast<float>(level.GetValue());
    const float decimals = static_cast<float>(std::max(m_nDecimals, 0));
    float step = 0.0f;
    if (IsRatioTaper())
    {
      step = m_stepSize.IsValid() ? m_stepSize.GetValue() * std::pow(10.0f, m - 1.0f) : std::pow(10.0f, m - decimals);
    }
    else
    {
      const float k = m + (m_stepExponentOffset.IsValid() ? m_stepExponentOffset.GetValue() : 0.0f);
      step = m_stepSize.IsValid() ? m_stepSize.GetValue() * std::pow(10.0f, k - 1.0f) : std::pow(10.0f, k - decimals);
    }
    if (!up)
      step = -step;
    if (m_bInverted)
      step = -step;
    if (IsRatioTaper())
    {
      // Linear above 1, reciprocal below: one step from 0.5 reaches 1, and one more 2.
      float w = v < 1.0f ? 2.0f - 1.0f / v : v;
      // Below 1 the denominator moves: 0.25 becomes -2, one step up makes it -1, and that maps
      // back to 1/3.
      w = w + step;
      x = w < 1.0f ? 1.0f / (2.0f - w) : w;
    }
    else
    {
      x = v + step;
    }
  }
  if (!UserChange(Clamp(x)))
    return;
  // Opened once for a run of steps; repeats find the flag set, and OnSliderKeyUp closes the edit.
  if (!m_bKeyGestureOpen)
  {
    m_bKeyGestureOpen = true;
    BeginEdit();
  }
}

bool SliderGroup::OnMouseWheel(const Point&, int delta, unsigned int flags)
{
  const bool command = (flags & kInputCommand) != 0;
  // One wheel notch is 120 units. Command makes it a tenth, Shift ten times as much, and both
  // together cancel out.
  float w = static_cast<float>(delta) / 120.0f;
  if (command)
    w = w / 10.0f;
  if ((flags & kInputShift) != 0)
    w = w * 10.0f;
  // Without a step size a notch is worth ten units of the last decimal: 1 with one decimal, 0.1
  // with two.
  w = w * (m_stepSize.IsValid() ? m_stepSize.GetValue()
                                : std::pow(10.0f, -static_cast<float>(std::max(m_nDecimals, 0))) * 10.0f);
  if (m_bInverted)
    w = -w;

  const int max = m_pSlider ? m_pSlider->m_nMaxPosition : 0;
  const float v = CurrentValue();
  float x = 0.0f;
  if (m_bWheelStepsPositions && !command)
  {
    // Whole positions, at least one the wheel's way.
    const int p = ValueToPosition(v);
    // The limits are tested on the float, before the cast, because converting a float that does
    // not fit an int is undefined.
    const float target = static_cast<float>(p) + w;
    int q = target <= 0.0f ? 0 : (target >= static_cast<float>(max) ? max : static_cast<int>(target));
    if (q == p && w > 0.0f)
      q = std::min(p + 1, max);
    else if (q == p && w < 0.0f)
      q = std::max(p - 1, 0);
    x = PositionToValue(q);
  }
  else
  {
    if (m_bWheelStepsPositions)
    {
      const int p = ValueToPosition(v);
      // Here w counts positions, so it is scaled by the value gap to the next position, or at the
      // top to the one below. A w of 0.1 across a gap of 0.5 moves the value by 0.05.
      w = p + 1 <= max ? w * (PositionToValue(p + 1) - v) : w * (v - PositionToValue(p - 1));
    }
    // For a ratio taper a result of 1 or less is recomputed on the reciprocal: with w at -1, the
    // value 1 goes to 1/2 and then to 1/3, where plain addition would reach 0.
    x = w + v;
    if (IsRatioTaper() && x <= 1.0f)
      x = 1.0f / (1.0f / v - w);
  }
  // A result that falls on an outermost position takes the end value itself, if there is one.
  if (m_lowEndValue.IsValid() && ValueToPosition(x) == 0)
    x = m_lowEndValue.GetValue();
  else if (m_highEndValue.IsValid() && ValueToPosition(x) >= max)
    x = m_highEndValue.GetValue();
  if (!UserChange(IsEndValue(x) ? x : Clamp(x)))
    return true;
  if (CurrentValue() != v)
    EmitValueText();
  return true;
}

void SliderGroup::OnReadoutTextEntered(const String& text)
{
  const String typed = text.Trimmed().ToLower();
  const float v = CurrentValue();
  const auto matches = [&typed](const checked_value<float>& value, const String& endText) {
    return value.IsValid() && !endText.IsEmpty() && endText.Trimmed().ToLower() == typed;
  };
  // End texts are matched before the text is read as a number, and their values are set exactly,
  // without Clamp.
  for (int end = 0; end < 2; ++end)
  {
    const checked_value<float>& value = end == 0 ? m_lowEndValue : m_highEndValue;
    if (matches(value, end == 0 ? m_lowEndText : m_highEndText))
    {
      m_fValueAtPress = v;
      if (UserChange(value.GetValue()))
        EmitValueText();
      return;
    }
  }

  String number = typed;
  bool reciprocal = false;
  // Under a ratio taper, parentheses mean the reciprocal: "(4)" gives 0.25. The length test leaves
  // "()" out.
  if (IsRatioTaper() && number.Length() > 2 && number.StartsWith(String("(")) && number.EndsWith(String(")"), true))
  {
    number = number.Mid(1, checked_value<unsigned int>(number.Length() - 2));
    reciprocal = true;
  }
  const checked_value<float> read = number.ToFloatNoNaN();
  // A typed infinity is no value either.
  if (!read.IsValid() || !std::isfinite(read.GetValue()))
    return;
  float x = read.GetValue();
  const std::pair<float, float> range = GetValueRange();
  if (IsRatioTaper())
  {
    // A negative ratio is another way to type a reciprocal, so -4 also gives 0.25.
    if (x < 0.0f)
    {
      x = -x;
      reciprocal = true;
    }
    if (reciprocal && x != 0.0f)
      x = 1.0f / x;
  }
  else if (x > 0.0f && range.second == 0.0f && range.first < 0.0f)
  {
    // In a range that runs from a negative value up to 0 the minus sign may be omitted: 12 is
    // taken as -12.
    x = -x;
  }
  m_fValueAtPress = v;
  if (UserChange(Clamp(x)))
    EmitValueText();
}

bool SliderGroup::OnLeftDown(const Point&, unsigned int flags)
{
  const float v = CurrentValue();
  if ((flags & kInputShift) == 0)
  {
    // Returning false leaves the plain click unconsumed; only the value before it is kept.
    m_fValueAtPress = v;
    return false;
  }
  const std::shared_ptr<const bool> alive = m_life.Watch();
  if (!UserChange(m_fValueAtPress))
    return true;
  // The two values trade places, so another Shift-click undoes this one: with 3 stored and 5
  // current, the first sets 3 and the next 5.
  m_fValueAtPress = v;
  if (CurrentValue() != v)
    EmitValueText();
  return true;
}

// --- context menu and commands --------------------------------------------------------------------------

void SliderGroup::ConnectMenuCommand(Signal<>& item, int command)
{
  item.Connect(boost::bind(&SliderGroup::ExecuteCommand, this, command));
}

bool SliderGroup::OnRightDown(const Point& local, unsigned int)
{
  // While a window holds the mouse capture, as during a drag, the click is swallowed and no menu
  // opens.
  if (m_pFrame->GetMouseCapture() != nullptr)
    return true;
  const bool onLabel = m_pLabel && local.x >= 0 && local.x <= m_pLabel->GetWidth() - 1 && local.y >= 0 &&
                       local.y <= m_pLabel->GetHeight() - 1;
  if (!(m_pSlider && m_pSlider->HitTestTrackOrReadout(local)) && !onLabel)
    return false;
  Menu* menu = m_pFrame->GetPopupMenu();
  if (!menu)
    return false;
  const std::shared_ptr<const bool> alive = m_life.Watch();
  // The popup menu belongs to the frame, so items from an earlier use must go first.
  menu->Clear();
  if (m_bCopyPasteItems)
  {
    ConnectMenuCommand(*menu->AddItem(String("Copy")), kCopy);
    // Asking the clipboard runs a nested main loop, in which the group or the menu may go.
    const boost::weak_ptr<void> menuAlive = menu->GetTrackingToken();
    const bool pasteable = ValueClipboard::HasValue(m_uClipboardFormat);
    if (!*alive || menuAlive.expired())
      return true;
    if (pasteable)
      ConnectMenuCommand(*menu->AddItem(String("Paste")), kPaste);
  }
  if (m_bEditItem)
    ConnectMenuCommand(*menu->AddItem(String("Edit")), kEdit);
  // With both item switches off the menu stays empty and is not shown, yet the click still counts
  // as handled.
  if (!menu->GetItems().empty())
    PlaceMenu(local);
  return true;
}

void SliderGroup::PlaceMenu(const Point& local)
{
  Menu* menu = m_pFrame->GetPopupMenu();
  const Rect& client = m_pFrame->GetClientRect();
  const int frameWidth = client.right - client.left + 1;
  const int frameHeight = client.bottom - client.top + 1;
  const Point q(m_canvasPosition.x + local.x, m_canvasPosition.y + local.y);
  // Shifted left and up until the menu fits. In a frame 400 wide, a menu 120 wide opened at 350
  // lands at 280, and its opening point is 70 from its own left edge.
  int x = std::min(q.x, frameWidth - menu->GetWidth());
  int y = std::min(q.y, frameHeight - menu->GetHeight());
  // Applied last, so a menu larger than the frame keeps its top left corner in view.
  x = std::max(x, 0);
  y = std::max(y, 0);
  menu->SetOpeningPoint(Point(q.x - x, q.y - y));
  menu->SetRect(x, y, menu->GetWidth(), menu->GetHeight());
  menu->Show();
}

void SliderGroup::ExecuteCommand(int command)
{
  switch (command)
  {
  case kCopy:
    ValueClipboard::Copy(m_uClipboardFormat, CurrentValue());
    break;
  case kPaste:
    Paste();
    break;
  case kEdit:
    if (Menu* menu = m_pFrame->GetPopupMenu())
    {
      menu->Hide();
      m_editRequested.Emit();
    }
    break;
  default:
    break;
  }
}

void SliderGroup::Paste()
{
  const std::shared_ptr<const bool> alive = m_life.Watch();
  const checked_value<float> value = ValueClipboard::Paste(m_uClipboardFormat);
  // The group may be gone once the clipboard has been read, so the flag is tested before any
  // member is used.
  if (!*alive || !value.IsValid())
    return;
  // Stored so that a Shift-click can take the paste back.
  m_fValueAtPress = CurrentValue();
  if (UserChange(value.GetValue()))
    EmitValueText();
}

} // namespace UI
