/*
 * Scrolls a list of item windows behind the view's rectangle and handles its bars, border,
 * splitter drags, wheel input and painting. Scroll requests from the bars, from callers and from
 * EnsureVisible end in ScrollToClamped, which limits the offset, updates the bars, moves the items
 * and then notifies listeners. Edits to the item list drop the cached arrangement first and then
 * call Relayout to build it again. m_items holds the order and m_itemWindows the same windows as a
 * set for quick lookup, so the two must change together. Draw paints from m_shownItems, which the
 * layout passes fill.
 */
#include "UI/Controls/ScrollView.h"

#include "UI/Canvas.h"
#include "UI/Controls/Borders.h"
#include "UI/Controls/ScrollBar.h"
#include "UI/Controls/Splitter.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Frame.h"
#include "UI/WidgetCreatorTable.h"

#include <algorithm>
#include <climits>

namespace UI {

namespace {

// Saturates instead of wrapping: INT_MAX + 1 computed in 64 bits comes back as INT_MAX.
int ClampToInt(int64_t value)
{
  return static_cast<int>(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, value)));
}

int NonNegative(int64_t value)
{
  return ClampToInt(std::max<int64_t>(0, value));
}

} // namespace

ScrollView::ScrollView(Frame* frame, Window* parent, const String& name, LayoutMode mode, ScrollBarPolicy hPolicy,
                       ScrollBarPolicy vPolicy, ScrollBar* hBar, ScrollBar* vBar, checked_value<uint32> borderColor)
  : Window(frame, parent, name)
  , m_itemLayout(mode)
  , m_hBarPolicy(hPolicy)
  , m_vBarPolicy(vPolicy)
  , m_borderColor(borderColor)
{
  // Rect takes left, right, top, bottom with both ends included, hence the - 1; SetRect below
  // takes left, top, width, height.
  m_pBorders.reset(new Borders(this, 1, borderColor, checked_value<Rect>(Rect(0, GetWidth() - 1, 0, GetHeight() - 1)),
                               checked_value<String>()));
  m_pHBar = AttachBar(hBar, 0, "%1 Horizontal ScrollBar");
  m_pVBar = AttachBar(vBar, 1, "%1 Vertical ScrollBar");
  LayoutBars();
  m_layoutMode = 1;
  SetRect(m_rect.left, m_rect.top, 100, 100);
}

ScrollView::~ScrollView()
{
  // The children go with the base window; nothing here may react to their removal any more.
  m_bLayoutSuspended = true;
  // The lists are only emptied here; the item windows themselves are not deleted by this class.
  m_items.clear();
  m_itemWindows.clear();
  m_shownItems.clear();
}

// Adopts the caller's bar by reparenting it, or asks the canvas for a new one. The result is null
// when there is no canvas or no creator table, so every use of the bar pointers has to allow for
// null.
ScrollBar* ScrollView::AttachBar(ScrollBar* bar, Orientation orientation, const char* namePattern)
{
  if (bar)
  {
    bar->SetParent(this, m_pFrame);
  }
  else if (Canvas* canvas = GetCanvas())
  {
    if (WidgetCreatorTable* creators = canvas->GetWidgetCreators())
      bar = creators->CreateScrollBar(m_pFrame, this, String(namePattern).Arg(GetName()), orientation);
  }
  if (bar)
  {
    if (orientation == 0)
      bar->m_positionChanged.Connect(this, &ScrollView::OnHorizontalBarMoved);
    else
      bar->m_positionChanged.Connect(this, &ScrollView::OnVerticalBarMoved);
  }
  m_bOtherChildrenDirty = true;
  return bar;
}

void ScrollView::OnHorizontalBarMoved(int position)
{
  // ScrollToClamped stores the new offset before LayoutBars hands it back to the bar, so a bar
  // that reports the same position again ends in the equality test there and does not loop.
  ScrollTo(Point(position, m_offset.y));
}

void ScrollView::OnVerticalBarMoved(int position)
{
  ScrollTo(Point(m_offset.x, position));
}

