#include "UI/Native/EventFilter.h"

#include "UI/Application.h"
#include "UI/Native/NestedLoop.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

namespace UI {
namespace Native {

namespace {

std::vector<EventFilter*>& Filters()
{
  static std::vector<EventFilter*> filters;
  return filters;
}

// The key snooper through which the filters see keys; 0 while none is installed.
guint g_uKeySnooper = 0;

bool IsKey(const GdkEvent* event)
{
  return event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE;
}

bool IsMainWindow(GtkWidget* widget)
{
  void* const view = ::Application::s_pInstance ? ::Application::s_pInstance->GetMainHostView() : nullptr;
  return view != nullptr && gtk_widget_get_toplevel(static_cast<GtkWidget*>(view)) == widget;
}

// GTK drops the close of a window outside a modal window's grab (the results of a Send, a message box).
// The application's main window is closed all the same, as GTK would close it without the grab: a window
// manager's close button or a session's end is acted on whatever the application shows.
bool ClosedPastAGrab(GdkEvent* event)
{
  GtkWidget* const widget = event->type == GDK_DELETE ? gtk_get_event_widget(event) : nullptr;
  if (widget == nullptr || !GTK_IS_WINDOW(widget) || !IsMainWindow(widget))
    return false;
  GtkWidget* const grab = gtk_window_group_get_current_grab(gtk_window_get_group(GTK_WINDOW(widget)));
  if (grab == nullptr || gtk_widget_get_toplevel(grab) == widget)
    return false;
  g_object_ref(widget);
  if (!gtk_widget_event(widget, event))
    gtk_widget_destroy(widget);
  g_object_unref(widget);
  return true;
}

void DoEvent(GdkEvent* event)
{
  if (!ClosedPastAGrab(event))
    gtk_main_do_event(event);
}

// The layer's handler: GTK's own, but for the main window's close.
void MainDoEvent(GdkEvent* event, gpointer)
{
  DoEvent(event);
}

} // namespace

EventFilter::EventFilter(const NestedLoop& loop, Handler handler)
  : m_loop(loop)
  , m_handler(std::move(handler))
{
  if (Filters().empty())
  {
    gdk_event_handler_set(&EventFilter::Dispatch, nullptr, nullptr);
    // GTK asks its key-event listeners first and the snoopers after them, and stops at the first that
    // takes the key: this is the one way a key reaches a filter.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    g_uKeySnooper = gtk_key_snooper_install(
      +[](GtkWidget*, GdkEventKey* key, gpointer) -> gint { return Decide(reinterpret_cast<GdkEvent*>(key)); },
      nullptr);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  Filters().push_back(this);
}

EventFilter::~EventFilter()
{
  auto& filters = Filters();
  filters.erase(std::remove(filters.begin(), filters.end(), this), filters.end());
  if (filters.empty())
  {
    gdk_event_handler_set(MainDoEvent, nullptr, nullptr);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (g_uKeySnooper != 0)
      gtk_key_snooper_remove(g_uKeySnooper);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_uKeySnooper = 0;
  }
}

void EventFilter::TakeEvents()
{
  if (Filters().empty())
    gdk_event_handler_set(MainDoEvent, nullptr, nullptr);
}

void EventFilter::Redispatch(GdkEvent* event)
{
  if (!event)
    return;
  if (!IsKey(event))
  {
    gtk_main_do_event(event);
    return;
  }
  GtkWidget* widget = gtk_get_event_widget(event);
  GtkWidget* toplevel = widget ? gtk_widget_get_toplevel(widget) : nullptr;
  if (toplevel && GTK_IS_WINDOW(toplevel) && gtk_widget_get_realized(toplevel))
    gtk_widget_event(toplevel, event);
}

bool EventFilter::Decide(GdkEvent* event)
{
  // The newest filter whose loop is on top decides; a filter may end its loop (and be destroyed)
  // while it handles the event, so nothing of it is touched afterwards.
  const auto& filters = Filters();
  for (auto it = filters.rbegin(); it != filters.rend(); ++it)
  {
    EventFilter* filter = *it;
    if (filter->m_loop.IsOnTop())
      return filter->m_handler(event);
  }
  return false;
}

void EventFilter::Dispatch(GdkEvent* event, void*)
{
  if (IsKey(event) || !Decide(event))
    DoEvent(event);
}

} // namespace Native
} // namespace UI
