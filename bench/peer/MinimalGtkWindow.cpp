// The benchmark's peer: the least a GTK 3 program needs to show what the reporter shows at start-up, a
// 446 x 535 window centred on the screen with a text view and a drawing area in the banner colour.
#include <gtk/gtk.h>

namespace {

gboolean DrawBanner(GtkWidget*, cairo_t* cr, gpointer)
{
  cairo_set_source_rgb(cr, 0xCD / 255.0, 0xCD / 255.0, 0xCD / 255.0);
  cairo_paint(cr);
  return FALSE;
}

} // namespace

int main(int argc, char** argv)
{
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv))
    return 1;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Minimal GTK Window");
  gtk_window_set_default_size(GTK_WINDOW(window), 446, 535);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* layout = gtk_fixed_new();
  GtkWidget* banner = gtk_drawing_area_new();
  gtk_widget_set_size_request(banner, 446, 535);
  g_signal_connect(banner, "draw", G_CALLBACK(DrawBanner), nullptr);
  gtk_fixed_put(GTK_FIXED(layout), banner, 0, 0);
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_widget_set_size_request(scroller, 406, 140);
  gtk_container_add(GTK_CONTAINER(scroller), gtk_text_view_new());
  gtk_fixed_put(GTK_FIXED(layout), scroller, 20, 251);
  gtk_container_add(GTK_CONTAINER(window), layout);

  GdkRectangle area{};
  gdk_monitor_get_workarea(gdk_display_get_primary_monitor(gdk_display_get_default()), &area);
  gtk_window_move(GTK_WINDOW(window), area.x + (area.width - 446) / 2, area.y + (area.height - 535) / 2);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