// --- border and bars ---------------------------------------------------------------------------------

void ScrollView::UpdateBorderInset()
{
  // Only border type 2 with a valid colour takes room from the content, 2 on each side. Other
  // borders are painted without shrinking the viewport.
  m_borderInset = m_borderColor.IsValid() && m_pBorders->GetType() == 2 ? 2 : 0;
}

void ScrollView::SetBorderColor(checked_value<uint32> color)
{
  m_borderColor = color;
  m_pBorders->SetColor(color);
  UpdateBorderInset();
  Invalidate();
}

void ScrollView::SetBorderType(int type)
{
  m_pBorders->SetType(type);
  UpdateBorderInset();
  Invalidate();
}

void ScrollView::SetHorizontalBarPolicy(int policy)
{
  if (policy == m_hBarPolicy)
    return;
  m_hBarPolicy = policy;
  LayoutBars();
}

void ScrollView::SetVerticalBarPolicy(int policy)
{
  if (policy == m_vBarPolicy)
    return;
  m_vBarPolicy = policy;
  LayoutBars();
}

void ScrollView::SetBarEndInsets(int horizontal, int vertical)
{
  m_hBarEndInset = horizontal;
  m_vBarEndInset = vertical;
  LayoutBars();
}

void ScrollView::SetBarMargin(int margin)
{
  m_barMargin = margin;
  LayoutBars();
}

int ScrollView::VerticalBarWidth() const
{
  // The width counts even while the bar is hidden, because the layout needs it to decide whether
  // showing the bar would leave enough room.
  return m_pVBar ? m_pVBar->GetWidth() : 0;
}

int ScrollView::HorizontalBarHeight() const
{
  return m_pHBar ? m_pHBar->GetHeight() : 0;
}

bool ScrollView::IsVerticalBarShown() const
{
  // Reflects what the last LayoutBars decided, so code that sizes content by it has to run after
  // that step.
  return m_pVBar && m_pVBar->IsVisible();
}

bool ScrollView::IsHorizontalBarShown() const
{
  return m_pHBar && m_pHBar->IsVisible();
}

// --- viewport and scrolling --------------------------------------------------------------------------

int ScrollView::GetViewportWidth(bool withVerticalBar) const
{
  // With a width of 200, a bar of 16 and an inset of 2 this is 200 - 16 - 4 = 180. A view smaller
  // than its bar and border gives 0.
  return NonNegative(static_cast<int64_t>(GetWidth()) - (withVerticalBar ? VerticalBarWidth() : 0) - 2 * m_borderInset);
}

int ScrollView::GetViewportHeight(bool withHorizontalBar) const
{
  return NonNegative(static_cast<int64_t>(GetHeight()) - (withHorizontalBar ? HorizontalBarHeight() : 0) -
                     2 * m_borderInset);
}

int ScrollView::MaxOffsetX() const
{
  // Content of 500 in a viewport of 180 can scroll to 320; content that fits gives 0, which pins
  // the offset to the start.
  return NonNegative(static_cast<int64_t>(m_contentSize.width) - GetViewportWidth(IsVerticalBarShown()));
}

int ScrollView::MaxOffsetY() const
{
  return NonNegative(static_cast<int64_t>(m_contentSize.height) - GetViewportHeight(IsHorizontalBarShown()));
}

Size ScrollView::GetScrollPositions() const
{
  // Offset 0 counts as a position too: a maximum of 320 means 321 positions, and content that fits
  // has exactly one.
  return Size(MaxOffsetX() + 1, MaxOffsetY() + 1);
}

// Corrects the offset without moving items or emitting m_offsetChanged, so the callers follow it
// with the rest of a relayout.
void ScrollView::ClampOffset()
{
  m_offset.x = std::max(0, std::min(m_offset.x, MaxOffsetX()));
  m_offset.y = std::max(0, std::min(m_offset.y, MaxOffsetY()));
}

void ScrollView::ScrollTo(const Point& point)
{
  ScrollToClamped(point.x, point.y);
}

