// The scroll view's layout: stack measuring, the bar decision and placement, stack arranging, and the
// items shown through the viewport.
#include "UI/Controls/ScrollView.h"

#include "UI/Controls/ScrollBar.h"

#include <algorithm>
#include <climits>

namespace UI {

namespace {

// Content sizes are stored as int, so a longer stack is cut to INT_MAX here while its spans keep
// the full 64-bit positions.
int64_t ClampContent(int64_t value)
{
  return std::max<int64_t>(0, std::min<int64_t>(INT_MAX, value));
}

int ToInt(int64_t value)
{
  return static_cast<int>(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, value)));
}

} // namespace

// The order matters: the measured content decides which bars are shown, the shown bars decide the
// room across the stack, and the arranged positions decide which items meet the viewport.
void ScrollView::Relayout()
{
  if (m_bLayoutSuspended)
    return;
  MeasureStack();
  LayoutBars();
  ArrangeStack();
  UpdateItems();
}

void ScrollView::MeasureStack()
{
  if (!IsStacked() || m_bLayoutSuspended)
    return;
  const bool vertical = m_itemLayout == kVerticalStack;
  int64_t sum = 0;
  int64_t count = 0;
  for (const Item& item : m_items)
  {
    // Must skip the same items as ArrangeStack, or the content size and the spans would disagree.
    if (!item.m_bVisible)
      continue;
    sum += vertical ? item.m_pWindow->GetHeight() : item.m_pWindow->GetWidth();
    ++count;
  }
  const int64_t w = GetWidth();
  const int64_t h = GetHeight();
  const int64_t inset = 2 * static_cast<int64_t>(m_borderInset);
  if (vertical)
  {
    // Spacing lies only between items: three of 100 with spacing 5 and an extra height of 20 give
    // 300 + 10 + 20 = 330.
    const int64_t height = ClampContent(sum + (count > 0 ? m_itemSpacing * (count - 1) : 0) + m_extraHeight);
    // The bar's room is taken off in advance, so a stack too tall for the view does not also call
    // for a horizontal bar. A 200 by 300 view with a bar of 16 and a height of 330 gets a width of
    // 184.
    int64_t width = w - (height > h ? VerticalBarWidth() : 0) - inset - m_reservedWidth.GetValueOr(0);
    // A minimum wider than the view makes the content wider too, which is what lets a vertical
    // stack scroll sideways.
    if (m_minItemExtent.IsValid())
      width = std::max<int64_t>(width, m_minItemExtent.GetValue());
    m_contentSize = Size(static_cast<int>(ClampContent(width)), static_cast<int>(height));
  }
  else
  {
    // Horizontal stacks use no spacing, in line with ArrangeStack.
    const int64_t width = ClampContent(sum + m_extraWidth);
    int64_t height = h - (width > w ? HorizontalBarHeight() : 0) - inset - m_reservedHeight.GetValueOr(0);
    if (m_minItemExtent.IsValid())
      height = std::max<int64_t>(height, m_minItemExtent.GetValue());
    m_contentSize = Size(static_cast<int>(width), static_cast<int>(ClampContent(height)));
  }
  // The stack may have become shorter than the current offset, for example after an item was
  // removed.
  ClampOffset();
}

