#include "UI/Native/MainMenuBar.h"

#include "Platform/Display.h"

#include <gtk/gtk.h>

namespace UI {
namespace Native {

GtkWidget* MainMenuBar::GetWidget()
{
  static GtkWidget* bar = nullptr;
  if (!bar && Platform::HasDisplay())
  {
    bar = gtk_menu_bar_new();
    g_object_ref_sink(bar);
  }
  return bar;
}

void MainMenuBar::OnChanged()
{
  GtkWidget* bar = GetWidget();
  if (!bar)
    return;
  GList* items = gtk_container_get_children(GTK_CONTAINER(bar));
  gtk_widget_set_visible(bar, items != nullptr);
  g_list_free(items);
}

void MainMenuBar::PlaceIn(GtkWidget* frameView)
{
  GtkWidget* bar = GetWidget();
  if (!bar || !frameView)
    return;
  GtkWidget* box = gtk_widget_get_parent(frameView);
  if (!box || !GTK_IS_BOX(box) || gtk_widget_get_parent(bar) == box)
    return;
  if (GtkWidget* oldParent = gtk_widget_get_parent(bar))
    gtk_container_remove(GTK_CONTAINER(oldParent), bar);
  gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(box), bar, 0);
  // The client area keeps its size: the window grows by the bar's height.
  GtkWidget* toplevel = gtk_widget_get_toplevel(frameView);
  if (GTK_IS_WINDOW(toplevel))
  {
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(toplevel), &width, &height);
    int barHeight = 0;
    gtk_widget_get_preferred_height(bar, &barHeight, nullptr);
    gtk_window_resize(GTK_WINDOW(toplevel), width, height + barHeight);
  }
  OnChanged();
}

} // namespace Native
} // namespace UI
