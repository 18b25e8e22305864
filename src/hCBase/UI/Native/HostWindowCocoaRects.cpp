// The host window's rectangles: the frame rectangle the framework speaks of, the content rectangle the
// window manager places, and the client rectangle the frame draws into.
#include "UI/Native/HostWindowCocoa.h"

#include "UI/Frame.h"
#include "UI/Native/DecorationInsets.h"
#include "UI/Native/DisplayLayout.h"

#include <gtk/gtk.h>

namespace UI::Native {

// Takes the outer frame rectangle, decorations included, and hands GTK the content rectangle
// derived from it. Right and bottom edges are inclusive: left 10 with width 100 gives right 109.
// Without an own window, or with a width or height of zero or less, nothing changes.
void HostWindowCocoa::SetWindowRect(int left, int top, int width, int height)
{
  if (!m_pView || !m_bOwnsWindow || !m_pWindow || width <= 0 || height <= 0)
    return;
  if (Rect(left, left + width - 1, top, top + height - 1) == m_windowRect)
    return;
  const Rect visible = DisplayLayout::Current().GetMainUsable();
  if (!visible.IsEmpty())
  {
    if (width > visible.Width())
    {
      width = visible.Width();
      left = 0;
    }
    if (height > visible.Height())
    {
      height = visible.Height();
      top = 0;
    }
  }
  // Recorded before the native calls, so SyncPositionFromNative compares sizes with the requested
  // rectangle while the server may still report the old one.
  m_windowRect = Rect(left, left + width - 1, top, top + height - 1);
  const Rect content = DecorationInsets::ContentForFrame(m_windowRect, m_traits.kind);
  gtk_window_move(GTK_WINDOW(m_pWindow), content.left, content.top);
  SetNativeContentSize(content.Width(), content.Height());
  ApplyClientRect();
  ApplySizeLimits();
}

Rect HostWindowCocoa::GetNativeWindowRect()
{
  if (!m_pView)
    return Rect();
  // An embedded view has no window to ask; its answer is the rectangle SyncRectsFromNative last
  // recorded.
  if (!m_bOwnsWindow || !m_pWindow)
    return m_windowRect;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  // The GDK window exists only once the widget is realized; until then GTK's own position and size
  // stand in.
  GdkWindow* pWindow = gtk_widget_get_realized(m_pWindow) ? gtk_widget_get_window(m_pWindow) : nullptr;
  if (pWindow)
  {
    gdk_window_get_origin(pWindow, &x, &y);
    width = gdk_window_get_width(pWindow);
    height = gdk_window_get_height(pWindow);
  }
  else
  {
    gtk_window_get_position(GTK_WINDOW(m_pWindow), &x, &y);
    gtk_window_get_size(GTK_WINDOW(m_pWindow), &width, &height);
  }
  return DecorationInsets::FrameForContent(Rect(x, x + width - 1, y, y + height - 1), m_traits.kind);
}

Rect HostWindowCocoa::GetWindowRect()
{
  return m_windowRect;
}

Point HostWindowCocoa::GetNativeWindowPosition()
{
  const Rect rect = GetNativeWindowRect();
  return Point(rect.left, rect.top);
}

Point HostWindowCocoa::GetWindowPosition()
{
  return m_pView ? GetNativeWindowPosition() : Point(0, 0);
}

// m_clientRect keeps the content's place on screen, while the frame gets the same size starting at
// 0,0. It is derived from m_windowRect, so that must be set first.
void HostWindowCocoa::ApplyClientRect()
{
  if (!m_bOwnsWindow || !m_pWindow)
    return;
  m_clientRect = DecorationInsets::ContentForFrame(m_windowRect, m_traits.kind);
  const int width = m_clientRect.Width();
  const int height = m_clientRect.Height();
  // A pure move stops here: with an unchanged size the frame gets no new client rectangle and no
  // native resize is asked for.
  if (m_pFrame && (m_pFrame->GetClientRect().Width() != width || m_pFrame->GetClientRect().Height() != height))
  {
    m_pFrame->SetClientRect(Rect(0, width - 1, 0, height - 1));
    SetNativeContentSize(width, height);
  }
}

void HostWindowCocoa::SyncRectsFromNative()
{
  if (!m_pView)
    return;
  if (m_bOwnsWindow && m_pWindow)
  {
    m_windowRect = GetNativeWindowRect();
    ApplyClientRect();
    return;
  }
  // Embedded, the rectangle is relative to the parent widget, or starts at 0,0 without a parent,
  // and the frame takes the allocated size.
  GtkWidget* pView = static_cast<GtkWidget*>(m_pView);
  GtkWidget* pParent = gtk_widget_get_parent(pView);
  int left = 0;
  int top = 0;
  if (pParent)
    gtk_widget_translate_coordinates(pView, pParent, 0, 0, &left, &top);
  GtkAllocation allocation;
  gtk_widget_get_allocation(pView, &allocation);
  m_windowRect = Rect(left, left + allocation.width - 1, top, top + allocation.height - 1);
  if (m_pFrame)
    m_pFrame->SetClientRect(Rect(0, allocation.width - 1, 0, allocation.height - 1));
}

void HostWindowCocoa::SyncPositionFromNative()
{
  if (!m_pView || !m_bOwnsWindow || !m_pWindow)
    return;
  // Only a move: a size that differs is still on its way (a resize of ours the server has not done
  // yet) or is taken with the whole rectangle once GTK has handled it.
  const Rect native = GetNativeWindowRect();
  // With 800 by 600 recorded, a native 640 by 600 is ignored here, position included.
  if (native.Width() != m_windowRect.Width() || native.Height() != m_windowRect.Height())
    return;
  m_windowRect = native;
  ApplyClientRect();
}

} // namespace UI::Native