void ScrollView::ScrollBy(int dx, int dy)
{
  // Adding in 64 bits keeps a huge step from wrapping: INT_MAX added to an offset of 10 simply
  // stops at the far end.
  ScrollToClamped(static_cast<int64_t>(m_offset.x) + dx, static_cast<int64_t>(m_offset.y) + dy);
}

void ScrollView::ScrollToClamped(int64_t x, int64_t y)
{
  // The casts cannot lose anything, since each value already lies between 0 and the maximum
  // offset.
  const Point target(x < 0 ? 0 : static_cast<int>(std::min<int64_t>(x, MaxOffsetX())),
                     y < 0 ? 0 : static_cast<int>(std::min<int64_t>(y, MaxOffsetY())));
  if (target.x == m_offset.x && target.y == m_offset.y)
    return;
  m_offset = target;
  // While layout is suspended the new offset is kept but nothing moves and no signal goes out; the
  // next Relayout places the items by it.
  if (m_bLayoutSuspended)
    return;
  // The bars go first because their visibility decides the visible rectangle that ScrollItems
  // works with. The signal goes last so that listeners find the items in place.
  LayoutBars();
  ScrollItems();
  m_offsetChanged.Emit(m_offset);
}

void ScrollView::EnsureVisible(const std::pair<int, int>& xRange, const std::pair<int, int>& yRange)
{
  // Finds the smallest move for one direction. With offset 100 and size 50, the range 120..139 is
  // in view and changes nothing, 80..89 gives 80, and 160..169 gives 170 - 50 = 120. A range that
  // already covers the whole view also leaves the offset alone.
  auto solve = [](int64_t o, int64_t size, int64_t lo, int64_t hi) -> int64_t {
    // The end becomes exclusive in 64 bits, so a range ending at INT_MAX does not wrap.
    const int64_t end = hi + 1;
    const int64_t length = end - lo;
    if ((lo >= o && end <= o + size) || (lo <= o && end >= o + size))
      return o;
    // A range larger than the view is brought in by its nearer end so that it fills the view:
    // 80..139 seen from offset 100 with size 50 gives 140 - 50 = 90.
    if (lo < o)
      return length < size ? lo : end - size;
    return length < size ? end - size : lo;
  };
  const int64_t x = solve(m_offset.x, GetViewportWidth(IsVerticalBarShown()), xRange.first, xRange.second);
  const int64_t y = solve(m_offset.y, GetViewportHeight(IsHorizontalBarShown()), yRange.first, yRange.second);
  ScrollToClamped(x, y);
}

void ScrollView::ScrollToWindow(Window* window)
{
  const checked_value<unsigned int> index = FindItem(window);
  if (!index.IsValid())
    return;
  const Item& item = m_items[index.GetValue()];
  const int64_t x = item.m_position.x;
  const int64_t y = item.m_position.y;
  // The - 1 turns a size into an included end. For stacked items the position is the one stored by
  // the last ArrangeStack.
  EnsureVisible(std::pair<int, int>(item.m_position.x, ClampToInt(x + window->GetWidth() - 1)),
                std::pair<int, int>(item.m_position.y, ClampToInt(y + window->GetHeight() - 1)));
}

// --- items -------------------------------------------------------------------------------------------

checked_value<unsigned int> ScrollView::FindItem(const Window* window) const
{
  // The set answers for windows that are not items without walking the list. The window is
  // compared by address only and never dereferenced, so a child being removed can be looked up
  // too.
  if (!window || m_itemWindows.find(window) == m_itemWindows.end())
    return checked_value<unsigned int>();
  for (size_t i = 0; i < m_items.size(); ++i)
  {
    if (m_items[i].m_pWindow == window)
      return checked_value<unsigned int>(static_cast<unsigned int>(i));
  }
  return checked_value<unsigned int>();
}

void ScrollView::InsertItem(unsigned int index, Window* window, const Point& position, bool visible)
{
  Item item;
  item.m_pWindow = window;
  item.m_position = position;
  item.m_bVisible = visible;
  AddItem(index, item);
}

