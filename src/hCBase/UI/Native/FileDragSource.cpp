/*
 * Starts a GTK drag that carries one file's URI and an image under the pointer. The drag runs on
 * after Start returns, and the view's drag-data-get handler supplies the URI when a drop target
 * asks for it.
 */
#include "UI/Native/FileDragSource.h"

#include "UI/Drawing/DIBSection.h"

#include <gtk/gtk.h>

namespace UI::Native {

void FileDragSource::Start(GtkWidget* view, const String& path, const Point& screenPoint, const DIBSection& image,
                           const Point& offset)
{
  gchar* pUri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!pUri)
    return;
  // The view hands the file's URI to whoever takes the drop; the handler lives until the next drag.
  g_signal_handlers_disconnect_matched(view, G_SIGNAL_MATCH_ID, g_signal_lookup("drag-data-get", GTK_TYPE_WIDGET), 0,
                                       nullptr, nullptr, nullptr);
  // The closure owns the URI string: its destroy notify frees it when the handler is disconnected
  // or the view goes.
  g_signal_connect_data(view, "drag-data-get",
                        G_CALLBACK((+[](GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gchar* uri) {
                          gchar* uris[] = {uri, nullptr};
                          gtk_selection_data_set_uris(data, uris);
                        })),
                        pUri, +[](gpointer data, GClosure*) { g_free(data); }, static_cast<GConnectFlags>(0));
  GtkTargetList* pTargets = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_uri_targets(pTargets, 0);
  int originX = 0;
  int originY = 0;
  if (GdkWindow* pWindow = gtk_widget_get_window(view))
    gdk_window_get_origin(pWindow, &originX, &originY);
  GdkEvent* pEvent = gtk_get_current_event();
  // GTK wants coordinates relative to the view, so the window's origin is taken off the root
  // position: 500 with an origin of 120 gives 380.
  GdkDragContext* pContext = gtk_drag_begin_with_coordinates(view, pTargets, GDK_ACTION_COPY, 1, pEvent,
                                                             screenPoint.x - originX, screenPoint.y - originY);
  if (pContext)
  {
    if (GdkPixbuf* pIcon = image.CreateAlphaCGImage())
    {
      // The drag takes its own reference, so ours is dropped right after.
      gtk_drag_set_icon_pixbuf(pContext, pIcon, offset.x, offset.y);
      g_object_unref(pIcon);
    }
  }
  if (pEvent)
    gdk_event_free(pEvent);
  gtk_target_list_unref(pTargets);
}

} // namespace UI::Native
