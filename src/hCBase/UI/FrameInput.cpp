// The frame's input: mouse dispatch, hover, capture and cursors; key routing; focus, tab order and the
// focus indicator; the active dialog; window timers and the idle step.
#include "UI/Frame.h"

#include "TestAutomation/KeyEventScope.h"
#include "TestAutomation/MouseEventScope.h"
#include "TestAutomation/TestAutomation.h"
#include "UI/AccessibilityServerRoot.h"
#include "UI/AnimationHandler.h"
#include "UI/Canvas.h"
#include "UI/Clock.h"
#include "UI/Controls/FocusIndicator.h"
#include "UI/Cursor.h"
#include "UI/Designer/Design.h"
#include "UI/DialogBase.h"
#include "UI/HostWindow.h"
#include "UI/PlatformSupport.h"
#include "UI/Window.h"

#include <boost/weak_ptr.hpp>

#include <algorithm>
#include <cmath>

namespace UI {

namespace {

const unsigned int kTabKey = 9;

// Tells whether a window survived the code it was handed to: its token expires when it is deleted.
class WindowWatch
{
public:
  // Taking the token up front is what makes the later check possible, because a raw pointer cannot
  // show that its object was deleted. A null window is accepted and counts as not alive.
  explicit WindowWatch(Window* window)
    : m_pWindow(window)
  {
    if (window)
      m_token = window->GetTrackingToken();
  }

