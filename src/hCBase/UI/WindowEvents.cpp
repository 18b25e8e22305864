// The default behaviour of the window's virtual operations: focus queries, notifications, mouse and key
// handlers and automation. Drawing is in WindowPaint.cpp.
#include "UI/Window.h"

#include "TestAutomation/RPCReply.h"
#include "TestAutomation/TestAutomation.h"
#include "UI/Frame.h"

namespace UI {

// Passes the request to the frame and changes none of the window's own focus flags here. A window
// that is hidden, disabled or without a frame drops it silently; only its own flags are tested,
// not those of its ancestors.
void Window::SetFocus()
{
  if (m_bVisible && m_bEnabled && m_pFrame)
    m_pFrame->SetFocusedWindow(this);
}

Rect Window::GetFocusRect()
{
  return GetCanvasRect();
}

int Window::GetFocusIndicatorStyle()
{
  return 0;
}

Window* Window::GetFocusTarget()
{
  return nullptr;
}

bool Window::WantsKey(unsigned int, unsigned int, bool)
{
  return false;
}

String Window::GetWindowType()
{
  return String("");
}

String Window::GetBoundParameterName()
{
  return String("");
}

bool Window::HasAccessibleChildren()
{
  return true;
}

void Window::OnAnimatedValueChanged() {}

// Answers "Info" and "GetScreenPos". Any other method returns false with the reply untouched, so
// an override can handle its own methods and leave these two to this one.
bool Window::HandleAutomationRequest(const String& method, TestAutomation::RPCRequest&, TestAutomation::RPCReply& reply)
{
  const bool info = method == "Info";
  if (!info && method != "GetScreenPos")
    return false;
  // The screen position is the frame's origin plus the canvas position: origin (100, 50) and
  // canvas position (20, 30) give 120 and 80. Without a frame a default Point takes the origin's
  // place.
  const Point origin = m_pFrame ? m_pFrame->GetScreenOrigin() : Point();
  const int x = origin.x + m_canvasPosition.x;
  const int y = origin.y + m_canvasPosition.y;
  if (!info)
  {
    reply.SetInt(x, "x");
    reply.SetInt(y, "y");
    return true;
  }
  reply.SetInt(x, "screen-x");
  reply.SetInt(y, "screen-y");
  reply.SetInt(GetWidth(), "width");
  reply.SetInt(GetHeight(), "height");
  // These are the window's own flags, so a visible window inside a hidden parent still reports
  // true.
  reply.SetBool(m_bVisible, "visible");
  reply.SetBool(m_bEnabled, "enabled");
  reply.SetBool(m_bFocused, "focused");
  return true;
}

bool Window::FillAutomationInfo(TestAutomation::RPCReply& reply)
{
  // A fixed text, so a subclass that doesn't override this method reports the same class name.
  reply.SetString("PN2UI6WindowE", "classname");
  return false;
}

bool Window::EnsureAutomationEntryVisible(const String&, const Point&, TestAutomation::RPCReply&)
{
  return false;
}

void Window::OnChildAdded(Window*) {}
void Window::OnChildRemoved(Window*) {}
void Window::OnShow() {}
void Window::OnHide() {}
void Window::OnEnabledChanged(bool) {}
void Window::OnRectChanged() {}
void Window::OnColorChanged() {}
void Window::OnAlphaChanged() {}
void Window::ApplyPalette() {}
void Window::OnFocusGained() {}
void Window::OnFocusLost() {}
void Window::OnFocusIndicatorVisibilityChanged() {}
void Window::OnTimer(int) {}

void Window::OnMetricChanged(unsigned int index)
{
  // There is no log: the message is composed for a debugger and dropped.
  (void)String("Unimplemented Metric%1 on '%2'").Arg(index).Arg(GetName());
}

bool Window::OnLeftDown(const Point&, unsigned int)
{
  return false;
}

bool Window::OnLeftUp(const Point&, unsigned int)
{
  return false;
}

bool Window::OnLeftDblClk(const Point& local, unsigned int flags)
{
  // Goes through the virtual OnLeftDown, so a subclass that overrides only that one gets double
  // clicks as further presses. Override this method to tell the two apart.
  return OnLeftDown(local, flags);
}

bool Window::OnRightDown(const Point&, unsigned int)
{
  return false;
}

bool Window::OnRightUp(const Point&, unsigned int)
{
  return false;
}

bool Window::OnRightDblClk(const Point& local, unsigned int flags)
{
  // Falls back to the press handler of the right button, as OnLeftDblClk does for the left.
  return OnRightDown(local, flags);
}

bool Window::OnMouseMove(const Point&, unsigned int)
{
  return false;
}

void Window::OnMouseEnter() {}
void Window::OnMouseLeave() {}

bool Window::OnMouseWheel(const Point&, int, unsigned int)
{
  return false;
}

bool Window::OnKeyPress(unsigned int, unsigned int, bool)
{
  return false;
}

bool Window::OnKeyRelease(unsigned int, unsigned int)
{
  return false;
}

bool Window::OnChar(unsigned int, unsigned int, bool)
{
  return false;
}

} // namespace UI
