/*
 * Keeps a record for every row and makes windows only for rows in view or asked for. Edits change
 * the records and shift m_windowRows; the caller then notes the change with MarkChanged, and Sync
 * later brings the scroll view up to date. Entry k of m_windowRows belongs to item k of the scroll
 * view, so both must change together and stay ascending. The scroll view must be set before a
 * window is made.
 */
#include "UI/Controls/ListBoxRowCache.h"

#include "UI/Controls/ListBox.h"
#include "UI/Controls/ListBoxItem.h"
#include "UI/Controls/ListBoxSelection.h"
#include "UI/Controls/ScrollBar.h"
#include "UI/Controls/ScrollView.h"
#include "UI/Drawing/DIBits.h"

#include <algorithm>
#include <climits>

namespace UI {

ListBoxRowCache::ListBoxRowCache(const ListBox& list, const ListBoxSelection& selection)
  : m_list(list)
  , m_selection(selection)
{
}

ListBoxRowCache::~ListBoxRowCache() = default;

// While a window exists its text is the valid one, and the record's copy may be stale until Sync
// writes it back.
const String& ListBoxRowCache::GetText(size_t index) const
{
  const Row& row = m_rows[index];
  return row.m_pWindow ? row.m_pWindow->m_text : row.m_text;
}

void ListBoxRowCache::SetText(size_t index, const String& text)
{
  Row& row = m_rows[index];
  if (row.m_pWindow)
    row.m_pWindow->SetText(text);
  else
    row.m_text = text;
}

void ListBoxRowCache::Insert(size_t index, const String& text, int fontIndex, bool enabled)
{
  const size_t count = m_rows.size();
  Row& row =
    index == count ? m_rows.emplace_back() : *m_rows.emplace(m_rows.begin() + static_cast<std::ptrdiff_t>(index));
  row.m_text = text;
  // The serial is the row count before the insertion, not the position: a row put at the top of
  // three is named with 3. It stays with the row when others move.
  row.m_uSerial = static_cast<uint32>(count);
  row.m_nFontIndex = fontIndex;
  row.m_bEnabled = enabled;
  // The same pair of values as in ListBoxItem::SetEnabled, held here because the row has no window
  // yet.
  row.m_uOpacity = enabled ? 255 : 125;
  // The rows after it moved down by one: their windows with them.
  for (unsigned int& w : m_windowRows)
  {
    if (w >= index)
      ++w;
  }
}

void ListBoxRowCache::Remove(size_t index)
{
  // Must come before the erase, while the index still names this row. It also takes the index out
  // of m_windowRows, so the loop below only has to move later ones: 2, 5, 7 without row 5 becomes
  // 2, 6.
  DetachWindow(index);
  m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(index));
  for (unsigned int& w : m_windowRows)
  {
    if (w > index)
      --w;
  }
}

void ListBoxRowCache::Clear()
{
  // Backwards, because DetachWindow erases the entry just visited.
  for (size_t k = m_windowRows.size(); k-- > 0;)
    DetachWindow(m_windowRows[k]);
  m_windowRows.clear();
  // Swapping with an empty vector releases the storage too, which a plain clear would retain.
  std::vector<Row>().swap(m_rows);
}

ListBoxItem* ListBoxRowCache::MakeWindow(size_t index, bool keep)
{
  Row& row = m_rows[index];
  // Once set, the flag stays: a later call from Sync with keep false does not undo it.
  row.m_bKept = row.m_bKept || keep;
  if (row.m_pWindow)
    return row.m_pWindow.get();
  const int rowHeight = m_list.GetRowHeight();
  ItemPtr window(new ListBoxItem(m_list.GetFrame(), m_pScrollView, String("ListBoxItem %1").Arg(row.m_uSerial),
                                 row.m_text, row.m_nFontIndex, boost::shared_ptr<DIBits>(), rowHeight,
                                 m_selection.IsMarked(index), m_list.m_textColor, m_list.m_selectedTextColor,
                                 m_list.m_highlightBackgroundColor, m_list.m_highlightTextColor,
                                 m_list.m_selectedBackgroundColor, m_list.m_backgroundColor, m_list.m_nInset));
  // The list owns its rows through the shared pointers, never through the window tree.
  window->m_bDeleteWithParent = false;
  window->SetEnabled(row.m_bEnabled);
  // After SetEnabled, which sets an opacity of its own that would otherwise replace the row's.
  window->SetOpacity(row.m_uOpacity);
  window->m_nTextIndent = row.m_nTextIndent;
  const ScrollView& view = *m_pScrollView;
  // Computed in 64 bits, since index times height can exceed an int: row 120,000,000 at height 18
  // lies at 2,160,000,000. The position is clamped when it is handed over.
  const int64_t top = static_cast<int64_t>(view.m_borderInset) + static_cast<int64_t>(index) * rowHeight;
  window->SetRect(window->m_rect.left, window->m_rect.top, GetRowWidth(), rowHeight);
  row.m_pWindow = window;
  const auto at = std::lower_bound(m_windowRows.begin(), m_windowRows.end(), static_cast<unsigned int>(index));
  // The number of windows above this one is its place among the view's items: with windows for
  // rows 2 and 5, row 4 gets rank 1.
  const unsigned int rank = static_cast<unsigned int>(at - m_windowRows.begin());
  m_windowRows.insert(at, static_cast<unsigned int>(index));
  m_pScrollView->InsertItem(rank, window.get(),
                            Point(view.m_borderInset, static_cast<int>(std::min<int64_t>(top, INT32_MAX))), true);
  return window.get();
}

