/*
 * Shows a scrolling column of equally high rows and turns clicks, keys and calls into marks, a
 * current row and signals. Texts and row windows sit in m_rows, while the marks, the current row
 * and the anchor of a range sit in m_selection, so an insertion or removal has to reach both with
 * the same index. Many changes only flag the rows, and drawing, hit testing and row geometry call
 * Sync before they rely on them. A row's place is its index times m_nRowHeight, so it can be
 * computed for a row that has no window. Handlers of the signals may destroy the list, so code
 * that goes on after an emission first checks the flag it got from m_life.
 */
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

// The scroll bars may be null or windows of another kind: the casts then yield null, and the
// scroll view is made without that bar.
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
  , m_rows(*this, m_selection)
{
  // The list places the windows of its rows itself, by index, so the view lays out freely: a stack
  // would measure every row.
  m_pScrollView = new ScrollView(frame, this, String("Scroll View"), ScrollView::kFreeLayout,
                                 ScrollView::kBarNever, ScrollView::kBarAutomatic,
                                 dynamic_cast<ScrollBar*>(horizontalScrollBar),
                                 dynamic_cast<ScrollBar*>(verticalScrollBar));
  m_rows.SetScrollView(m_pScrollView);
  // The handler holds a bare this, so it also carries the life flag. It runs only while the flag
  // still exists and is true, which covers a list that is going as well as one that is gone.
  const std::weak_ptr<const bool> alive = m_life.Watch();
  m_offsetConnection = m_pScrollView->m_offsetChanged.Connect([this, alive](const Point& offset) {
    if (const std::shared_ptr<const bool> live = alive.lock())
    {
      if (*live)
        OnOffsetChanged(offset);
    }
  });
  // The default size comes after the scroll view has been made, because OnRectChanged has nothing
  // to lay out without one.
  SetRect(m_rect.left, m_rect.top, 200, 250);
}

ListBox::~ListBox()
{
  // The scroll view outlives this body: detaching rows may move its offset, which must not reach a
  // list half taken apart.
  m_offsetConnection.disconnect();
  // Rows held elsewhere outlive the list: they must not keep pointing into the scroll view.
  m_rows.Clear();
}

// --- rows and their windows --------------------------------------------------------------------------

void ListBox::SetRowMark(unsigned int index, bool marked)
{
  // The mark is stored first, since the row cache works on this same selection when ShowMarks
  // brings the shown rows in line.
  m_selection.SetMark(index, marked);
  m_rows.ShowMarks();
}

void ListBox::MarkRowsChanged()
{
  // Until the rows are brought up to date, the list's last invalidation has not been painted: adding
  // a million rows invalidates once.
  if (m_rows.MarkChanged())
    Invalidate();
}

void ListBox::OnOffsetChanged(const Point& offset)
{
  (void)offset;
  // Scrolling alters no row, so the rows are flagged by hand before Sync; another part of the
  // content is now in view.
  m_rows.MarkChanged();
  m_rows.Sync();
}

ScrollView* ListBox::GetScrollView() const
{
  // Rows added or removed since the last Sync are taken in first, so the caller does not get a
  // view that lags behind them.
  m_rows.Sync();
  return m_pScrollView;
}

void ListBox::Draw(DrawContext& dc)
{
  // Changes to the rows may only have been flagged until now, so they are brought up to date
  // before the base class draws.
  m_rows.Sync();
  Window::Draw(dc);
}

// --- rows --------------------------------------------------------------------------------------------

void ListBox::InsertItem(const String& text, boost::shared_ptr<DIBits> icon, checked_value<unsigned int> index)
{
  const size_t count = m_rows.GetCount();
  // No index means the end, and one past the end is pulled back to it: with three rows, both a
  // missing index and 9 give 3.
  const size_t n = std::min<size_t>(index.GetValueOr(static_cast<unsigned int>(count)), count);
  // The selection gets the same n as the rows, so that the marks behind the new row stay with the
  // rows they belong to.
  m_selection.Insert(n);
  m_rows.Insert(n, text, m_nFontIndex, m_bEnabled);
  // An icon is the row's own: it keeps a window.
  if (icon)
    m_rows.MakeWindow(n, true)->SetIcon(std::move(icon));
  MarkRowsChanged();
}