// The extent limits take effect when a splitter drag resizes the item; measuring the stack uses
// the window's own size.
void ScrollView::InsertStackedItem(unsigned int index, Window* window, checked_value<int> minExtent,
                                   checked_value<int> maxExtent)
{
  Item item;
  item.m_pWindow = window;
  item.m_minExtent = minExtent;
  item.m_maxExtent = maxExtent;
  AddItem(index, item);
}

void ScrollView::AddItem(unsigned int index, const Item& item)
{
  // An index equal to the size appends and a larger one is ignored. Null windows must stay out
  // because the layout passes dereference each item's window unchecked.
  if (index > m_items.size() || !item.m_pWindow)
    return;
  m_items.insert(m_items.begin() + index, item);
  m_itemWindows.insert(item.m_pWindow);
  ForgetArrangement();
  // The handler looks the splitter up again on every request, so later insertions or removals
  // before it do no harm.
  if (Splitter* splitter = dynamic_cast<Splitter*>(item.m_pWindow))
    splitter->m_moveRequested.Connect(this, &ScrollView::OnSplitterMoveRequested);
  Relayout();
}

void ScrollView::ForgetArrangement()
{
  // Indices into the item list are stale: the next relayout walks every item.
  m_shownItems.clear();
  // Without spans and with the ordered flag off, ScrollItems falls back to UpdateItems instead of
  // using old indices.
  m_stackSpans.clear();
  m_bStackOrdered = false;
  m_bOtherChildrenDirty = true;
}

void ScrollView::SetItemPosition(Window* window, const Point& position)
{
  const checked_value<unsigned int> index = FindItem(window);
  if (!index.IsValid())
    return;
  // This lasts for free layouts; in a stack, ArrangeStack overwrites the position of each visible
  // item.
  m_items[index.GetValue()].m_position = position;
  ForgetArrangement();
  Relayout();
}

void ScrollView::SetItemVisible(Window* window, bool visible)
{
  const checked_value<unsigned int> index = FindItem(window);
  if (!index.IsValid() || m_items[index.GetValue()].m_bVisible == visible)
    return;
  // This flag is the owner's wish and is separate from the window's own shown state, which the
  // layout changes as items scroll in and out. An item with the flag off takes no room in a stack.
  m_items[index.GetValue()].m_bVisible = visible;
  ForgetArrangement();
  Relayout();
}

// One window may stand in the list twice, so its set entry stays while another item still refers
// to it. Call this after erasing the item, or the item itself would keep the entry alive.
void ScrollView::ForgetItemWindow(Window* window)
{
  for (const Item& item : m_items)
  {
    if (item.m_pWindow == window)
      return;
  }
  m_itemWindows.erase(window);
}

void ScrollView::RemoveItemAt(unsigned int index)
{
  if (index >= m_items.size())
    return;
  // The pointer is copied before the erase destroys the item. The window is neither deleted nor
  // reparented, so if it is still a child, Draw treats it as one of the other children from then
  // on.
  Window* window = m_items[index].m_pWindow;
  m_items.erase(m_items.begin() + index);
  ForgetItemWindow(window);
  ForgetArrangement();
  Relayout();
}

void ScrollView::ClearItems()
{
  m_items.clear();
  m_itemWindows.clear();
  ForgetArrangement();
  Relayout();
}

void ScrollView::SetContentSize(const Size& size)
{
  // A stacked view computes its content size in MeasureStack, so a size set from outside is
  // ignored there.
  if (m_itemLayout != kFreeLayout || (size.width == m_contentSize.width && size.height == m_contentSize.height))
    return;
  m_contentSize = size;
  // Relayout clamps only for stacks, so a free layout has to do it here: shrinking the content
  // from 500 to 200 in a viewport of 180 pulls an offset of 300 back to 20.
  ClampOffset();
  Relayout();
}

void ScrollView::SetExtraContentSize(int width, int height)
{
  if (width == m_extraWidth && height == m_extraHeight)
    return;
  // A vertical stack adds only the height to its content and a horizontal one only the width.
  m_extraWidth = width;
  m_extraHeight = height;
  Relayout();
}

