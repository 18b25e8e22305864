#include "UI/Native/MainMenuBar.h"

#include "Platform/Display.h"
#include "UI/PlatformSupport.h"

#include <gtk/gtk.h>

namespace UI {
namespace Native {

namespace {

guint g_placeIdle = 0;

bool HasItems(GtkWidget* bar)
{
  GList* items = gtk_container_get_children(GTK_CONTAINER(bar));
  const bool any = items != nullptr;
  g_list_free(items);
  return any;
}

// Widgets join other widgets only from an idle, never while GTK draws.
gboolean PlaceIdle(gpointer)
{
  g_placeIdle = 0;
  GtkWidget* bar = MainMenuBar::GetWidget();
  if (bar && HasItems(bar))
    MainMenuBar::PlaceIn(static_cast<GtkWidget*>(GetMainWindowContentView()));
  return G_SOURCE_REMOVE;
}

// The bar outlives every window that shows it: it leaves before its window or its box destroys their
// children, so a window that goes never takes the menus' items with it. The window's own "destroy"
// comes first, while the bar still sits in it, so an open menu is closed there; it would otherwise go
// on handing its events to a bar that is no longer on screen.
void OnHolderDestroy(GtkWidget* holder, gpointer)
{
  GtkWidget* bar = MainMenuBar::GetWidget();
  GtkWidget* parent = bar ? gtk_widget_get_parent(bar) : nullptr;
  if (!parent || (parent != holder && !gtk_widget_is_ancestor(parent, holder)))
    return;
  if (GTK_IS_WINDOW(gtk_widget_get_toplevel(bar)))
    gtk_menu_shell_cancel(GTK_MENU_SHELL(bar));
  gtk_container_remove(GTK_CONTAINER(parent), bar);
}

void WatchHolder(GtkWidget* holder, bool watch)
{
  if (watch)
    g_signal_connect(holder, "destroy", G_CALLBACK(OnHolderDestroy), nullptr);
  else
    g_signal_handlers_disconnect_by_func(holder, reinterpret_cast<gpointer>(OnHolderDestroy), nullptr);
}

// The box that holds the bar and the window around it.
void WatchHolders(GtkWidget* box, bool watch)
{
  WatchHolder(box, watch);
  GtkWidget* toplevel = gtk_widget_get_toplevel(box);
  if (toplevel != box && GTK_IS_WINDOW(toplevel))
    WatchHolder(toplevel, watch);
}

// The box that holds the bar above the frame view; made in the view's place when the view sits in its
// window directly.
GtkWidget* BoxAroundView(GtkWidget* frameView)
{
  GtkWidget* parent = gtk_widget_get_parent(frameView);
  if (!parent)
    return nullptr;
  if (GTK_IS_BOX(parent) && gtk_orientable_get_orientation(GTK_ORIENTABLE(parent)) == GTK_ORIENTATION_VERTICAL)
    return parent;
  if (!GTK_IS_WINDOW(parent))
    return nullptr;
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  g_object_ref(frameView);
  gtk_container_remove(GTK_CONTAINER(parent), frameView);
  gtk_box_pack_end(GTK_BOX(box), frameView, TRUE, TRUE, 0);
  g_object_unref(frameView);
  gtk_container_add(GTK_CONTAINER(parent), box);
  gtk_widget_show(box);
  return box;
}

} // namespace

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
  gtk_widget_set_visible(bar, HasItems(bar));
  if (HasItems(bar) && !gtk_widget_get_parent(bar) && g_placeIdle == 0)
    g_placeIdle = g_idle_add(PlaceIdle, nullptr);
}

void MainMenuBar::PlaceIn(GtkWidget* frameView)
{
  GtkWidget* bar = GetWidget();
  if (!bar || !frameView || !GTK_IS_WIDGET(frameView))
    return;
  GtkWidget* box = BoxAroundView(frameView);
  if (!box || gtk_widget_get_parent(bar) == box)
    return;
  if (GtkWidget* oldParent = gtk_widget_get_parent(bar))
  {
    WatchHolders(oldParent, false);
    gtk_container_remove(GTK_CONTAINER(oldParent), bar);
  }
  gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
  WatchHolders(box, true);
  gtk_box_reorder_child(GTK_BOX(box), bar, 0);
  gtk_widget_set_visible(bar, HasItems(bar));
  // The frame keeps its size: the window grows by the bar's height.
  GtkWidget* toplevel = gtk_widget_get_toplevel(frameView);
  if (GTK_IS_WINDOW(toplevel))
  {
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(toplevel), &width, &height);
    int barHeight = 0;
    gtk_widget_get_preferred_height(bar, nullptr, &barHeight);
    gtk_window_resize(GTK_WINDOW(toplevel), width, height + barHeight);
  }
}

} // namespace Native
} // namespace UI
