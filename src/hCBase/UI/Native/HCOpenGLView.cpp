/*
 * Drives a window's GL work from the signals of a GtkGLArea: realize prepares, resize reshapes,
 * render draws and unrealize clears. Every call into the window runs inside a CallScope, and the
 * depth counted there tells Release whether it may tear down at once or must wait for an idle.
 * With multisampling, a frame goes first into a private framebuffer and is then resolved into the
 * one GTK had bound. That framebuffer belongs to the area's context, so it is deleted in
 * unrealize, while the context still exists.
 */
#include "UI/Native/HCOpenGLView.h"

#include "UI/Native/NativeOpenGLWindow.h"

#include <epoxy/gl.h>
#include <gtk/gtk.h>

namespace UI::Native {

namespace {

// Colour and depth storage must use the same sample count, or the framebuffer is incomplete.
const int kSamples = 4;

// Counts a call into the window, so that a window deleted by its own callback leaves the area alone
// until the call has returned.
class CallScope
{
public:
  // The counter is held by reference, so the view must outlive the scope. Release ensures this by
  // putting off the deletion while the depth is above zero.
  explicit CallScope(int& depth)
    : m_depth(depth)
  {
    ++m_depth;
  }
  ~CallScope() { --m_depth; }

private:
  int& m_depth;
};

} // namespace

HCOpenGLView::HCOpenGLView(NativeOpenGLWindow* window, bool multisample)
  : m_pWindow(window)
  , m_pArea(gtk_gl_area_new())
  , m_bMultisample(multisample)
  , m_iCallDepth(0)
  , m_bReleased(false)
  , m_uSampleFramebuffer(0)
  , m_uSampleColor(0)
  , m_uSampleDepth(0)
  , m_iSampleWidth(0)
  , m_iSampleHeight(0)
{
  // A new widget has a floating reference. Sinking it gives the view a reference of its own, so
  // the area survives its removal from the parent in Finish until the destructor lets it go.
  g_object_ref_sink(m_pArea);
  GtkGLArea* area = GTK_GL_AREA(m_pArea);
  // GLES swaps red and blue on X11; GTK's default desktop context is core 3.2 or later.
  gtk_gl_area_set_use_es(area, FALSE);
  gtk_gl_area_set_required_version(area, 3, 2);
  gtk_gl_area_set_has_depth_buffer(area, TRUE);
  gtk_gl_area_set_auto_render(area, TRUE);
  gtk_widget_set_can_focus(m_pArea, FALSE);
  gtk_widget_set_size_request(m_pArea, 100, 100);
  g_signal_connect_after(m_pArea, "realize", G_CALLBACK(&HCOpenGLView::OnRealize), this);
  g_signal_connect(m_pArea, "render", G_CALLBACK(&HCOpenGLView::OnRender), this);
  g_signal_connect_after(m_pArea, "resize", G_CALLBACK(&HCOpenGLView::OnResize), this);
  // Connected to run before GTK's own unrealize handler, which destroys the context that
  // OnUnrealize still needs.
  g_signal_connect(m_pArea, "unrealize", G_CALLBACK(&HCOpenGLView::OnUnrealize), this);
  gtk_widget_show(m_pArea);
}

HCOpenGLView::~HCOpenGLView()
{
  // The handlers carry a bare pointer to this view, so they must go before it does, even if
  // someone else still holds the area.
  g_signal_handlers_disconnect_by_data(m_pArea, this);
  g_object_unref(m_pArea);
}

void* HCOpenGLView::GetContext() const
{
  return gtk_gl_area_get_context(GTK_GL_AREA(m_pArea));
}

String HCOpenGLView::GetError() const
{
  GError* error = gtk_gl_area_get_error(GTK_GL_AREA(m_pArea));
  return error ? String(error->message) : String();
}

void HCOpenGLView::Release()
{
  // Tearing down calls OnClearGLContext, and a window that answers with another Release must not
  // start a second deletion.
  if (m_bReleased)
    return;
  m_bReleased = true;
  if (m_iCallDepth > 0)
  {
    // Unrealizing the area in the middle of its own signal would pull its context from under GTK.
    m_pWindow = nullptr;
    g_idle_add_full(G_PRIORITY_HIGH_IDLE, &HCOpenGLView::ReleaseIdle, this, nullptr);
    return;
  }
  Finish();
}

int HCOpenGLView::ReleaseIdle(void* data)
{
  static_cast<HCOpenGLView*>(data)->Finish();
  return G_SOURCE_REMOVE;
}

// Deletes the view, so a caller must not touch a member afterwards. The removal comes first
// because OnUnrealize still needs the view and, unless the release was deferred, its window.
void HCOpenGLView::Finish()
{
  // Leaving the parent unrealizes the area, which clears its context through OnUnrealize.
  if (GtkWidget* parent = gtk_widget_get_parent(m_pArea))
    gtk_container_remove(GTK_CONTAINER(parent), m_pArea);
  m_pWindow = nullptr;
  delete this;
}

void HCOpenGLView::OnRealize(GtkWidget* area, HCOpenGLView* self)
{
  // Without a context the window hears nothing; GetError then holds the reason.
  if (gtk_gl_area_get_error(GTK_GL_AREA(area)) || !gtk_gl_area_get_context(GTK_GL_AREA(area)))
    return;
  gtk_gl_area_make_current(GTK_GL_AREA(area));
  if (self->m_pWindow)
  {
    CallScope scope(self->m_iCallDepth);
    self->m_pWindow->OnPrepareGL();
  }
}

int HCOpenGLView::OnRender(GtkWidget*, void*, HCOpenGLView* self)
{
  self->Render();
  return TRUE;
}

void HCOpenGLView::Render()
{
  if (!m_pWindow)
    return;
  // Allocations are in logical pixels and GL works in device pixels: 400 by 300 at scale 2 needs a
  // buffer of 800 by 600.
  const int scale = gtk_widget_get_scale_factor(m_pArea);
  const int width = gtk_widget_get_allocated_width(m_pArea) * scale;
  const int height = gtk_widget_get_allocated_height(m_pArea) * scale;
  // If the sample buffer cannot be made, the frame is drawn straight into GTK's framebuffer,
  // without multisampling but not lost.
  if (!m_bMultisample || !PrepareSampleBuffer(width, height))
  {
    CallScope scope(m_iCallDepth);
    m_pWindow->OnDrawGL();
    return;
  }
  // GtkGLArea draws into a framebuffer of its own, not number 0, so the target has to be asked for
  // before ours is bound.
  GLint target = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  glBindFramebuffer(GL_FRAMEBUFFER, m_uSampleFramebuffer);
  {
    CallScope scope(m_iCallDepth);
    m_pWindow->OnDrawGL();
  }
  // The window may have made another context current meanwhile.
  gtk_gl_area_make_current(GTK_GL_AREA(m_pArea));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_uSampleFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(target));
  // Resolving samples requires source and destination rectangles of equal size. Depth is not
  // copied, as it has served its purpose once the frame is drawn.
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
}