void ScrollView::SetMinItemExtent(checked_value<int> extent)
{
  if (extent == m_minItemExtent)
    return;
  // The minimum acts across the stack: it is the least width of a vertical stack and the least
  // height of a horizontal one.
  m_minItemExtent = extent;
  Relayout();
}

void ScrollView::SetReservedSpace(checked_value<int> width, checked_value<int> height)
{
  m_reservedWidth = width;
  m_reservedHeight = height;
  Relayout();
}

// --- splitters ---------------------------------------------------------------------------------------

void ScrollView::OnSplitterMoveRequested(Splitter* splitter, int position)
{
  if (!IsStacked())
    return;
  const checked_value<unsigned int> found = FindItem(splitter);
  // A splitter at index 0 has no item before it to resize.
  if (!found.IsValid() || found.GetValue() == 0)
    return;
  const bool vertical = m_itemLayout == kVerticalStack;
  const Item& splitterItem = m_items[found.GetValue()];
  Item& previous = m_items[found.GetValue() - 1];
  Window* resized = previous.m_pWindow;
  // The edge is the splitter's place in view coordinates, like the requested position. A splitter
  // at 300 with offset 100 sits at 200, so a request for 230 grows the item before it by 30.
  const int64_t edge = vertical ? static_cast<int64_t>(splitterItem.m_position.y) - m_offset.y
                                : static_cast<int64_t>(splitterItem.m_position.x) - m_offset.x;
  const int64_t current = vertical ? resized->GetHeight() : resized->GetWidth();
  int64_t growth = position - edge;
  if (m_bLimitSplitterGrowth)
  {
    int64_t used = 0;
    for (const Item& item : m_items)
      used += vertical ? item.m_pWindow->GetHeight() : item.m_pWindow->GetWidth();
    // With 400 of view and 380 in use, a growth of 30 is cut to 20. Shrinking is negative and
    // passes through unchanged.
    const int64_t free = std::max<int64_t>(0, (vertical ? GetHeight() : GetWidth()) - used);
    growth = std::min(growth, free);
  }
  int64_t wanted = current + growth;
  // The minimum defaults to 1, so a drag cannot collapse the item to nothing. The maximum is
  // applied afterwards and wins if the two conflict.
  wanted = std::max<int64_t>(wanted, previous.m_minExtent.GetValueOr(1));
  if (previous.m_maxExtent.IsValid())
    wanted = std::min<int64_t>(wanted, previous.m_maxExtent.GetValue());
  if (wanted == current)
    return;
  const Rect& r = resized->GetRect();
  if (vertical)
    resized->SetRect(r.left, r.top, resized->GetWidth(), ClampToInt(wanted));
  else
    resized->SetRect(r.left, r.top, ClampToInt(wanted), resized->GetHeight());
  // Moves the splitter and everything after it to follow the new extent.
  Relayout();
}

// --- window hooks ------------------------------------------------------------------------------------

void ScrollView::OnChildAdded(Window*)
{
  m_bOtherChildrenDirty = true;
}

void ScrollView::OnChildRemoved(Window* child)
{
  m_bOtherChildrenDirty = true;
  // A bar deleted by someone else must not be laid out again.
  if (child == m_pHBar)
    m_pHBar = nullptr;
  if (child == m_pVBar)
    m_pVBar = nullptr;
  // The bar pointers are already cleared at this point, so skipping the relayout during frame
  // teardown leaves none dangling.
  if (m_pFrame && m_pFrame->IsDestroying())
    return;
  const checked_value<unsigned int> index = FindItem(child);
  if (!index.IsValid())
  {
    // The child may have been a bar, whose room now goes back to the content.
    Relayout();
    return;
  }
  RemoveItemAt(index.GetValue());
}

void ScrollView::OnEnabledChanged(bool enabled)
{
  if (m_pHBar)
    m_pHBar->SetEnabled(enabled);
  if (m_pVBar)
    m_pVBar->SetEnabled(enabled);
}

