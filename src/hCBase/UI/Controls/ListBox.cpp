#include "UI/Controls/ListBox.h"

#include "UI/Controls/ListBoxItem.h"
#include "UI/Controls/ScrollBar.h"
#include "UI/Controls/ScrollView.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Frame.h"
#include "UI/Keyboard.h"
#include "UI/PlatformSupport.h"

#include <algorithm>
#include <climits>

namespace UI {
namespace {

const unsigned int kControlFlag = 0x08;
const unsigned int kShiftFlag = 0x10;
const unsigned int kCommandFlag = 0x20;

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
  // The list places the windows of its rows itself, by index, so the view lays out freely: a stack
  // would measure every row.
  m_pScrollView = new ScrollView(frame, this, String("Scroll View"), ScrollView::kFreeLayout,
                                 ScrollView::kBarNever, ScrollView::kBarAutomatic,
                                 dynamic_cast<ScrollBar*>(horizontalScrollBar),
                                 dynamic_cast<ScrollBar*>(verticalScrollBar));
  const std::weak_ptr<const bool> alive = m_life.Watch();
  m_offsetConnection = m_pScrollView->m_offsetChanged.Connect([this, alive](const Point& offset) {
    if (const std::shared_ptr<const bool> live = alive.lock())
    {
      if (*live)
        OnOffsetChanged(offset);
    }
  });
  SetRect(m_rect.left, m_rect.top, 200, 250);
}

ListBox::~ListBox()
{
  // The scroll view outlives this body: detaching rows may move its offset, which must not reach a
  // list half taken apart.
  m_offsetConnection.disconnect();
  // Rows held elsewhere outlive the list: they must not keep pointing into the scroll view.
  for (size_t i = m_windowRows.size(); i-- > 0;)
    DetachWindow(m_windowRows[i]);
  m_rows.clear();
}

// --- row records and windows ---------------------------------------------------------------------------

const String& ListBox::RowText(size_t index) const
{
  const Row& row = m_rows[index];
  return row.m_pWindow ? row.m_pWindow->m_text : row.m_text;
}

bool ListBox::RowSelected(size_t index) const
{
  const Row& row = m_rows[index];
  return row.m_pWindow ? row.m_pWindow->m_bSelected : row.m_bSelected;
}

void ListBox::SetRowMark(size_t index, bool selected)
{
  Row& row = m_rows[index];
  row.m_bSelected = selected;
  if (row.m_pWindow)
    row.m_pWindow->m_bSelected = selected;
  if (!selected)
    return;
  if (m_markedFirst > m_markedLast)
  {
    m_markedFirst = index;
    m_markedLast = index;
    return;
  }
  m_markedFirst = std::min(m_markedFirst, index);
  m_markedLast = std::max(m_markedLast, index);
}

void ListBox::ClearMarks()
{
  for (size_t i = m_markedFirst; i <= m_markedLast && i < m_rows.size(); ++i)
    m_rows[i].m_bSelected = false;
  m_markedFirst = 1;
  m_markedLast = 0;
  for (unsigned int index : m_windowRows)
  {
    m_rows[index].m_bSelected = false;
    m_rows[index].m_pWindow->m_bSelected = false;
  }
}

ListBoxItem* ListBox::MakeWindow(size_t index, bool keep) const
{
  Row& row = m_rows[index];
  row.m_bKept = row.m_bKept || keep;
  if (row.m_pWindow)
    return row.m_pWindow.get();
  ItemPtr window(new ListBoxItem(m_pFrame, m_pScrollView, String("ListBoxItem %1").Arg(row.m_uSerial), row.m_text,
                                 row.m_nFontIndex, boost::shared_ptr<DIBits>(), m_nRowHeight, row.m_bSelected,
                                 m_textColor, m_selectedTextColor, m_highlightBackgroundColor, m_highlightTextColor,
                                 m_selectedBackgroundColor, m_backgroundColor, m_nInset));
  // The list owns its rows through the shared pointers, never through the window tree.
  window->m_bDeleteWithParent = false;
  window->SetEnabled(row.m_bEnabled);
  window->SetOpacity(row.m_uOpacity);
  window->m_nTextIndent = row.m_nTextIndent;
  const ScrollView& view = *m_pScrollView;
  const int64_t top = static_cast<int64_t>(view.m_borderInset) + static_cast<int64_t>(index) * m_nRowHeight;
  window->SetRect(window->m_rect.left, window->m_rect.top, GetRowWidth(), m_nRowHeight);
  row.m_pWindow = window;
  const auto at = std::lower_bound(m_windowRows.begin(), m_windowRows.end(), static_cast<unsigned int>(index));
  const unsigned int rank = static_cast<unsigned int>(at - m_windowRows.begin());
  m_windowRows.insert(at, static_cast<unsigned int>(index));
  m_pScrollView->InsertItem(rank, window.get(),
                            Point(view.m_borderInset, static_cast<int>(std::min<int64_t>(top, INT32_MAX))), true);
  return window.get();
}

void ListBox::DetachWindow(size_t index) const
{
  Row& row = m_rows[index];
  const auto at = std::lower_bound(m_windowRows.begin(), m_windowRows.end(), static_cast<unsigned int>(index));
  if (at != m_windowRows.end() && *at == index)
    m_windowRows.erase(at);
  if (!row.m_pWindow)
    return;
  ListBoxItem* window = row.m_pWindow.get();
  const checked_value<unsigned int> item =
    m_pScrollView ? m_pScrollView->FindItem(window) : checked_value<unsigned int>();
  if (item.IsValid())
    m_pScrollView->RemoveItemAt(item.GetValue());
  window->Hide();
  if (window->m_pParent)
    window->SetParent(nullptr, nullptr);
}

int ListBox::GetRowWidth() const
{
  const ScrollBar* bar = m_pScrollView->GetVerticalBar();
  return m_pScrollView->GetViewportWidth(bar != nullptr && bar->IsVisible());
}

void ListBox::MarkRowsChanged()
{
  // Until the rows are brought up to date, the list's last invalidation has not been painted: adding
  // a million rows invalidates once.
  if (m_bRowsChanged)
    return;
  m_bRowsChanged = true;
  Invalidate();
}

void ListBox::OnOffsetChanged(const Point& offset)
{
  (void)offset;
  m_bRowsChanged = true;
  SyncRows();
}

void ListBox::SyncRows() const
{
  if (!m_bRowsChanged || m_bSyncing || !m_pScrollView)
    return;
  m_bSyncing = true;
  m_bRowsChanged = false;
  ScrollView& view = *m_pScrollView;
  const int64_t rowHeight = m_nRowHeight;
  const int inset = view.m_borderInset;
  const int height = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(m_rows.size()) * rowHeight, INT32_MAX));
  // The bar shows when the rows are taller than the view; the rows take the width left beside it.
  view.SetContentSize(Size(view.GetContentSize().width, height));
  view.SetContentSize(Size(GetRowWidth(), height));
  const int width = GetRowWidth();

  const int64_t viewHeight = view.GetViewportHeight(false);
  const int64_t offsetY = view.GetOffset().y;
  const size_t first = static_cast<size_t>(std::max<int64_t>(0, (offsetY - inset) / rowHeight));
  const int64_t pastLastShown = (offsetY + viewHeight - 1 - inset) / rowHeight + 1;
  const size_t last =
    static_cast<size_t>(std::max<int64_t>(0, std::min<int64_t>(static_cast<int64_t>(m_rows.size()), pastLastShown)));

  view.m_bLayoutSuspended = true;
  // Windows of rows that left the view go, unless someone asked for them; their state returns to the
  // record.
  for (size_t k = m_windowRows.size(); k-- > 0;)
  {
    const unsigned int index = m_windowRows[k];
    Row& row = m_rows[index];
    if (row.m_bKept || (index >= first && index < last))
      continue;
    row.m_text = row.m_pWindow->m_text;
    row.m_bSelected = row.m_pWindow->m_bSelected;
    row.m_uOpacity = row.m_pWindow->m_uOpacity;
    DetachWindow(index);
    row.m_pWindow.reset();
  }
  for (size_t i = first; i < last; ++i)
    MakeWindow(i, false);
  // Every window at its row's place and the width of the rows.
  const std::vector<ScrollView::Item>& items = view.GetItems();
  for (size_t k = 0; k < m_windowRows.size(); ++k)
  {
    ListBoxItem* window = m_rows[m_windowRows[k]].m_pWindow.get();
    const int64_t top = inset + static_cast<int64_t>(m_windowRows[k]) * rowHeight;
    if (k < items.size() && items[k].m_pWindow == window)
      view.m_items[k].m_position = Point(inset, static_cast<int>(std::min<int64_t>(top, INT32_MAX)));
    if (window->GetWidth() != width || window->GetHeight() != m_nRowHeight)
      window->SetRect(window->m_rect.left, window->m_rect.top, width, m_nRowHeight);
  }
  view.m_bLayoutSuspended = false;
  view.Relayout();
  m_bSyncing = false;
}

