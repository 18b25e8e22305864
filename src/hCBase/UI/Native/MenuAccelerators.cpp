/*
 * Keeps one GtkAccelGroup and hands it to the toplevel windows of the process. The first GetGroup
 * call that finds a display makes the group, hooks the "map" signal for windows to come and walks
 * the windows that exist already; both ways lead to AttachTo, which marks each window it has
 * served. Add and Remove keep an item's key as data on the item itself, because GTK needs the same
 * keyval and modifiers again to take an accelerator out.
 */
#include "UI/Native/MenuAccelerators.h"

#include "Platform/Display.h"

#include <gtk/gtk.h>

namespace UI {
namespace Native {

namespace {

const char* const kKeyvalKey = "hc-accel-keyval";
const char* const kModifiersKey = "hc-accel-modifiers";
const char* const kAttachedKey = "hc-accel-attached";

// Every toplevel window of ours gets the group when it maps, whoever made it.
gboolean OnWidgetMapped(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
  if (count == 0)
    return TRUE;
  GObject* object = static_cast<GObject*>(g_value_get_object(&values[0]));
  // The hook sees every kind of widget that maps, popup windows included, so only true toplevels
  // pass.
  if (object && GTK_IS_WINDOW(object) && gtk_window_get_window_type(GTK_WINDOW(object)) == GTK_WINDOW_TOPLEVEL)
    MenuAccelerators::AttachTo(GTK_WIDGET(object));
  // TRUE keeps the hook installed; FALSE would remove it, and windows that map later would go
  // without the group.
  return TRUE;
}

} // namespace

GtkAccelGroup* MenuAccelerators::GetGroup()
{
  static GtkAccelGroup* group = nullptr;
  if (!group && Platform::HasDisplay())
  {
    // Set before the windows are walked: AttachTo calls GetGroup again and must find the group
    // there.
    group = gtk_accel_group_new();
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, OnWidgetMapped, nullptr, nullptr);
    GList* windows = gtk_window_list_toplevels();
    for (GList* entry = windows; entry; entry = entry->next)
    {
      GtkWindow* window = GTK_WINDOW(entry->data);
      if (gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL)
        AttachTo(GTK_WIDGET(window));
    }
    g_list_free(windows);
  }
  return group;
}

void MenuAccelerators::AttachTo(GtkWidget* window)
{
  GtkAccelGroup* group = GetGroup();
  if (!group)
    return;
  if (!group || !window || !GTK_IS_WINDOW(window))
    return;
  if (g_object_get_data(G_OBJECT(window), kAttachedKey))
    return;
  gtk_window_add_accel_group(GTK_WINDOW(window), group);
  g_object_set_data(G_OBJECT(window), kAttachedKey, GINT_TO_POINTER(1));
}

void MenuAccelerators::Add(GtkWidget* item, unsigned int keyval, unsigned int modifiers)
{
  GtkAccelGroup* group = GetGroup();
  if (!group || !item || keyval == 0)
    return;
  // Without this the old key would stay in the group while its stored values were overwritten.
  Remove(item);
  gtk_widget_add_accelerator(item, "activate", group, keyval, static_cast<GdkModifierType>(modifiers),
                             GTK_ACCEL_VISIBLE);
  g_object_set_data(G_OBJECT(item), kKeyvalKey, GUINT_TO_POINTER(keyval));
  g_object_set_data(G_OBJECT(item), kModifiersKey, GUINT_TO_POINTER(modifiers));
}

void MenuAccelerators::Remove(GtkWidget* item)
{
  GtkAccelGroup* group = GetGroup();
  if (!group || !item)
    return;
  const guint keyval = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), kKeyvalKey));
  // Missing data reads as 0, and Add refuses keyval 0, so 0 means the item has no key.
  if (keyval == 0)
    return;
  const guint modifiers = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), kModifiersKey));
  gtk_widget_remove_accelerator(item, group, keyval, static_cast<GdkModifierType>(modifiers));
  g_object_set_data(G_OBJECT(item), kKeyvalKey, nullptr);
  g_object_set_data(G_OBJECT(item), kModifiersKey, nullptr);
}

} // namespace Native
} // namespace UI