void ScrollView::OnRectChanged()
{
  // Growing the view lowers the maximum offset: content of 500 at offset 320 moves back to 100
  // when the viewport grows from 180 to 400.
  ClampOffset();
  Relayout();
  if (m_pBorders)
    m_pBorders->SetRect(Rect(0, GetWidth() - 1, 0, GetHeight() - 1));
}

bool ScrollView::OnMouseWheel(const Point& local, int delta, unsigned int flags)
{
  if (m_bIgnoreControlShiftWheel && (flags & kInputControl) && (flags & kInputShift))
    return false;
  // A bar hidden by the automatic policy still receives the wheel; only the never policy or a
  // missing bar turns it away.
  if (!m_pVBar || m_vBarPolicy == kBarNever || !m_pFrame)
    return false;
  // The point goes from view to canvas coordinates and from there into the bar's own.
  const Point canvas(m_canvasPosition.x + local.x, m_canvasPosition.y + local.y);
  const Point barPoint(canvas.x - m_pVBar->GetCanvasPosition().x, canvas.y - m_pVBar->GetCanvasPosition().y);
  // The bar's listeners run outside code that may delete this view.
  const auto alive = m_life.Watch();
  const bool handled = m_pFrame->SendMouseEvent(kMouseWheel, m_pVBar, barPoint, flags, delta);
  // m_scrolled goes out after every forwarded wheel event, whether or not the offset changed. Once
  // the view is gone, only locals may be touched.
  if (*alive)
    m_scrolled.Emit(m_offset);
  return handled;
}

// --- drawing -----------------------------------------------------------------------------------------

void ScrollView::Draw(DrawContext& dc)
{
  const Rect savedClip = dc.GetClipRect();
  // Any non-zero type is painted, even those that leave the inset at 0.
  const bool border = m_borderColor.IsValid() && m_pBorders->GetType() != 0;
  if (border)
  {
    const Point drawOffset = m_pFrame ? m_pFrame->GetDrawOffset() : Point();
    const int left = m_canvasPosition.x + drawOffset.x;
    const int top = m_canvasPosition.y + drawOffset.y;
    const Rect inner(left + m_borderInset, left + GetWidth() - 1 - m_borderInset, top + m_borderInset,
                     top + GetHeight() - 1 - m_borderInset);
    // Intersecting with the incoming clip keeps the items inside both the border and whatever the
    // caller allowed.
    dc.SetClipRect(Rect::Intersect(savedClip, inner));
  }

  // Only the items the layout shows are drawn, then the other children (the bars on top): a long list
  // costs nothing per paint for the rows out of view.
  const Rect area = GetClippedDrawRect(dc);
  for (size_t i = 0; i < m_shownItems.size(); ++i)
  {
    const unsigned int index = m_shownItems[i];
    if (index >= m_items.size())
      continue;
    Window* item = m_items[index].m_pWindow;
    // Inserting an item does not reparent its window, so one that belongs to another parent is
    // skipped here.
    if (item->GetParent() == this && IsChildDrawable(item, area))
      DrawWindow(dc, item);
  }
  // The list is rebuilt on the first paint after a change, not on each one. It keeps the order of
  // m_children, which decides what is painted on top.
  if (m_bOtherChildrenDirty)
  {
    m_otherChildren.clear();
    for (Window* child : m_children)
    {
      if (child && m_itemWindows.find(child) == m_itemWindows.end())
        m_otherChildren.push_back(child);
    }
    m_bOtherChildrenDirty = false;
  }
  for (size_t i = 0; i < m_otherChildren.size(); ++i)
  {
    Window* child = m_otherChildren[i];
    if (IsChildDrawable(child, area))
      DrawWindow(dc, child);
  }

  if (border)
  {
    // The border lies outside the inner clip, so the old clip has to be back before it is painted.
    dc.SetClipRect(savedClip);
    m_pBorders->Draw(dc);
  }
}

} // namespace UI