// A bar takes room from the other direction, so each answer can depend on the other. A fixed
// policy is settled first because its answer does not depend on any size.
void ScrollView::DecideBars(bool& showH, bool& showV) const
{
  const int64_t cw = m_contentSize.width;
  const int64_t ch = m_contentSize.height;
  const int64_t w = GetWidth();
  const int64_t h = GetHeight();
  const int64_t inset = 2 * static_cast<int64_t>(m_borderInset);
  const int64_t vbw = VerticalBarWidth();
  const int64_t hbh = HorizontalBarHeight();
  if (m_hBarPolicy != kBarAutomatic)
  {
    showH = m_hBarPolicy == kBarAlways;
    showV = m_vBarPolicy != kBarAutomatic ? m_vBarPolicy == kBarAlways : ch > h - (showH ? hbh : 0) - inset;
  }
  else if (m_vBarPolicy != kBarAutomatic)
  {
    showV = m_vBarPolicy == kBarAlways;
    showH = cw > w - (showV ? vbw : 0) - inset;
  }
  else
  {
    // Each direction's second look uses the other's first answer.
    const bool firstH = cw > w - inset;
    // With a 100 by 100 view, bars of 16 and content of 90 by 150, only the height overflows at
    // first. The vertical bar then leaves 84 for a width of 90, so the horizontal bar is shown as
    // well.
    const bool firstV = ch > h - inset;
    showH = cw > w - (firstV ? vbw : 0) - inset;
    showV = ch > h - (firstH ? hbh : 0) - inset;
  }
}

void ScrollView::BringBarToFront(ScrollBar* bar)
{
  // Already in front of everything but the other bar: moving it would only churn the child list.
  const size_t count = m_children.size();
  if (count == 0 || m_children[count - 1] == bar)
    return;
  ScrollBar* other = bar == m_pHBar ? m_pVBar : m_pHBar;
  // LayoutBars places the horizontal bar first and the vertical one second. Without this test the
  // two would swap places in the child list on every pass.
  if (count >= 2 && m_children[count - 2] == bar && m_children[count - 1] == other)
    return;
  bar->BringToFront();
  m_bOtherChildrenDirty = true;
}