// Leaves row.m_pWindow set, so the window is still alive throughout; the caller drops that share
// by resetting it or by erasing the record.
void ListBoxRowCache::DetachWindow(size_t index)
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
  // Someone else may still hold the window, so it is hidden and unparented instead of relying on
  // its destruction.
  window->Hide();
  if (window->m_pParent)
    window->SetParent(nullptr, nullptr);
}

void ListBoxRowCache::SetOpacity(size_t index, uint8 opacity)
{
  Row& row = m_rows[index];
  row.m_uOpacity = opacity;
  if (row.m_pWindow)
    row.m_pWindow->SetOpacity(opacity);
}

void ListBoxRowCache::SetTextIndent(int indent)
{
  // Every record takes the indent, so that windows made later start with it as well.
  for (Row& row : m_rows)
  {
    row.m_nTextIndent = indent;
    if (row.m_pWindow)
      row.m_pWindow->m_nTextIndent = indent;
  }
}

void ListBoxRowCache::ShowMarks()
{
  // Rows without a window need nothing here: MakeWindow reads their mark when it creates one.
  for (unsigned int index : m_windowRows)
    m_rows[index].m_pWindow->m_bSelected = m_selection.IsMarked(index);
}

int ListBoxRowCache::GetRowWidth() const
{
  const ScrollBar* bar = m_pScrollView->GetVerticalBar();
  return m_pScrollView->GetViewportWidth(bar != nullptr && bar->IsVisible());
}

// Three changes in a row return true, false, false, so a caller can react once for the whole
// batch.
bool ListBoxRowCache::MarkChanged()
{
  if (m_bChanged)
    return false;
  m_bChanged = true;
  return true;
}

void ListBoxRowCache::Sync()
{
  if (!m_bChanged || m_bSyncing || !m_pScrollView)
    return;
  m_bSyncing = true;
  // Cleared before the work, so a change noted while syncing is left for the next call; a nested
  // Sync returns at once because of m_bSyncing.
  m_bChanged = false;
  ScrollView& view = *m_pScrollView;
  const int rowHeight = m_list.GetRowHeight();
  const int inset = view.m_borderInset;
  const int height =
    static_cast<int>(std::min<int64_t>(static_cast<int64_t>(m_rows.size()) * rowHeight, INT32_MAX));
  // The bar shows when the rows are taller than the view; the rows take the width left beside it.
  view.SetContentSize(Size(view.GetContentSize().width, height));
  view.SetContentSize(Size(GetRowWidth(), height));
  const int width = GetRowWidth();

  const int64_t viewHeight = view.GetViewportHeight(false);
  const int64_t offsetY = view.GetOffset().y;
  // The rows in view are the half-open range from first to last. With height 18, inset 0, offset
  // 40 and a view 100 high, first is 40 / 18 = 2 and last is 139 / 18 + 1 = 8, so rows 2 to 7 get
  // windows. The divisions need a row height of at least 1.
  const size_t first = static_cast<size_t>(std::max<int64_t>(0, (offsetY - inset) / rowHeight));
  const int64_t pastLastShown = (offsetY + viewHeight - 1 - inset) / rowHeight + 1;
  const size_t last =
    static_cast<size_t>(std::max<int64_t>(0, std::min<int64_t>(static_cast<int64_t>(m_rows.size()), pastLastShown)));

  // Holds back layout while items come, go and move; the single Relayout at the end covers them
  // all.
  view.m_bLayoutSuspended = true;
  // Windows of rows that left the view go, unless someone asked for them; their state returns to the
  // record.
  for (size_t k = m_windowRows.size(); k-- > 0;)
  {
    const unsigned int index = m_windowRows[k];
    Row& row = m_rows[index];
    if (row.m_bKept || (index >= first && index < last))
      continue;
    // Only text and opacity go back to the record. Other state set on a window, such as an icon or
    // number, would be lost here, so such a row must have been made with keep.
    row.m_text = row.m_pWindow->m_text;
    row.m_uOpacity = row.m_pWindow->m_uOpacity;
    DetachWindow(index);
    row.m_pWindow.reset();
  }
  for (size_t i = first; i < last; ++i)
    MakeWindow(i, false);
  // Every window at its row's place and the width of the rows.
  const std::vector<ScrollView::Item>& items = view.GetItems();
  // Kept rows outside the view are placed as well, since rows inserted or removed above them shift
  // their position.
  for (size_t k = 0; k < m_windowRows.size(); ++k)
  {
    ListBoxItem* window = m_rows[m_windowRows[k]].m_pWindow.get();
    const int64_t top = inset + static_cast<int64_t>(m_windowRows[k]) * rowHeight;
    // The position is written only if item k really is this row's window.
    if (k < items.size() && items[k].m_pWindow == window)
      view.m_items[k].m_position = Point(inset, static_cast<int>(std::min<int64_t>(top, INT32_MAX)));
    if (window->GetWidth() != width || window->GetHeight() != rowHeight)
      window->SetRect(window->m_rect.left, window->m_rect.top, width, rowHeight);
  }
  view.m_bLayoutSuspended = false;
  view.Relayout();
  m_bSyncing = false;
}

} // namespace UI