ScrollView* ListBox::GetScrollView() const
{
  SyncRows();
  return m_pScrollView;
}

void ListBox::Draw(DrawContext& dc)
{
  SyncRows();
  Window::Draw(dc);
}

// --- rows --------------------------------------------------------------------------------------------

void ListBox::InsertItem(const String& text, boost::shared_ptr<DIBits> icon, checked_value<unsigned int> index)
{
  const size_t count = m_rows.size();
  const size_t n = std::min<size_t>(index.GetValueOr(static_cast<unsigned int>(count)), count);
  if (m_selection.IsValid() && m_selection.GetValue() >= n)
    m_selection = m_selection.GetValue() + 1;
  // The Shift range keeps starting at the row it started at.
  if (m_nAnchor < count && m_nAnchor >= n)
    ++m_nAnchor;
  Row& row = n == count ? m_rows.emplace_back() : *m_rows.emplace(m_rows.begin() + static_cast<std::ptrdiff_t>(n));
  row.m_text = text;
  row.m_uSerial = static_cast<uint32>(count);
  row.m_nFontIndex = m_nFontIndex;
  row.m_bEnabled = m_bEnabled;
  row.m_uOpacity = m_bEnabled ? 255 : 125;
  // The rows after it moved down by one: their windows and marks with them.
  for (unsigned int& w : m_windowRows)
  {
    if (w >= n)
      ++w;
  }
  if (m_markedFirst <= m_markedLast)
  {
    if (m_markedFirst >= n)
      ++m_markedFirst;
    if (m_markedLast >= n)
      ++m_markedLast;
  }
  // An icon is the row's own: it keeps a window.
  if (icon)
    MakeWindow(n, true)->SetIcon(std::move(icon));
  MarkRowsChanged();
}

