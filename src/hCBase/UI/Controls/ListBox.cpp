#include "UI/Controls/ListBox.h"

#include "UI/Controls/ListBoxItem.h"
#include "UI/Controls/ScrollBar.h"
#include "UI/Controls/ScrollView.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Frame.h"
#include "UI/Keyboard.h"
#include "UI/PlatformSupport.h"

#include <algorithm>

namespace UI {
namespace {

const unsigned int kControlFlag = 0x08;
const unsigned int kShiftFlag = 0x10;
const unsigned int kCommandFlag = 0x20;

bool Contains(const Rect& rect, const Point& point)
{
  return point.x >= rect.left && point.x <= rect.right && point.y >= rect.top && point.y <= rect.bottom;
}

} // namespace

ListBox::ListBox(Frame* frame, Window* parent, const String& name, checked_value<uint32> textColor,
                 checked_value<uint32> selectedTextColor, checked_value<uint32> highlightBackgroundColor,
                 checked_value<uint32> selectedBackgroundColor, Window* horizontalScrollBar,
                 Window* verticalScrollBar, checked_value<uint32> backgroundColor,
                 checked_value<uint32> highlightTextColor)
  : Window(frame, parent, name)
  , m_textColor(textColor)
  , m_selectedTextColor(selectedTextColor)
  , m_highlightBackgroundColor(highlightBackgroundColor)
  , m_highlightTextColor(highlightTextColor)
  , m_selectedBackgroundColor(selectedBackgroundColor)
  , m_backgroundColor(backgroundColor)
{
  m_pScrollView = new ScrollView(frame, this, String("Scroll View"), ScrollView::kVerticalStack,
                                 ScrollView::kBarNever, ScrollView::kBarAutomatic,
                                 dynamic_cast<ScrollBar*>(horizontalScrollBar),
                                 dynamic_cast<ScrollBar*>(verticalScrollBar));
  SetRect(m_rect.left, m_rect.top, 200, 250);
}

ListBox::~ListBox()
{
  *m_pAlive = false;
  // Rows held elsewhere outlive the list: they must not keep pointing into the scroll view.
  for (unsigned int i = static_cast<unsigned int>(m_items.size()); i-- > 0;)
    DetachRow(i);
  m_items.clear();
}

// --- rows --------------------------------------------------------------------------------------------

void ListBox::InsertItem(const String& text, boost::shared_ptr<DIBits> icon, checked_value<unsigned int> index)
{
  const unsigned int count = static_cast<unsigned int>(m_items.size());
  const unsigned int n = std::min(index.GetValueOr(count), count);
  if (m_selection.IsValid() && m_selection.GetValue() >= n)
    m_selection = m_selection.GetValue() + 1;
  ItemPtr row(new ListBoxItem(m_pFrame, m_pScrollView, String("ListBoxItem %1").Arg(count), text, m_nFontIndex,
                              std::move(icon), m_nRowHeight, false, m_textColor, m_selectedTextColor,
                              m_highlightBackgroundColor, m_highlightTextColor, m_selectedBackgroundColor,
                              m_backgroundColor, m_nInset));
  // The list owns its rows through the shared pointers, never through the window tree.
  row->m_bDeleteWithParent = false;
  row->SetEnabled(m_bEnabled);
  m_items.insert(m_items.begin() + n, row);
  m_pScrollView->InsertStackedItem(n, row.get());
  Invalidate();
}

void ListBox::AddItem(const String& text, checked_value<unsigned int> index)
{
  InsertItem(text, boost::shared_ptr<DIBits>(), index);
}

void ListBox::DetachRow(unsigned int index)
{
  ListBoxItem* row = m_items[index].get();
  const checked_value<unsigned int> at = m_pScrollView ? m_pScrollView->FindItem(row) : checked_value<unsigned int>();
  if (at.IsValid())
    m_pScrollView->RemoveItemAt(at.GetValue());
  row->Hide();
  if (row->m_pParent)
    row->SetParent(nullptr, nullptr);
}

void ListBox::RemoveItem(unsigned int index)
{
  if (index >= m_items.size())
    return;
  if (m_selection.IsValid())
  {
    if (m_selection.GetValue() == index)
      m_selection.Reset();
    else if (m_selection.GetValue() > index)
      m_selection = m_selection.GetValue() - 1;
  }
  DetachRow(index);
  m_items.erase(m_items.begin() + index);
  Invalidate();
}

void ListBox::Clear()
{
  for (unsigned int i = static_cast<unsigned int>(m_items.size()); i-- > 0;)
    DetachRow(i);
  m_items.clear();
  m_selection.Reset();
  Invalidate();
}

ListBoxItem* ListBox::GetItem(unsigned int index) const
{
  return index < m_items.size() ? m_items[index].get() : nullptr;
}

String ListBox::GetItemText(unsigned int index) const
{
  return index < m_items.size() ? m_items[index]->m_text : String("");
}

std::vector<String> ListBox::GetItemTexts() const
{
  std::vector<String> texts;
  texts.reserve(m_items.size());
  for (const ItemPtr& row : m_items)
    texts.push_back(row->m_text);
  return texts;
}

checked_value<unsigned int> ListBox::FindItem(const String& text) const
{
  for (size_t i = 0; i < m_items.size(); ++i)
  {
    if (m_items[i]->m_text == text)
      return checked_value<unsigned int>(static_cast<unsigned int>(i));
  }
  return checked_value<unsigned int>();
}

// --- selection ---------------------------------------------------------------------------------------

void ListBox::Select(unsigned int index, bool scrollIntoView)
{
  m_selection = index;
  if (!m_items.empty() && scrollIntoView)
    ScrollItemIntoView(checked_value<unsigned int>(index));
  for (size_t i = 0; i < m_items.size(); ++i)
  {
    m_items[i]->m_bSelected = (i == index);
    if (m_bDimAfterSelection)
      m_items[i]->SetOpacity(i > index ? 125 : 255);
  }
  Invalidate();
}

void ListBox::SelectItemByText(const String& text, bool scrollIntoView)
{
  const checked_value<unsigned int> index = FindItem(text);
  if (index.IsValid())
    Select(index.GetValue(), scrollIntoView);
}

void ListBox::Deselect()
{
  if (!m_selection.IsValid() || m_selection.GetValue() >= m_items.size())
    return;
  m_items[m_selection.GetValue()]->m_bSelected = false;
  m_selection.Reset();
  Invalidate();
}

void ListBox::ScrollItemIntoView(checked_value<unsigned int> index)
{
  if (!index.IsValid())
    index = m_selection;
  if (!index.IsValid() || index.GetValue() >= m_items.size())
    return;
  m_pScrollView->ScrollToWindow(m_items[index.GetValue()].get());
}

void ListBox::GetSelectedItems(std::vector<ItemPtr>& items) const
{
  if (m_bMultipleSelection)
  {
    for (const ItemPtr& row : m_items)
    {
      if (row->m_bSelected)
        items.push_back(row);
    }
  }
  else if (m_selection.IsValid() && m_selection.GetValue() < m_items.size())
  {
    items.push_back(m_items[m_selection.GetValue()]);
  }
}

void ListBox::GetSelectedIndices(std::vector<unsigned int>& indices) const
{
  if (m_bMultipleSelection)
  {
    for (size_t i = 0; i < m_items.size(); ++i)
    {
      if (m_items[i]->m_bSelected)
        indices.push_back(static_cast<unsigned int>(i));
    }
  }
  else if (m_selection.IsValid() && m_selection.GetValue() < m_items.size())
  {
    indices.push_back(m_selection.GetValue());
  }
}

bool ListBox::IsItemSelected(unsigned int index) const
{
  return index < m_items.size() && m_items[index]->m_bSelected;
}

void ListBox::SetItemSelected(unsigned int index, bool selected, bool scrollIntoView, bool notify)
{
  if (index >= m_items.size())
    return;
  if (m_bMultipleSelection)
  {
    m_items[index]->m_bSelected = selected;
    m_selection = index;
    m_nAnchor = index;
    if (scrollIntoView)
      ScrollItemIntoView(checked_value<unsigned int>(index));
    if (notify)
    {
      const std::shared_ptr<bool> alive = m_pAlive;
      m_selectionChanged.Emit(m_selection);
      if (!*alive)
        return;
    }
  }
  Invalidate();
}

// --- per-row setters -----------------------------------------------------------------------------------

void ListBox::SetItemText(unsigned int index, const String& text)
{
  if (ListBoxItem* row = GetItem(index))
  {
    row->SetText(text);
    Invalidate();
  }
}

void ListBox::SetItemIcon(unsigned int index, boost::shared_ptr<DIBits> icon)
{
  if (ListBoxItem* row = GetItem(index))
  {
    row->SetIcon(std::move(icon));
    Invalidate();
  }
}

void ListBox::SetItemToolTip(unsigned int index, const String& toolTip)
{
  if (ListBoxItem* row = GetItem(index))
  {
    row->m_toolTipText = toolTip;
    row->m_bToolTipSet = true;
  }
}

void ListBox::SetItemFont(unsigned int index, int fontIndex)
{
  if (ListBoxItem* row = GetItem(index))
  {
    row->m_nFontIndex = fontIndex;
    Invalidate();
  }
}

void ListBox::SetItemSelectedFlag(unsigned int index, bool selected)
{
  if (ListBoxItem* row = GetItem(index))
  {
    row->m_bSelected = selected;
    Invalidate();
  }
}

void ListBox::SetItemHighlighted(unsigned int index, bool highlighted)
{
  if (ListBoxItem* row = GetItem(index))
  {
    row->m_bHighlighted = highlighted;
    Invalidate();
  }
}

void ListBox::SetItemTextIndent(unsigned int index, int indent)
{
  if (ListBoxItem* row = GetItem(index))
  {
    row->m_nTextIndent = indent;
    Invalidate();
  }
}

void ListBox::SetItemSwatch(unsigned int index, checked_value<uint32> color)
{
  if (ListBoxItem* row = GetItem(index))
  {
    row->m_swatchColor = color;
    Invalidate();
  }
}

void ListBox::SetItemNumber(unsigned int index, checked_value<int> number)
{
  if (ListBoxItem* row = GetItem(index))
  {
    row->m_number = number;
    Invalidate();
  }
}

// --- setters for all rows ----------------------------------------------------------------------------

void ListBox::SetTextIndent(int indent)
{
  for (const ItemPtr& row : m_items)
    row->m_nTextIndent = indent;
  Invalidate();
}

void ListBox::SetInset(int inset)
{
  m_nInset = inset;
  for (const ItemPtr& row : m_items)
    row->m_nInset = inset;
}

void ListBox::SetRowHeight(int height)
{
  if (height < 1)
    return;
  m_nRowHeight = height;
  for (const ItemPtr& row : m_items)
    row->SetRect(row->m_rect.left, row->m_rect.top, row->GetWidth(), height);
  m_pScrollView->Relayout();
}

void ListBox::SetColors(checked_value<uint32> textColor, checked_value<uint32> selectedTextColor,
                        checked_value<uint32> highlightBackgroundColor, checked_value<uint32> selectedBackgroundColor,
                        checked_value<uint32> backgroundColor, checked_value<uint32> highlightTextColor)
{
  m_textColor = textColor;
  m_selectedTextColor = selectedTextColor;
  m_highlightBackgroundColor = highlightBackgroundColor;
  m_selectedBackgroundColor = selectedBackgroundColor;
  m_backgroundColor = backgroundColor;
  m_highlightTextColor = highlightTextColor;
  for (const ItemPtr& row : m_items)
    row->SetColors(textColor, selectedTextColor, highlightBackgroundColor, selectedBackgroundColor, backgroundColor,
                   highlightTextColor);
}

void ListBox::SetDimAfterSelection(bool dim)
{
  if (dim == m_bDimAfterSelection)
    return;
  m_bDimAfterSelection = dim;
  Invalidate();
}

void ListBox::SetItemWheelEnabled(bool enabled)
{
  m_bItemWheel = enabled;
  m_pScrollView->m_bIgnoreControlShiftWheel = enabled;
}

void ListBox::SetVerticalScrollBarPolicy(int policy)
{
  if (policy == m_pScrollView->m_vBarPolicy)
    return;
  m_pScrollView->SetVerticalBarPolicy(policy);
  Invalidate();
}

int ListBox::GetVerticalScrollBarPolicy() const
{
  return m_pScrollView->m_vBarPolicy;
}

bool ListBox::IsVerticalScrollBarVisible() const
{
  const ScrollBar* bar = m_pScrollView->GetVerticalBar();
  return bar != nullptr && bar->IsVisible();
}

// --- hit test and geometry ----------------------------------------------------------------------------

Rect ListBox::GetRowRect(unsigned int index) const
{
  const Rect canvas = m_items[index]->GetCanvasRect();
  return Rect(canvas.left - m_canvasPosition.x, canvas.right - m_canvasPosition.x, canvas.top - m_canvasPosition.y,
              canvas.bottom - m_canvasPosition.y);
}

Rect ListBox::GetItemRect(unsigned int index) const
{
  if (index >= m_items.size())
    return Rect(0, -1, 0, -1);
  // The scroll view places only the rows in view; every row lies at its index's pitch from the top of
  // the content, so that one is placed without its window.
  const Point view(m_pScrollView->m_canvasPosition.x - m_canvasPosition.x,
                   m_pScrollView->m_canvasPosition.y - m_canvasPosition.y);
  const int64_t inset = m_pScrollView->m_borderInset;
  const int64_t left = view.x + inset - m_pScrollView->GetOffset().x;
  const int64_t top = view.y + inset - m_pScrollView->GetOffset().y + static_cast<int64_t>(index) * m_nRowHeight;
  const auto clamp = [](int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); };
  return Rect(clamp(left), clamp(left + m_items[index]->GetWidth() - 1), clamp(top), clamp(top + m_nRowHeight - 1));
}

