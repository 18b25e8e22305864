/*
 * Picks a GTK window to own a dialog by trying one source after another, the cheapest and most
 * specific first.
 */
#include "UI/Native/DialogOwner.h"

#include "UI/PlatformSupport.h"

#include <gtk/gtk.h>

namespace UI::Native {

namespace {

GtkWindow* GetToplevelWindow(void* view)
{
  if (!view || !GTK_IS_WIDGET(view))
    return nullptr;
  GtkWidget* toplevel = gtk_widget_get_toplevel(static_cast<GtkWidget*>(view));
  // For a widget outside any window GTK returns its topmost ancestor, which need not be a window,
  // hence the further tests.
  return toplevel && gtk_widget_is_toplevel(toplevel) && GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
}

} // namespace

GtkWindow* FindDialogOwner(void* parentView)
{
  if (GtkWindow* owner = GetToplevelWindow(parentView))
    return owner;
  GtkWindow* owner = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* entry = windows; entry && !owner; entry = entry->next)
  {
    GtkWindow* window = GTK_WINDOW(entry->data);
    if (gtk_window_is_active(window) && gtk_widget_get_visible(GTK_WIDGET(window)))
      owner = window;
  }
  // Only the list is freed; the windows in it, including the one returned, stay GTK's.
  g_list_free(windows);
  return owner ? owner : GetToplevelWindow(GetMainWindowContentView());
}

} // namespace UI::Native
