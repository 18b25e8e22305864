#include "UI/Controls/ComboBox.h"

#include "UI/Canvas.h"
#include "UI/Controls/ComboBoxPopup.h"
#include "UI/Controls/ScrollBar.h"
#include "UI/Controls/ScrollView.h"
#include "UI/Controls/Text.h"
#include "UI/Cursor.h"
#include "UI/DisplayGeometry.h"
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
const int kDragThreshold = 3;

// The squares of distances far beyond a display still fit in 64 bits.
bool IsDrag(const Point& to, const Point& from)
{
  const int64_t dx = static_cast<int64_t>(to.x) - from.x;
  const int64_t dy = static_cast<int64_t>(to.y) - from.y;
  return dx * dx + dy * dy >= static_cast<int64_t>(kDragThreshold) * kDragThreshold;
}

String FixedNumber(float value, int decimals)
{
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(std::max(decimals, 0));
  out << value;
  return String("%1").Arg(String(out.str().c_str()));
}

// ASCII case-insensitive containment.
bool ContainsIgnoringCase(const String& text, const String& part)
{
  return text.Find(part, 0, false).IsValid();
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

void ComboBox::Init(int loadFlag, const String& label, checked_value<unsigned int> color, int popupKind)
{
  if (color.IsValid())
    m_uOutlineColor = color.GetValue();
  if (!label.IsEmpty())
    MakeLabel(label, true);
  SetColor(0xFFFFFFFFu);
  if (m_bBound && loadFlag == 1)
  {
    const Controller::EnumParam* param = GetController();
    if (param)
      m_defaultItem = param->GetDefault() - param->GetRange().first;
    Refresh();
  }

  Canvas* canvas = GetCanvas();
  m_pPopupHost.reset(Native::CreateHostWindow(canvas, String("ComboBox Popup Host Window")));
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
  if (m_pFrame && m_pFrame->GetMouseCapture() == this)
    m_pFrame->ReleaseMouseCapture();
  // The label lives beside the box and names the box as its tooltip source: it goes with the box.
  if (m_pLabel && !m_labelAlive.expired())
    delete m_pLabel;
  m_pLabel = nullptr;
  if (m_pPopup)
    m_pPopup->m_pComboBox = nullptr;
  m_pPopupHost.reset();
}

void ComboBox::MakeLabel(const String& text, bool tooltipFromBox)
{
  m_pLabel = new Text(m_pFrame, m_pParent, String("%1 Label Text").Arg(GetName()), text,
                      checked_value<unsigned int>(), 4, checked_value<Point>(), checked_value<unsigned int>(),
                      checked_value<String>(), true);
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
  if (!ItemsConsistent())
    return;
  m_itemTexts.push_back(text);
  m_itemValues.push_back(value);
  CountWidth(text, true);
  if (m_bUseNativeMenu && m_pNativeMenu)
    m_pNativeMenu->AppendItem(false, text, false, 0, 0, boost::shared_ptr<Native::PopupMenu>(),
                              checked_value<unsigned int>(), checked_value<int>());
}

void ComboBox::InsertItem(unsigned int index, const String& text, const checked_value<float>& value)
{
  if (!ItemsConsistent() || index > m_itemTexts.size())
    return;
  m_itemTexts.insert(m_itemTexts.begin() + index, text);
  m_itemValues.insert(m_itemValues.begin() + index, value);
  CountWidth(text, true);
  if (m_selection.IsValid() && m_selection.GetValue() >= index)
    m_selection = m_selection.GetValue() + 1;
}

void ComboBox::SetItem(unsigned int index, const String& text, const checked_value<float>& value)
{
  if (!ItemsConsistent() || index >= m_itemTexts.size())
    return;
  CountWidth(m_itemTexts[index], false);
  m_itemTexts[index] = text;
  m_itemValues[index] = value;
  CountWidth(text, true);
  if (m_selection.IsValid() && m_selection.GetValue() == index)
    Invalidate();
}

void ComboBox::RemoveItem(unsigned int index)
{
  if (!ItemsConsistent() || index >= m_itemTexts.size())
    return;
  CountWidth(m_itemTexts[index], false);
  m_itemTexts.erase(m_itemTexts.begin() + index);
  m_itemValues.erase(m_itemValues.begin() + index);
  if (m_pPopup && m_pPopup->m_highlighted.IsValid() && m_pPopup->m_highlighted.GetValue() >= m_itemTexts.size())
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
    m_selection = m_selection.GetValue() - 1;
  }
}

void ComboBox::SetItems(const std::vector<String>& texts)
{
  if (!ItemsConsistent())
    return;
  m_itemTexts = texts;
  m_itemValues.assign(texts.size(), checked_value<float>());
  ForgetWidths();
  m_selection.Reset();
  Invalidate();
}