// Needs the area's context to be current. A buffer of the same size is reused from frame to frame;
// a changed size builds a new one.
bool HCOpenGLView::PrepareSampleBuffer(int width, int height)
{
  if (width <= 0 || height <= 0)
    return false;
  if (m_uSampleFramebuffer && width == m_iSampleWidth && height == m_iSampleHeight)
    return true;
  DeleteSampleBuffer();
  glGenFramebuffers(1, &m_uSampleFramebuffer);
  glGenRenderbuffers(1, &m_uSampleColor);
  glGenRenderbuffers(1, &m_uSampleDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, m_uSampleColor);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, kSamples, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, m_uSampleDepth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, kSamples, GL_DEPTH_COMPONENT24, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_FRAMEBUFFER, m_uSampleFramebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_uSampleColor);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_uSampleDepth);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  if (!complete)
  {
    // The stored size stays 0 by 0 and the names 0, so the next frame tries again.
    DeleteSampleBuffer();
    return false;
  }
  m_iSampleWidth = width;
  m_iSampleHeight = height;
  return true;
}

// Needs the context that made the objects to be current. Zeroing the names lets a second call do
// nothing and makes a newly realized area build fresh ones.
void HCOpenGLView::DeleteSampleBuffer()
{
  if (m_uSampleFramebuffer)
    glDeleteFramebuffers(1, &m_uSampleFramebuffer);
  if (m_uSampleColor)
    glDeleteRenderbuffers(1, &m_uSampleColor);
  if (m_uSampleDepth)
    glDeleteRenderbuffers(1, &m_uSampleDepth);
  m_uSampleFramebuffer = m_uSampleColor = m_uSampleDepth = 0;
  m_iSampleWidth = m_iSampleHeight = 0;
}

void HCOpenGLView::OnResize(GtkWidget*, int, int, HCOpenGLView* self)
{
  // GTK has set the viewport to the new size.
  if (self->m_pWindow)
  {
    CallScope scope(self->m_iCallDepth);
    self->m_pWindow->OnReshapeGL();
  }
}

void HCOpenGLView::OnUnrealize(GtkWidget* area, HCOpenGLView* self)
{
  if (!gtk_gl_area_get_context(GTK_GL_AREA(area)))
    return;
  gtk_gl_area_make_current(GTK_GL_AREA(area));
  // Done even when the window is already gone, since these objects are the view's own.
  self->DeleteSampleBuffer();
  if (self->m_pWindow)
  {
    CallScope scope(self->m_iCallDepth);
    self->m_pWindow->OnClearGLContext();
  }
}

} // namespace UI::Native