checked_value<unsigned int> ListBox::ItemAtPoint(const Point& local) const
{
  if (m_items.empty())
    return checked_value<unsigned int>();
  const Point canvas(local.x + m_canvasPosition.x, local.y + m_canvasPosition.y);
  // Rows are stacked at equal pitch, so the row under the point is found by its index; only the rows
  // around that guess need their rectangles checked (the border may shift the stack by a pixel).
  const ListBoxItem* first = m_items.front().get();
  const int64_t contentY =
    static_cast<int64_t>(canvas.y) - m_pScrollView->m_canvasPosition.y - m_pScrollView->m_borderInset +
    m_pScrollView->GetOffset().y;
  const int64_t guess = contentY / std::max(first->GetHeight(), 1);
  for (int64_t i = std::max<int64_t>(guess - 1, 0); i <= guess + 1 && i < static_cast<int64_t>(m_items.size()); ++i)
  {
    const ListBoxItem* row = m_items[static_cast<size_t>(i)].get();
    if (row->IsVisible() && Contains(row->GetCanvasRect(), canvas))
      return checked_value<unsigned int>(static_cast<unsigned int>(i));
  }
  return checked_value<unsigned int>();
}

Rect ListBox::GetItemsRect()
{
  return Rect(0, GetWidth() - 1, 0, GetHeight() - 1);
}