void ComboBox::ClearItems()
{
  if (!ItemsConsistent())
    return;
  m_itemTexts.clear();
  m_itemValues.clear();
  m_itemWidths.clear();
  m_selection.Reset();
  m_freeText = String();
  if (m_pPopup)
    m_pPopup->m_highlighted.Reset();
  Invalidate();
}

void ComboBox::ForgetWidths()
{
  m_itemWidths.clear();
  m_pWidthFont = nullptr;
}

void ComboBox::CountWidth(const String& text, bool add)
{
  if (!m_pWidthFont)
    return;
  Canvas* canvas = GetCanvas();
  if (!canvas || canvas->GetFont() != m_pWidthFont)
  {
    // Another font 0: the next opening counts anew.
    ForgetWidths();
    return;
  }
  const int width = m_pWidthFont->GetStringWidth(text);
  if (add)
  {
    ++m_itemWidths[width];
    return;
  }
  const auto found = m_itemWidths.find(width);
  // A text that no longer measures as it did (the font changed its mind): count everything again.
  if (found == m_itemWidths.end())
    ForgetWidths();
  else if (--found->second == 0)
    m_itemWidths.erase(found);
}

int ComboBox::GetWidestItemWidth()
{
  Canvas* canvas = GetCanvas();
  Font* font = canvas ? canvas->GetFont() : nullptr;
  if (!font)
    return 0;
  if (font != m_pWidthFont)
  {
    ForgetWidths();
    m_pWidthFont = font;
    for (const String& text : m_itemTexts)
      CountWidth(text, true);
  }
  return m_itemWidths.empty() ? 0 : m_itemWidths.rbegin()->first;
}

// --- selection and text ------------------------------------------------------------------------------------

