/*
 * Runs a sync callback from an idle and watches one frame view for its destroy signal. The idle's
 * id guards against a second scheduling, the handler's id pairs with the watched view. Both must
 * be released before the object goes, as both hold a raw pointer to it.
 */
#include "UI/Native/FrameChild.h"

#include "UI/Frame.h"
#include "UI/HostWindow.h"
#include "UI/Window.h"

#include <gtk/gtk.h>

namespace UI::Native {

FrameChild::FrameChild(std::function<void()> sync, std::function<void()> frameViewGone)
  : m_sync(std::move(sync))
  , m_frameViewGone(std::move(frameViewGone))
{
}

FrameChild::~FrameChild()
{
  if (m_uSyncIdle)
    g_source_remove(m_uSyncIdle);
  Forget();
}

GtkWidget* FrameChild::GetFrameView(const Window& window)
{
  Frame* frame = window.GetFrame();
  if (!frame)
    return nullptr;
  void* view = frame->GetNativeView();
  if (!view && frame->GetHostWindow())
    view = frame->GetHostWindow()->GetNativeView();
  GtkWidget* widget = static_cast<GtkWidget*>(view);
  return widget && GTK_IS_FIXED(widget) ? widget : nullptr;
}

void FrameChild::ScheduleSync()
{
  if (m_uSyncIdle == 0)
    m_uSyncIdle = g_idle_add_full(G_PRIORITY_HIGH_IDLE, reinterpret_cast<GSourceFunc>(&FrameChild::SyncIdle), this,
                                  nullptr);
}

int FrameChild::SyncIdle(void* data)
{
  FrameChild* self = static_cast<FrameChild*>(data);
  // Cleared before the callback, so a sync may schedule the next one and the destructor does not
  // remove a source that is ending.
  self->m_uSyncIdle = 0;
  self->m_sync();
  return G_SOURCE_REMOVE;
}

void FrameChild::Watch(GtkWidget* frameView)
{
  Forget();
  m_pWatchedView = frameView;
  m_uDestroyHandler = g_signal_connect(frameView, "destroy", G_CALLBACK(&FrameChild::OnFrameViewDestroyed), this);
}

void FrameChild::Forget()
{
  if (!m_pWatchedView)
    return;
  g_signal_handler_disconnect(m_pWatchedView, m_uDestroyHandler);
  m_pWatchedView = nullptr;
  m_uDestroyHandler = 0;
}

void FrameChild::OnFrameViewDestroyed(GtkWidget*, void* data)
{
  FrameChild* self = static_cast<FrameChild*>(data);
  // Dropped first, so the callback finds no watched view and may call Watch for another.
  self->Forget();
  self->m_frameViewGone();
}

} // namespace UI::Native
