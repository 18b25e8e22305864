/*
 * Shows a list of items with one selected index, or a free text while nothing is selected, and can
 * bind the index to an enumerated parameter. SetSelection stores the index and writes the
 * parameter; user choices go through ChooseAsUser, which calls it and then emits the user signals.
 * Parameter changes return through OnValueChanged to SetSelection, whose comparison with the
 * stored index ends the round trip. The list lives in a popup inside its own host window, so
 * captured mouse events are converted and passed on. Slots may delete the box, hence the repeated
 * checks of m_life.
 */
#include "UI/Controls/ComboBox.h"

#include "UI/Canvas.h"
#include "UI/Controls/ComboBoxPopup.h"
#include "UI/Controls/ScrollView.h"
#include "UI/Controls/Text.h"
#include "UI/Cursor.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Frame.h"
#include "UI/HostWindow.h"
#include "UI/Keyboard.h"
#include "UI/PopupMenu.h"
#include "UI/PlatformSupport.h"
#include "UI/Text/Font.h"
#include "UI/WidgetCreatorTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>

namespace UI {
namespace {

const unsigned int kActivateKey = Keyboard::kKeyEnter; // also keypad Enter

String FixedNumber(float value, int decimals)
{
  std::ostringstream out;
  out.setf(std::ios::fixed);
  // Negative decimal counts are treated as none: 2.5 with two decimals gives 2.50, and -1 decimals
  // formats like 0.
  out.precision(std::max(decimals, 0));
  out << value;
  return String("%1").Arg(String(out.str().c_str()));
}

} // namespace

ComboBox::ComboBox(Frame* frame, Window* parent, const String& name, const String& label,
                   Controller::EnumParam* param, checked_value<unsigned int> color, int popupKind)
  : Window(frame, parent, name)
  , ParamView<unsigned int>(this, param)
  , m_bBound(param != nullptr)
{
  Init(1, label, color, popupKind);
}

// A key path counts as bound even if it yields no parameter, which is why the users of m_bBound
// also test GetController for null.
ComboBox::ComboBox(Frame* frame, Window* parent, const String& name, const String& label,
                   const String& paramKeyPath, checked_value<unsigned int> color, int popupKind)
  : Window(frame, parent, name)
  , ParamView<unsigned int>(this, paramKeyPath)
  , m_bBound(true)
{
  Init(1, label, color, popupKind);
}

ComboBox::ComboBox(Frame* frame, Window* parent, const String& name, int loadFlag, const String& label,
                   Controller::EnumParam* param)
  : Window(frame, parent, name)
  , ParamView<unsigned int>(this, param)
  , m_bBound(param != nullptr)
{
  Init(loadFlag, label, checked_value<unsigned int>(), 0);
}

ComboBox::ComboBox(Frame* frame, Window* parent, const String& name, int loadFlag, const String& label,
                   const String& paramKeyPath)
  : Window(frame, parent, name)
  , ParamView<unsigned int>(this, paramKeyPath)
  , m_bBound(true)
{
  Init(loadFlag, label, checked_value<unsigned int>(), 0);
}

// Shared tail of the constructors. Items and default are loaded here when the box is bound and
// loadFlag is 1; otherwise the list starts empty. A popupKind other than 0 still creates the host
// and its scroll view but no popup, which then has to come through SetPopup.
void ComboBox::Init(int loadFlag, const String& label, checked_value<unsigned int> color, int popupKind)
{
  m_items.SetMeasure(
    [this]() -> const void* {
      Canvas* canvas = GetCanvas();
      return canvas ? canvas->GetFont() : nullptr;
    },
    [this](const String& text) { return GetCanvas()->GetFont()->GetStringWidth(text); });
  if (color.IsValid())
    m_uOutlineColor = color.GetValue();
  if (!label.IsEmpty())
    MakeLabel(label, true);
  SetColor(0xFFFFFFFFu);
  if (m_bBound && loadFlag == 1)
  {
    const Controller::EnumParam* param = GetController();
    // The default is kept as an item index, not as a parameter value: default 5 in a range that
    // starts at 3 is item 2.
    if (param)
      m_defaultItem = param->GetDefault() - param->GetRange().first;
    Refresh();
  }

  Canvas* canvas = GetCanvas();
  m_pPopupHost.reset(Native::CreateHostWindow(canvas, String("ComboBox Popup Host Window")));
  // Without a host window or its frame no popup is made here, so code using m_pPopup has to test
  // it.
  if (m_pPopupHost && m_pPopupHost->GetFrame())
  {
    m_pPopupScrollView = new ScrollView(m_pPopupHost->GetFrame(), nullptr, String("Popup Scroll View"),
                                        ScrollView::kFreeLayout, ScrollView::kBarNever, ScrollView::kBarAutomatic,
                                        nullptr, nullptr,
                                        color.IsValid() ? checked_value<uint32>(color.GetValue()) : checked_value<uint32>());
    m_pPopupScrollView->SetFixedSize(30, 30);
    if (popupKind == 0 && canvas)
    {
      if (ComboBoxPopup* popup = canvas->GetWidgetCreators()->CreateComboBoxPopup(m_pPopupHost.get(), this))
        SetPopup(popup);
    }
  }
  SetRect(m_rect.left, m_rect.top, 100, 20);
  m_optionClicked.Connect(this, &ComboBox::ResetToDefault);
}

ComboBox::~ComboBox()
{
  m_hostDestroyedConnection.disconnect();
  if (m_bCursorTimerRunning && m_pFrame)
    m_pFrame->RemoveTimer(m_nCursorTimer);
  // A frame that kept the capture would go on sending mouse events to a deleted window.
  if (m_pFrame && m_pFrame->GetMouseCapture() == this)
    m_pFrame->ReleaseMouseCapture();
  // The label lives beside the box and names the box as its tooltip source: it goes with the box.
  if (m_pLabel && !m_labelAlive.expired())
    delete m_pLabel;
  m_pLabel = nullptr;
  // The popup's way back is cut before the host window goes, so nothing in the popup can reach a
  // half-destroyed box.
  if (m_pPopup)
    m_pPopup->m_pComboBox = nullptr;
  m_pPopupHost.reset();
}

void ComboBox::MakeLabel(const String& text, bool tooltipFromBox)
{
  m_pLabel = new Text(m_pFrame, m_pParent, String("%1 Label Text").Arg(GetName()), text,
                      checked_value<unsigned int>(), 4, checked_value<Point>(), checked_value<unsigned int>(),
                      checked_value<String>(), true);
  // The label stands under the box's parent, which may delete it first; GetLabel relies on this
  // token to notice.
  m_labelAlive = m_pLabel->GetTrackingToken();
  if (tooltipFromBox)
    m_pLabel->m_pToolTipSource = this;
}

Text* ComboBox::GetLabel() const
{
  return m_labelAlive.expired() ? nullptr : m_pLabel;
}

// --- items -----------------------------------------------------------------------------------------------

void ComboBox::AddItem(const String& text, const checked_value<float>& value)
{
  // A refused item must not reach the native menu, or the menu's entries would no longer match the
  // list.
  if (!m_items.Add(text, value))
    return;
  if (m_bUseNativeMenu && m_pNativeMenu)
    m_pNativeMenu->AppendItem(false, text, false, 0, 0, boost::shared_ptr<Native::PopupMenu>(),
                              checked_value<unsigned int>(), checked_value<int>());
}

void ComboBox::InsertItem(unsigned int index, const String& text, const checked_value<float>& value)
{
  if (!m_items.Insert(index, text, value))
    return;
  // Keeps the same item selected when its index moves: with item 2 selected, an insertion at 1 or
  // at 2 makes it item 3. The parameter is not written.
  if (m_selection.IsValid() && m_selection.GetValue() >= index)
    m_selection = m_selection.GetValue() + 1;
}

void ComboBox::SetItem(unsigned int index, const String& text, const checked_value<float>& value)
{
  if (m_items.Replace(index, text, value) && m_selection.IsValid() && m_selection.GetValue() == index)
    Invalidate();
}

void ComboBox::RemoveItem(unsigned int index)
{
  if (!m_items.Remove(index))
    return;
  // Compared with the count after the removal, so a highlight that pointed at the last item is
  // dropped instead of pointing past the end.
  if (m_pPopup && m_pPopup->m_highlighted.IsValid() && m_pPopup->m_highlighted.GetValue() >= m_items.GetCount())
    m_pPopup->m_highlighted.Reset();
  if (!m_selection.IsValid())
    return;
  if (m_selection.GetValue() == index)
  {
    m_selection.Reset();
    Invalidate();
  }
  else if (m_selection.GetValue() > index)
  {
    // Items behind the removed one move up: selection 4 becomes 3 when item 2 goes. Removing the
    // selected item itself leaves no selection, and the free text shows again.
    m_selection = m_selection.GetValue() - 1;
  }
}

void ComboBox::SetItems(const std::vector<String>& texts)
{
  if (!m_items.Assign(texts))
    return;
  // The old index would point at an unrelated text in the new list. The free text survives here,
  // unlike in ClearItems.
  m_selection.Reset();
  Invalidate();
}

void ComboBox::ClearItems()
{
  if (!m_items.Clear())
    return;
  m_selection.Reset();
  m_freeText = String();
  if (m_pPopup)
    m_pPopup->m_highlighted.Reset();
  Invalidate();
}

int ComboBox::GetWidestItemWidth()
{
  return m_items.GetWidestWidth();
}

// --- selection and text ------------------------------------------------------------------------------------

void ComboBox::SetSelection(const checked_value<unsigned int>& selection)
{
  // Two empty selections count as equal, as do two equal indices. This also stops recursion when
  // the parameter reports back the value written below.
  if (selection.IsValid() == m_selection.IsValid() &&
      (!selection.IsValid() || selection.GetValue() == m_selection.GetValue()))
    return;
  // An index past the end is ignored and the previous selection stays.
  if (selection.IsValid() && selection.GetValue() >= m_items.GetCount())
    return;
  // Stored before the parameter is written, so that a notification arriving during the write finds
  // the selection already in place.
  m_selection = selection;
  if (m_bBound && selection.IsValid())
  {
    if (Controller::EnumParam* param = GetController())
    {
      const std::shared_ptr<const bool> alive = m_life.Watch();
      // Items count from 0 and parameter values from the start of the range: item 2 in a range
      // from 3 writes 5. Clearing the selection writes nothing.
      param->SetAsGesture(param->GetRange().first + selection.GetValue());
      if (!*alive)
        return;
    }
  }
  Invalidate();
}

void ComboBox::SetTextColor(unsigned int argb)
{
  m_uOutlineColor = argb;
  Invalidate();
}

void ComboBox::SetController(Controller::EnumParam* param)
{
  // Set before the base call, because LoadItemsFromParam does nothing while the flag is false.
  m_bBound = param != nullptr;
  ParamView<unsigned int>::SetController(param);
}

Controller::EnumParam* ComboBox::GetController()
{
  return ParamView<unsigned int>::GetController();
}

const Controller::EnumParam* ComboBox::GetController() const
{
  return ParamView<unsigned int>::GetController();
}

void ComboBox::LoadItemsFromParam()
{
  const Controller::EnumParam* param = GetController();
  if (!m_bBound || !param)
    return;
  const std::pair<unsigned int, unsigned int> range = param->GetRange();
  // A reversed range leaves the present list alone.
  if (range.second < range.first)
    return;
  ClearItems();
  for (unsigned int v = range.first;; ++v)
  {
    AddItem(param->GetValueName(v));
    // Both ends belong to the range, so 3 to 5 gives three items. The test stands inside the loop
    // because an end at the largest unsigned value would make a condition of v <= end true
    // forever.
    if (v == range.second)
      break;
  }
}

void ComboBox::SelectByParamValue(unsigned int value)
{
  const Controller::EnumParam* param = GetController();
  if (!m_bBound || !param)
    return;
  const std::pair<unsigned int, unsigned int> range = param->GetRange();
  if (range.second < range.first)
    return;
  // A value below the range wraps to a huge index (2 - 3 gives 4294967295), which SetSelection
  // rejects as past the end of the list.
  SetSelection(checked_value<unsigned int>(value - range.first));
}

void ComboBox::OnControllerChanged()
{
  LoadItemsFromParam();
}

void ComboBox::OnValueChanged(unsigned int value)
{
  SelectByParamValue(value);
}

String ComboBox::GetText() const
{
  // A selection takes precedence over the free text, even when its index is out of range and the
  // answer is an empty string.
  if (m_selection.IsValid())
    return m_selection.GetValue() < m_items.GetCount() ? m_items.GetText(m_selection.GetValue()) : String();
  return m_freeText;
}

void ComboBox::SetFreeText(const String& text)
{
  // A null string and an empty one count as different here, although they may compare equal.
  if (text == m_freeText && text.IsNull() == m_freeText.IsNull())
    return;
  m_freeText = text;
  if (!m_selection.IsValid())
    Invalidate();
}

checked_value<float> ComboBox::GetValue() const
{
  if (m_selection.IsValid() && m_selection.GetValue() < m_items.GetCount() &&
      m_items.GetValue(m_selection.GetValue()).IsValid())
    return m_items.GetValue(m_selection.GetValue());
  // An item without a number of its own is read from its text, as is the free text; text that is
  // no number gives an invalid result.
  return GetText().ToFloat();
}

void ComboBox::SelectByValue(float value)
{
  if (m_items.IsEmpty())
    return;
  const checked_value<unsigned int> item = m_items.FindNumber(value);
  // With no matching item this clears the selection, which lets the free text set next become
  // visible.
  SetSelection(item);
  if (!item.IsValid())
    SetFreeText(FixedNumber(value, m_nDecimals));
}

void ComboBox::SetValueText(const String& text)
{
  const checked_value<float> number = text.ToFloat();
  if (!number.IsValid())
    return;
  const checked_value<unsigned int> item = m_items.FindNumber(number.GetValue());
  SetSelection(item);
  // Keeps the text as it was typed, where SelectByValue would format the number with m_nDecimals.
  if (!item.IsValid())
    SetFreeText(text);
}

bool ComboBox::SelectItemByText(const String& text)
{
  // A request from a slot during a running user change is answered with true but chooses nothing,
  // so notifications do not nest.
  if (m_bNotifying)
    return true;
  const checked_value<unsigned int> item = m_items.FindContaining(text);
  if (!item.IsValid())
    return false;
  ChooseAsUser(item.GetValue());
  return true;
}

void ComboBox::ResetToDefault()
{
  if (!m_defaultItem.IsValid() || m_defaultItem.GetValue() >= m_items.GetCount() || m_bNotifying)
    return;
  if (m_selection.IsValid() && m_selection.GetValue() == m_defaultItem.GetValue())
    return;
  ChooseAsUser(m_defaultItem.GetValue());
}

void ComboBox::SetRange(float minimum, float maximum)
{
  m_fMinimum = minimum;
  m_fMaximum = maximum;
}

// Carries out a choice as the user's own: selection first, then m_userChanged, m_userSelected,
// m_userChangeDone and the status text, so slots already read the new item. Any of these may
// delete the box; the answer is then false and no member is touched.
bool ComboBox::ChooseAsUser(unsigned int index)
{
  const std::shared_ptr<const bool> alive = m_life.Watch();
  SetSelection(checked_value<unsigned int>(index));
  if (!*alive)
    return false;
  // While this is set, Step, SelectItemByText and ResetToDefault refuse to choose, so a slot
  // cannot start a second round through them.
  m_bNotifying = true;
  m_userChanged.Emit();
  if (!*alive)
    return false;
  m_userSelected.Emit(index);
  if (!*alive)
    return false;
  m_userChangeDone.Emit();
  if (!*alive)
    return false;
  m_bNotifying = false;
  EmitStatusText();
  return *alive;
}

void ComboBox::EmitStatusText()
{
  if (m_statusName.IsEmpty() || !m_selection.IsValid() || m_selection.GetValue() >= m_items.GetCount())
    return;
  m_statusText.Emit(String("%1: %2").Arg(m_statusName).Arg(m_items.GetText(m_selection.GetValue())));
}

// --- label -------------------------------------------------------------------------------------------------

void ComboBox::SetLabelText(const String& text)
{
  if (Text* label = GetLabel())
    label->SetText(text);
  else
    MakeLabel(text, false);
  OnRectChanged();
}

String ComboBox::GetLabelText() const
{
  const Text* label = GetLabel();
  return label ? label->GetText() : String("");
}

int ComboBox::GetLabelWidth() const
{
  const Text* label = GetLabel();
  return label ? label->GetWidth() : 0;
}

void ComboBox::SetLabelSpacing(int pixels)
{
  m_nLabelSpacing = pixels;
  OnRectChanged();
}

void ComboBox::SetLabelPlacement(bool above, bool below, bool centred)
{
  m_bLabelAbove = above;
  m_bLabelBelow = below;
  m_bLabelCentred = centred;
  OnRectChanged();
}

void ComboBox::OnRectChanged()
{
  Text* label = GetLabel();
  if (!label)
    return;
  const int lw = label->GetWidth();
  const int lh = label->GetHeight();
  int left;
  int top;
  if (!m_bLabelAbove && !m_bLabelBelow)
  {
    // The label ends left of the box by the spacing: box at 100, spacing 4 and label width 40 put
    // it at 56.
    left = m_rect.left + m_nLabelXOffset - m_nLabelSpacing - lw;
    // Centred with the odd pixel going above: box height 20 and label height 13 give (20 - 13 + 1)
    // / 2 = 4.
    top = m_rect.top + (GetHeight() - lh + 1) / 2 + m_nLabelYOffset;
  }
  else
  {
    left = m_rect.left + m_nLabelXOffset + (m_bLabelCentred ? (GetWidth() - lw) / 2 : 0);
    // Below wins if both flags are set. Below, the label starts on the row after the box; above,
    // three rows stay free between them.
    top = m_bLabelBelow ? m_nLabelYOffset + m_rect.bottom + 1 : m_nLabelYOffset + m_rect.top - lh - 3;
  }
  label->SetRect(left, top, lw, lh);
}

void ComboBox::OnShow()
{
  if (Text* label = GetLabel())
    label->Show();
}

void ComboBox::OnHide()
{
  if (Text* label = GetLabel())
    label->Hide();
}

// --- painting and identity ---------------------------------------------------------------------------------

void ComboBox::Draw(DrawContext& dc)
{
  // The outline's alpha is the top byte of its own colour, so 0x80FFFFFF is drawn with 128
  // whatever the window's alpha is.
  dc.DrawRect(Rect(0, GetWidth() - 1, 0, GetHeight() - 1), 0, m_uOutlineColor,
              static_cast<uint8_t>(m_uOutlineColor >> 24));
  String text;
  if (m_selection.IsValid())
  {
    if (m_selection.GetValue() < m_items.GetCount())
      text = m_items.GetText(m_selection.GetValue());
  }
  else
  {
    text = m_freeText;
  }
  Canvas* canvas = GetCanvas();
  Font* font = canvas ? canvas->GetFont() : nullptr;
  if (font && !text.IsEmpty())
    dc.DrawText(*font, Point(m_nTextXOffset, m_nTextYOffset + (GetHeight() - font->m_nLineHeight) / 2), text,
                m_uColor, m_uEffectiveAlpha);
  Window::Draw(dc);
}

String ComboBox::GetWindowType()
{
  return String("ComboBox");
}

String ComboBox::GetBoundParameterName()
{
  return String("");
}

bool ComboBox::HasAccessibleChildren()
{
  return false;
}

// --- keys and mouse ------------------------------------------------------------------------------------------

void ComboBox::Step(bool forward)
{
  if (m_items.IsEmpty())
    return;
  const unsigned int next = ComboBoxItems::Step(m_selection, m_items.GetCount(), forward);
  // A step that lands on the present item emits nothing.
  if ((m_selection.IsValid() && next == m_selection.GetValue()) || m_bNotifying)
    return;
  ChooseAsUser(next);
}

bool ComboBox::OnKeyPress(unsigned int key, unsigned int flags, bool repeat)
{
  (void)flags;
  (void)repeat;
  const bool upDown = key == Keyboard::kKeyUp || key == Keyboard::kKeyDown;
  const bool leftRight = key == Keyboard::kKeyLeft || key == Keyboard::kKeyRight;
  // The opening keys are tested before stepping, so an arrow changes the item only where the
  // matching ShouldOpen method says no. They are consumed even if the list is empty or already
  // open.
  if ((upDown && ShouldOpenPopupOnKey()) || (leftRight && ShouldOpenPopupOnLeftRight()) || key == kActivateKey ||
      (key == Keyboard::kKeyReturn && m_bReturnOpens))
  {
    if (!m_items.IsEmpty() && m_pFrame && !IsPopupOpen())
    {
      // OpenPopup takes a point local to the box, so the box's canvas position is taken off the
      // frame's mouse position.
      const Point mouse = m_pFrame->GetMousePosition();
      OpenPopup(Point(mouse.x - m_canvasPosition.x, mouse.y - m_canvasPosition.y), false);
    }
    return true;
  }
  if (!upDown && !leftRight)
    return false;
  Step(key == Keyboard::kKeyRight || key == Keyboard::kKeyDown);
  return true;
}

bool ComboBox::IsPopupHostClosing() const
{
  return m_pPopupHost && m_pPopupHost->m_bClosing;
}

bool ComboBox::IsPopupOpen() const
{
  return m_pPopup && m_pPopup->m_bOpen;
}

bool ComboBox::OnLeftDown(const Point& local, unsigned int flags)
{
  (void)flags;
  const std::shared_ptr<const bool> alive = m_life.Watch();
  if (m_bFocusOnClick && m_pFrame)
    m_pFrame->SetFocusedWindow(this);
  // Moving the focus can run code that deletes the box, and the press then counts as handled.
  if (!*alive)
    return true;
  if (Keyboard::IsAltDown())
  {
    m_optionClicked.Emit();
    return true;
  }
  if (m_bEditable)
  {
    if (GetEditableTextRect().Contains(local))
    {
      RunInPlaceEdit();
      return true;
    }
  }
  else
  {
    if (IsPopupOpen())
    {
      m_pPopup->Close();
      return true;
    }
    // A press that arrives while the popup host is still closing is swallowed, so the list is not
    // opened again by it.
    if (IsPopupHostClosing())
      return true;
  }
  if (!m_items.IsEmpty())
    OpenPopup(local, true);
  return true;
}

// Converts a point local to the box into one local to the popup by way of screen coordinates, as
// the two stand in different frames. With the box at 50 in a frame at 200, and the popup at 0 in a
// frame at 240, x = 10 becomes 50 + 200 + 10 - 240 - 0 = 20.
Point ComboBox::ToListPoint(const Point& local) const
{
  if (!m_pPopup || !m_pFrame || !m_pPopup->m_pFrame)
    return local;
  const Point origin = m_pFrame->GetScreenOrigin();
  const Point popupOrigin = m_pPopup->m_pFrame->GetScreenOrigin();
  return Point(m_canvasPosition.x + origin.x + local.x - popupOrigin.x - m_pPopup->m_canvasPosition.x,
               m_canvasPosition.y + origin.y + local.y - popupOrigin.y - m_pPopup->m_canvasPosition.y);
}

bool ComboBox::OnMouseMove(const Point& local, unsigned int flags)
{
  // Moves matter here while the press that opened the list is still held: the box has the capture,
  // so the popup gets them through this method.
  if (!m_pFrame || m_pFrame->GetMouseCapture() != this || !IsPopupOpen() || !m_gesture.IsOpenedByPress())
    return false;
  const Point listPoint = ToListPoint(local);
  const Point origin = m_pFrame->GetScreenOrigin();
  const Point screen(origin.x + m_canvasPosition.x + local.x, origin.y + m_canvasPosition.y + local.y);
  const Rect hostRect = m_pPopupHost ? m_pPopupHost->GetWindowRect() : Rect(0, -1, 0, -1);
  // Outside the host window the move is consumed without reaching the popup. With no host the
  // empty rectangle contains no point, so the same happens.
  if (!hostRect.Contains(screen))
    return true;
  if (Rect(0, m_pPopup->GetWidth() - 1, 0, m_pPopup->GetHeight() - 1).Contains(listPoint))
    m_gesture.DragOverList(local);
  m_pPopup->OnMouseMove(listPoint, flags);
  return true;
}

bool ComboBox::OnLeftUp(const Point& local, unsigned int flags)
{
  (void)flags;
  if (!m_pFrame || m_pFrame->GetMouseCapture() != this)
    return false;
  const std::shared_ptr<const bool> alive = m_life.Watch();
  if (m_gesture.ReleaseChooses() && IsPopupOpen())
  {
    m_pPopup->ChooseItemAtPoint(ToListPoint(local));
    // Choosing an item emits the user signals, and a slot may have deleted the box.
    if (!*alive)
      return true;
  }
  m_gesture.Release();
  // Tested again because choosing an item may already have ended the capture.
  if (m_pFrame->GetMouseCapture() == this)
    m_pFrame->ReleaseMouseCapture();
  Invalidate();
  return true;
}

// --- editing -----------------------------------------------------------------------------------------------

void ComboBox::SetEditable(bool editable)
{
  if (editable == m_bEditable)
    return;
  m_bEditable = editable;
  if (editable)
  {
    if (!m_bCursorTimerRunning && m_pFrame)
    {
      // An editable box has two cursor zones, and this timer lets OnTimer check which one the
      // mouse is over. It runs while the box is editable; the destructor removes it as well.
      m_nCursorTimer = m_pFrame->AddTimer(this, 0, false);
      m_bCursorTimerRunning = true;
    }
  }
  else
  {
    if (m_bCursorTimerRunning && m_pFrame)
      m_pFrame->RemoveTimer(m_nCursorTimer);
    m_bCursorTimerRunning = false;
    ResetCursor();
  }
}

void ComboBox::OnTimer(int timerId)
{
  if (!m_bCursorTimerRunning || timerId != m_nCursorTimer || !m_bEditable || !m_pFrame ||
      !m_pFrame->GetNativeView())
    return;
  const Point mouse = m_pFrame->GetMousePosition();
  const Point local(mouse.x - m_canvasPosition.x, mouse.y - m_canvasPosition.y);
  if (GetEditableTextRect().Contains(local))
    SetCursor(Cursor(Cursor::kIBeam));
  else
    ResetCursor();
}

void ComboBox::RunInPlaceEdit()
{
  const Rect edit = GetEditableTextRect();
  // Edges are inclusive: 10 to 59 is 50 wide.
  const int width = edit.right - edit.left + 1;
  const Point centre(m_canvasPosition.x + edit.left + width / 2,
                     m_canvasPosition.y + edit.top + (edit.bottom - edit.top + 1) / 2);
  String text = GetText();
  const std::shared_ptr<const bool> alive = m_life.Watch();
  const bool accepted =
    Native::RunInlineEditor(m_pFrame, centre, text, checked_value<int>(width), std::vector<uint8_t>(), false, 0);
  // The box may be deleted while the editor runs, so no member is read before this test. A
  // cancelled edit changes nothing.
  if (!*alive || !accepted)
    return;
  m_textEdited.Emit(text);
  if (!*alive)
    return;
  // A maximum below the minimum means that no numeric range is set: any text is accepted,
  // selecting the item it matches or else becoming free text. m_userChangeDone is not emitted on
  // this path.
  if (m_fMaximum < m_fMinimum)
  {
    const checked_value<unsigned int> item = m_items.FindText(text);
    SetSelection(item);
    if (!item.IsValid())
      SetFreeText(text);
    return;
  }
  const checked_value<float> number = text.ToFloat();
  if (!number.IsValid())
    return;
  const float v = number.GetValue();
  if (v >= m_fMinimum && v <= m_fMaximum)
    SetValueText(text);
  else
    SelectByValue(std::clamp(v, m_fMinimum, m_fMaximum));
  if (*alive)
    m_userChangeDone.Emit();
}

void ComboBox::AccessibilityPress()
{
  // Takes the same route as the activation key, so the list opens under the same conditions; a
  // press while it is open does nothing.
  if (!IsPopupOpen())
    OnKeyPress(kActivateKey, 0, false);
}

ComboBox* NewComboBox(Frame* frame, Window* parent, const String& name, const String& label,
                      Controller::EnumParam* param)
{
  (void)param;
  // The cast picks the constructor that takes a parameter pointer over the one with a key path.
  // The box starts unbound, so its items come from calls such as AddItem or SetItems.
  return new ComboBox(frame, parent, name, label, static_cast<Controller::EnumParam*>(nullptr));
}

} // namespace UI
