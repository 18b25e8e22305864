#include "UI/Native/Accessibility/WindowActivationTeller.h"

#include "UI/Native/FrameView.h"

#include <atk/atk.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace UI::Native {

namespace {

// The toolkit's own way of adding a listener, which ours passes every request on to.
guint (*g_pfnAddListener)(GSignalEmissionHook, const gchar*) = nullptr;
guint g_tellSource = 0;
// The windows that were active when the bridge started listening (references held until told).
std::vector<GtkWindow*> g_unheard;

void TellWindow(GtkWindow* window)
{
  AtkObject* atk = gtk_widget_get_accessible(GTK_WIDGET(window));
  g_signal_emit_by_name(atk, "activate");
  atk_object_notify_state_change(atk, ATK_STATE_ACTIVE, TRUE);
  GtkWidget* focus = gtk_window_get_focus(window);
  if (!focus)
    return;
  // The frame view tells the focus of the element that has the frame's focus, as when it takes GTK's.
  AtkObject* focused = gtk_widget_get_accessible(focus);
  if (FrameView::FromWidget(focus))
  {
    g_signal_emit_by_name(focused, "focus-event", TRUE);
    return;
  }
  atk_object_notify_state_change(focused, ATK_STATE_FOCUSED, TRUE);
}

bool IsActive(GtkWindow* window)
{
  return gtk_widget_get_visible(GTK_WIDGET(window)) && gtk_window_is_active(window);
}

gboolean TellUnheard(gpointer)
{
  g_tellSource = 0;
  std::vector<GtkWindow*> windows;
  windows.swap(g_unheard);
  for (GtkWindow* window : windows)
  {
    if (IsActive(window))
      TellWindow(window);
    g_object_unref(window);
  }
  return G_SOURCE_REMOVE;
}

// The bridge adds all its listeners in one go: the windows tell from the next idle, when it hears them
// all. One that becomes active meanwhile is heard as it does, and is not told again.
guint AddListener(GSignalEmissionHook listener, const gchar* eventType)
{
  const guint id = g_pfnAddListener ? g_pfnAddListener(listener, eventType) : 0;
  if (!id || !eventType || std::strcmp(eventType, "Atk:AtkWindow:activate") != 0)
    return id;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next)
  {
    GtkWindow* window = GTK_WINDOW(item->data);
    if (IsActive(window) && std::find(g_unheard.begin(), g_unheard.end(), window) == g_unheard.end())
      g_unheard.push_back(GTK_WINDOW(g_object_ref(window)));
  }
  g_list_free(windows);
  if (!g_unheard.empty() && !g_tellSource)
    g_tellSource = g_idle_add(&TellUnheard, nullptr);
  return id;
}

} // namespace

void WindowActivationTeller::Install()
{
  if (g_pfnAddListener)
    return;
  auto* klass = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
  if (klass->add_global_event_listener && klass->add_global_event_listener != &AddListener)
  {
    g_pfnAddListener = klass->add_global_event_listener;
    klass->add_global_event_listener = &AddListener;
  }
  // The class stays referenced: the listener it now holds is ours for the life of the process.
}

} // namespace UI::Native
