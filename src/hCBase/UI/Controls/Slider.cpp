/*
 * Runs the press, drag, key and edit logic of a track-and-thumb control in pixel positions and
 * reports the outcome through signals. HandlePress picks the kind of press and sets m_nPressState;
 * OnMouseMove then drags through MoveToPoint, OnTimer repeats paging or stepping, and EndPress
 * returns the state to idle. A slot may destroy the slider, so code that goes on after an emission
 * first asks Fire or a watch of m_life whether the object still exists. A new size has to pass
 * through OnRectChanged, which rescales the position and recomputes the readout size that the
 * horizontal layout reads.
 */
#include "UI/Controls/Slider.h"

#include "TestAutomation/RPCReply.h"
#include "TestAutomation/RPCRequest.h"
#include "UI/Controls/Text.h"
#include "UI/Frame.h"
#include "UI/Keyboard.h"
#include "UI/PlatformSupport.h"
#include "Util/CharCategory.h"

#include <algorithm>
#include <cstdlib>

namespace UI {
namespace {

const int kRepeatDelayMs = 500;
const int kRepeatIntervalMs = 100;
const unsigned int kKeyF2 = 113;

Rect EmptyRect()
{
  // Rectangles are inclusive, so 0 to 0 would still hold one pixel; an end before the start makes
  // it empty.
  return Rect(0, -1, 0, -1);
}

int RoundHalfAway(float x)
{
  // The cast drops the fraction, so half is added away from zero first: 2.5 becomes 3 and -2.5
  // becomes -3.
  return static_cast<int>(x >= 0.0f ? x + 0.5f : x - 0.5f);
}

} // namespace

// A vertical slider swaps Home and End, so that Home leads to the upper, high end of the track.
// The readout is created here as a child with empty text, and the other methods use it without a
// null check.
Slider::Slider(Frame* frame, Window* parent, const String& name, Orientation orientation)
  : Window(frame, parent, name)
  , m_orientation(orientation)
  , m_bHomeEndReversed(orientation == 1)
  , m_repeat(this)
{
  m_pReadout = new Text(frame, this, name + String(" Readout Text"), String(""), checked_value<unsigned int>(), 4,
                        checked_value<Point>(), checked_value<unsigned int>(), checked_value<String>(), true);
}

Slider::~Slider()
{
  // m_repeat was built with this slider, so a press that is still repeating is ended before the
  // object goes.
  m_repeat.Stop();
}

// --- position -------------------------------------------------------------------------------------------

int Slider::CapPosition(int position) const
{
  // A negative position is the start of the track, not (as an unsigned comparison made it) its end.
  return std::max(0, std::min(position, m_nMaxPosition));
}

// Caps the position and emits m_positionChanged only for a real change; the readout is laid out
// even without one. m_userMoved stays silent, which tells moves made by code from the user's.
void Slider::SetPosition(int position)
{
  const int old = m_nPosition;
  m_nPosition = CapPosition(position);
  LayoutReadout();
  if (m_nPosition == old)
    return;
  if (Fire(m_positionChanged, m_nPosition))
    Invalidate();
}

void Slider::SetPositionAsUser(int position)
{
  const std::shared_ptr<const bool> alive = m_life.Watch();
  SetPosition(position);
  // Emitted even when capping left the position as it was, unlike m_positionChanged.
  if (*alive)
    m_userMoved.Emit(m_nPosition);
}

// Turns a local point into a position, pulls it to the nearest snap position if there are any, and
// emits m_positionChanged before m_userMoved. With snap positions 0, 50 and 98, a point at 30
// lands on 50, which is 20 away against 30.
void Slider::MoveToPoint(const Point& point)
{
  int a = PositionFromPoint(point, true);
  if (m_snapPositions.size() == 1)
  {
    a = m_snapPositions[0];
  }
  else if (!m_snapPositions.empty())
  {
    int best = m_snapPositions[0];
    for (int snap : m_snapPositions)
    {
      // The differences are taken in long long so that extreme snap values cannot overflow. With
      // <= the later of two equally near entries wins: 25 between 0 and 50 goes to 50.
      if (std::abs(static_cast<long long>(snap) - a) <= std::abs(static_cast<long long>(best) - a))
        best = snap;
    }
    a = best;
  }
  const int old = m_nPosition;
  m_nPosition = CapPosition(a);
  LayoutReadout();
  if (m_nPosition != old)
  {
    if (!Fire(m_positionChanged, m_nPosition))
      return;
    Invalidate();
  }
  if (a != old)
    m_userMoved.Emit(m_nPosition);
}

// Measures from the left or bottom end of the track. On a horizontal track from 0 to 99, x = 99
// gives 99 unclamped but 98 clamped, the same 98 that UpdateTrackLength stores as the maximum.
// HandlePress and OnTimer use the unclamped form, which may be negative, to compare the pointer
// with the thumb.
int Slider::PositionFromPoint(const Point& point, bool clamp)
{
  const Rect t = GetTrackRect();
  const int p = IsVertical() ? t.bottom - point.y : point.x - t.left;
  if (!clamp)
    return p;
  const int last = IsVertical() ? t.bottom - t.top - 1 : t.right - t.left - 1;
  return p < 0 ? 0 : std::min(p, last);
}

int Slider::GetPixelOffset(const Point& point, int n)
{
  const Rect t = GetTrackRect();
  return (IsVertical() ? t.bottom - point.y : point.x - t.left) - 1 - n;
}

// Screen y grows downwards, so it is negated to make upward travel positive like travel to the
// right.
int Slider::AlongPointer(const Point& point)
{
  return IsVertical() ? -point.y : point.x;
}

// Recomputes the highest position and moves the thumb in proportion, without emitting a signal:
// position 49 of 98 becomes 49 * 198 / 98 = 99 when the track grows from 100 to 200 pixels.
void Slider::UpdateTrackLength()
{
  // Skipping a window this small keeps the old maximum, and with it the thumb's relative place,
  // until a usable size arrives.
  if (GetWidth() <= 2 || GetHeight() <= 2)
    return;
  const Rect t = GetTrackRect();
  const int length = IsVertical() ? t.bottom - t.top + 1 : t.right - t.left + 1;
  if (length - 2 == m_nMaxPosition)
    return;
  const int oldMax = m_nMaxPosition;
  m_nMaxPosition = length - 2;
  // A previous maximum of 0 offers no proportion and would divide by zero.
  m_nPosition = oldMax == 0 ? 0
                            : RoundHalfAway(static_cast<float>(m_nMaxPosition) * static_cast<float>(m_nPosition) /
                                            static_cast<float>(oldMax));
}

// --- readout --------------------------------------------------------------------------------------------

void Slider::SetReadoutText(const String& text)
{
  m_pReadout->SetText(text);
  LayoutReadout();
}

const String& Slider::GetReadoutText() const
{
  return m_pReadout->GetText();
}

void Slider::ShowReadout(bool show)
{
  show ? m_pReadout->Show() : m_pReadout->Hide();
}

bool Slider::IsReadoutVisible() const
{
  return m_pReadout->IsVisible();
}

void Slider::SetReadoutColor(unsigned int argb)
{
  m_pReadout->SetColor(argb);
}

void Slider::SetReadoutOffsetX(int offset)
{
  m_nReadoutOffsetX = offset;
  LayoutReadout();
}

void Slider::SetReadoutOffsetY(int offset)
{
  m_nReadoutOffsetY = offset;
  LayoutReadout();
}

void Slider::SetVerticalReadoutMode(int mode)
{
  if (mode == m_nVerticalReadoutMode)
    return;
  m_nVerticalReadoutMode = mode;
  if (IsVertical())
    LayoutReadoutVertical();
}

void Slider::SetReadoutWidth(checked_value<int> width)
{
  // Two unset widths count as equal; the values are compared only when both are set.
  if (width.IsValid() == m_readoutWidth.IsValid() && (!width.IsValid() || width.GetValue() == m_readoutWidth.GetValue()))
    return;
  m_readoutWidth = width;
  OnRectChanged();
}

int Slider::GetReadoutWidth() const
{
  if (m_readoutWidth.IsValid())
    return m_readoutWidth.GetValue();
  return IsVertical() ? 30 : 50;
}

void Slider::LayoutReadout()
{
  IsVertical() ? LayoutReadoutVertical() : LayoutReadoutHorizontal();
}

void Slider::LayoutReadoutVertical()
{
  const Rect r = GetReadoutRectVertical();
  const int tw = m_pReadout->GetWidth() - 1;
  const int th = m_pReadout->GetHeight() - 1;
  int x = 0;
  // With an area from 10 to 39 and a text 20 wide, mode 0 gives min(10 + 1 + 5, 39 - 19) = 16 and
  // other modes give max(0, 10 - 2 + 5) = 13. Mode 0 stops the text at the area's right edge, the
  // others at the window's left edge.
  if (m_nVerticalReadoutMode == 0)
    x = std::min(r.left + 1 + ((r.right - r.left) - tw) / 2, r.right - tw);
  else
    x = std::max(0, r.left - 2 + ((r.right - r.left) - tw) / 2);
  const int y = r.top + ((r.bottom - r.top) - th) / 2;
  m_pReadout->SetRect(x, y, m_pReadout->GetWidth(), m_pReadout->GetHeight());
}

void Slider::LayoutReadoutHorizontal()
{
  const int rw = m_readoutSize.first;
  const int rh = m_readoutSize.second;
  const int th = m_pReadout->GetHeight();
  // A slider 200 wide with a 50 by 16 readout and no offset puts the text at 200 + 1 - 50 + 16 =
  // 167.
  const int x = GetWidth() + 1 - rw + rh + m_nReadoutOffsetX;
  const int y = GetHeight() - rh + (rh - th) / 2 + m_nReadoutOffsetY;
  m_pReadout->SetRect(x, y, m_pReadout->GetWidth(), th);
  // A readout height set to 0 means no readout; hiding it at each layout also undoes an earlier
  // ShowReadout(true).
  if (m_horizontalReadoutHeight.IsValid() && m_horizontalReadoutHeight.GetValue() == 0)
    m_pReadout->Hide();
}

// Gives the editor's width and centre in the slider's own coordinates; EditReadout adds the canvas
// position. A horizontal 50 by 16 readout yields a width of 50 + 2 - 16 = 36.
void Slider::GetReadoutEditorPlacement(int& width, Point& centre)
{
  if (!IsVertical())
  {
    const int rw = m_readoutSize.first;
    const int rh = m_readoutSize.second;
    width = rw + 2 - rh;
    const int x0 = GetWidth() - 2 - rw + rh + m_nReadoutOffsetX;
    const int y0 = GetHeight() - rh + m_nReadoutOffsetY;
    centre = Point(x0 + width / 2 - 3, y0 + rh / 2);
    return;
  }
  const Rect r = GetReadoutRectVertical();
  width = r.right - r.left + 1;
  const int left = m_nVerticalReadoutMode == 0 ? r.left + 4 : r.left - 1;
  centre = Point(left + width / 2, r.top - 1 + (r.bottom - r.top + 1) / 2);
}

// m_snapTexts runs parallel to m_snapPositions. The search ends at the first exact match, even if
// that index has no text and the readout stays as it was.
void Slider::ShowSnapText()
{
  for (size_t i = 0; i < m_snapPositions.size(); ++i)
  {
    if (m_snapPositions[i] == m_nPosition)
    {
      if (i < m_snapTexts.size())
        SetReadoutText(m_snapTexts[i]);
      return;
    }
  }
}

// Digits belong to none of the tested categories and so stay usable; comma, minus and full stop
// are exempted before the test because numbers need them too.
std::vector<uint8_t> Slider::RefusedEditorCharacters()
{
  std::vector<uint8_t> refused;
  for (int c = 0; c <= 254; ++c)
  {
    if (c == ',' || c == '-' || c == '.')
      continue;
    const CharCategory category = String::GetCharCategory(static_cast<unsigned char>(c));
    const bool blank = c == 32 || (c >= 9 && c <= 13) || IsSeparatorCategory(category);
    if (blank || IsLetterCategory(category) || IsPunctuationCategory(category) || IsSymbolCategory(category))
      refused.push_back(static_cast<uint8_t>(c));
  }
  return refused;
}

// Opens an editor over the readout and waits until it closes. The accepted text is not written to
// the readout here but goes to the slots of m_readoutTextEntered; the focus is taken again whether
// the edit was accepted or not.
void Slider::EditReadout()
{
  if (!m_bReadoutEditable)
    return;
  int width = 0;
  Point centre;
  GetReadoutEditorPlacement(width, centre);
  String text = m_pReadout->GetText();
  const Point at(m_canvasPosition.x + centre.x, m_canvasPosition.y + centre.y);
  // The editor runs a nested main loop, in which anything may destroy the slider.
  const std::shared_ptr<const bool> alive = m_life.Watch();
  const bool accepted =
    Native::RunInlineEditor(m_pFrame, at, text, checked_value<int>(width), RefusedEditorCharacters(), false,
                            m_readoutEditorAlignment.IsValid() ? m_readoutEditorAlignment.GetValue() : 0);
  if (!*alive)
    return;
  if (accepted && !Fire(m_readoutTextEntered, text))
    return;
  TakeFocus();
}

// --- geometry of a concrete slider ----------------------------------------------------------------------

Point Slider::GetMouseCoordFromValue(float)
{
  return Point(0, 0);
}

float Slider::GetValue()
{
  return 0.0f;
}

bool Slider::IgnoresShiftClicks()
{
  return m_bIgnoreShiftClicks;
}

void Slider::SetIgnoreShiftClicks(bool ignore)
{
  m_bIgnoreShiftClicks = ignore;
}

Rect Slider::GetTrackRect()
{
  return Rect(0, GetWidth() - 1, 0, GetHeight() - 1);
}

Rect Slider::GetTrackHitRect()
{
  return GetTrackRect();
}

void Slider::GetThumbExtent(int& before, int& after)
{
  before = 0;
  after = 0;
}

bool Slider::IsOnThumb(const Point&)
{
  return true;
}

Rect Slider::GetDecrementButtonRect()
{
  return EmptyRect();
}

Rect Slider::GetIncrementButtonRect()
{
  return EmptyRect();
}

Rect Slider::GetReadoutRectHorizontal()
{
  return EmptyRect();
}

Rect Slider::GetReadoutRectVertical()
{
  return EmptyRect();
}

int Slider::GetDisabledOpacity()
{
  return 120;
}

bool Slider::HitTestTrackOrReadout(const Point& point)
{
  return GetTrackHitRect().Contains(point) ||
         (IsVertical() ? GetReadoutRectVertical() : GetReadoutRectHorizontal()).Contains(point);
}

// --- window ---------------------------------------------------------------------------------------------

Rect Slider::GetFocusRect()
{
  const Rect t = GetTrackRect();
  return Rect(t.left + m_canvasPosition.x, t.right + m_canvasPosition.x, t.top + m_canvasPosition.y,
              t.bottom + m_canvasPosition.y);
}

String Slider::GetWindowType()
{
  return String("Slider");
}

String Slider::GetBoundParameterName()
{
  return String("");
}

bool Slider::HasAccessibleChildren()
{
  return false;
}

bool Slider::HandleAutomationRequest(const String& method, TestAutomation::RPCRequest& request,
                                     TestAutomation::RPCReply& reply)
{
  if (method == "GetMouseCoordFromValue")
  {
    const char* argument = request.GetString("fValue");
    // A missing or unparsable argument is treated as 0, and the request still counts as handled.
    const checked_value<float> value = String(argument ? argument : "").ToFloatNoNaN();
    const Point point = GetMouseCoordFromValue(value.IsValid() ? value.GetValue() : 0.0f);
    reply.SetInt(point.x, "x");
    reply.SetInt(point.y, "y");
    return true;
  }
  if (method == "GetValue")
  {
    reply.SetFloat(GetValue(), "fValue");
    return true;
  }
  return Window::HandleAutomationRequest(method, request, reply);
}

void Slider::OnEnabledChanged(bool enabled)
{
  SetOpacity(static_cast<uint8_t>(enabled ? 255 : GetDisabledOpacity()));
}

// m_readoutSize must be set before LayoutReadout, because LayoutReadoutHorizontal reads it. A
// height that is not set comes from the text itself, less 2 for a horizontal slider.
void Slider::OnRectChanged()
{
  UpdateTrackLength();
  if (IsVertical())
    m_readoutSize = std::make_pair(GetReadoutWidth(), m_verticalReadoutHeight.IsValid()
                                                        ? m_verticalReadoutHeight.GetValue()
                                                        : m_pReadout->GetHeight());
  else
    m_readoutSize = std::make_pair(GetReadoutWidth(), m_horizontalReadoutHeight.IsValid()
                                                        ? m_horizontalReadoutHeight.GetValue()
                                                        : m_pReadout->GetHeight() - 2);
  LayoutReadout();
}

void Slider::OnAlphaChanged()
{
  m_pReadout->SetAlpha(m_uAlpha);
}

void Slider::OnFocusGained()
{
  Window::OnFocusGained();
  m_focusGained.Emit();
}

void Slider::OnFocusLost()
{
  Window::OnFocusLost();
  m_focusLost.Emit();
}

// A slot reached from here can destroy the slider, which is why HandlePress checks its life flag
// after each call.
void Slider::TakeFocus()
{
  if (m_bTakesFocus)
    m_pFrame->SetFocusedWindow(this);
  else
    m_focusRequested.Emit();
}

// --- presses --------------------------------------------------------------------------------------------

bool Slider::OnLeftDown(const Point& local, unsigned int)
{
  if (m_bIgnoreShiftClicks && Keyboard::IsShiftDown())
    return false;
  return HandlePress(local);
}

// Tests the targets in a fixed order: reset click, horizontal readout, then vertical readout,
// thumb and track, and last the step buttons. A true result consumes the press, even when a slot
// has destroyed the slider along the way.
bool Slider::HandlePress(const Point& point)
{
  const bool option = Keyboard::IsAltDown();
  const bool shift = Keyboard::IsShiftDown();
  // Alt without Shift asks for a reset, as does Alt with Shift and Control together; Alt with
  // Shift alone goes on as an ordinary press. A reset takes no capture and begins no gesture.
  if ((option && !shift) || (option && shift && Keyboard::IsControlDown()))
  {
    if (Fire(m_resetRequested) && Fire(m_pressed))
      m_pressHandled.Emit();
    return true;
  }
  if (!IsVertical() && GetReadoutRectHorizontal().Contains(point))
  {
    const std::shared_ptr<const bool> alive = m_life.Watch();
    TakeFocus();
    if (*alive && Fire(m_pressed))
      m_pressHandled.Emit();
    return true;
  }

  const int p = PositionFromPoint(point, false);
  const bool readoutHit = IsVertical() && GetReadoutRectVertical().Contains(point);
  int before = 0;
  int after = 0;
  GetThumbExtent(before, after);
  // With the thumb at 40 and extents of 5 on both sides, p from 35 to 45 is on the thumb, provided
  // IsOnThumb agrees.
  const bool thumbHit = m_nPosition - before <= p && p <= m_nPosition + after && IsOnThumb(point);
  const Rect track = GetTrackRect();
  const bool trackHit = GetTrackHitRect().Contains(point);
  const std::shared_ptr<const bool> alive = m_life.Watch();

  if (readoutHit || thumbHit || trackHit)
  {
    Point at = point;
    // The hit area may be larger than the track, so a press beside the track is pulled to the
    // nearest point on it.
    if (!thumbHit && !readoutHit)
      at = Point(std::max(track.left, std::min(point.x, track.right)), std::max(track.top, std::min(point.y, track.bottom)));
    m_pFrame->SetMouseCapture(this);
    if (!*alive)
      return true;
    TakeFocus();
    if (!*alive || !Fire(m_gestureBegan) || !Fire(m_pressed))
      return true;
    if (thumbHit || readoutHit)
    {
      // Keeps the grab point: a press at 43 on a thumb at 40 stores 3, which OnMouseMove takes off
      // again so that the thumb does not jump.
      m_dragOffset = p - m_nPosition;
      m_nPressState = PressState::Dragging;
    }
    else if (!m_bTrackClickPages)
    {
      m_dragOffset = 0;
      m_nPressState = PressState::Dragging;
      MoveToPoint(at);
      if (!*alive)
        return true;
    }
    else
    {
      // State and timer are set before the signal, so that a slot calling SwitchToDrag finds a
      // repeating press to convert.
      m_nPressState = PressState::TrackWaiting;
      m_repeat.Start(kRepeatDelayMs, kRepeatIntervalMs);
      if (!Fire(m_trackPaging, m_nPosition < p, p, false))
        return true;
    }
    m_pressPosition = m_nPosition;
    m_pressPointer = AlongPointer(point);
    Invalidate();
    m_pressHandled.Emit();
    return true;
  }

  const bool decrement = GetDecrementButtonRect().Contains(point);
  const bool increment = GetIncrementButtonRect().Contains(point);
  if (!decrement && !increment)
  {
    // With m_bClaimsAllPresses, a press that hit nothing is still consumed and reported, but
    // without capture or gesture.
    if (!m_bClaimsAllPresses)
      return false;
    if (Fire(m_pressed))
      m_pressHandled.Emit();
    return true;
  }
  m_nPressState = PressState::StepWaiting;
  m_repeat.Start(kRepeatDelayMs, kRepeatIntervalMs);
  if (!Fire(m_stepButtonPressed, increment, PositionFromPoint(point, true), false))
    return true;
  m_pFrame->SetMouseCapture(this);
  if (!*alive)
    return true;
  TakeFocus();
  if (!*alive || !Fire(m_gestureBegan))
    return true;
  Invalidate();
  if (Fire(m_pressed))
    m_pressHandled.Emit();
  return true;
}

void Slider::OnTimer(int timerId)
{
  if (!IsRepeatingPress())
    return;
  if (m_pFrame->GetMouseCapture() != this)
  {
    // The press lost its capture without a release reaching the slider: it ends here, and its timer
    // with it, instead of repeating for good.
    EndPress(false);
    return;
  }
  // The tick that ends the delay turns waiting into repeating and then falls through, so it
  // already sends the first repeat.
  if (m_repeat.OnTimer(timerId) == PressRepeatTimer::Tick::DelayOver)
    m_nPressState = m_nPressState == PressState::TrackWaiting ? PressState::TrackRepeating : PressState::StepRepeating;
  // The pointer is read afresh on every repeat, as it may have moved since the press. The flag
  // sent tells whether it is now past the thumb, for step buttons too.
  const Point mouse = m_pFrame->GetMousePosition();
  const int e = PositionFromPoint(Point(mouse.x - m_canvasPosition.x, mouse.y - m_canvasPosition.y), false);
  if (m_nPressState == PressState::StepRepeating)
    m_stepButtonPressed.Emit(m_nPosition < e, e, true);
  else
    m_trackPaging.Emit(m_nPosition < e, e, true);
}

bool Slider::OnMouseMove(const Point& local, unsigned int flags)
{
  if (m_pFrame->GetMouseCapture() != this)
    return false;
  if (m_nPressState != PressState::Dragging)
    return true;
  const int offset = m_dragOffset.IsValid() ? m_dragOffset.GetValue() : 0;
  // Fine drags leave the press position alone, so the travel adds up from a fixed point: pressed
  // with the thumb at 40 and moved 15 pixels to the right, the slot gets 40 and 15. Snap positions
  // switch this mode off.
  if (m_snapPositions.empty() && (flags & kInputCommand) != 0)
  {
    // The travel of the pointer since the press position was set, right and up positive.
    const int travel = AlongPointer(local) - (m_pressPointer.IsValid() ? m_pressPointer.GetValue() : AlongPointer(local));
    m_fineDrag.Emit(m_pressPosition.IsValid() ? m_pressPosition.GetValue() : m_nPosition, travel);
    return true;
  }
  const std::shared_ptr<const bool> alive = m_life.Watch();
  // PositionFromPoint reads one coordinate, so both can be shifted: a smaller x or a larger y
  // lowers the position by the grab offset.
  MoveToPoint(Point(local.x - offset, local.y + offset));
  if (!*alive)
    return true;
  // Renewed after a plain move, so that a fine drag starting in mid-drag measures from here.
  m_pressPosition = m_nPosition;
  m_pressPointer = AlongPointer(local);
  return true;
}

bool Slider::OnLeftUp(const Point&, unsigned int)
{
  // If the slider is just losing the capture, the press ends too, but there is no capture of its
  // own left to release.
  const bool losing = m_pFrame->GetWindowLosingCapture() == this;
  if (m_pFrame->GetMouseCapture() == this || losing)
    EndPress(!losing);
  return true;
}

void Slider::EndPress(bool releaseCapture)
{
  if (releaseCapture)
    m_pFrame->ReleaseMouseCapture();
  // The press state is cleared before the signals go out, so slots see an idle slider.
  m_dragOffset = checked_value<int>();
  m_nPressState = PressState::Idle;
  m_repeat.Stop();
  m_pressPosition = checked_value<int>();
  m_pressPointer = checked_value<int>();
  if (Fire(m_released) && Fire(m_gestureEnded))
    Invalidate();
}

// Lets a slot turn a held track or button press into a drag, for example once the thumb has
// reached the pointer. With an offset of 0 the next mouse move aims the thumb straight at the
// pointer.
void Slider::SwitchToDrag()
{
  if (!IsRepeatingPress())
    return;
  m_repeat.Stop();
  m_dragOffset = 0;
  m_nPressState = PressState::Dragging;
}

bool Slider::OnLeftDblClk(const Point& local, unsigned int flags)
{
  if (m_bIgnoreShiftClicks && Keyboard::IsShiftDown())
    return false;
  const bool onButton = GetDecrementButtonRect().Contains(local) || GetIncrementButtonRect().Contains(local);
  if (m_bDoubleClickActions)
  {
    if ((IsVertical() ? GetReadoutRectVertical() : GetReadoutRectHorizontal()).Contains(local))
    {
      EditReadout();
      return true;
    }
    if (!onButton)
    {
      m_doubleClicked.Emit();
      return true;
    }
  }
  // A double click on a step button counts as another press, so that quick clicking keeps
  // stepping; with m_bDoubleClickActions off, the same goes for the rest of the slider.
  return OnLeftDown(local, flags);
}

bool Slider::OnRightDown(const Point& local, unsigned int)
{
  if (!Fire(m_rightPressed))
    return true;
  if (m_bRightClickJumps && GetTrackHitRect().Contains(local))
  {
    MoveToPoint(local);
    return true;
  }
  return false;
}

// --- keys -----------------------------------------------------------------------------------------------

bool Slider::OnKeyPress(unsigned int key, unsigned int flags, bool repeat)
{
  if (std::find(m_ignoredKeys.begin(), m_ignoredKeys.end(), static_cast<int>(key)) != m_ignoredKeys.end())
    return false;
  const bool option = Keyboard::IsAltDown();
  if (flags == 0 && !option && (key == kKeyF2 || key == Keyboard::kKeyEnter))
  {
    const Rect readout = IsVertical() ? GetReadoutRectVertical() : GetReadoutRectHorizontal();
    // Without a readout area there is nothing to edit in place, so the owner is asked instead.
    if (readout.IsEmpty())
      m_editRequested.Emit();
    else
      EditReadout();
    return true;
  }
  // Plain arrow keys give level 1, Shift 2, Command 0, and Shift with Command 1; Alt cancels the
  // extra of Shift. Page keys add one, so a plain Page Up sends 2.
  int level = 1;
  if ((flags & kInputShift) != 0)
    level = option ? 1 : 2;
  if ((flags & kInputCommand) != 0)
    level -= 1;
  const checked_value<int> none;
  switch (key)
  {
  case Keyboard::kKeyPageUp:
    m_keyStep.Emit(true, checked_value<int>(level + 1), repeat);
    return true;
  case Keyboard::kKeyPageDown:
    m_keyStep.Emit(false, checked_value<int>(level + 1), repeat);
    return true;
  case Keyboard::kKeyEnd:
    m_keyStep.Emit(!m_bHomeEndReversed, none, repeat);
    return true;
  case Keyboard::kKeyHome:
    m_keyStep.Emit(m_bHomeEndReversed, none, repeat);
    return true;
  case Keyboard::kKeyLeft:
  case Keyboard::kKeyDown:
    m_keyStep.Emit(false, checked_value<int>(level), repeat);
    return true;
  case Keyboard::kKeyUp:
  case Keyboard::kKeyRight:
    m_keyStep.Emit(true, checked_value<int>(level), repeat);
    return true;
  default:
    return false;
  }
}

void Slider::AddIgnoredKey(int key)
{
  if (std::find(m_ignoredKeys.begin(), m_ignoredKeys.end(), key) == m_ignoredKeys.end())
    m_ignoredKeys.push_back(key);
}

// Sent for whichever key is released, including keys that caused no step, so slots must cope with
// a release that has no matching step.
bool Slider::OnKeyRelease(unsigned int, unsigned int)
{
  m_keyReleased.Emit();
  return true;
}

} // namespace UI