void ComboBox::SetSelection(const checked_value<unsigned int>& selection)
{
  if (selection.IsValid() == m_selection.IsValid() &&
      (!selection.IsValid() || selection.GetValue() == m_selection.GetValue()))
    return;
  if (selection.IsValid() && selection.GetValue() >= m_itemTexts.size())
    return;
  m_selection = selection;
  if (m_bBound && selection.IsValid())
  {
    if (Controller::EnumParam* param = GetController())
    {
      const std::shared_ptr<const bool> alive = m_life.Watch();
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
  if (range.second < range.first)
    return;
  ClearItems();
  for (unsigned int v = range.first;; ++v)
  {
    AddItem(param->GetValueName(v));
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
  if (m_selection.IsValid())
    return m_selection.GetValue() < m_itemTexts.size() ? m_itemTexts[m_selection.GetValue()] : String();
  return m_freeText;
}

void ComboBox::SetFreeText(const String& text)
{
  if (text == m_freeText && text.IsNull() == m_freeText.IsNull())
    return;
  m_freeText = text;
  if (!m_selection.IsValid())
    Invalidate();
}

checked_value<float> ComboBox::GetValue() const
{
  if (m_selection.IsValid() && m_selection.GetValue() < m_itemValues.size() &&
      m_itemValues[m_selection.GetValue()].IsValid())
    return m_itemValues[m_selection.GetValue()];
  return GetText().ToFloat();
}

checked_value<unsigned int> ComboBox::FindNumericItem(float value) const
{
  for (size_t i = 0; i < m_itemTexts.size(); ++i)
  {
    const checked_value<float> number = m_itemTexts[i].ToFloat();
    if ((m_itemValues[i].IsValid() && m_itemValues[i].GetValue() == value) ||
        (number.IsValid() && number.GetValue() == value))
      return checked_value<unsigned int>(static_cast<unsigned int>(i));
  }
  return checked_value<unsigned int>();
}

void ComboBox::SelectByValue(float value)
{
  if (m_itemTexts.empty())
    return;
  const checked_value<unsigned int> item = FindNumericItem(value);
  SetSelection(item);
  if (!item.IsValid())
    SetFreeText(FixedNumber(value, m_nDecimals));
}

void ComboBox::SetValueText(const String& text)
{
  const checked_value<float> number = text.ToFloat();
  if (!number.IsValid())
    return;
  const checked_value<unsigned int> item = FindNumericItem(number.GetValue());
  SetSelection(item);
  if (!item.IsValid())
    SetFreeText(text);
}

bool ComboBox::SelectItemByText(const String& text)
{
  if (m_bNotifying)
    return true;
  for (size_t i = 0; i < m_itemTexts.size(); ++i)
  {
    if (!m_itemTexts[i].IsEmpty() && ContainsIgnoringCase(m_itemTexts[i], text))
    {
      ChooseAsUser(static_cast<unsigned int>(i));
      return true;
    }
  }
  return false;
}

void ComboBox::ResetToDefault()
{
  if (!m_defaultItem.IsValid() || m_defaultItem.GetValue() >= m_itemTexts.size() || m_bNotifying)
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

bool ComboBox::ChooseAsUser(unsigned int index)
{
  const std::shared_ptr<const bool> alive = m_life.Watch();
  SetSelection(checked_value<unsigned int>(index));
  if (!*alive)
    return false;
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
  if (m_statusName.IsEmpty() || !m_selection.IsValid() || m_selection.GetValue() >= m_itemTexts.size())
    return;
  m_statusText.Emit(String("%1: %2").Arg(m_statusName).Arg(m_itemTexts[m_selection.GetValue()]));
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
    left = m_rect.left + m_nLabelXOffset - m_nLabelSpacing - lw;
    top = m_rect.top + (GetHeight() - lh + 1) / 2 + m_nLabelYOffset;
  }
  else
  {
    left = m_rect.left + m_nLabelXOffset + (m_bLabelCentred ? (GetWidth() - lw) / 2 : 0);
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
  dc.DrawRect(Rect(0, GetWidth() - 1, 0, GetHeight() - 1), 0, m_uOutlineColor,
              static_cast<uint8_t>(m_uOutlineColor >> 24));
  String text;
  if (m_selection.IsValid())
  {
    if (m_selection.GetValue() < m_itemTexts.size())
      text = m_itemTexts[m_selection.GetValue()];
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
  const size_t count = m_itemTexts.size();
  if (count == 0)
    return;
  unsigned int next = 0;
  if (m_selection.IsValid())
  {
    const size_t current = m_selection.GetValue() % count;
    next = static_cast<unsigned int>(forward ? (current + 1) % count : (current + count - 1) % count);
  }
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
  if ((upDown && ShouldOpenPopupOnKey()) || (leftRight && ShouldOpenPopupOnLeftRight()) || key == kActivateKey ||
      (key == Keyboard::kKeyReturn && m_bReturnOpens))
  {
    if (!m_itemTexts.empty() && m_pFrame && !IsPopupOpen())
    {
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
  if (!*alive)
    return true;
  if (Keyboard::IsAltDown())
  {
    m_optionClicked.Emit();
    return true;
  }
  if (m_bEditable)
  {
    const Rect edit = GetEditableTextRect();
    if (local.x >= edit.left && local.x <= edit.right && local.y >= edit.top && local.y <= edit.bottom)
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
    if (IsPopupHostClosing())
      return true;
  }
  if (!m_itemTexts.empty())
    OpenPopup(local, true);
  return true;
}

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
  if (!m_pFrame || m_pFrame->GetMouseCapture() != this || !IsPopupOpen() || !m_bOpenedByPress)
    return false;
  const Point listPoint = ToListPoint(local);
  const Point origin = m_pFrame->GetScreenOrigin();
  const Point screen(origin.x + m_canvasPosition.x + local.x, origin.y + m_canvasPosition.y + local.y);
  const Rect hostRect = m_pPopupHost ? m_pPopupHost->GetWindowRect() : Rect(0, -1, 0, -1);
  if (screen.x < hostRect.left || screen.x > hostRect.right || screen.y < hostRect.top || screen.y > hostRect.bottom)
    return true;
  if (listPoint.x >= 0 && listPoint.x <= m_pPopup->GetWidth() - 1 && listPoint.y >= 0 &&
      listPoint.y <= m_pPopup->GetHeight() - 1 && IsDrag(local, m_pressPoint))
    m_bReleaseChooses = true;
  m_pPopup->OnMouseMove(listPoint, flags);
  return true;
}

bool ComboBox::OnLeftUp(const Point& local, unsigned int flags)
{
  (void)flags;
  if (!m_pFrame || m_pFrame->GetMouseCapture() != this)
    return false;
  const std::shared_ptr<const bool> alive = m_life.Watch();
  if (m_bReleaseChooses && IsPopupOpen())
  {
    m_pPopup->ChooseItemAtPoint(ToListPoint(local));
    if (!*alive)
      return true;
  }
  m_pressPoint = Point(0, 0);
  m_bOpenedByPress = false;
  m_bReleaseChooses = false;
  if (m_pFrame->GetMouseCapture() == this)
    m_pFrame->ReleaseMouseCapture();
  Invalidate();
  return true;
}

// --- popup -------------------------------------------------------------------------------------------------

void ComboBox::SetPopup(ComboBoxPopup* popup)
{
  if (!popup || !m_pPopupScrollView)
    return;
  m_pPopup = popup;
  popup->m_pComboBox = this;
  popup->SetParent(m_pPopupScrollView, nullptr);
  m_pPopupScrollView->InsertItem(static_cast<unsigned int>(m_pPopupScrollView->GetItems().size()), popup,
                                 Point(0, 0), true);
  ConnectPopup();
}

void ComboBox::ConnectPopup()
{
  if (!m_pPopup || !m_pPopupHost)
    return;
  if (Frame* frame = m_pPopupHost->GetFrame())
    frame->SetDrawingEnabled(true);
  m_pPopup->m_itemChosen.Connect(this, &ComboBox::OnPopupItemChosen);
  m_pPopupHost->m_sigDeactivated.Connect(m_pPopup, &ComboBoxPopup::Close);
}

void ComboBox::OnPopupItemChosen(int row)
{
  // A row past the items (removed while the list was open, a stale native menu) chooses nothing.
  if (m_bNotifying || row < 0 || static_cast<size_t>(row) >= m_itemTexts.size())
    return;
  ChooseAsUser(static_cast<unsigned int>(row));
}

void ComboBox::SetUseNativeMenu(bool on)
{
  m_bUseNativeMenu = on;
  if (on && !m_pNativeMenu)
    m_pNativeMenu.reset(Native::CreatePopupMenu());
}

checked_value<int> ComboBox::GetPopupScrollBarWidth() const
{
  if (!m_pPopupScrollView)
    return checked_value<int>();
  const ScrollBar* bar = m_pPopupScrollView->GetVerticalBar();
  if (!bar || !bar->IsVisible())
    return checked_value<int>();
  return checked_value<int>(bar->GetWidth());
}

bool ComboBox::HasMouseMovedSinceOpen()
{
  if (!m_openPoint.IsValid())
    return false;
  if (m_bMovedSinceOpen)
    return true;
  if (!m_pFrame)
    return false;
  const Point mouse = m_pFrame->GetMousePosition();
  if (IsDrag(Point(mouse.x - m_canvasPosition.x, mouse.y - m_canvasPosition.y), m_openPoint.GetValue()))
    m_bMovedSinceOpen = true;
  return m_bMovedSinceOpen;
}

void ComboBox::OpenPopup(const Point& point, bool byMouse)
{
  if (m_itemTexts.empty() || !m_pFrame)
    return;
  const Point origin = m_pFrame->GetScreenOrigin();
  if (m_bUseNativeMenu && m_pNativeMenu)
  {
    // The menu is made anew at every opening, so that it always lists the current items.
    m_pNativeMenu->Clear();
    for (size_t i = 0; i < m_itemTexts.size(); ++i)
      m_pNativeMenu->AppendItem(false, m_itemTexts[i], false, 0, 0, boost::shared_ptr<Native::PopupMenu>(),
                                checked_value<unsigned int>(), checked_value<int>());
    if (m_selection.IsValid() && m_selection.GetValue() < m_itemTexts.size())
      m_pNativeMenu->CheckItem(m_selection.GetValue(), true);
    const checked_value<unsigned int> chosen = m_pNativeMenu->TrackPopup(
      m_pFrame->GetNativeView(), Point(origin.x + m_canvasPosition.x, origin.y + m_canvasPosition.y + GetHeight()));
    if (chosen.IsValid() && m_pPopup)
      m_pPopup->m_itemChosen.Emit(static_cast<int>(chosen.GetValue()));
    return;
  }
  if (!m_pPopup || !m_pPopupHost || !m_pPopupScrollView)
    return;

  const Size preferred = m_pPopup->GetPreferredSize();
  m_pPopup->SetFixedSize(preferred.width, preferred.height);
  m_pPopupScrollView->SetFixedSize(preferred.width, std::min(preferred.height, GetMaxPopupHeight()));

  const Point offset = m_pPopup->GetPopupOffset();
  Point topLeft(origin.x + m_canvasPosition.x + offset.x, origin.y + m_canvasPosition.y + offset.y);
  if (m_fixedPopupPosition.IsValid())
    topLeft = m_fixedPopupPosition.GetValue();
  Rect rect(topLeft.x, topLeft.x + m_pPopupScrollView->GetWidth() - 1, topLeft.y,
            topLeft.y + m_pPopupScrollView->GetHeight() - 1);
  if (!m_bNoDisplayFitting)
  {
    const Rect display = Native::GetDisplayRectForRect(rect);
    if (rect.bottom > display.bottom)
    {
      const int shift = GetHeight() + (rect.bottom - rect.top + 1);
      rect.top -= shift;
      rect.bottom -= shift;
    }
    rect = Native::ConstrainRectToDisplay(rect);
  }
  // A window squeezed onto the display shows fewer rows.
  if (rect.bottom - rect.top + 1 != m_pPopupScrollView->GetHeight() ||
      rect.right - rect.left + 1 != m_pPopupScrollView->GetWidth())
    m_pPopupScrollView->SetFixedSize(rect.right - rect.left + 1, rect.bottom - rect.top + 1);

  m_pPopupScrollView->SetContentSize(preferred);
  m_pPopup->m_highlighted = m_selection;
  m_pPopup->m_bOpen = true;
  // Start with the selected row in view.
  if (m_selection.IsValid())
  {
    const Rect row = m_pPopup->GetItemRect(m_selection.GetValue());
    m_pPopupScrollView->EnsureVisible(std::make_pair(0, 0), std::make_pair(row.top - 1, row.bottom));
  }
  else
  {
    m_pPopupScrollView->ScrollTo(Point(0, 0));
  }

  // Closing destroys the native window: a later opening makes it anew.
  if (!m_pPopupHost->GetNativeView())
  {
    Native::HostWindowStyle style;
    style.m_bBorderless = true;
    style.m_bResizable = true;
    style.m_bMinimizeBox = true;
    style.m_bZoomBox = true;
    style.m_bCloseBox = true;
    m_pPopupHost->Create(m_pFrame->GetNativeView(), nullptr, String("%1 Popup").Arg(GetName()), rect, false, true,
                         style, !m_bNoDisplayFitting);
    Native::MakePopupWindow(m_pPopupHost.get());
  }
  else
  {
    m_pPopupHost->SetWindowRect(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
  }

  const std::shared_ptr<const bool> alive = m_life.Watch();
  if (Frame* popupFrame = m_pPopupHost->GetFrame())
  {
    popupFrame->ActivateHostWindow();
    popupFrame->SetFocusedWindow(m_pPopup);
  }
  OnPopupOpen();
  if (!*alive || !m_pPopup)
    return;
  m_pPopup->OnOpen();
  m_pPopupHost->BringToFront(true, true);

  Native::HostWindow* host = m_pFrame->GetHostWindow();
  if (host != m_pWatchedHost)
  {
    m_hostDestroyedConnection.disconnect();
    m_pWatchedHost = host;
    if (host)
      m_hostDestroyedConnection = host->m_sigDestroyed.Connect([this](Native::HostWindow*) {
        m_pWatchedHost = nullptr;
        if (m_pPopup)
          m_pPopup->Close();
      });
  }

  m_openPoint = point;
  if (byMouse)
  {
    m_pFrame->SetMouseCapture(this);
    m_pressPoint = point;
    m_bOpenedByPress = true;
  }
  else
  {
    m_pressPoint = Point(0, 0);
    m_bOpenedByPress = false;
  }
  m_bReleaseChooses = false;
  m_bMovedSinceOpen = false;
  Invalidate();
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
  const Rect edit = GetEditableTextRect();
  if (local.x >= edit.left && local.x <= edit.right && local.y >= edit.top && local.y <= edit.bottom)
    SetCursor(Cursor(Cursor::kIBeam));
  else
    ResetCursor();
}

void ComboBox::RunInPlaceEdit()
{
  const Rect edit = GetEditableTextRect();
  const int width = edit.right - edit.left + 1;
  const Point centre(m_canvasPosition.x + edit.left + width / 2,
                     m_canvasPosition.y + edit.top + (edit.bottom - edit.top + 1) / 2);
  String text = GetText();
  const std::shared_ptr<const bool> alive = m_life.Watch();
  const bool accepted =
    Native::RunInlineEditor(m_pFrame, centre, text, checked_value<int>(width), std::vector<uint8_t>(), false, 0);
  if (!*alive || !accepted)
    return;
  m_textEdited.Emit(text);
  if (!*alive)
    return;
  if (m_fMaximum < m_fMinimum)
  {
    for (size_t i = 0; i < m_itemTexts.size(); ++i)
    {
      if (m_itemTexts[i] == text)
      {
        SetSelection(checked_value<unsigned int>(static_cast<unsigned int>(i)));
        return;
      }
    }
    SetSelection(checked_value<unsigned int>());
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
  if (!IsPopupOpen())
    OnKeyPress(kActivateKey, 0, false);
}

ComboBox* NewComboBox(Frame* frame, Window* parent, const String& name, const String& label,
                      Controller::EnumParam* param)
{
  (void)param;
  return new ComboBox(frame, parent, name, label, static_cast<Controller::EnumParam*>(nullptr));
}

} // namespace UI