void ScrollView::PlaceBar(ScrollBar* bar, bool show, const Rect& rect, int64_t rangeMax, int position, int64_t page)
{
  if (!bar)
    return;
  if (!show)
  {
    bar->Hide();
    return;
  }
  // The rectangle includes both ends, so the + 1 turns it back into a width and a height.
  bar->SetRect(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
  bar->Show();
  BringBarToFront(bar);
  // The range runs over scroll offsets, not over the content size, so the position can be passed
  // to ScrollTo unchanged.
  bar->SetRange(std::pair<int, int>(0, ToInt(rangeMax)), position, ToInt(page));
}

void ScrollView::LayoutBars()
{
  bool showH = false;
  bool showV = false;
  DecideBars(showH, showV);
  // A missing bar counts as not shown, so the other one does not give up room for it.
  showH = showH && m_pHBar;
  showV = showV && m_pVBar;
  const int64_t w = GetWidth();
  const int64_t h = GetHeight();
  const int64_t inset = m_borderInset;
  const int64_t margin = m_barMargin;
  const int64_t vbw = VerticalBarWidth();
  const int64_t hbh = HorizontalBarHeight();

  int64_t hLeft = h - 2 * inset;
  if (showH)
  {
    // This is the viewport width that MaxOffsetX uses, so the bar's range ends at the same offset.
    // In a 200 wide view with a bar of 16 and an inset of 2 it is 180, and content of 500 gives a
    // range up to 320.
    const int64_t avail = std::max<int64_t>(0, w - (showV ? vbw : 0) - 2 * inset);
    // Margins and the end inset shorten only the bar itself, not the range it scrolls over.
    const int64_t width = std::max<int64_t>(0, avail - 2 * margin - m_hBarEndInset);
    const int x = ToInt(inset + margin);
    const int y = ToInt(h - margin - inset - hbh);
    PlaceBar(m_pHBar, true, Rect(x, ToInt(x + width - 1), y, ToInt(y + hbh - 1)), m_contentSize.width - avail,
             m_offset.x, avail - m_hBarEndInset - inset);
    // The vertical bar ends above the horizontal one, which is why the horizontal bar is settled
    // first.
    hLeft = h - hbh - 2 * inset;
  }
  else
  {
    PlaceBar(m_pHBar, false, Rect(), 0, 0, 0);
  }
  hLeft = std::max<int64_t>(0, hLeft);
  if (showV)
  {
    const int64_t height = std::max<int64_t>(0, hLeft - 2 * margin - m_vBarEndInset);
    const int x = ToInt(w - vbw - margin - inset);
    const int y = ToInt(inset + margin);
    PlaceBar(m_pVBar, true, Rect(x, ToInt(x + vbw - 1), y, ToInt(y + height - 1)), m_contentSize.height - hLeft,
             m_offset.y, hLeft - m_vBarEndInset - inset);
  }
  else
  {
    PlaceBar(m_pVBar, false, Rect(), 0, 0, 0);
  }
}

void ScrollView::ArrangeStack()
{
  // Cleared before the early return, so a free layout never keeps spans of an earlier stack.
  m_stackSpans.clear();
  m_bStackOrdered = false;
  if (!IsStacked() || m_bLayoutSuspended)
    return;
  const bool vertical = m_itemLayout == kVerticalStack;
  const int64_t inset = m_borderInset;
  // Reads the bars' visibility, so LayoutBars has to have run for the current content size.
  int64_t cross = vertical ? static_cast<int64_t>(GetWidth()) - (IsVerticalBarShown() ? VerticalBarWidth() : 0) -
                               2 * inset - m_reservedWidth.GetValueOr(0)
                           : static_cast<int64_t>(GetHeight()) - (IsHorizontalBarShown() ? HorizontalBarHeight() : 0) -
                               2 * inset - m_reservedHeight.GetValueOr(0);
  if (m_minItemExtent.IsValid())
    cross = std::max<int64_t>(cross, m_minItemExtent.GetValue());
  const int crossSize = ToInt(std::max<int64_t>(0, cross));
  const int64_t spacing = vertical ? m_itemSpacing : 0;
  // Vertical stacks start inside the border; horizontal ones at x = 0.
  int64_t along = vertical ? inset : 0;
  m_stackSpans.reserve(m_items.size());
  for (unsigned int i = 0; i < m_items.size(); ++i)
  {
    Item& item = m_items[i];
    if (!item.m_bVisible)
      continue;
    Window* window = item.m_pWindow;
    // Windows that already have the right cross size are left alone, which spares them a needless
    // resize.
    const Rect& r = window->GetRect();
    if (vertical && window->GetWidth() != crossSize)
      window->SetRect(r.left, r.top, crossSize, window->GetHeight());
    else if (!vertical && window->GetHeight() != crossSize)
      window->SetRect(r.left, r.top, window->GetWidth(), crossSize);
    // Read after the resize, because a window may change its extent along the stack when its cross
    // size changes.
    const int64_t size = vertical ? window->GetHeight() : window->GetWidth();
    // The position saturates at INT_MAX; the exact start lives in the span.
    item.m_position = vertical ? Point(static_cast<int>(inset), ToInt(along)) : Point(ToInt(along), static_cast<int>(inset));
    // Skipped items get no span, so a span's place in this list can differ from its item index,
    // which is why the index is stored.
    m_stackSpans.push_back(StackSpan{ i, along, along + size });
    along += size + spacing;
  }
  // Bisection needs ends that never decrease. With spacing -5, items of 10 and 3 starting at 0
  // span 0..10 and 5..8, so the second ends before the first.
  m_bStackOrdered = spacing >= 0;
}

ScrollView::Rect64 ScrollView::VisibleContentRect() const
{
  const int64_t inset = 2 * static_cast<int64_t>(m_borderInset);
  const int64_t width = std::max<int64_t>(0, static_cast<int64_t>(GetWidth()) -
                                               (IsVerticalBarShown() ? VerticalBarWidth() : 0) - inset -
                                               m_reservedWidth.GetValueOr(0));
  const int64_t height = std::max<int64_t>(
    0, static_cast<int64_t>(GetHeight()) - (IsHorizontalBarShown() ? HorizontalBarHeight() : 0) - inset);
  // An empty viewport gives a right end one less than the left, and no item can meet that.
  return Rect64{ m_offset.x, m_offset.x + width - 1, m_offset.y, m_offset.y + height - 1 };
}

bool ScrollView::ShowOrHideItem(unsigned int index, int64_t left, int64_t top, const Rect64& visible)
{
  Window* window = m_items[index].m_pWindow;
  const int width = window->GetWidth();
  const int height = window->GetHeight();
  const int64_t right = left + width - 1;
  const int64_t bottom = top + height - 1;
  // Both ends are included, so sharing a single pixel row is enough: an item at 190..239 meets a
  // view of 100..199. A window of zero width or height never meets it and is hidden.
  const bool meets = std::max(left, visible.left) <= std::min(right, visible.right) &&
                     std::max(top, visible.top) <= std::min(bottom, visible.bottom);
  if (!meets)
  {
    window->Hide();
    return false;
  }
  // Content coordinates become view coordinates by taking off the offset: 190 at offset 100 is
  // placed at 90. The move comes before Show so that the window appears in its new place.
  window->SetRect(ToInt(left - m_offset.x), ToInt(top - m_offset.y), width, height);
  window->Show();
  return true;
}

void ScrollView::UpdateItems()
{
  const Rect64 visible = VisibleContentRect();
  m_shownItems.clear();
  // Spans are in item order, so one cursor walks them alongside the items. In a free layout there
  // are none and the stored positions are used.
  size_t span = 0;
  for (unsigned int i = 0; i < m_items.size(); ++i)
  {
    const Item& item = m_items[i];
    if (!item.m_bVisible)
    {
      item.m_pWindow->Hide();
      continue;
    }
    int64_t left = item.m_position.x;
    int64_t top = item.m_position.y;
    // A stacked item's own start, which may lie past the largest int.
    if (span < m_stackSpans.size() && m_stackSpans[span].m_uIndex == i)
    {
      (m_itemLayout == kVerticalStack ? top : left) = m_stackSpans[span].m_start;
      ++span;
    }
    if (ShowOrHideItem(i, left, top, visible))
      m_shownItems.push_back(i);
  }
}

void ScrollView::ScrollItems()
{
  // Free layouts, overlapping stacks and stacks without spans take the full walk over the items.
  if (!IsStacked() || !m_bStackOrdered || m_stackSpans.empty())
  {
    UpdateItems();
    return;
  }
  // One dirty rectangle for the whole move; every item's own invalidation lies inside it.
  Invalidate();
  const bool vertical = m_itemLayout == kVerticalStack;
  const Rect64 visible = VisibleContentRect();
  const int64_t low = vertical ? visible.top : visible.left;
  const int64_t high = vertical ? visible.bottom : visible.right;
  // Finds the first span that ends past the viewport's start. With spans 0..100, 100..200 and
  // 200..300 and a view of 150..249, that is the second one, and the loop below stops after the
  // third.
  auto first = std::upper_bound(m_stackSpans.begin(), m_stackSpans.end(), low,
                                [](int64_t value, const StackSpan& s) { return value < s.m_end; });
  std::vector<unsigned int> shown;
  for (auto it = first; it != m_stackSpans.end() && it->m_start <= high; ++it)
  {
    const Item& item = m_items[it->m_uIndex];
    const int64_t left = vertical ? item.m_position.x : it->m_start;
    const int64_t top = vertical ? it->m_start : item.m_position.y;
    // The spans only settle the stacking direction; an item can still be out of view sideways and
    // is then hidden.
    if (ShowOrHideItem(it->m_uIndex, left, top, visible))
      shown.push_back(it->m_uIndex);
  }
  // The items that left the view.
  for (unsigned int index : m_shownItems)
  {
    // Only items shown by the last pass can need hiding. The search works because the spans, and
    // so the new list, ascend by item index.
    if (index < m_items.size() && !std::binary_search(shown.begin(), shown.end(), index))
      m_items[index].m_pWindow->Hide();
  }
  m_shownItems.swap(shown);
}

} // namespace UI
