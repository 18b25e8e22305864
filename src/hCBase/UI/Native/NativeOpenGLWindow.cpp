#include "UI/Native/NativeOpenGLWindow.h"

#include "Platform/Display.h"
#include "UI/Frame.h"
#include "UI/HostWindow.h"
#include "UI/Native/HCOpenGLView.h"
#include "UI/PlatformSupport.h"

#include <gtk/gtk.h>

namespace UI {

namespace {

const int kGtkPlatformID = 2;

bool IsNative()
{
  return Native::GetPlatformID() == kGtkPlatformID && Platform::HasDisplay();
}

} // namespace

NativeOpenGLWindow::NativeOpenGLWindow(Frame* frame, Window* parent, const String& name)
  : Window(frame, parent, name)
  , m_bMultisample(false)
  , m_pView(nullptr)
  // A frame view that goes away would destroy the area with it: the view is taken out first, while its
  // context can still be cleared.
  , m_child([this] { Sync(); }, [this] { DestroyGLView(); })
{
}

NativeOpenGLWindow::~NativeOpenGLWindow()
{
  m_child.Forget();
  if (m_pView)
  {
    // The subclass is gone: the view leaves the frame without calling back.
    m_pView->clearWindowBackpointer();
    m_pView->Release();
    m_pView = nullptr;
  }
}

GtkWidget* NativeOpenGLWindow::GetViewWidget() const
{
  return m_pView ? m_pView->GetWidget() : nullptr;
}

void NativeOpenGLWindow::SetMultisample(bool on)
{
  if (m_bMultisample == on)
    return;
  m_bMultisample = on;
  if (m_pView)
  {
    DestroyGLView();
    CreateGLView();
  }
  Invalidate();
}

bool NativeOpenGLWindow::MakeCurrent()
{
  GdkGLContext* context = m_pView ? static_cast<GdkGLContext*>(m_pView->GetContext()) : nullptr;
  if (!context || context == gdk_gl_context_get_current())
    return false;
  OnMakeCurrent();
  // The hook may have deleted the view (through SetMultisample or the host).
  if (!m_pView || m_pView->GetContext() != context)
    return false;
  gtk_gl_area_make_current(GTK_GL_AREA(m_pView->GetWidget()));
  return true;
}

void NativeOpenGLWindow::ClearCurrent()
{
  if (IsNative())
    gdk_gl_context_clear_current();
  OnClearCurrent();
}

void NativeOpenGLWindow::SwapBuffers()
{
  if (m_pView)
    gtk_gl_area_queue_render(GTK_GL_AREA(m_pView->GetWidget()));
}

String NativeOpenGLWindow::GetGLError() const
{
  return m_pView ? m_pView->GetError() : String();
}

void NativeOpenGLWindow::UpdateViewFrame()
{
  if (!m_pView)
    return;
  GtkWidget* area = m_pView->GetWidget();
  const Rect& rect = GetRect();
  const int width = rect.right - rect.left + 1;
  const int height = rect.bottom - rect.top + 1;
  const Point& position = GetCanvasPosition();
  if (width > 0 && height > 0)
    gtk_widget_set_size_request(area, width, height);
  GtkWidget* parent = gtk_widget_get_parent(area);
  if (parent && GTK_IS_FIXED(parent))
    gtk_fixed_move(GTK_FIXED(parent), area, position.x, position.y);
  gtk_gl_area_queue_render(GTK_GL_AREA(area));
  // Only a context can be reshaped; it is made current first.
  if (m_pView->GetContext())
  {
    gtk_gl_area_make_current(GTK_GL_AREA(area));
    OnReshapeGL();
  }
}

void NativeOpenGLWindow::CreateGLView()
{
  if (IsNative())
  {
    if (m_pView)
      DestroyGLView();
    m_pView = new Native::HCOpenGLView(this, m_bMultisample);
    UpdateViewFrame();
  }
  // One watch of the host at a time: views are made again and again (each Sync, each format change).
  m_hostDestroyed.disconnect();
  Frame* frame = GetFrame();
  if (Native::HostWindow* host = frame ? frame->GetHostWindow() : nullptr)
    m_hostDestroyed = host->m_sigDestroyed.Connect(
      [](NativeOpenGLWindow* self, Native::HostWindow*) { self->DestroyGLView(); }, this);
}

void NativeOpenGLWindow::DestroyGLView()
{
  if (!m_pView)
    return;
  Native::HCOpenGLView* view = m_pView;
  m_pView = nullptr;
  if (gtk_widget_get_parent(view->GetWidget()) == m_child.GetWatchedView())
    m_child.Forget();
  // Leaving the frame view clears the context, which still reaches OnClearGLContext.
  view->Release();
}

void NativeOpenGLWindow::Draw(DrawContext&)
{
  // GTK is drawing: the view joins the frame view from an idle.
  if (IsNative())
    m_child.ScheduleSync();
}

void NativeOpenGLWindow::OnRectChanged()
{
  if (m_pView)
    m_child.ScheduleSync();
}

void NativeOpenGLWindow::Sync()
{
  GtkWidget* view = Native::FrameChild::GetFrameView(*this);
  if (m_pView && view && gtk_widget_get_parent(m_pView->GetWidget()) == view)
  {
    UpdateViewFrame();
    return;
  }
  if (!view)
    return;
  // Not in this frame view (never shown, re-made with another format, or its host went): a new view.
  DestroyGLView();
  CreateGLView();
  if (!m_pView)
    return;
  const Point& position = GetCanvasPosition();
  gtk_fixed_put(GTK_FIXED(view), m_pView->GetWidget(), position.x, position.y);
  m_child.Watch(view);
}

} // namespace UI
