// The canvas's tooltips: a rest timer fed by every frame's mouse events, a search for the window under
// the mouse, and a popup host window showing the tooltip window.
#include "UI/Canvas.h"

#include "UI/Clock.h"
#include "UI/Controls/ToolTip.h"
#include "UI/Cursor.h"
#include "UI/DialogBase.h"
#include "UI/DisplayGeometry.h"
#include "UI/Frame.h"
#include "UI/HostWindow.h"
#include "UI/PlatformSupport.h"
#include "UI/Window.h"

#include <algorithm>

namespace UI {

namespace {

// Follows a single redirection to another window's tooltip data. A valid text id counts even with
// empty text, because ShowToolTip emits a request before it reads the text and a handler can fill
// it in then.
bool HasToolTipData(const Window* window)
{
  const Window* source = window->m_pToolTipSource ? window->m_pToolTipSource : window;
  return !source->m_toolTipText.IsEmpty() || source->m_toolTipTextId.IsValid();
}

} // namespace

// Builds the popup host on first use and keeps it. If no host can be created the result is null
// and the next call tries again. SetToolTipWindow has no effect until this has succeeded.
Frame* Canvas::GetToolTipFrame()
{
  if (!m_pToolTipHost)
  {
    Native::HostWindow* host = Native::CreateHostWindow(this, "ToolTip HostWindow");
    if (!host)
      return nullptr;
    m_pToolTipHost.reset(host);
    if (Frame* frame = host->GetFrame())
      frame->SetDrawingEnabled(true);
    host->SetAccessible(false);
    host->m_bToolTip = true;
    const Native::HostWindowStyle style(true, false, true, true, true, true, false, false);
    host->Create(nullptr, nullptr, "ToolTip HostWindow", Rect(0, 0, 0, 0), false, false, style, false);
  }
  return m_pToolTipHost->GetFrame();
}

// Forgets owner, last target and all times but keeps the configured delays. It does not hide the
// host.
void Canvas::ClearToolTipState()
{
  m_pToolTipOwner = nullptr;
  m_pLastToolTipTarget = nullptr;
  m_restStart.Reset();
  m_hiddenAt.Reset();
  m_lastOwnerCheck.Reset();
  m_lastMousePoint.Reset();
  m_bToolTipCancelled = false;
}

void Canvas::SetToolTipWindow(Window* window)
{
  if (!m_pToolTipHost)
    return;
  m_pToolTipWindow = window;
  // The owner and times belonged to the tooltip shown in the previous window, so they are dropped
  // before the new root goes in.
  ClearToolTipState();
  if (Frame* frame = m_pToolTipHost->GetFrame())
    frame->SetRootWindow(window);
}

void Canvas::GetToolTipDelays(int& showDelayMs, int& reshowMs) const
{
  showDelayMs = m_nToolTipDelayMs;
  reshowMs = m_nToolTipReshowMs;
}

void Canvas::SetToolTipDelays(int showDelayMs, int reshowMs)
{
  // Stored as given; UpdateToolTip treats negative values as zero.
  m_nToolTipDelayMs = showDelayMs;
  m_nToolTipReshowMs = reshowMs;
}

void Canvas::HideToolTip()
{
  // Set before the early return, so that a handler called from ShowToolTip can veto the tooltip by
  // calling HideToolTip. The last target is deliberately left alone here, which keeps the same
  // window from showing again while the mouse stays inside it.
  m_bToolTipCancelled = true;
  if (!m_pToolTipWindow || !m_pToolTipHost)
    return;
  if (m_pToolTipHost->IsShown())
  {
    m_pToolTipHost->Hide();
    // Stamped only if the popup was really visible, so the quick reshow period follows a tooltip
    // that was on screen.
    m_hiddenAt = Clock::GetMilliseconds();
  }
  m_pToolTipOwner = nullptr;
  m_restStart.Reset();
  m_lastMousePoint.Reset();
}

void Canvas::OnMouseEventForToolTip(Frame* frame, MouseEventType type, const Point& canvasPoint)
{
  // Events from the popup's own frame are ignored; otherwise the tooltip could hide itself or
  // restart the timer.
  if (!m_pToolTipHost || frame == m_pToolTipHost->GetFrame())
    return;
  // Once the mouse has left the last target, that window may show its tooltip again.
  if (m_pLastToolTipTarget && !m_pLastToolTipTarget->GetVisibleCanvasRect().Contains(canvasPoint))
    m_pLastToolTipTarget = nullptr;
  if (m_pToolTipOwner &&
      (type != kMouseMove || !m_pToolTipOwner->GetVisibleCanvasRect().Contains(canvasPoint)))
    HideToolTip();
  // After anything but a move the full delay applies again. This has to follow HideToolTip, which
  // may just have set the time.
  if (type != kMouseMove)
    m_hiddenAt.Reset();
  if (!m_pToolTipOwner)
  {
    // A repeated move at the same point does not restart the rest timer, or a stream of such moves
    // would hold the tooltip back. HideToolTip clears the last point, so the move that hid a
    // tooltip also starts the next rest.
    if (!(type == kMouseMove && m_lastMousePoint.IsValid() && m_lastMousePoint.GetValue() == canvasPoint))
      m_restStart = Clock::GetMilliseconds();
  }
  m_lastMousePoint = canvasPoint;
}

void Canvas::UpdateToolTip()
{
  if (!m_pToolTipWindow || !m_pToolTipHost)
    return;
  const uint32_t now = Clock::GetMilliseconds();
  uint32_t delay = static_cast<uint32_t>(std::max(0, m_nToolTipDelayMs));
  // Within the reshow time the next tooltip needs no rest. The added 1 makes the limit inclusive:
  // hidden at 1000 with a reshow of 100, the delay is zero at 1100 and full again at 1101.
  if (m_hiddenAt.IsValid() &&
      !Clock::HasElapsed(now, m_hiddenAt.GetValue(), static_cast<uint32_t>(std::max(0, m_nToolTipReshowMs)) + 1u))
    delay = 0;

  if (m_restStart.IsValid() && Clock::HasElapsed(now, m_restStart.GetValue(), delay))
  {
    // One rest gives one search. If it finds nothing, the timer must be started again before
    // another is made.
    m_restStart.Reset();
    const Point screen = Cursor::GetPosition();
    void* view = GetNativeViewAtScreenPoint(screen);
    Frame* frame = nullptr;
    for (Frame* candidate : m_frames)
    {
      // The frame's native view must be the one at the cursor, so a frame covered there by another
      // view gives no tooltip. The null test keeps a host without a view from matching an empty
      // result.
      if (candidate->GetHostWindow() && view && candidate->GetHostWindow()->GetNativeView() == view)
      {
        frame = candidate;
        break;
      }
    }
    if (!frame)
      return;
    Window* found = nullptr;
    if (FindToolTipWindow(frame, frame->GetMousePosition(), &found) && found && !found->m_bBlocksToolTips)
      ShowToolTip(found);
  }

  // The mouse can leave without any frame receiving an event, so the real cursor position is
  // checked about once a second.
  if (m_pToolTipOwner && (!m_lastOwnerCheck.IsValid() || Clock::HasElapsed(now, m_lastOwnerCheck.GetValue(), 1000)))
  {
    m_lastOwnerCheck = now;
    const Point screen = Cursor::GetPosition();
    Rect ownerRect = m_pToolTipOwner->GetVisibleCanvasRect();
    if (Frame* ownerFrame = m_pToolTipOwner->GetFrame())
    {
      const Point origin = ownerFrame->GetScreenOrigin();
      // Moves the rectangle from canvas to screen coordinates: an owner at 10 to 50 in a frame
      // whose origin is 200 is tested as 210 to 250.
      ownerRect.Offset(origin.x, origin.y);
    }
    if (!ownerRect.Contains(screen))
    {
      HideToolTip();
      // Must come after HideToolTip, which clears the timer. The restart lets the window now under
      // the cursor get its tooltip without a further mouse event.
      m_restStart = now;
      m_pLastToolTipTarget = nullptr;
    }
  }
}

// Searches from the end of the list, where the front windows are. With a focus indicator present
// the last entry is left out.
bool Canvas::FindToolTipWindow(Frame* frame, const Point& point, Window** out)
{
  if (!frame)
    return false;
  std::vector<Window*> windows = frame->GetWindows();
  size_t count = windows.size();
  if (frame->GetFocusIndicator() && count > 0)
    --count;
  for (size_t i = count; i-- > 0;)
  {
    Window* window = windows[i];
    if (window && window->m_bVisible && FindToolTipWindowIn(frame, window, point, out))
      return true;
  }
  return false;
}

// Children are tried before their parent and later ones first, so the deepest front window wins. A
// point outside a window's visible rectangle rules out its whole subtree. True ends the search;
// false lets it go on to windows behind and then to the parent.
bool Canvas::FindToolTipWindowIn(Frame* frame, Window* window, const Point& point, Window** out)
{
  if (!window || !window->GetVisibleCanvasRect().Contains(point))
    return false;
  for (size_t i = window->m_children.size(); i-- > 0;)
  {
    Window* child = window->m_children[i];
    if (child && child->m_bVisible && FindToolTipWindowIn(frame, child, point, out))
      return true;
  }
  // A blocking window is returned without any test for tooltip data. That stops the search, and
  // UpdateToolTip then shows nothing for whatever lies beneath.
  if (!window->m_bBlocksToolTips)
  {
    if (!HasToolTipData(window) || window == m_pLastToolTipTarget || IsCoveredByDialog(window, point))
      return false;
  }
  if (out)
    *out = window;
  return true;
}

// Climbs from the window to its root and looks at each level for a visible dialog later in the
// list, hence in front, that contains the point. A window that has no list, or is not found in it,
// counts as covered.
bool Canvas::IsCoveredByDialog(Window* window, const Point& point) const
{
  for (Window* w = window; w; w = w->m_pParent)
  {
    const std::vector<Window*>* siblings = nullptr;
    if (w->m_pParent)
      siblings = &w->m_pParent->m_children;
    else if (w->GetFrame())
      siblings = &w->GetFrame()->GetWindows();
    if (!siblings)
      return true;
    auto self = std::find(siblings->begin(), siblings->end(), w);
    if (self == siblings->end())
      return true;
    for (auto later = self + 1; later != siblings->end(); ++later)
    {
      Window* sibling = *later;
      if (sibling && sibling->IsVisibleUpTo(nullptr) && dynamic_cast<Dialog::Base*>(sibling) &&
          sibling->GetVisibleCanvasRect().Contains(point))
        return true;
    }
    if (!w->m_pParent)
      return false;
  }
  return false;
}

void Canvas::ShowToolTip(Window* window)
{
  if (!m_pToolTipWindow || !window)
    return;
  // Clears what an earlier HideToolTip left behind, so only a call made during the signal counts
  // as a veto.
  m_bToolTipCancelled = false;
  window->m_toolTipRequested.Emit(window);
  if (m_bToolTipCancelled)
  {
    m_bToolTipCancelled = false;
    return;
  }
  // Recorded even when the text turns out empty, so the same window is not asked again until the
  // mouse leaves it.
  m_pToolTipOwner = window;
  m_pLastToolTipTarget = window;
  const Window* source = window->m_pToolTipSource ? window->m_pToolTipSource : window;
  const String text = source->m_toolTipText;
  if (text.IsEmpty())
  {
    m_pToolTipWindow->Hide();
    return;
  }
  if (ToolTip* toolTip = dynamic_cast<ToolTip*>(m_pToolTipWindow))
    toolTip->SetText(text);
  m_pToolTipWindow->Show();
  const Point mouse = Cursor::GetPosition();
  // Rect takes left, right, top, bottom with inclusive edges. With the mouse at (100, 50) and a
  // window of 80 by 16 this gives 100 to 179 and 70 to 85; SetWindowRect below turns the edges
  // back into sizes by adding 1.
  Rect rect(mouse.x, mouse.x + m_pToolTipWindow->GetWidth() - 1, mouse.y + 20,
            mouse.y + 20 + m_pToolTipWindow->GetHeight() - 1);
  rect = Native::ConstrainRectToDisplay(rect);
  if (m_pToolTipHost)
  {
    m_pToolTipHost->SetWindowRect(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
    m_pToolTipHost->BringToFront(true, false);
  }
}

// Must run before the window is destroyed, because the mouse and idle steps dereference these
// pointers. The owner is hidden while m_pToolTipWindow is still set, since HideToolTip returns
// early without it.
void Canvas::OnWindowRemovedForToolTip(Window* window)
{
  if (!window)
    return;
  if (m_pLastToolTipTarget == window)
    m_pLastToolTipTarget = nullptr;
  if (m_pToolTipOwner == window)
    HideToolTip();
  if (m_pToolTipWindow == window)
  {
    m_pToolTipWindow = nullptr;
    ClearToolTipState();
    if (m_pToolTipHost && m_pToolTipHost->GetFrame())
      m_pToolTipHost->GetFrame()->SetRootWindow(nullptr);
  }
}

} // namespace UI
