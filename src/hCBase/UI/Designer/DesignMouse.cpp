// The designer's mouse: selecting, dragging and resizing windows, the rubber band, the trim rectangle
// and the window menu.
#include "UI/Designer/Design.h"

#include "UI/Cursor.h"
#include "UI/Designer/DesignerOpaqueClasses.h"
#include "UI/Frame.h"
#include "UI/Keyboard.h"
#include "UI/PopupMenu.h"
#include "UI/PlatformSupport.h"
#include "UI/Window.h"

#include <algorithm>
#include <cstdlib>

namespace UI {

namespace {

// Inclusive at both ends, and the bounds may come in either order.
bool Between(int value, int a, int b)
{
  return value >= std::min(a, b) && value <= std::max(a, b);
}

} // namespace

// Like OnKeyEvent, returns true for every event while active and reads members afterwards only if
// the designer is still alive.
bool Design::OnMouseEvent(MouseEventType type, const Point& point, unsigned int flags, int)
{
  if (!m_bActive)
    return false;
  const auto alive = m_life.Watch();
  HandleMouseEvent(type, point, flags);
  if (*alive && !m_selection.empty())
    m_sigChanged.Emit();
  return true;
}

void Design::HandleMouseEvent(MouseEventType type, const Point& point, unsigned int flags)
{
  // While a new button is being named the mouse is ignored. An edit prompt does not block it; a
  // left press outside trim mode clears that one.
  if (m_newPrompt.IsValid())
    return;
  const auto alive = m_life.Watch();
  const unsigned int generation = m_uGeneration;
  switch (type)
  {
  case kMouseLeftDown:
    if (m_bTrimMode)
      OnTrimLeftDown(point);
    else
      OnLeftDown(point, flags);
    break;
  case kMouseLeftUp:
    OnLeftUp();
    break;
  case kMouseLeftDblClk:
    OnLeftDoubleClick();
    break;
  case kMouseRightDown:
    OnRightDown(point);
    break;
  case kMouseMove:
    if (m_bTrimMode)
      OnTrimMouseMove(point, flags);
    else
      OnMouseMove(point, flags);
    // Moves skip the readout update below, so during a drag the line of text catches up when the
    // button is released.
    return;
  default:
    break;
  }
  // A right press runs a menu loop inside the switch, so the state is checked again before the
  // readout is rebuilt.
  if (*alive && generation == m_uGeneration && m_bActive)
    UpdateReadout();
}

// Finds the deepest eligible window under the point, going depth first. A child that reaches
// outside its parent is hit only where the parent also contains the point.
Window* Design::HitTest(const Point& point, Window* window) const
{
  if (!window || !window->GetCanvasRect().Contains(point))
    return nullptr;
  // Returning before the children are visited takes the whole subtree of a no-select window out of
  // reach, not just the window.
  if (std::find(m_noSelectWindows.begin(), m_noSelectWindows.end(), window) != m_noSelectWindows.end())
    return nullptr;
  if ((window->GetChildCount() == 0 && window->m_layoutMode == 1) || IsOpaqueToDesigner(window))
    return window;
  const auto& children = window->m_children;
  // Runs backwards because later children lie on top, so the topmost one wins.
  for (auto child = children.rbegin(); child != children.rend(); ++child)
  {
    if (*child && (*child)->IsVisible())
    {
      if (Window* hit = HitTest(point, *child))
        return hit;
    }
  }
  // A window in layout mode 4 is never the target itself. Its children can be hit, and where none
  // is, null lets the search go on to what lies behind it.
  return window->m_layoutMode == 4 ? nullptr : window;
}

Window* Design::HitTestTopLevel(const Point& point) const
{
  const std::vector<Window*>& windows = m_pFrame->GetWindows();
  size_t count = windows.size();
  // The focus indicator always lies on top and is no target.
  if (m_pFrame->GetFocusIndicator() && count > 0)
    --count;
  // Tests and then decrements, so the unsigned index ends cleanly at zero and a count of zero
  // skips the loop.
  for (size_t i = count; i-- > 0;)
  {
    Window* window = windows[i];
    if (window && window->IsVisible())
    {
      if (Window* hit = HitTest(point, window))
        return hit;
    }
  }
  return nullptr;
}

// Numbers the handles anticlockwise from the top-left corner: 1 top-left, 2 left, 3 bottom-left, 4
// bottom, 5 bottom-right, 6 right, 7 top-right, 8 top. 0 means no handle, which for a point inside
// stands for moving. The cursor table, ApplyDrag, SetWindowEdges and OnTrimMouseMove depend on
// this numbering.
int Design::HitTestHandles(int x, int y, const Rect& r, bool fixedWidth, bool fixedHeight)
{
  const int L = r.left, R = r.right, T = r.top, B = r.bottom;
  // Each grip strip is five pixels deep, inside the edge: for a rectangle from 100 to 199 the left
  // strip is 100 to 104 and the right one 195 to 199.
  const bool left = Between(x, L, L + 4), right = Between(x, R - 4, R);
  const bool top = Between(y, T, T + 4), bottom = Between(y, B - 4, B);
  // Corners go first because they lie in two edge strips at once, and the edge tests below would
  // claim them.
  if (!(fixedWidth && fixedHeight))
  {
    if (left && top)
      return 1;
    if (left && bottom)
      return 3;
    if (right && bottom)
      return 5;
    if (right && top)
      return 7;
  }
  if (!fixedWidth && left && Between(y, T, B + 1))
    return 2;
  if (!fixedWidth && right && Between(y, T, B + 1))
    return 6;
  if (!fixedHeight && top && Between(x, L, R + 1))
    return 8;
  if (!fixedHeight && bottom && Between(x, L, R + 1))
    return 4;
  return 0;
}

// Uses the first selected window that contains the point. An unset result means the point is on no
// selected window, which differs from 0, inside one but on no handle.
checked_value<int> Design::HandleAtPoint(const Point& point) const
{
  for (Window* window : m_selection)
  {
    if (window->GetCanvasRect().Contains(point))
      return HandleAtWindow(window, point);
  }
  return checked_value<int>();
}

int Design::HandleAtWindow(Window* window, const Point& point) const
{
  return HitTestHandles(point.x, point.y, window->GetCanvasRect(), window->m_bFixedWidth, window->m_bFixedHeight);
}

Cursor Design::GetHandleCursor(int handle)
{
  // Indexed by handle number, with 0 for moving. Opposite handles share a cursor, so entries 1 to
  // 4 repeat as 5 to 8.
  static const int kCursors[] = { 3, 6, 7, 4, 5, 6, 7, 4, 5 };
  if (handle < 0 || handle > 8)
    return Cursor();
  return Cursor(kCursors[handle]);
}

void Design::OnTrimLeftDown(const Point& point)
{
  m_dragStart = point;
  if (!m_bTrimEntireFrame && m_trimRect.Contains(point))
    m_dragHandle = HitTestHandles(point.x, point.y, m_trimRect, false, false);
  else
    m_dragHandle = 9;
  InvalidateClient();
  CaptureMouse();
}

// Alt starts a rubber band. Otherwise Command toggles the window under the point, Shift adds it,
// and a plain press selects it alone or, if it is already selected, drags the whole selection.
void Design::OnLeftDown(const Point& point, unsigned int flags)
{
  ClearPrompt();
  if (Keyboard::IsAltDown())
  {
    m_bandStart = point;
    m_bandEnd = point;
    m_pBandContainer = HitTestTopLevel(point);
    // Climbs from the window under the point to the nearest one that has children, whose children
    // the band will then select. Null means the band works on the frame's top-level windows.
    while (m_pBandContainer && m_pBandContainer->GetChildCount() == 0)
      m_pBandContainer = m_pBandContainer->GetParent();
    InvalidateRubberBand();
    CaptureMouse();
    return;
  }
  Window* hit = nullptr;
  // Selected windows are tried first, so one that lies behind another, perhaps picked from the
  // window menu, can still be grabbed.
  for (Window* window : m_selection)
  {
    if (window->GetCanvasRect().Contains(point))
    {
      hit = window;
      break;
    }
  }
  if (!hit)
    hit = HitTestTopLevel(point);
  const bool shift = (flags & kInputShift) != 0;
  const bool command = (flags & kInputCommand) != 0;
  const bool selected = hit && IsSelected(hit);
  bool drag = false;
  int handle = 0;
  if (command)
  {
    if (!hit)
      return;
    // The find cannot miss, since selected is true only when IsSelected found the window.
    if (selected)
      m_selection.erase(std::find(m_selection.begin(), m_selection.end(), hit));
    else
      m_selection.push_back(hit);
    InvalidateWindow(hit);
  }
  else if (shift && !selected)
  {
    if (!hit)
      return;
    m_selection.push_back(hit);
    InvalidateWindow(hit);
  }
  else if (!hit)
  {
    InvalidateSelection();
    m_selection.clear();
    return;
  }
  else if (!selected)
  {
    InvalidateSelection();
    m_selection.assign(1, hit);
    InvalidateWindow(hit);
    // A newly selected window can be dragged at once, but handle stays 0, so this press only moves
    // it. Resizing takes a press on a window that is already selected.
    drag = true;
  }
  else
  {
    drag = true;
    handle = HandleAtPoint(point).GetValueOr(0);
  }
  if (drag)
  {
    // Records the rectangles in the order of m_selection, because ApplyDrag pairs the two lists by
    // index. A valid m_dragStart is what tells OnMouseMove that a drag is under way.
    m_dragStartRects.clear();
    for (Window* window : m_selection)
      m_dragStartRects.push_back(window->GetCanvasRect());
    m_dragStart = point;
    m_dragHandle = handle;
  }
  ApplyMetricCheck();
  CaptureMouse();
}

void Design::OnLeftUp()
{
  const bool trimRect = m_bTrimMode && !m_bTrimEntireFrame;
  if (!trimRect && m_bandStart.IsValid())
    CancelRubberBand();
  m_dragStart.Reset();
  m_dragHandle = 0;
  ReleaseProxyCapture();
  if (trimRect)
  {
    InvalidateClient();
    Cursor::SetArrow();
  }
}

void Design::OnLeftDoubleClick()
{
  if (!m_bTrimMode)
    return;
  m_bTrimEntireFrame = !m_bTrimEntireFrame;
  // Leaving entire-frame mode needs something to show, so an empty rectangle becomes 100 by 100
  // pixels, edges inclusive.
  if (!m_bTrimEntireFrame && m_trimRect.IsEmpty())
    m_trimRect = Rect(0, 99, 0, 99);
  InvalidateClient();
}

// Serves three states in this order: a rubber band, a drag, and plain hovering, which only sets
// the handle and the cursor.
void Design::OnMouseMove(const Point& point, unsigned int flags)
{
  if (m_bandStart.IsValid())
  {
    InvalidateRubberBand();
    m_bandEnd = point;
    InvalidateRubberBand();
    InvalidateSelection();
    // The selection is rebuilt on every move, so windows the band no longer touches drop out
    // again.
    m_selection.clear();
    const Point a = m_bandStart.GetValue();
    // Sorts the corners, as the band may be drawn in any direction; Rect takes left, right, top,
    // bottom. From (50,80) to (20,100) gives 20 to 50 across and 80 to 100 down.
    const Rect band(std::min(a.x, point.x), std::max(a.x, point.x), std::min(a.y, point.y), std::max(a.y, point.y));
    std::vector<Window*> candidates = m_pBandContainer ? m_pBandContainer->m_children : m_pFrame->GetWindows();
    for (Window* window : candidates)
    {
      // Touching the band is enough; the window need not lie wholly inside. Layout mode 4 is left
      // out, as in HitTest.
      if (window && window->m_layoutMode != 4 && !Rect::Intersect(band, window->GetCanvasRect()).IsEmpty())
        m_selection.push_back(window);
    }
    InvalidateSelection();
    return;
  }
  if (m_dragStart.IsValid())
  {
    InvalidateSelection();
    const Point start = m_dragStart.GetValue();
    // The offset is measured from the press, not from the last event, to match the start
    // rectangles ApplyDrag works from.
    ApplyDrag(Point(point.x - start.x, point.y - start.y), (flags & kInputShift) != 0);
    InvalidateSelection();
    return;
  }
  const checked_value<int> handle = HandleAtPoint(point);
  if (handle.IsValid())
  {
    m_dragHandle = handle.GetValue();
    GetHandleCursor(m_dragHandle).Set();
  }
  else
  {
    Cursor::SetArrow();
  }
}

void Design::OnTrimMouseMove(const Point& point, unsigned int flags)
{
  if (m_bTrimEntireFrame)
  {
    if (!(m_dragStart.IsValid() && m_dragHandle == 9))
    {
      OnMouseMove(point, flags);
      return;
    }
    // The first move of a drag turns the entire frame into a one-pixel rectangle at the press
    // point; the branch for handle 9 below then stretches it to the pointer.
    m_bTrimEntireFrame = false;
    const Point start = m_dragStart.GetValue();
    m_trimRect = Rect(start.x, start.x, start.y, start.y);
    InvalidateClient();
  }
  if (!m_dragStart.IsValid())
  {
    if (m_trimRect.Contains(point))
    {
      m_dragHandle = HitTestHandles(point.x, point.y, m_trimRect, false, false);
      GetHandleCursor(m_dragHandle).Set();
    }
    else
    {
      Cursor::SetArrow();
    }
    return;
  }
  const Point start = m_dragStart.GetValue();
  if (m_dragHandle == 9)
  {
    m_trimRect = Rect(std::min(start.x, point.x), std::max(start.x, point.x), std::min(start.y, point.y),
                      std::max(start.y, point.y));
    InvalidateClient();
    return;
  }
  if (m_dragHandle == 0)
  {
    m_trimRect.Offset(point.x - start.x, point.y - start.y);
    // The rectangle is shifted in place, so the start must follow the pointer, or each event would
    // add the whole distance again.
    m_dragStart = point;
  }
  else if (m_dragHandle <= 8)
  {
    const int h = m_dragHandle;
    if (h == 1 || h == 2 || h == 3)
      m_trimRect.left = point.x;
    if (h == 5 || h == 6 || h == 7)
      m_trimRect.right = point.x;
    if (h == 1 || h == 7 || h == 8)
      m_trimRect.top = point.y;
    if (h == 3 || h == 4 || h == 5)
      m_trimRect.bottom = point.y;
    // An edge pulled past its opposite is swapped with it, which keeps the rectangle in order for
    // the clipping below.
    if (m_trimRect.right < m_trimRect.left)
      std::swap(m_trimRect.left, m_trimRect.right);
    if (m_trimRect.bottom < m_trimRect.top)
      std::swap(m_trimRect.top, m_trimRect.bottom);
  }
  m_trimRect = Rect::Intersect(m_trimRect, Rect(0, m_pFrame->m_clientWidth - 1, 0, m_pFrame->m_clientHeight - 1));
  InvalidateClient();
}

// Places each window from its rectangle at the press plus the total offset, so limiting or
// rounding in one event does not build up over a drag.
void Design::ApplyDrag(Point delta, bool constrain)
{
  // If the selection's size changed since the press, the rectangles no longer pair up by index, so
  // the move is dropped.
  if (m_dragStartRects.size() != m_selection.size())
    return;
  if (constrain)
  {
    // Keeps the longer axis, and the horizontal one on a tie: (12,-5) becomes (12,0) and (7,7)
    // becomes (7,0).
    if (std::abs(delta.x) < std::abs(delta.y))
      delta.x = 0;
    else
      delta.y = 0;
  }
  const int h = m_dragHandle;
  // Also keeps 9, the trim mode's value, from indexing past the table.
  if (h < 0 || h > 8)
    return;
  const int dx = delta.x, dy = delta.y;
  for (size_t i = 0; i < m_selection.size(); ++i)
  {
    Window* window = m_selection[i];
    const Rect& r = m_dragStartRects[i];
    // The start rectangles are in canvas coordinates while SetRect wants them relative to the
    // parent: canvas left 130 under a parent at 100 becomes 30.
    const Point parent = window->GetParent() ? window->GetParent()->GetCanvasPosition() : Point(0, 0);
    const int x1 = r.left - parent.x, y1 = r.top - parent.y;
    const int x2 = x1 + r.right - r.left, y2 = y1 + r.bottom - r.top;
    // Which corners the handle moves, per axis: the top-left's x and y, the bottom-right's x and y.
    static const bool kMoves[9][4] = { { 1, 1, 1, 1 }, { 1, 1, 0, 0 }, { 1, 0, 0, 0 }, { 1, 0, 0, 1 }, { 0, 0, 0, 1 },
                                       { 0, 0, 1, 1 }, { 0, 0, 1, 0 }, { 0, 1, 1, 0 }, { 0, 1, 0, 0 } };
    // Handle 3, for example, has the row 1, 0, 0, 1: the left edge follows dx, the bottom edge
    // follows dy, and the other two stay.
    const bool* m = kMoves[h];
    SetWindowEdges(window, Point(x1 + (m[0] ? dx : 0), y1 + (m[1] ? dy : 0)),
                   Point(x2 + (m[2] ? dx : 0), y2 + (m[3] ? dy : 0)), h);
  }
}

// Takes inclusive corners relative to the parent and fits them to the allowed area before setting
// the rectangle. The handle tells which edge is being moved, and so which one gives way.
void Design::SetWindowEdges(Window* window, Point topLeft, Point bottomRight, int handle)
{
  int x1 = topLeft.x, y1 = topLeft.y, x2 = bottomRight.x, y2 = bottomRight.y;
  // An edge dragged past its opposite stops there, which leaves a width of one. For handles on the
  // left that is the left edge; for the others it is the right.
  if (x2 < x1)
  {
    if (handle == 1 || handle == 2 || handle == 3)
      x1 = x2;
    else
      x2 = x1;
  }
  if (y2 < y1)
  {
    if (handle == 1 || handle == 7 || handle == 8)
      y1 = y2;
    else
      y2 = y1;
  }
  Window* parent = window->GetParent();
  const bool option = Keyboard::IsAltDown();
  int W = m_pFrame->m_clientWidth, H = m_pFrame->m_clientHeight;
  int lx = 0, ly = 0;
  if (parent)
  {
    if (!option)
    {
      W = parent->GetWidth();
      H = parent->GetHeight();
    }
    // The frame's left edge in the parent's coordinates: -100 for a parent at canvas 100. With Alt
    // a child may go that far; without Alt the limit is raised to 0, the parent's own edge. A
    // parent at -20 gives 20 either way.
    lx = -parent->GetCanvasPosition().x;
    ly = -parent->GetCanvasPosition().y;
    if (!option)
    {
      lx = std::max(lx, 0);
      ly = std::max(ly, 0);
    }
  }
  const int w0 = x2 - x1 + 1, h0 = y2 - y1 + 1;
  int x, y, width, height;
  // A resize fixes the position first and cuts the size to what is left; a move keeps the size and
  // shifts the position. With W 200, a width of 50 and x1 180, a resize gives x 180 and width 20,
  // a move x 150 and width 50.
  if (handle != 0)
  {
    x = x1 < lx ? lx : std::min(W - 1, x1);
    y = y1 < ly ? ly : std::min(H - 1, y1);
    width = w0 <= 0 ? 1 : std::min(W - x, w0);
    height = h0 <= 0 ? 1 : std::min(H - y, h0);
  }
  else
  {
    width = w0 <= 0 ? 1 : std::min(W, w0);
    height = h0 <= 0 ? 1 : std::min(H, h0);
    x = x1 < lx ? lx : std::min(W - width, x1);
    y = y1 < ly ? ly : std::min(H - height, y1);
  }
  window->SetRect(x, y, width, height);
}

// Offers the visible windows under the point in a menu, nested like the windows, so that covered
// ones can be reached. The selection is cleared first and stays empty if nothing is chosen.
void Design::OnRightDown(const Point& point)
{
  m_menuWindows.clear();
  InvalidateSelection();
  m_selection.clear();
  ClearPrompt();
  boost::shared_ptr<Native::PopupMenu> menu(Native::CreatePopupMenu());
  if (!menu)
    return;
  const Point screen = Cursor::GetPosition();
  for (Window* window : std::vector<Window*>(m_pFrame->GetWindows()))
  {
    if (!window || !window->IsVisible() || !window->GetCanvasRect().Contains(point))
      continue;
    bool childHolds = false;
    for (Window* child : window->m_children)
      childHolds = childHolds || (child && child->IsVisible() && child->GetCanvasRect().Contains(point));
    // A window with a visible child under the point becomes a submenu; otherwise it is an entry of
    // its own.
    if (childHolds)
    {
      menu->AppendItem(false, window->GetName(), false, 0, 0, BuildWindowMenu(window, point),
                       checked_value<unsigned int>(), checked_value<int>());
    }
    else
    {
      m_menuWindows.push_back(window);
      // The id is the window's index in m_menuWindows, so the window must be pushed first.
      // BuildWindowMenu adds to the same list, which keeps ids unique across submenus: after two
      // entries there, the next one here gets 2.
      AppendMenuItem(menu, window->GetName(), static_cast<unsigned int>(m_menuWindows.size() - 1));
    }
  }
  const auto alive = m_life.Watch();
  const unsigned int generation = m_uGeneration;
  const checked_value<unsigned int> chosen = menu->TrackPopup(m_pFrame->GetNativeView(), screen);
  // The menu's loop runs ticks: the designer may have gone inactive, and windows may have gone.
  if (!*alive || generation != m_uGeneration || !m_bActive || !chosen.IsValid())
    return;
  const unsigned int index = chosen.GetValue();
  // A null entry is passed over, so choosing it selects nothing.
  if (index < m_menuWindows.size() && m_menuWindows[index])
  {
    InvalidateSelection();
    m_selection.assign(1, m_menuWindows[index]);
    InvalidateWindow(m_menuWindows[index]);
  }
}

// Calls itself for children that have children of their own, and adds the others to the shared
// m_menuWindows list.
boost::shared_ptr<Native::PopupMenu> Design::BuildWindowMenu(Window* window, const Point& point)
{
  boost::shared_ptr<Native::PopupMenu> menu(Native::CreatePopupMenu());
  if (!menu)
    return menu;
  for (Window* child : window->m_children)
  {
    if (!child || !child->IsVisible() || !child->GetCanvasRect().Contains(point))
      continue;
    if (child->GetChildCount() == 0)
    {
      m_menuWindows.push_back(child);
      AppendMenuItem(menu, child->GetName(), static_cast<unsigned int>(m_menuWindows.size() - 1));
    }
    else
    {
      menu->AppendItem(false, child->GetName(), false, 0, 0, BuildWindowMenu(child, point),
                       checked_value<unsigned int>(), checked_value<int>());
    }
  }
  return menu;
}

// Adds an entry that can be chosen: it has an id and no submenu, while submenu entries have a
// submenu and an unset id.
void Design::AppendMenuItem(const boost::shared_ptr<Native::PopupMenu>& menu, const String& text, unsigned int id)
{
  menu->AppendItem(false, text, false, 0, 0, boost::shared_ptr<Native::PopupMenu>(), checked_value<unsigned int>(),
                   checked_value<int>(static_cast<int>(id)));
}

} // namespace UI
