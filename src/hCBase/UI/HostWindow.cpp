/*
 * Base part of a native window that hosts one frame: it keeps the state and geometry rules, while
 * derived classes do the window-system work through virtual methods. Both creation methods settle
 * m_windowRect, m_style and m_bMaximized first, then call CreateNativeWindow and hand the
 * resulting view and draw context to the frame. OnDestroy reverses this: it signals, saves managed
 * geometry, stops the idle timer and detaches the frame from its view. Size limits apply to the
 * client area, so they pass through the frame/content rectangle conversions, which depend on
 * style, title and the presence of a menu.
 */
#include "UI/HostWindow.h"

#include "UI/Application.h"
#include "UI/Canvas.h"
#include "UI/CanvasUICodeToken.h"
#include "UI/DisplayGeometry.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Drawing/Size.h"
#include "UI/Frame.h"
#include "UI/PlatformSupport.h"
#include "Util/ConfigFile.h"

namespace UI {
namespace Native {

HostWindow::HostWindow(Canvas* canvas, const String& name, Frame* frame, Util::ConfigFile* configFile)
  : Object(name)
  , m_pCanvas(canvas)
  , m_pConfigFile(configFile)
{
  // Without an explicit config file the application's one is used. With no application instance
  // either, the pointer stays null and CreateWithSavedGeometry does nothing.
  if (!m_pConfigFile && Application::s_pInstance)
    m_pConfigFile = Application::s_pInstance->GetConfigFile();
  if (canvas)
    m_pToken = canvas->GetUICodeToken();
  // The host takes ownership of the frame, passed in or made here, so the caller must not delete
  // it. A host named "Main" gets a frame named "Main Frame".
  if (!frame)
    frame = new Frame(canvas, nullptr, nullptr, Point(0, 0), String("%1 Frame").Arg(name), Rect(0, 0, 0, 0));
  m_pFrame.reset(frame);
  m_pFrame->SetHostWindow(this);
}

HostWindow::~HostWindow()
{
  // The frame goes before the draw context it paints into. Its windows invalidate as they go: by now
  // the window-system part of this host is gone, so the frame must not call it any more.
  if (m_pFrame)
  {
    m_pFrame->SetNativeView(nullptr, nullptr);
    m_pFrame->SetHostWindow(nullptr);
  }
  m_pFrame.reset();
  m_pDrawContext.reset();
}

bool HostWindow::IsMouseInside()
{
  Frame* frame = m_pFrame.get();
  if (!frame)
    return false;
  // The mouse position is relative to the frame, while the view lookup needs screen coordinates,
  // hence the added origin. Comparing views makes the answer false when another view covers this
  // one at that point.
  const Point inFrame = GetMousePositionInFrame(frame);
  const Point origin = frame->GetScreenOrigin();
  return GetViewAtScreenPoint(Point(inFrame.x + origin.x, inFrame.y + origin.y)) == m_pView;
}

void HostWindow::InvalidateRect(const Rect&) {}
void HostWindow::SetRepresentedFile(const Util::FilePath&) {}
void HostWindow::SetParentWindow(void*) {}

bool HostWindow::IsMaximized()
{
  return m_bMaximized;
}

void HostWindow::SetAccessible(bool accessible)
{
  m_bAccessible = accessible;
}

bool HostWindow::IsAccessible()
{
  return m_bAccessible;
}

void* HostWindow::GetPaintContext()
{
  return nullptr;
}

void HostWindow::StartIdleTimer(int intervalMs)
{
  // Without a frame the request is dropped, and the timer is not marked as running.
  if (!m_pFrame)
    return;
  m_idleIntervalMs = intervalMs;
  m_bIdleTimerRunning = true;
}

void HostWindow::SetIdleTimerInterval(int intervalMs)
{
  // A new interval counts only while the timer runs; otherwise the next StartIdleTimer supplies
  // its own.
  if (m_bIdleTimerRunning)
    m_idleIntervalMs = intervalMs;
}

void HostWindow::StopIdleTimer()
{
  m_bIdleTimerRunning = false;
}

String HostWindow::GetGeometryKey(const String& field) const
{
  // For a host named "Main" and the field "Geometry" this gives
  // "HostWindowGeometry/Main.Geometry". Reading and saving share this key, so hosts with equal
  // names share one entry, and renaming a host loses its saved geometry.
  return String("%1/%2.%3").Arg("HostWindowGeometry").Arg(GetName()).Arg(field);
}

void HostWindow::Create(void* parentView, void* embedView, const String& title, const Rect& windowRect, bool maximized,
                        bool show, const HostWindowStyle& style, bool constrainToDisplay)
{
  // A second call while a view exists has no effect.
  if (!m_pFrame || m_pView)
    return;
  m_windowRect = windowRect;
  m_bMaximized = maximized;
  m_style = style;
  if (!embedView && constrainToDisplay)
    m_windowRect = ConstrainRectToDisplay(m_windowRect);
  // CreateNativeWindow receives only the views and the title, so the rectangle, maximized flag and
  // style must be stored in the members beforehand.
  CreateNativeWindow(parentView, embedView, title);
  m_pFrame->SetNativeView(m_pView, m_pDrawContext.get());
  if (show && m_bOwnsWindow)
    Show(true);
  ApplyClientRect();
}

void HostWindow::CreateWithSavedGeometry(void* parentView, void* embedView, const String& title,
                                         const Rect& windowRect, bool maximized, bool show,
                                         const HostWindowStyle& style, bool keepSize, bool constrainToDisplay)
{
  if (!m_pFrame || !m_pConfigFile || m_pView)
    return;
  m_windowRect = windowRect;
  const String saved = m_pConfigFile->GetString(GetGeometryKey("Geometry"), String(""));
  if (!saved.IsEmpty())
  {
    bool ok = false;
    const Rect parsed = Rect::FromString(saved, &ok);
    // Edges are inclusive, so right equal to left is still a valid width of one. An unreadable or
    // inverted rectangle leaves the caller's windowRect in force.
    if (ok && parsed.right >= parsed.left && parsed.bottom >= parsed.top)
    {
      m_windowRect = parsed;
      if (keepSize)
      {
        // Only the saved position is kept; the size comes from the caller. With saved left 50 and
        // a requested 0 to 299, right becomes 349.
        m_windowRect.right = m_windowRect.left + (windowRect.right - windowRect.left);
        m_windowRect.bottom = m_windowRect.top + (windowRect.bottom - windowRect.top);
      }
    }
  }
  if (!embedView && constrainToDisplay)
    m_windowRect = ConstrainRectToDisplay(m_windowRect);

  if (m_minWidth.IsValid() || m_minHeight.IsValid() || m_maxWidth.IsValid() || m_maxHeight.IsValid())
  {
    const bool hasMenuBar = m_pMenu != nullptr;
    // The limits are meant for the content, so the outer rectangle is converted, clamped, and
    // converted back only if clamping changed something.
    Rect content = GetContentRectForFrameRect(m_windowRect, hasMenuBar, style, title);
    const Rect before = content;
    // Width is right - left + 1. With left 10, right 109 and a minimum of 200, the width of 100 is
    // too small and right becomes 209.
    if (m_minWidth.IsValid() && content.right - content.left + 1 < m_minWidth.GetValue())
      content.right = content.left + m_minWidth.GetValue() - 1;
    if (m_minHeight.IsValid() && content.bottom - content.top + 1 < m_minHeight.GetValue())
      content.bottom = content.top + m_minHeight.GetValue() - 1;
    // The maximum is applied after the minimum, so it wins if the two conflict.
    if (m_maxWidth.IsValid() && content.right - content.left + 1 > m_maxWidth.GetValue())
      content.right = content.left + m_maxWidth.GetValue() - 1;
    if (m_maxHeight.IsValid() && content.bottom - content.top + 1 > m_maxHeight.GetValue())
      content.bottom = content.top + m_maxHeight.GetValue() - 1;
    if (content != before)
      m_windowRect = GetFrameRectForContentRect(content, hasMenuBar, style, title);
  }

  // A caller that insists on its own size also decides the maximized state; the saved value is
  // then ignored.
  m_bMaximized = keepSize ? maximized : m_pConfigFile->GetBool(GetGeometryKey("Maximized"), maximized);
  m_style = style;
  CreateNativeWindow(parentView, embedView, title);
  ApplyClientRect();
  m_pFrame->SetNativeView(m_pView, m_pDrawContext.get());
  // This makes OnDestroy write the geometry back.
  m_bManagedGeometry = true;
  if (show)
    Show(true);
}

void HostWindow::SetFrame(Frame* frame)
{
  // Resetting the unique_ptr with the pointer it already holds would delete the frame and leave it
  // dangling.
  if (frame == m_pFrame.get())
    return;
  m_pFrame.reset(frame);
  if (!frame)
    return;
  frame->SetHostWindow(this);
  frame->SetNativeView(m_pView, m_pDrawContext.get());
  if (m_pView)
    ApplyClientRect();
}

void HostWindow::SetCodeToken(boost::shared_ptr<CanvasUICodeToken> token)
{
  m_pToken = token;
}

void HostWindow::SetVisible(bool visible, bool recordOnly)
{
  if (recordOnly)
  {
    m_bVisible = visible;
    return;
  }
  if (visible)
    Show(true);
  else
    Hide();
}

void HostWindow::SetIdleCallback(IdleCallback callback, void* userData)
{
  m_fnIdleCallback = std::move(callback);
  m_pIdleUserData = userData;
}

void HostWindow::OnIdleTimer()
{
  // The guard stops re-entry when the callback runs an event loop that fires the timer again. Null
  // user data also disables the callback.
  if (m_bInIdleCallback || !m_fnIdleCallback || !m_pIdleUserData)
    return;
  // The hook may delete this host (closing the main window from its poll); then nothing of it is
  // touched again.
  const auto alive = m_life.Watch();
  m_bInIdleCallback = true;
  // A local copy keeps the function object alive if the callback replaces m_fnIdleCallback or
  // deletes the host.
  IdleCallback callback = m_fnIdleCallback;
  callback(m_pIdleUserData);
  if (!*alive)
    return;
  m_bInIdleCallback = false;
}

Menu* HostWindow::GetMenu()
{
  if (!m_pFrame)
    return nullptr;
  if (!m_pMenu)
    m_pMenu = CreateMenu();
  return m_pMenu;
}

void HostWindow::ApplySizeLimits()
{
  Rect client = m_clientRect;
  const Rect before = client;
  if (m_minWidth.IsValid() && client.right - client.left + 1 < m_minWidth.GetValue())
    client.right = client.left + m_minWidth.GetValue() - 1;
  if (m_minHeight.IsValid() && client.bottom - client.top + 1 < m_minHeight.GetValue())
    client.bottom = client.top + m_minHeight.GetValue() - 1;
  if (m_maxWidth.IsValid() && client.right - client.left + 1 > m_maxWidth.GetValue())
    client.right = client.left + m_maxWidth.GetValue() - 1;
  if (m_maxHeight.IsValid() && client.bottom - client.top + 1 > m_maxHeight.GetValue())
    client.bottom = client.top + m_maxHeight.GetValue() - 1;
  if (client == before)
    return;
  const Rect r = GetFrameRectForContentRect(client, m_pMenu != nullptr, m_style, GetTitle());
  // The window keeps its left and top; only its outer size follows the clamped client area.
  SetWindowRect(m_windowRect.left, m_windowRect.top, r.right - r.left + 1, r.bottom - r.top + 1);
}

void HostWindow::SetKeyForwardView(void* view, bool flag)
{
  m_pKeyForwardView = view;
  // Both key-forward setters write this one flag, so the later call decides it.
  m_bKeyForwardFlag = flag;
}

void HostWindow::SetKeyForwardValue(unsigned int value, bool flag)
{
  m_uKeyForwardValue = value;
  m_bKeyForwardFlag = flag;
}

void HostWindow::OnDestroy()
{
  // Listeners run before any state is cleared.
  m_sigDestroyed.Emit(this);
  if (m_bManagedGeometry && m_pConfigFile)
  {
    // Saving comes before OnDestroying and before the maximized flag is reset below, as both
    // values are read from the live window.
    m_pConfigFile->SetString(GetGeometryKey("Geometry"), GetWindowRect().ToString());
    m_pConfigFile->SetBool(GetGeometryKey("Maximized"), IsMaximized());
  }
  // The geometry belongs to the creation that restored it: a later plain Create saves nothing.
  m_bManagedGeometry = false;
  StopIdleTimer();
  OnDestroying();
  // The main window gone, the application ends, from inside a dialog's or an editor's loop too; the view it
  // named is gone with it, and no close of another window asks about it any more.
  if (Application::s_pInstance && m_pView && Application::s_pInstance->GetMainHostView() == m_pView)
  {
    // The check for a non-null m_pView keeps a host without a view from matching an unset main
    // view.
    Application::s_pInstance->SetMainHostView(nullptr);
    Application::s_pInstance->QuitAll();
  }
  m_bVisible = false;
  m_bMaximized = false;
  m_bClosing = false;
  if (m_pFrame)
    m_pFrame->SetNativeView(nullptr, nullptr);
}

void HostWindow::SetClientSize(const Size& size)
{
  if (!m_pView)
    return;
  // An unchanged size returns early, which avoids a needless window resize.
  if (m_clientRect.right - m_clientRect.left + 1 == size.width && m_clientRect.bottom - m_clientRect.top + 1 == size.height)
    return;
  // The arguments run left, right, top, bottom with inclusive edges: left 0 and width 640 give
  // right 639.
  const Rect client(m_clientRect.left, m_clientRect.left + size.width - 1, m_clientRect.top,
                    m_clientRect.top + size.height - 1);
  const Rect r = GetFrameRectForContentRect(client, m_pMenu != nullptr, m_style, m_title);
  SetWindowRect(m_windowRect.left, m_windowRect.top, r.right - r.left + 1, r.bottom - r.top + 1);
}

} // namespace Native
} // namespace UI