void ListBox::AddItem(const String& text, checked_value<unsigned int> index)
{
  InsertItem(text, boost::shared_ptr<DIBits>(), index);
}

void ListBox::RemoveItem(unsigned int index)
{
  if (index >= m_rows.GetCount())
    return;
  // Both have to drop the same index, or the marks below it would end up on neighbouring rows.
  m_selection.Remove(index);
  m_rows.Remove(index);
  MarkRowsChanged();
}

void ListBox::Clear()
{
  m_rows.Clear();
  m_selection.Clear();
  MarkRowsChanged();
}

// Gives the row a window if it has none, so asking for every row of a long list makes as many
// windows. Use GetItemText when only the text is wanted. An index past the end gives null, which
// the per-row setters rely on.
ListBoxItem* ListBox::GetItem(unsigned int index) const
{
  if (index >= m_rows.GetCount())
    return nullptr;
  m_rows.Sync();
  return m_rows.MakeWindow(index, true);
}

String ListBox::GetItemText(unsigned int index) const
{
  // The text comes from the row cache and needs no window. An index past the end looks the same as
  // a row with an empty text.
  return index < m_rows.GetCount() ? m_rows.GetText(index) : String("");
}

std::vector<String> ListBox::GetItemTexts() const
{
  std::vector<String> texts;
  texts.reserve(m_rows.GetCount());
  for (size_t i = 0; i < m_rows.GetCount(); ++i)
    texts.push_back(m_rows.GetText(i));
  return texts;
}

checked_value<unsigned int> ListBox::FindItem(const String& text) const
{
  // Searches from the top, so of several rows with the same text the first is found. No match
  // gives an invalid value.
  for (size_t i = 0; i < m_rows.GetCount(); ++i)
  {
    if (m_rows.GetText(i) == text)
      return checked_value<unsigned int>(static_cast<unsigned int>(i));
  }
  return checked_value<unsigned int>();
}

// --- selection ---------------------------------------------------------------------------------------