void ListBox::AddItem(const String& text, checked_value<unsigned int> index)
{
  InsertItem(text, boost::shared_ptr<DIBits>(), index);
}

void ListBox::RemoveItem(unsigned int index)
{
  if (index >= m_rows.size())
    return;
  if (m_selection.IsValid())
  {
    if (m_selection.GetValue() == index)
      m_selection.Reset();
    else if (m_selection.GetValue() > index)
      m_selection = m_selection.GetValue() - 1;
  }
  // Without its row the Shift range starts at the top, as in a new list.
  if (m_nAnchor == index)
    m_nAnchor = 0;
  else if (m_nAnchor > index)
    --m_nAnchor;
  DetachWindow(index);
  m_rows.erase(m_rows.begin() + index);
  for (unsigned int& w : m_windowRows)
  {
    if (w > index)
      --w;
  }
  if (m_markedFirst <= m_markedLast)
  {
    if (m_markedFirst > index)
      --m_markedFirst;
    if (m_markedLast >= index && m_markedLast > 0)
      --m_markedLast;
  }
  MarkRowsChanged();
}

void ListBox::Clear()
{
  for (size_t k = m_windowRows.size(); k-- > 0;)
    DetachWindow(m_windowRows[k]);
  m_windowRows.clear();
  std::vector<Row>().swap(m_rows);
  m_markedFirst = 1;
  m_markedLast = 0;
  m_selection.Reset();
  m_nAnchor = 0;
  MarkRowsChanged();
}

ListBoxItem* ListBox::GetItem(unsigned int index) const
{
  if (index >= m_rows.size())
    return nullptr;
  SyncRows();
  return MakeWindow(index, true);
}

String ListBox::GetItemText(unsigned int index) const
{
  return index < m_rows.size() ? RowText(index) : String("");
}

std::vector<String> ListBox::GetItemTexts() const
{
  std::vector<String> texts;
  texts.reserve(m_rows.size());
  for (size_t i = 0; i < m_rows.size(); ++i)
    texts.push_back(RowText(i));
  return texts;
}

checked_value<unsigned int> ListBox::FindItem(const String& text) const
{
  for (size_t i = 0; i < m_rows.size(); ++i)
  {
    if (RowText(i) == text)
      return checked_value<unsigned int>(static_cast<unsigned int>(i));
  }
  return checked_value<unsigned int>();
}

// --- selection ---------------------------------------------------------------------------------------