  bool IsAlive() const { return m_pWindow && !m_token.expired(); }
  // Gives null in place of a dangling pointer. A live window may still have left the frame, so
  // callers that go on to use it also ask IsInFrame.
  Window* Get() const { return IsAlive() ? m_pWindow : nullptr; }

private:
  Window* m_pWindow;
  // Weak, so that watching a window never prolongs its life.
  boost::weak_ptr<void> m_token;
};

} // namespace

// Reads through the pointer, so it cannot detect a deleted window; after running window code,
// check a WindowWatch first. A window already being destroyed counts as outside the frame.
bool Frame::IsInFrame(const Window* window) const
{
  return window && window->m_pFrame == this && !window->m_bDestroying;
}

// While this holds, mouse events without a capture are dropped, and keys get no further than the
// designer and the root window. A dialog that is not visible does not count, because
// GetActiveDialog filters it out.
bool Frame::IsDialogAnimating() const
{
  Dialog::Base* dialog = GetActiveDialog();
  return dialog && (dialog->m_iState == Dialog::Base::kShowing || dialog->m_iState == Dialog::Base::kHiding);
}

// --- mouse --------------------------------------------------------------------------------------------

bool Frame::OnMouseEvent(MouseEventType type, const Point& point, unsigned int flags, int wheelDelta)
{
  // A handler may destroy this frame (a click that closes its window, a menu's loop): then there is no
  // frame left to place the record.
  const std::shared_ptr<const bool> alive = m_life.Watch();
  const TestAutomation::MouseEventScope recording(type, point, flags, this);
  const bool handled = HandleMouseEvent(type, point, flags, wheelDelta);
  if (*alive)
    TestAutomation::RecordMouseEvent(type, point, flags, handled, this);
  return handled;
}

// Default hook that takes nothing. An override sees the event before the designer and the windows,
// and gets the point as the host passed it, before m_viewOffset is subtracted; returning true ends
// the handling.
bool Frame::InterceptMouseEvent(MouseEventType, const Point&, unsigned int, int)
{
  return false;
}

bool Frame::DeliverMouseEvent(Window* window, MouseEventType type, const Point& canvasPoint, unsigned int flags,
                              int delta)
{
  // Windows get coordinates relative to their own corner: canvas point (100, 40) in a window at
  // (80, 30) becomes (20, 10). Under capture the point may lie outside the window, so negative
  // values can occur.
  const Point local(canvasPoint.x - window->m_canvasPosition.x, canvasPoint.y - window->m_canvasPosition.y);
  if (type == kMouseMove)
  {
    WindowWatch watch(window);
    // In an ordinary dispatch the deepest window hit comes first and fixes the hover chain; the
    // same call for its ancestors then does nothing, since the pending flag is already cleared.
    UpdateHoverWindows(window);
    // A hover handler may have removed the window.
    if (!watch.IsAlive() || !IsInFrame(window))
      return false;
    // 0x5 is the left button (0x1) with the right (0x4). A plain move reaches only the capture
    // holder and windows that track hover, so for others it passes on to the parent; the middle
    // button alone does not count as a drag.
    if ((flags & 0x5) == 0 && m_pCapture != window && !window->m_bTracksHover)
      return false;
    return window->OnMouseMove(local, flags);
  }
  return SendMouseEvent(type, window, local, flags, delta);
}

bool Frame::HandleMouseEvent(MouseEventType type, const Point& point, unsigned int flags, int wheelDelta)
{
  if (!m_pNativeView)
    return false;
  // From here on, p is in canvas coordinates: point (110, 60) with a view offset of (10, 20) gives
  // (100, 40).
  const Point p(point.x - m_viewOffset.x, point.y - m_viewOffset.y);
  if (!m_bInputEnabled)
    return false;
  if (m_pCanvas)
    m_pCanvas->OnMouseEventForToolTip(this, type, p);
  // Done before the dispatch, because SetFocusedWindow only parks the focus in m_pendingFocus
  // while an activate-on-click host window is not the key window.
  if (type == kMouseLeftDown || type == kMouseRightDown)
    ActivateHostWindow();
  if (InterceptMouseEvent(type, point, flags, wheelDelta))
    return true;
  // A capture holder still gets its events during the animation, so a press or drag already begun
  // can end.
  if (IsDialogAnimating() && !m_pCapture)
    return false;
  if (m_pDesign && m_pDesign->OnMouseEvent(type, p, flags, wheelDelta))
    return true;

  // Arms at most one hover update for this event, and only between OnMouseEntered and
  // OnMouseExited; UpdateHoverWindows clears the flag when it runs.
  m_bHoverUpdatePending = m_bMouseInside;
  // The cursor window lives in a member while window code runs, so that a window removed meanwhile is
  // dropped from it (OnWindowRemoved) and never decides the cursor. A nested dispatch keeps its own.
  Window* const outerCursorWindow = m_pDispatchCursorWindow;
  m_pDispatchCursorWindow = nullptr;
  bool handled = false;
  const std::shared_ptr<const bool> alive = m_life.Watch();
  // The capture holder gets the event without any hit test, wherever the pointer is, and also
  // decides the cursor. A cursor update is not delivered to it, but still sets its cursor below.
  if (Window* capture = m_pCapture)
  {
    m_pDispatchCursorWindow = capture;
    if (type != kMouseCursorUpdate)
      handled = DeliverMouseEvent(capture, type, p, flags, wheelDelta);
  }
  else
  {
    handled = DispatchMouseEvent(type, p, flags, wheelDelta, &m_pDispatchCursorWindow, false);
  }
  // The window's handler may have destroyed the frame with its host window.
  if (!*alive)
    return handled;
  Window* cursorWindow = m_pDispatchCursorWindow;
  // Put back only after the life check, since the member is gone if the frame is. An enclosing
  // dispatch then finds its own choice again.
  m_pDispatchCursorWindow = outerCursorWindow;

  // Clicks and wheel events leave the cursor as it is.
  if (type != kMouseMove && type != kMouseCursorUpdate)
    return handled;
  if (cursorWindow && !IsInFrame(cursorWindow))
    cursorWindow = nullptr;
  if (!cursorWindow)
  {
    Cursor().Set();
    return handled;
  }
  Dialog::Base* dialog = GetActiveDialog();
  // Over the active dialog, a window outside the dialog's tree must not show its cursor through
  // it, so the default one is set.
  if (dialog && dialog->GetCanvasRect().Contains(p) && !dialog->IsAncestorOf(cursorWindow, true))
  {
    Cursor().Set();
    return handled;
  }
  cursorWindow->GetCursor().Set();
  // Once a window has set the cursor the event counts as handled, even if no handler took it.
  return true;
}

bool Frame::DispatchMouseEvent(MouseEventType type, const Point& point, unsigned int flags, int delta,
                               Window** cursorWindow, bool hitTestOnly)
{
  // No window handler takes a cursor update. Without a capture, HandleMouseEvent therefore finds
  // no cursor window and sets the default cursor.
  if (type == kMouseCursorUpdate)
    return false;
  Dialog::Base* dialog = GetActiveDialog();
  // A visible modal dialog is the only target: a point outside it reaches no window at all.
  if (dialog && dialog->m_bModal)
    return DispatchMouseEventToWindow(dialog, type, point, flags, delta, cursorWindow, hitTestOnly);

  // The last entry is left out while there is a focus indicator, so the indicator must stand at
  // the end of m_windows; otherwise a real window there would get no mouse input.
  size_t count = m_windows.size();
  if (m_pFocusIndicator && count > 0)
    --count;
  // Walk a copy: the windows' handlers may add or remove top-level windows.
  std::vector<Window*> windows(m_windows.begin(), m_windows.begin() + static_cast<std::ptrdiff_t>(count));
  std::vector<WindowWatch> watches;
  watches.reserve(windows.size());
  for (Window* window : windows)
    watches.emplace_back(window);
  // Later entries lie in front and are asked first. The test comes before the decrement, so the
  // unsigned index ends at 0 without wrapping: three windows are visited as 2, 1, 0.
  for (size_t i = windows.size(); i-- > 0;)
  {
    Window* window = watches[i].Get();
    // Windows with a parent are skipped here because the recursion reaches them through that
    // parent.
    if (!window || !IsInFrame(window) || window->m_pParent || !window->m_bVisible || !window->m_bEnabled)
      continue;
    if (DispatchMouseEventToWindow(window, type, point, flags, delta, cursorWindow, hitTestOnly))
      return true;
  }
  return false;
}

// Depth first: the children get the event before the window itself, so it rises from the deepest
// window hit until a handler returns true. A false result lets the caller try the next sibling or
// the parent.
bool Frame::DispatchMouseEventToWindow(Window* window, MouseEventType type, const Point& point, unsigned int flags,
                                       int delta, Window** cursorWindow, bool hitTestOnly)
{
  if (!window)
    return false;
  if (!window->GetCanvasRect().Contains(point))
    return false;
  // The client area ends at width - 1 and height - 1: with a width of 800, x = 799 is inside and x
  // = 800 is not. A window reaching past the edge gets nothing there.
  if (point.x < 0 || point.x > m_clientWidth - 1 || point.y < 0 || point.y > m_clientHeight - 1)
    return false;
  // Parents come before their children, so a deeper window with a cursor replaces its ancestor's
  // choice. An overlapped sibling tried later cannot, since the earlier choice is not its
  // ancestor.
  if (window->m_bHasCursor && cursorWindow && (!*cursorWindow || (*cursorWindow)->IsAncestorOf(window, false)))
    *cursorWindow = window;

  WindowWatch self(window);
  std::vector<WindowWatch> children;
  children.reserve(window->m_children.size());
  for (Window* child : window->m_children)
    children.emplace_back(child);
  for (size_t i = children.size(); i-- > 0;)
  {
    Window* child = children[i].Get();
    // The parent is compared again because a sibling's handler may have moved the child elsewhere
    // after the list was copied.
    if (!child || child->m_bDestroying || child->m_pParent != window || !child->m_bVisible || !child->m_bEnabled)
      continue;
    if (DispatchMouseEventToWindow(child, type, point, flags, delta, cursorWindow, hitTestOnly))
      return true;
    // A child's handler may have removed this window. Stopping here keeps the loop and the
    // delivery below from using it.
    if (!self.IsAlive() || !IsInFrame(window))
      return false;
  }
  // A hit test runs no handler; it succeeds when some window with a cursor has been chosen.
  if (hitTestOnly)
    return cursorWindow && *cursorWindow;
  return DeliverMouseEvent(window, type, point, flags, delta);
}

// Calls the handler directly, without the hover update and move filter of DeliverMouseEvent. Types
// with no handler here count as not handled.
bool Frame::SendMouseEvent(MouseEventType type, Window* window, const Point& localPoint, unsigned int flags, int delta)
{
  if (!window)
    return false;
  switch (type)
  {
  case kMouseLeftDown:
    return window->OnLeftDown(localPoint, flags);
  case kMouseLeftUp:
    return window->OnLeftUp(localPoint, flags);
  case kMouseLeftDblClk:
    return window->OnLeftDblClk(localPoint, flags);
  case kMouseRightDown:
    return window->OnRightDown(localPoint, flags);
  case kMouseRightUp:
    return window->OnRightUp(localPoint, flags);
  case kMouseRightDblClk:
    return window->OnRightDblClk(localPoint, flags);
  case kMouseMove:
    return window->OnMouseMove(localPoint, flags);
  case kMouseWheel:
    return window->OnMouseWheel(localPoint, delta, flags);
  default:
    return false;
  }
}

void Frame::OnMouseEntered()
{
  m_bMouseInside = true;
}

void Frame::OnMouseExited()
{
  // Armed by hand, because the flag is normally set only by a mouse event. The null window then
  // gives an empty hover set, so each hovered window is told that the mouse left.
  m_bHoverUpdatePending = true;
  UpdateHoverWindows(nullptr);
  m_bMouseInside = false;
}

void Frame::UpdateHoverWindows(Window* underMouse)
{
  if (!m_bHoverUpdatePending)
    return;
  m_bHoverUpdatePending = false;
  std::set<Window*> newSet;
  // A window is hovered together with its ancestors that track hover. Moving from A to its sibling
  // B under a tracking parent P turns {A, P} into {B, P}: A leaves, B enters and P hears nothing.
  for (Window* w = underMouse; w; w = w->m_pParent)
  {
    if (w->m_bTracksHover)
      newSet.insert(w);
  }
  const std::set<Window*> oldSet = m_hoverWindows;
  // Stored before any handler runs, so handlers that ask for the hover set see the new state.
  m_hoverWindows = newSet;
  // The handlers may remove windows; a removed window leaves m_hoverWindows, and is then not told.
  std::vector<WindowWatch> leaving;
  for (Window* w : oldSet)
  {
    if (!newSet.count(w))
      leaving.emplace_back(w);
  }
  std::vector<WindowWatch> entering;
  for (Window* w : newSet)
  {
    if (!oldSet.count(w))
      entering.emplace_back(w);
  }
  for (const WindowWatch& watch : leaving)
  {
    if (Window* w = watch.Get())
      w->OnMouseLeave();
  }
  for (const WindowWatch& watch : entering)
  {
    Window* w = watch.Get();
    // Checked against the current set, since a leave or enter handler may have removed the window
    // from it meanwhile.
    if (w && m_hoverWindows.count(w))
      w->OnMouseEnter();
  }
}

int Frame::AccumulateWheelDelta(const void* key, float delta)
{
  if (key != m_pWheelTarget)
  {
    // A remainder collected for one target must not scroll another.
    m_pWheelTarget = key;
    m_wheelRemainder = 0.0f;
  }
  const float sum = m_wheelRemainder + delta;
  const int steps = static_cast<int>(std::trunc(sum));
  m_wheelRemainder = sum - static_cast<float>(steps);
  return steps;
}

Point Frame::GetMousePosition() const
{
  return Native::GetMousePositionInFrame(const_cast<Frame*>(this));
}

Point Frame::GetScreenOrigin() const
{
  if (!m_pNativeView)
    return Point(0, 0);
  return Native::GetFrameScreenPosition(const_cast<Frame*>(this));
}

// --- capture ------------------------------------------------------------------------------------------

void Frame::SetMouseCapture(Window* window)
{
  if (m_pCapture == window)
    return;
  if (Window* previous = m_pCapture)
  {
    // Cleared before the release is sent, so the handler no longer finds itself holding the
    // capture. Passing null also takes this path and sends the release, while ReleaseMouseCapture
    // just drops the pointer.
    m_pCapture = nullptr;
    Window* const outerLosing = m_pLosingCapture;
    m_pLosingCapture = previous;
    previous->OnLeftUp(Point(0, 0), 0);
    // Restores the outer value, so that a capture change nested inside a release handler does not
    // end the outer one's mark early.
    m_pLosingCapture = outerLosing;
  }
  // The previous holder's handler may have removed the new one.
  if (!window || IsInFrame(window))
    m_pCapture = window;
}

// --- keys ---------------------------------------------------------------------------------------------

bool Frame::OnKeyEvent(KeyEventType type, unsigned int key, char character, unsigned int flags, bool repeat)
{
  bool handled = false;
  // A key whose handler runs a loop (a field's editor, a box) is recorded before the input made there.
  const TestAutomation::KeyEventScope recording(type, key);
  if (m_bInputEnabled)
  {
    bool byDesigner = false;
    // A handler may close the host window (Return on a Quit button), and this frame goes with it.
    const std::shared_ptr<const bool> alive = m_life.Watch();
    handled = DispatchKeyEvent(type, key, character, flags, repeat, &byDesigner);
    if (!*alive)
    {
      // The record takes no frame, so it can still be written after this one is gone.
      TestAutomation::RecordKeyboardEvent(type, key, character, flags, handled);
      return handled;
    }
    if (handled && !byDesigner)
      ShowFocusIndicator();
    // The fallback frame handles the key without a record of its own: this one records it, once.
    if (!handled && m_pCanvas && m_pCanvas->m_pKeyFallbackFrame && m_pCanvas->m_pKeyFallbackFrame != this)
      handled = m_pCanvas->m_pKeyFallbackFrame->HandleKeyEvent(type, key, character, flags, repeat);
  }
  TestAutomation::RecordKeyboardEvent(type, key, character, flags, handled);
  return handled;
}

// The path for a frame acting as another's fallback: the same steps as OnKeyEvent, without the
// test automation record. The fallback may pass the key on in turn, but never to itself.
bool Frame::HandleKeyEvent(KeyEventType type, unsigned int key, char character, unsigned int flags, bool repeat)
{
  if (!m_bInputEnabled)
    return false;
  bool byDesigner = false;
  const std::shared_ptr<const bool> alive = m_life.Watch();
  bool handled = DispatchKeyEvent(type, key, character, flags, repeat, &byDesigner);
  if (!*alive)
    return handled;
  if (handled && !byDesigner)
    ShowFocusIndicator();
  if (!handled && m_pCanvas && m_pCanvas->m_pKeyFallbackFrame && m_pCanvas->m_pKeyFallbackFrame != this)
    handled = m_pCanvas->m_pKeyFallbackFrame->HandleKeyEvent(type, key, character, flags, repeat);
  return handled;
}

bool Frame::DeliverKeyEvent(Window* window, KeyEventType type, unsigned int key, char character, unsigned int flags,
                            bool repeat)
{
  switch (type)
  {
  case kKeyEventPress:
    return window->OnKeyPress(key, flags, repeat);
  case kKeyEventRelease:
    return window->OnKeyRelease(key, flags);
  case kKeyEventChar:
    // The cast keeps codes above 127 positive: where char is signed, byte 0xE9 would otherwise be
    // -23 rather than 233.
    return window->OnChar(static_cast<unsigned char>(character), flags, repeat);
  default:
    return false;
  }
}

// The order decides who wins: designer, root window, Tab, active dialog, then the focused window
// and its ancestors. The first to return true ends the search.
bool Frame::DispatchKeyEvent(KeyEventType type, unsigned int key, char character, unsigned int flags, bool repeat,
                             bool* handledByDesigner)
{
  if (!m_pNativeView)
    return false;
  if (m_pDesign && m_pDesign->OnKeyEvent(type, key, flags, repeat))
  {
    if (handledByDesigner)
      *handledByDesigner = true;
    return true;
  }
  if (m_pRootWindow && DeliverKeyEvent(m_pRootWindow, type, key, character, flags, repeat))
    return true;
  if (IsDialogAnimating())
    return false;
  // A Tab press ends here even if the tab order is empty, so neither the dialog nor the focused
  // window gets it. Listeners are told before the focus moves; Shift reverses the direction.
  if (type == kKeyEventPress && key == kTabKey)
  {
    const bool shift = (flags & kInputShift) != 0;
    EmitTabPressed(shift);
    MoveFocus(!shift);
    return true;
  }
  if (Dialog::Base* dialog = GetActiveDialog())
  {
    if (type == kKeyEventPress && dialog->OnDialogKeyPress(key, flags, repeat))
      return true;
    if (type == kKeyEventRelease && dialog->OnDialogKeyRelease(key, flags))
      return true;
  }
  // The chain is walked by watching each window: a handler may destroy its window or an ancestor.
  WindowWatch watch(m_focusedWindow);
  while (Window* window = watch.Get())
  {
    // The root window was already offered the key above, so the chain stops before it.
    if (window == m_pRootWindow || !IsInFrame(window))
      return false;
    // Noted before delivery, because the window may be gone afterwards. If it survives, its
    // current parent is used instead, since the handler may have moved it.
    Window* parent = window->m_pParent;
    WindowWatch parentWatch(parent);
    if (DeliverKeyEvent(window, type, key, character, flags, repeat))
      return true;
    if (watch.IsAlive() && IsInFrame(window))
      parentWatch = WindowWatch(window->m_pParent);
    watch = parentWatch;
  }
  return false;
}

// --- focus --------------------------------------------------------------------------------------------

void Frame::SetFocusedWindow(Window* window)
{
  Window* target = window;
  if (window)
  {
    // A window may name another to take the focus for it; without one it takes the focus itself.
    if (Window* focusTarget = window->GetFocusTarget())
      target = focusTarget;
  }
  if (target == m_focusedWindow)
    return;

  // While the host window is not key, no window holds the focus: the target waits in
  // m_pendingFocus for RestorePendingFocus.
  if (m_pCanvas && m_pCanvas->m_bActivateOnClick && m_pNativeView && !Native::IsKeyWindow(m_pNativeView))
  {
    Window* old = m_focusedWindow;
    if (old)
      old->SetFocused(false);
    // If the old window's handler moved the focus itself, that choice stands.
    if (m_focusedWindow == old)
    {
      m_pendingFocus = target;
      m_focusedWindow = nullptr;
      if (m_pFocusIndicator)
        m_pFocusIndicator->Hide();
    }
    return;
  }

  WindowWatch targetWatch(target);
  m_pendingFocus = nullptr;
  Window* old = m_focusedWindow;
  // Set before the handlers run. If the old window's handler moves the focus again, the nested
  // call changes this member, and the checks below then skip the outdated target.
  m_focusedWindow = target;
  if (m_pAccessibilityRoot && target)
    m_pAccessibilityRoot->OnFocusChanged(target);
  if (old && old != target)
  {
    WindowWatch oldWatch(old);
    old->SetFocused(false);
  }
  if (target && m_focusedWindow == target && targetWatch.IsAlive())
    target->SetFocused(true);
  if (target && m_focusedWindow == target && targetWatch.IsAlive())
    UpdateFocusIndicator(false);
}

void Frame::SetTabOrder(const std::vector<Window*>& order)
{
  m_tabOrder.clear();
  m_tabOrder.reserve(order.size());
  for (Window* window : order)
  {
    Window* target = window ? window->GetFocusTarget() : nullptr;
    // Null entries are kept; MoveFocus and FocusFirst treat them as unusable.
    m_tabOrder.push_back(target ? target : window);
  }
  if (m_focusedWindow && !m_focusedWindow->IsVisibleUpTo(nullptr))
    SetFocusedWindow(nullptr);
}

void Frame::FocusFirst()
{
  if (m_tabOrder.empty())
    return;
  Window* first = m_tabOrder.front();
  // Only the first entry is considered: if it is hidden or disabled, the focus is cleared rather
  // than given to the next one.
  const bool usable = first && first->IsVisibleUpTo(nullptr) && first->IsEnabledUpTo(nullptr);
  SetFocusedWindow(usable ? first : nullptr);
  if (m_focusIndicatorShownAt.IsValid())
  {
    // Restarts the timeout, but does not bring up an indicator that is hidden.
    m_focusIndicatorShownAt = Clock::GetMilliseconds();
    UpdateFocusIndicator(false);
  }
}

void Frame::MoveFocus(bool forward)
{
  const size_t count = m_tabOrder.size();
  if (count == 0)
    return;
  // With the indicator hidden, the first Tab only reveals where the focus is; the next one moves
  // it.
  if (!m_focusIndicatorShownAt.IsValid() && m_focusedWindow)
  {
    ShowFocusIndicator();
    return;
  }
  auto entry = std::find(m_tabOrder.begin(), m_tabOrder.end(), m_focusedWindow);
  size_t start;
  if (m_focusedWindow && entry != m_tabOrder.end())
    start = static_cast<size_t>(entry - m_tabOrder.begin());
  else
    start = forward ? count - 1 : 0;

  auto usable = [](Window* w) { return w && w->IsVisibleUpTo(nullptr) && w->IsEnabledUpTo(nullptr); };
  size_t i = start;
  do
  {
    // Adding count before subtracting keeps the unsigned index from wrapping below zero. The loop
    // goes round at most once and stops back at the start, so a list with no usable entry ends it
    // and leaves the focus alone.
    i = forward ? (i + 1) % count : (i + count - 1) % count;
  } while (i != start && !usable(m_tabOrder[i]));
  if (usable(m_tabOrder[i]))
    SetFocusedWindow(m_tabOrder[i]);
  ShowFocusIndicator();
}

void Frame::ActivateHostWindow()
{
  if (m_pNativeView && m_pCanvas && m_pCanvas->m_bActivateOnClick && !Native::IsKeyWindow(m_pNativeView))
    Native::MakeKeyWindow(m_pNativeView);
}

void Frame::RestorePendingFocus()
{
  // With nothing pending this clears the focus. If the host window is still not key,
  // SetFocusedWindow parks the target again.
  if (m_pNativeView)
    SetFocusedWindow(m_pendingFocus);
}

void Frame::SuspendFocus()
{
  if (!m_pNativeView)
    return;
  Window* remembered = m_focusedWindow;
  SetFocusedWindow(nullptr);
  // A handler may have set a focus again while the old one was being cleared. That window is then
  // unfocused directly and remembered in place of the first.
  if (Window* still = m_focusedWindow)
  {
    m_focusedWindow = nullptr;
    still->SetFocused(false);
    m_pendingFocus = still;
  }
  else
  {
    m_pendingFocus = remembered;
  }
}

void Frame::UpdateFocusIndicator(bool immediate)
{
  FocusIndicator* indicator = m_pFocusIndicator;
  if (!indicator)
    return;
  if (m_focusIndicatorShownAt.IsValid() && m_focusedWindow)
  {
    Rect rect = m_focusedWindow->GetFocusRect();
    indicator->AdjustFocusRect(rect);
    const int style = m_focusedWindow->GetFocusIndicatorStyle();
    if (indicator->m_bVisible)
    {
      indicator->MoveTo(rect, style, immediate);
    }
    else
    {
      // A hidden indicator is placed at once, with any running animation cancelled, so that it
      // does not glide in from its last position.
      indicator->m_iStyle = style;
      indicator->CancelAnimation();
      // The rectangle's right and bottom edges are inclusive: left 10 and right 19 make a width of
      // 10.
      indicator->SetRect(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
      indicator->Show();
    }
    return;
  }
  indicator->Hide();
}

void Frame::ShowFocusIndicator()
{
  const bool wasHidden = !m_focusIndicatorShownAt.IsValid();
  // Every call restarts the timeout, but the focused window is notified only when the indicator
  // goes from hidden to shown.
  m_focusIndicatorShownAt = Clock::GetMilliseconds();
  if (wasHidden && m_focusedWindow)
    m_focusedWindow->OnFocusIndicatorVisibilityChanged();
  UpdateFocusIndicator(false);
}

void Frame::SetFocusIndicatorTimeout(checked_value<unsigned int> timeoutMs)
{
  if (timeoutMs == m_focusIndicatorTimeout)
    return;
  m_focusIndicatorTimeout = timeoutMs;
  // An invalid timeout means the indicator does not expire, since OnIdle hides it only with a
  // valid one; it is therefore shown right away.
  if (!timeoutMs.IsValid())
    ShowFocusIndicator();
}

// --- active dialog ------------------------------------------------------------------------------------

void Frame::SetActiveDialog(Dialog::Base* dialog)
{
  if (dialog == m_pActiveDialog)
    return;
  // The previous dialog is still the active one while it hides, so a ClearActiveDialog call made
  // for it during that time still matches and emits m_dialogClosed.
  if (Dialog::Base* previous = m_pActiveDialog)
    previous->Hide(false);
  m_pActiveDialog = dialog;
}

void Frame::ClearActiveDialog(Dialog::Base* dialog)
{
  // A dialog that has already been replaced must not clear its successor or report a close.
  if (!dialog || dialog != m_pActiveDialog)
    return;
  // Cleared before the signal, so listeners find no active dialog and may set a new one.
  m_pActiveDialog = nullptr;
  m_dialogClosed.Emit();
}

Dialog::Base* Frame::GetActiveDialog() const
{
  if (m_pActiveDialog && m_pActiveDialog->IsVisibleUpTo(nullptr))
    return m_pActiveDialog;
  return nullptr;
}

// --- timers -------------------------------------------------------------------------------------------

int Frame::AddTimer(Window* window, int intervalMs, bool oneShot)
{
  // The list is kept sorted by ID and the lowest free ID is taken: with 1, 2 and 4 in use, the new
  // timer gets 3 and goes in before 4. The ID of a removed timer can thus be given out again.
  size_t position = 0;
  while (position < m_timers.size() && m_timers[position].m_nID == static_cast<int>(position) + 1)
    ++position;
  TimerInfo timer;
  timer.m_nID = static_cast<int>(position) + 1;
  timer.m_nIntervalMs = intervalMs;
  timer.m_uLastFire = Clock::GetMilliseconds();
  timer.m_pWindow = window;
  // A timer added from a timer callback starts disabled, so the running scan passes over it;
  // OnIdle enables it at the end.
  timer.m_bEnabled = !m_currentTimer.IsValid();
  timer.m_bOneShot = oneShot;
  m_timers.insert(m_timers.begin() + static_cast<std::ptrdiff_t>(position), timer);
  // Inserting at or before the firing timer moves it up by one, so both scan indices must follow.
  if (m_currentTimer.IsValid() && position <= m_currentTimer.GetValue())
  {
    m_currentTimer = m_currentTimer.GetValue() + 1;
    if (m_timerScanEnd.IsValid())
      m_timerScanEnd = m_timerScanEnd.GetValue() + 1;
  }
  return timer.m_nID;
}

void Frame::RemoveTimerAt(size_t index)
{
  if (m_currentTimer.IsValid())
  {
    // An invalid m_currentTimer tells OnIdle that the firing timer has been removed and must not
    // be touched again.
    if (m_currentTimer.GetValue() == index)
      m_currentTimer.Reset();
    else if (m_currentTimer.GetValue() > index)
      m_currentTimer = m_currentTimer.GetValue() - 1;
  }
  // The end index moves down with the entries, so the scan does not skip the timer that slid into
  // the gap.
  if (m_timerScanEnd.IsValid() && m_timerScanEnd.GetValue() > index)
    m_timerScanEnd = m_timerScanEnd.GetValue() - 1;
  m_timers.erase(m_timers.begin() + static_cast<std::ptrdiff_t>(index));
}

void Frame::RemoveTimer(int id)
{
  for (size_t i = 0; i < m_timers.size(); ++i)
  {
    if (m_timers[i].m_nID == id)
    {
      RemoveTimerAt(i);
      return;
    }
  }
  (void)String("Unknown timer ID %1").Arg(id);
}

void Frame::OnIdle()
{
  // A nested main loop run from inside this step (a message box from a timer or a completion) must
  // not run the step again: the timer scan's indices belong to the outer step.
  if (m_bInIdle)
    return;
  struct IdleBracket
  {
    explicit IdleBracket(bool& flag)
      : m_flag(flag)
    {
      m_flag = true;
    }
    ~IdleBracket() { m_flag = false; }
    bool& m_flag;
  } bracket(m_bInIdle);

  // Animations and the designer advance first, then the focus indicator may expire, and last the
  // due timers fire.
  m_pAnimator->Tick();
  if (m_pDesign)
    m_pDesign->Update();

  const uint32_t now = Clock::GetMilliseconds();
  // With an accessibility root present the indicator does not time out.
  if (m_focusIndicatorShownAt.IsValid() && m_focusIndicatorTimeout.IsValid() && !m_pAccessibilityRoot &&
      Clock::HasElapsed(now, m_focusIndicatorShownAt.GetValue(), m_focusIndicatorTimeout.GetValue()))
  {
    m_focusIndicatorShownAt.Reset();
    if (m_focusedWindow)
      m_focusedWindow->OnFocusIndicatorVisibilityChanged();
    UpdateFocusIndicator(false);
  }

  size_t i = 0;
  while (i < m_timers.size())
  {
    TimerInfo& timer = m_timers[i];
    // Read anew for each timer, because an earlier callback may have taken long.
    const uint32_t tickNow = Clock::GetMilliseconds();
    if (!timer.m_bEnabled ||
        !Clock::HasElapsed(tickNow, timer.m_uLastFire, static_cast<uint32_t>(std::max(0, timer.m_nIntervalMs))))
    {
      ++i;
      continue;
    }
    m_currentTimer = static_cast<unsigned int>(i);
    m_timerScanEnd = static_cast<unsigned int>(i + 1);
    // The timer stays disabled while its own callback runs, so no nested step can fire it again.
    timer.m_bEnabled = false;
    const int id = timer.m_nID;
    if (Window* window = timer.m_pWindow)
      window->OnTimer(id);
    if (m_currentTimer.IsValid())
    {
      // Looked up again by index: the callback may have added or removed timers, which can move
      // the vector's storage and leave the earlier reference dangling.
      TimerInfo& fired = m_timers[m_currentTimer.GetValue()];
      // The next interval counts from the end of the callback, so a slow one does not become due
      // again at once.
      fired.m_uLastFire = Clock::GetMilliseconds();
      fired.m_bEnabled = true;
      if (fired.m_bOneShot)
        RemoveTimerAt(m_currentTimer.GetValue());
    }
    // Example: timer 1 of 0, 1, 2 fires, with the end index at 2. If its callback removes timer 0,
    // the end index becomes 1, which is where the old timer 2 now stands.
    i = m_timerScanEnd.IsValid() ? m_timerScanEnd.GetValue() : i + 1;
    m_currentTimer.Reset();
    m_timerScanEnd.Reset();
  }
  // Timers added during this step fire on a later one.
  for (TimerInfo& timer : m_timers)
    timer.m_bEnabled = true;
}

} // namespace UI