void ListBox::Select(unsigned int index, bool scrollIntoView)
{
  if (!m_selection.Select(index))
    return;
  if (scrollIntoView)
    ScrollItemIntoView(checked_value<unsigned int>(index));
  m_rows.ShowMarks();
  if (m_bDimAfterSelection)
  {
    // Sets the opacity of every row anew: with row 2 of five selected, rows 0 to 2 get 255 and
    // rows 3 and 4 get 125.
    for (size_t i = 0; i < m_rows.GetCount(); ++i)
      m_rows.SetOpacity(i, i > index ? 125 : 255);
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
  if (!m_selection.Deselect())
    return;
  m_rows.ShowMarks();
  Invalidate();
}

void ListBox::ScrollItemIntoView(checked_value<unsigned int> index)
{
  // Without an index the current row is meant. With neither, or with one past the last row,
  // nothing scrolls.
  if (!index.IsValid())
    index = GetSelection();
  if (!index.IsValid() || index.GetValue() >= m_rows.GetCount())
    return;
  m_rows.Sync();
  const int inset = m_pScrollView->m_borderInset;
  // Computed in 64 bits, because index times height can pass the int range: row 200000000 at a
  // height of 20 lies at 4000000000. The edges are inclusive, so with inset 1 row 3 covers 61 to
  // 80.
  const int64_t top = inset + static_cast<int64_t>(index.GetValue()) * m_nRowHeight;
  const int64_t bottom = top + m_nRowHeight - 1;
  m_pScrollView->EnsureVisible(std::pair<int, int>(inset, inset + m_rows.GetRowWidth() - 1),
                               std::pair<int, int>(static_cast<int>(std::min<int64_t>(top, INT32_MAX)),
                                                   static_cast<int>(std::min<int64_t>(bottom, INT32_MAX))));
}

void ListBox::GetSelectedItems(std::vector<ItemPtr>& items) const
{
  std::vector<unsigned int> indices;
  GetSelectedIndices(indices);
  for (unsigned int index : indices)
  {
    // Called for its effect only: it makes sure the row has a window, which GetWindow on the next
    // line then hands out.
    GetItem(index);
    items.push_back(m_rows.GetWindow(index));
  }
}

void ListBox::GetSelectedIndices(std::vector<unsigned int>& indices) const
{
  const checked_value<unsigned int>& current = GetSelection();
  // In multiple selection the marks decide and the current row counts only if marked; otherwise it
  // is the current row alone. The indices are appended to whatever the caller's vector holds.
  if (m_bMultipleSelection)
  {
    const std::vector<unsigned int> marked = m_selection.GetMarked();
    indices.insert(indices.end(), marked.begin(), marked.end());
  }
  else if (current.IsValid() && current.GetValue() < m_rows.GetCount())
  {
    indices.push_back(current.GetValue());
  }
}

bool ListBox::IsItemSelected(unsigned int index) const
{
  return m_selection.IsMarked(index);
}

void ListBox::SetItemSelected(unsigned int index, bool selected, bool scrollIntoView, bool notify)
{
  if (index >= m_rows.GetCount())
    return;
  if (m_bMultipleSelection)
  {
    SetRowMark(index, selected);
    // The row becomes current and the anchor also when it is being unmarked, so a later Shift
    // click spans its range from here.
    m_selection.SetCurrent(index);
    m_selection.SetAnchor(index);
    if (scrollIntoView)
      ScrollItemIntoView(checked_value<unsigned int>(index));
    if (notify)
    {
      // Taken before the emission, as a handler may destroy the list. The flag outlives it and
      // then reads false, and no member may be touched any more.
      const std::shared_ptr<const bool> alive = m_life.Watch();
      m_selectionChanged.Emit(GetSelection());
      if (!*alive)
        return;
    }
  }
  Invalidate();
}

// --- per-row setters -----------------------------------------------------------------------------------

void ListBox::SetItemText(unsigned int index, const String& text)
{
  if (index >= m_rows.GetCount())
    return;
  // The text belongs to the row cache, so unlike the icon or the font it can change without a
  // window for the row.
  m_rows.SetText(index, text);
  Invalidate();
}

void ListBox::SetItemIcon(unsigned int index, boost::shared_ptr<DIBits> icon)
{
  // Icon, tool tip, font, highlight, indent, swatch and number are kept in the row's window. Their
  // setters go through GetItem, which makes that window, and an index past the end does nothing.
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
  if (index >= m_rows.GetCount())
    return;
  // Changes the mark alone. The current row and the anchor stay and no signal goes out, unlike
  // SetItemSelected in multiple selection.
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
  m_rows.SetTextIndent(indent);
  Invalidate();
}

void ListBox::SetInset(int inset)
{
  m_nInset = inset;
  // Visits only the rows that have a window, so the cost follows the number of windows and not
  // that of the rows.
  for (unsigned int index : m_rows.GetWindowRows())
    m_rows.GetWindow(index)->m_nInset = inset;
}

void ListBox::SetRowHeight(int height)
{
  // ItemAtPoint and OnKeyPress divide by the row height, so it must never become zero or negative.
  if (height < 1)
    return;
  m_nRowHeight = height;
  // Every row's place follows from the height, so the rows are flagged and laid out again at once.
  m_rows.MarkChanged();
  m_rows.Sync();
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
  for (unsigned int index : m_rows.GetWindowRows())
    m_rows.GetWindow(index)->SetColors(textColor, selectedTextColor, highlightBackgroundColor,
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
  // The two flags go together: OnMouseWheel acts on the wheel with Control and Shift held, and the
  // view has to leave that combination to the list.
  m_bItemWheel = enabled;
  m_pScrollView->m_bIgnoreControlShiftWheel = enabled;
}

void ListBox::SetVerticalScrollBarPolicy(int policy)
{
  if (policy == m_pScrollView->m_vBarPolicy)
    return;
  m_pScrollView->SetVerticalBarPolicy(policy);
  // A bar that comes or goes can change the space left for the rows, so they are laid out again
  // right away.
  MarkRowsChanged();
  m_rows.Sync();
}

int ListBox::GetVerticalScrollBarPolicy() const
{
  return m_pScrollView->m_vBarPolicy;
}

bool ListBox::IsVerticalScrollBarVisible() const
{
  m_rows.Sync();
  const ScrollBar* bar = m_pScrollView->GetVerticalBar();
  return bar != nullptr && bar->IsVisible();
}

// --- hit test and geometry ----------------------------------------------------------------------------

Rect ListBox::GetRowRect(unsigned int index) const
{
  // The result is in the list's own coordinates and moves with the scroll offset. With the view at
  // the list's corner, inset 1, height 20 and offset 30, row 5 runs from 1 + 100 - 30 = 71 to 90.
  // The index is not checked here; the callers do that.
  m_rows.Sync();
  const ScrollView& view = *m_pScrollView;
  const int64_t left = static_cast<int64_t>(view.m_canvasPosition.x) - m_canvasPosition.x + view.m_borderInset;
  const int64_t top = static_cast<int64_t>(view.m_canvasPosition.y) - m_canvasPosition.y + view.m_borderInset +
                      static_cast<int64_t>(index) * m_nRowHeight - view.GetOffset().y;
  // A row far down a long list can lie outside the int range, so each edge is held at its limit
  // and does not wrap round.
  auto clamp = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
  return Rect(clamp(left), clamp(left + m_rows.GetRowWidth() - 1), clamp(top), clamp(top + m_nRowHeight - 1));
}

Rect ListBox::GetItemRect(unsigned int index) const
{
  if (index >= m_rows.GetCount())
    return Rect(0, -1, 0, -1);
  // Every row lies at its index's pitch from the top of the content, so one out of view (and without a
  // window) is placed all the same.
  return GetRowRect(index);
}

checked_value<unsigned int> ListBox::ItemAtPoint(const Point& local) const
{
  if (m_rows.IsEmpty())
    return checked_value<unsigned int>();
  m_rows.Sync();
  // Rows lie at equal pitch, so the row under the point follows from its height; it is hit only where
  // the view shows it.
  const ScrollView& view = *m_pScrollView;
  // The reverse of GetRowRect: from the list's coordinates to those of the visible part of the
  // content.
  const int64_t x = static_cast<int64_t>(local.x) + m_canvasPosition.x - view.m_canvasPosition.x - view.m_borderInset;
  const int64_t y = static_cast<int64_t>(local.y) + m_canvasPosition.y - view.m_canvasPosition.y - view.m_borderInset;
  // Tested before the offset is added, since afterwards a point outside the view would match a row
  // scrolled out of sight. Negative values must go too: -5 / 20 is 0 in C++ and would hit the
  // first row.
  if (x < 0 || x >= m_rows.GetRowWidth() || y < 0 || y >= view.GetViewportHeight(false) || !view.IsVisible())
    return checked_value<unsigned int>();
  // With y 45, offset 30 and height 20 this is 75 / 20, so row 3.
  const int64_t index = (y + view.GetOffset().y) / m_nRowHeight;
  if (index >= static_cast<int64_t>(m_rows.GetCount()))
    return checked_value<unsigned int>();
  // A row without a window counts as visible; only a window that has been hidden takes its row out
  // of the hit test.
  const ListBoxRowCache::ItemPtr& window = m_rows.GetWindow(static_cast<size_t>(index));
  if (window && !window->IsVisible())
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
  // The rectangle has inclusive edges while SetRect takes a width and a height, hence the added 1:
  // 0 to 199 is 200 wide.
  m_pScrollView->SetRect(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
  MarkRowsChanged();
}

// --- input -----------------------------------------------------------------------------------------------

void ListBox::MarkRange(unsigned int from, unsigned int to)
{
  m_selection.MarkRange(from, to);
  m_rows.ShowMarks();
}

bool ListBox::OnLeftDown(const Point& local, unsigned int flags)
{
  (void)flags;
  if (m_rows.IsEmpty())
    return false;
  // Taken before SetFocus, because a change of focus can run code that destroys the list.
  const std::shared_ptr<const bool> alive = m_life.Watch();
  if (m_bFocusOnClick)
    SetFocus();
  if (!*alive)
    return true;
  // With this signal on, a Shift click ends here and does not reach the range selection below.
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
      // A Command click flips this one row and leaves the other marks alone. The row becomes the
      // anchor even when it has just been unmarked.
      SetRowMark(c, !m_selection.IsMarked(c));
      m_selection.SetCurrent(c);
      m_selection.SetAnchor(c);
      ScrollItemIntoView(checked_value<unsigned int>(c));
      notify = true;
    }
    else if (m_bMultipleSelection && Keyboard::IsShiftDown())
    {
      // The anchor stays where it is, so further Shift clicks span from the same row: with anchor
      // 2, a click on 5 and then on 3 gives the ranges 2 to 5 and 2 to 3.
      MarkRange(m_selection.GetAnchor(), c);
      m_selection.SetCurrent(c);
      ScrollItemIntoView(checked_value<unsigned int>(c));
      notify = true;
    }
    else
    {
      // Worked out before Select, which overwrites the current row it is compared with.
      const bool changes = !GetSelection().IsValid() || GetSelection().GetValue() != c;
      // A plain click in multiple selection leaves only the clicked row marked, also when it was the
      // current row already.
      if (changes || m_bMultipleSelection)
      {
        Select(c, true);
        m_selection.SetAnchor(c);
      }
      if (changes || m_bReselectNotifies)
      {
        // Needed for a click on the row that is already current, where Select may not have been
        // called or may have returned before scrolling.
        ScrollItemIntoView();
        notify = true;
      }
    }
  }
  if (notify)
  {
    // Emitted once, after marks, current row and anchor are all set, so that a handler finds the
    // finished selection.
    m_selectionChanged.Emit(GetSelection());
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
  // The capture may belong to another window by now, and only the list's own is given up.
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
  // With a modifier in multiple selection, off the rows, or with activation switched off, the
  // second click counts as another press. Two quick Command clicks therefore each flip the mark.
  if ((m_bMultipleSelection && (flags & (kInputControl | kInputShift | kInputCommand)) != 0) ||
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
  if (!m_bItemWheel || (flags & kInputControl) == 0 || (flags & kInputShift) == 0)
    return false;
  const checked_value<unsigned int> hit = ItemAtPoint(local);
  // The first row and points off the rows emit nothing, yet the wheel counts as handled. A delta
  // of 60 is passed on as 0.5.
  if (hit.IsValid() && hit.GetValue() != 0)
    m_itemWheel.Emit(hit.GetValue(), static_cast<float>(delta) / 120.0f);
  return true;
}

bool ListBox::OnKeyPress(unsigned int key, unsigned int flags, bool repeat)
{
  (void)flags;
  (void)repeat;
  // The arrow and paging keys are taken as one run of codes from Page Up to Down. The switch
  // relies on this: its default moves one row down for whatever in the run has no case, Down
  // included.
  if (m_rows.IsEmpty() || key < Keyboard::kKeyPageUp || key > Keyboard::kKeyDown)
    return false;
  const int64_t last = static_cast<int64_t>(m_rows.GetCount()) - 1;
  // A copy and not a reference, since it is compared with the new current row after the selection
  // has changed.
  const checked_value<unsigned int> before = GetSelection();
  // Whole rows only: a height of 250 with rows of 20 gives 12.
  const int64_t page = GetHeight() / m_nRowHeight;
  const int64_t offsetY = m_pScrollView->GetOffset().y;
  int64_t step = 0;
  switch (key)
  {
  case Keyboard::kKeyPageUp: step = -page; break;
  case Keyboard::kKeyPageDown: step = page; break;
  case Keyboard::kKeyEnd:
    // Without a current row the step is counted from the scroll offset. Only the scroll-only mode
    // uses it then, as the branch below selects row 0 whatever the step.
    step = before.IsValid() ? last - static_cast<int64_t>(before.GetValue())
                                 : (m_pScrollView->GetContentSize().height - offsetY) / m_nRowHeight;
    break;
  case Keyboard::kKeyHome:
    step = before.IsValid() ? -static_cast<int64_t>(before.GetValue()) : -offsetY / m_nRowHeight;
    break;
  case Keyboard::kKeyLeft:
  case Keyboard::kKeyUp: step = -1; break;
  default: step = 1; break;
  }

  if (m_bScrollOnly)
  {
    // The step in rows becomes pixels and is clamped to the int range. The selection stays as it
    // is in this mode.
    m_pScrollView->ScrollBy(0, static_cast<int>(std::clamp<int64_t>(step * m_nRowHeight, INT32_MIN, INT32_MAX)));
    Invalidate();
    return true;
  }

  if (!before.IsValid())
  {
    Select(0, true);
  }
  else
  {
    // Held between the first and the last row: Page Up by 12 from row 1 lands on row 0.
    const unsigned int e =
      static_cast<unsigned int>(std::clamp<int64_t>(static_cast<int64_t>(before.GetValue()) + step, 0, last));
    if (m_bMultipleSelection && Keyboard::IsShiftDown())
    {
      // Extends the range from the fixed anchor, so moving back towards it spans fewer rows.
      MarkRange(m_selection.GetAnchor(), e);
      m_selection.SetCurrent(e);
    }
    else
    {
      Select(e, true);
      m_selection.SetAnchor(e);
    }
  }
  // The Shift branch has not scrolled yet; Select does so only when the selection changed.
  ScrollItemIntoView();
  const checked_value<unsigned int>& after = GetSelection();
  // No signal when the current row stayed the same, such as on Down at the last row.
  if (before.IsValid() != after.IsValid() || before.GetValueOr(0) != after.GetValueOr(0))
  {
    const std::shared_ptr<const bool> alive = m_life.Watch();
    m_selectionChanged.Emit(GetSelection());
    if (!*alive)
      return true;
  }
  Invalidate();
  return true;
}

// Takes the same path as a real click, signals included. Modifier keys held at that moment still
// count, because OnLeftDown asks the keyboard and not the flags.
void ListBox::ClickItem(unsigned int index)
{
  if (index >= m_rows.GetCount())
    return;
  // A row out of view has no place on the screen; bring it in first so that the click lands on it.
  ScrollItemIntoView(checked_value<unsigned int>(index));
  // Read after the scrolling, as the rectangle depends on the offset.
  const Rect r = GetRowRect(index);
  const Point centre(r.left + (r.right - r.left + 1) / 2, r.top + (r.bottom - r.top + 1) / 2);
  const std::shared_ptr<const bool> alive = m_life.Watch();
  OnLeftDown(centre, 0);
  if (*alive)
    OnLeftUp(centre, 0);
}

void ListBox::EditItem(checked_value<unsigned int> index)
{
  if (m_rows.IsEmpty())
    return;
  if (!index.IsValid())
    index = GetSelection();
  if (!index.IsValid() || index.GetValue() >= m_rows.GetCount())
    return;
  const unsigned int i = index.GetValue();
  ScrollItemIntoView(index);
  Invalidate();
  const Rect r = GetRowRect(i);
  // The list's canvas position is added because the editor is placed on the canvas, while
  // GetRowRect answers in the list's own coordinates.
  const Point centre(r.left + (r.right - r.left + 1) / 2 + m_canvasPosition.x,
                     r.top + (r.bottom - r.top + 1) / 2 + m_canvasPosition.y);
  // The row may go while the editor runs its own loop; its window, kept, tells whether it is still there.
  m_rows.MakeWindow(i, true);
  const ItemPtr held = m_rows.GetWindow(i);
  // Kept apart from text, which the editor changes, both to tell whether anything was edited and
  // to pass on with the signal.
  const String oldText = held->m_text;
  String text = oldText;
  const std::shared_ptr<const bool> alive = m_life.Watch();
  const bool accepted = Native::RunInlineEditor(m_pFrame, centre, text, checked_value<int>(GetWidth()),
                                                m_editRefusedChars, false, 0);
  if (!*alive)
    return;
  // Rows may have come or gone during the edit. If row 0 was removed while row 4 was edited, index
  // 4 names another row with another window, and the edit is dropped.
  const bool changed = accepted && text != oldText && i < m_rows.GetCount() && m_rows.GetWindow(i) == held;
  if (changed)
    SetItemText(i, text);
  if (m_bFocusOnClick)
    SetFocus();
  // Checked again, since setting the focus can run code that destroys the list.
  if (!*alive)
    return;
  if (changed)
  {
    // The new text is already in the list, so a handler can read it there and gets the old one
    // with the signal.
    m_itemTextEdited.Emit(i, oldText);
    if (!*alive)
      return;
  }
  Invalidate();
}

} // namespace UI