void ListBox::Select(unsigned int index, bool scrollIntoView)
{
  if (index >= m_rows.size())
    return;
  m_selection = index;
  if (scrollIntoView)
    ScrollItemIntoView(checked_value<unsigned int>(index));
  ClearMarks();
  SetRowMark(index, true);
  if (m_bDimAfterSelection)
  {
    for (size_t i = 0; i < m_rows.size(); ++i)
    {
      Row& row = m_rows[i];
      row.m_uOpacity = i > index ? 125 : 255;
      if (row.m_pWindow)
        row.m_pWindow->SetOpacity(row.m_uOpacity);
    }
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
  if (!m_selection.IsValid() || m_selection.GetValue() >= m_rows.size())
    return;
  SetRowMark(m_selection.GetValue(), false);
  m_selection.Reset();
  Invalidate();
}

void ListBox::ScrollItemIntoView(checked_value<unsigned int> index)
{
  if (!index.IsValid())
    index = m_selection;
  if (!index.IsValid() || index.GetValue() >= m_rows.size())
    return;
  SyncRows();
  const int inset = m_pScrollView->m_borderInset;
  const int64_t top = inset + static_cast<int64_t>(index.GetValue()) * m_nRowHeight;
  const int64_t bottom = top + m_nRowHeight - 1;
  m_pScrollView->EnsureVisible(std::pair<int, int>(inset, inset + GetRowWidth() - 1),
                               std::pair<int, int>(static_cast<int>(std::min<int64_t>(top, INT32_MAX)),
                                                   static_cast<int>(std::min<int64_t>(bottom, INT32_MAX))));
}

void ListBox::GetSelectedItems(std::vector<ItemPtr>& items) const
{
  std::vector<unsigned int> indices;
  GetSelectedIndices(indices);
  for (unsigned int index : indices)
  {
    GetItem(index);
    items.push_back(m_rows[index].m_pWindow);
  }
}

void ListBox::GetSelectedIndices(std::vector<unsigned int>& indices) const
{
  if (m_bMultipleSelection)
  {
    for (size_t i = 0; i < m_rows.size(); ++i)
    {
      if (RowSelected(i))
        indices.push_back(static_cast<unsigned int>(i));
    }
  }
  else if (m_selection.IsValid() && m_selection.GetValue() < m_rows.size())
  {
    indices.push_back(m_selection.GetValue());
  }
}

bool ListBox::IsItemSelected(unsigned int index) const
{
  return index < m_rows.size() && RowSelected(index);
}

void ListBox::SetItemSelected(unsigned int index, bool selected, bool scrollIntoView, bool notify)
{
  if (index >= m_rows.size())
    return;
  if (m_bMultipleSelection)
  {
    SetRowMark(index, selected);
    m_selection = index;
    m_nAnchor = index;
    if (scrollIntoView)
      ScrollItemIntoView(checked_value<unsigned int>(index));
    if (notify)
    {
      const std::shared_ptr<const bool> alive = m_life.Watch();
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
  if (index >= m_rows.size())
    return;
  Row& row = m_rows[index];
  if (row.m_pWindow)
    row.m_pWindow->SetText(text);
  else
    row.m_text = text;
  Invalidate();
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
  if (index >= m_rows.size())
    return;
  SetRowMark(index, selected);
  Invalidate();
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
  for (Row& row : m_rows)
  {
    row.m_nTextIndent = indent;
    if (row.m_pWindow)
      row.m_pWindow->m_nTextIndent = indent;
  }
  Invalidate();
}

void ListBox::SetInset(int inset)
{
  m_nInset = inset;
  for (unsigned int index : m_windowRows)
    m_rows[index].m_pWindow->m_nInset = inset;
}

void ListBox::SetRowHeight(int height)
{
  if (height < 1)
    return;
  m_nRowHeight = height;
  m_bRowsChanged = true;
  SyncRows();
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
  for (unsigned int index : m_windowRows)
    m_rows[index].m_pWindow->SetColors(textColor, selectedTextColor, highlightBackgroundColor,
                                       selectedBackgroundColor, backgroundColor, highlightTextColor);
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
  MarkRowsChanged();
  SyncRows();
}

int ListBox::GetVerticalScrollBarPolicy() const
{
  return m_pScrollView->m_vBarPolicy;
}

bool ListBox::IsVerticalScrollBarVisible() const
{
  SyncRows();
  const ScrollBar* bar = m_pScrollView->GetVerticalBar();
  return bar != nullptr && bar->IsVisible();
}

// --- hit test and geometry ----------------------------------------------------------------------------

Rect ListBox::GetRowRect(unsigned int index) const
{
  SyncRows();
  const ScrollView& view = *m_pScrollView;
  const int64_t left = static_cast<int64_t>(view.m_canvasPosition.x) - m_canvasPosition.x + view.m_borderInset;
  const int64_t top = static_cast<int64_t>(view.m_canvasPosition.y) - m_canvasPosition.y + view.m_borderInset +
                      static_cast<int64_t>(index) * m_nRowHeight - view.GetOffset().y;
  auto clamp = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
  return Rect(clamp(left), clamp(left + GetRowWidth() - 1), clamp(top), clamp(top + m_nRowHeight - 1));
}

Rect ListBox::GetItemRect(unsigned int index) const
{
  if (index >= m_rows.size())
    return Rect(0, -1, 0, -1);
  // Every row lies at its index's pitch from the top of the content, so one out of view (and without a
  // window) is placed all the same.
  return GetRowRect(index);
}

checked_value<unsigned int> ListBox::ItemAtPoint(const Point& local) const
{
  if (m_rows.empty())
    return checked_value<unsigned int>();
  SyncRows();
  // Rows lie at equal pitch, so the row under the point follows from its height; it is hit only where
  // the view shows it.
  const ScrollView& view = *m_pScrollView;
  const int64_t x = static_cast<int64_t>(local.x) + m_canvasPosition.x - view.m_canvasPosition.x - view.m_borderInset;
  const int64_t y = static_cast<int64_t>(local.y) + m_canvasPosition.y - view.m_canvasPosition.y - view.m_borderInset;
  if (x < 0 || x >= GetRowWidth() || y < 0 || y >= view.GetViewportHeight(false) || !view.IsVisible())
    return checked_value<unsigned int>();
  const int64_t index = (y + view.GetOffset().y) / m_nRowHeight;
  if (index >= static_cast<int64_t>(m_rows.size()))
    return checked_value<unsigned int>();
  const Row& row = m_rows[static_cast<size_t>(index)];
  if (row.m_pWindow && !row.m_pWindow->IsVisible())
    return checked_value<unsigned int>();
  return checked_value<unsigned int>(static_cast<unsigned int>(index));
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
  MarkRowsChanged();
}

// --- input -----------------------------------------------------------------------------------------------

void ListBox::MarkRange(unsigned int from, unsigned int to)
{
  ClearMarks();
  const size_t hi = std::min<size_t>(std::max(from, to), m_rows.size() - 1);
  for (size_t i = std::min(from, to); i <= hi; ++i)
    SetRowMark(i, true);
}

bool ListBox::OnLeftDown(const Point& local, unsigned int flags)
{
  (void)flags;
  if (m_rows.empty())
    return false;
  const std::shared_ptr<const bool> alive = m_life.Watch();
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
      SetRowMark(c, !RowSelected(c));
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
  const std::shared_ptr<const bool> alive = m_life.Watch();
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
  if (m_rows.empty() || key < Keyboard::kKeyPageUp || key > Keyboard::kKeyDown)
    return false;
  const int64_t last = static_cast<int64_t>(m_rows.size()) - 1;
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
    const std::shared_ptr<const bool> alive = m_life.Watch();
    m_selectionChanged.Emit(m_selection);
    if (!*alive)
      return true;
  }
  Invalidate();
  return true;
}

void ListBox::ClickItem(unsigned int index)
{
  if (index >= m_rows.size())
    return;
  // A row out of view has no place on the screen; bring it in first so that the click lands on it.
  ScrollItemIntoView(checked_value<unsigned int>(index));
  const Rect r = GetRowRect(index);
  const Point centre(r.left + (r.right - r.left + 1) / 2, r.top + (r.bottom - r.top + 1) / 2);
  const std::shared_ptr<const bool> alive = m_life.Watch();
  OnLeftDown(centre, 0);
  if (*alive)
    OnLeftUp(centre, 0);
}

void ListBox::EditItem(checked_value<unsigned int> index)
{
  if (m_rows.empty())
    return;
  if (!index.IsValid())
    index = m_selection;
  if (!index.IsValid() || index.GetValue() >= m_rows.size())
    return;
  const unsigned int i = index.GetValue();
  ScrollItemIntoView(index);
  Invalidate();
  const Rect r = GetRowRect(i);
  const Point centre(r.left + (r.right - r.left + 1) / 2 + m_canvasPosition.x,
                     r.top + (r.bottom - r.top + 1) / 2 + m_canvasPosition.y);
  // The row may go while the editor runs its own loop; its window, kept, tells whether it is still there.
  MakeWindow(i, true);
  const ItemPtr held = m_rows[i].m_pWindow;
  const String oldText = held->m_text;
  String text = oldText;
  const std::shared_ptr<const bool> alive = m_life.Watch();
  const bool accepted = Native::RunInlineEditor(m_pFrame, centre, text, checked_value<int>(GetWidth()),
                                                m_editRefusedChars, false, 0);
  if (!*alive)
    return;
  const bool changed = accepted && text != oldText && i < m_rows.size() && m_rows[i].m_pWindow == held;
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