String ListBox::GetBoundParameterName()
{
  return String("");
}

void ListBox::OnRectChanged()
{
  if (!m_pScrollView)
    return;
  const Rect r = GetItemsRect();
  m_pScrollView->SetRect(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
}

// --- input -----------------------------------------------------------------------------------------------

void ListBox::MarkRange(unsigned int from, unsigned int to)
{
  const unsigned int lo = std::min(from, to);
  const unsigned int hi = std::max(from, to);
  for (size_t i = 0; i < m_items.size(); ++i)
    m_items[i]->m_bSelected = (i >= lo && i <= hi);
}

bool ListBox::OnLeftDown(const Point& local, unsigned int flags)
{
  (void)flags;
  if (m_items.empty())
    return false;
  const std::shared_ptr<bool> alive = m_pAlive;
  if (m_bFocusOnClick)
    SetFocus();
  if (!*alive)
    return true;
  if (m_bShiftClickSignal && Keyboard::IsShiftDown())
  {
    m_shiftClicked.Emit();
    return true;
  }
  if (m_bOptionClickSignal && Keyboard::IsAltDown())
  {
    m_optionClicked.Emit();
    return true;
  }
  if (m_bScrollOnly)
    return true;

  const checked_value<unsigned int> hit = ItemAtPoint(local);
  bool notify = false;
  if (hit.IsValid())
  {
    const unsigned int c = hit.GetValue();
    if (m_bMultipleSelection && Keyboard::IsCommandDown())
    {
      m_items[c]->m_bSelected = !m_items[c]->m_bSelected;
      m_selection = c;
      m_nAnchor = c;
      ScrollItemIntoView(checked_value<unsigned int>(c));
      notify = true;
    }
    else if (m_bMultipleSelection && Keyboard::IsShiftDown())
    {
      MarkRange(m_nAnchor, c);
      m_selection = c;
      ScrollItemIntoView(checked_value<unsigned int>(c));
      notify = true;
    }
    else
    {
      const bool changes = !m_selection.IsValid() || m_selection.GetValue() != c;
      // A plain click in multiple selection leaves only the clicked row marked, also when it was the
      // current row already.
      if (changes || m_bMultipleSelection)
      {
        Select(c, true);
        m_nAnchor = c;
      }
      if (changes || m_bReselectNotifies)
      {
        ScrollItemIntoView();
        notify = true;
      }
    }
  }
  if (notify)
  {
    m_selectionChanged.Emit(m_selection);
    if (!*alive)
      return true;
  }
  Invalidate();
  return true;
}

bool ListBox::OnLeftUp(const Point& local, unsigned int flags)
{
  (void)local;
  (void)flags;
  if (m_pFrame && m_pFrame->GetMouseCapture() == this)
    m_pFrame->ReleaseMouseCapture();
  Invalidate();
  return true;
}

bool ListBox::OnLeftDblClk(const Point& local, unsigned int flags)
{
  if (m_bScrollOnly)
    return true;
  const checked_value<unsigned int> hit = ItemAtPoint(local);
  if ((m_bMultipleSelection && (flags & (kControlFlag | kShiftFlag | kCommandFlag)) != 0) ||
      !m_bDoubleClickActivates || !hit.IsValid())
    return OnLeftDown(local, flags);
  const std::shared_ptr<bool> alive = m_pAlive;
  m_itemActivated.Emit(hit.GetValue());
  if (*alive)
    Invalidate();
  return true;
}

bool ListBox::OnMouseMove(const Point& local, unsigned int flags)
{
  (void)local;
  (void)flags;
  return false;
}

bool ListBox::OnMouseWheel(const Point& local, int delta, unsigned int flags)
{
  if (!m_bItemWheel || (flags & kControlFlag) == 0 || (flags & kShiftFlag) == 0)
    return false;
  const checked_value<unsigned int> hit = ItemAtPoint(local);
  if (hit.IsValid() && hit.GetValue() != 0)
    m_itemWheel.Emit(hit.GetValue(), static_cast<float>(delta) / 120.0f);
  return true;
}

bool ListBox::OnKeyPress(unsigned int key, unsigned int flags, bool repeat)
{
  (void)flags;
  (void)repeat;
  if (m_items.empty() || key < Keyboard::kKeyPageUp || key > Keyboard::kKeyDown)
    return false;
  const int64_t last = static_cast<int64_t>(m_items.size()) - 1;
  const int64_t page = GetHeight() / m_nRowHeight;
  const int64_t offsetY = m_pScrollView->GetOffset().y;
  int64_t step = 0;
  switch (key)
  {
  case Keyboard::kKeyPageUp: step = -page; break;
  case Keyboard::kKeyPageDown: step = page; break;
  case Keyboard::kKeyEnd:
    step = m_selection.IsValid() ? last - static_cast<int64_t>(m_selection.GetValue())
                                 : (m_pScrollView->GetContentSize().height - offsetY) / m_nRowHeight;
    break;
  case Keyboard::kKeyHome:
    step = m_selection.IsValid() ? -static_cast<int64_t>(m_selection.GetValue()) : -offsetY / m_nRowHeight;
    break;
  case Keyboard::kKeyLeft:
  case Keyboard::kKeyUp: step = -1; break;
  default: step = 1; break;
  }

  if (m_bScrollOnly)
  {
    m_pScrollView->ScrollBy(0, static_cast<int>(std::clamp<int64_t>(step * m_nRowHeight, INT32_MIN, INT32_MAX)));
    Invalidate();
    return true;
  }

  const checked_value<unsigned int> before = m_selection;
  if (!m_selection.IsValid())
  {
    Select(0, true);
  }
  else
  {
    const unsigned int e =
      static_cast<unsigned int>(std::clamp<int64_t>(static_cast<int64_t>(m_selection.GetValue()) + step, 0, last));
    if (m_bMultipleSelection && Keyboard::IsShiftDown())
    {
      MarkRange(m_nAnchor, e);
      m_selection = e;
    }
    else
    {
      Select(e, true);
      m_nAnchor = e;
    }
  }
  ScrollItemIntoView();
  if (before.IsValid() != m_selection.IsValid() || before.GetValueOr(0) != m_selection.GetValueOr(0))
  {
    const std::shared_ptr<bool> alive = m_pAlive;
    m_selectionChanged.Emit(m_selection);
    if (!*alive)
      return true;
  }
  Invalidate();
  return true;
}

void ListBox::ClickItem(unsigned int index)
{
  if (index >= m_items.size())
    return;
  // A row out of view has no place on the screen; bring it in first so that the click lands on it.
  ScrollItemIntoView(checked_value<unsigned int>(index));
  const Rect r = GetRowRect(index);
  const Point centre(r.left + (r.right - r.left + 1) / 2, r.top + (r.bottom - r.top + 1) / 2);
  const std::shared_ptr<bool> alive = m_pAlive;
  OnLeftDown(centre, 0);
  if (*alive)
    OnLeftUp(centre, 0);
}

void ListBox::EditItem(checked_value<unsigned int> index)
{
  if (m_items.empty())
    return;
  if (!index.IsValid())
    index = m_selection;
  if (!index.IsValid() || index.GetValue() >= m_items.size())
    return;
  const unsigned int i = index.GetValue();
  ScrollItemIntoView(index);
  Invalidate();
  const Rect r = GetRowRect(i);
  const Point centre(r.left + (r.right - r.left + 1) / 2 + m_canvasPosition.x,
                     r.top + (r.bottom - r.top + 1) / 2 + m_canvasPosition.y);
  // The row may go while the editor runs its own loop; the shared pointer keeps it for the comparison.
  const ItemPtr row = m_items[i];
  const String oldText = row->m_text;
  String text = oldText;
  const std::shared_ptr<bool> alive = m_pAlive;
  const bool accepted = Native::RunInlineEditor(m_pFrame, centre, text, checked_value<int>(GetWidth()),
                                                m_editRefusedChars, false, 0);
  if (!*alive)
    return;
  const bool changed = accepted && text != oldText && i < m_items.size() && m_items[i] == row;
  if (changed)
    SetItemText(i, text);
  if (m_bFocusOnClick)
    SetFocus();
  if (!*alive)
    return;
  if (changed)
  {
    m_itemTextEdited.Emit(i, oldText);
    if (!*alive)
      return;
  }
  Invalidate();
}

} // namespace UI
