/*
 * Builds hidden GTK menu items from ApplicationMenuItem records and sends their commands through
 * one gate. Install destroys the items of the previous call, then MakeItem and MakeMenu call each
 * other down the records and hang the action, the tag and the modal flag on each command item as
 * object data. The handlers for activation, shortcuts and showing a menu read that data back. All
 * three ask MayRun, so a click and a shortcut follow the same modal rule.
 */
#include "UI/Native/ApplicationMenuBar.h"

#include "Platform/KeyvalTable.h"
#include "UI/ApplicationDelegate.h"
#include "UI/Native/MainMenuBar.h"
#include "UI/Native/MenuAccelerators.h"
#include "UI/Native/PopupMenuCocoa.h"

#include <gtk/gtk.h>

namespace UI {
namespace Native {

namespace {

// The presence of this data marks an item as a command, even when the function stored under it is
// empty.
const char* const kActionKey = "hc-application-action";
const char* const kTagKey = "hc-application-tag";
const char* const kWhenModalKey = "hc-application-when-modal";

// Top-level items only, borrowed from the holder bar; submenu items go with their parents.
std::vector<void*>& InstalledItems()
{
  static std::vector<void*> items;
  return items;
}

// The application's menus live in a bar of their own that is never shown: the process's visible bar
// carries only the menus that host windows put there, so a window without such menus keeps its look.
GtkWidget* HolderBar()
{
  static GtkWidget* holder = nullptr;
  if (!holder)
  {
    holder = gtk_menu_bar_new();
    // A new widget's reference is floating and no container will take this one, so it is sunk here
    // to keep the bar alive.
    g_object_ref_sink(holder);
  }
  return holder;
}

// Command becomes Ctrl, which leaves Control to become Super: Command+Shift gives GDK_CONTROL_MASK
// | GDK_SHIFT_MASK.
unsigned int GetModifiers(unsigned int modifiers)
{
  unsigned int gdk = 0;
  if (modifiers & ApplicationMenuItem::kModifierCommand)
    gdk |= GDK_CONTROL_MASK;
  if (modifiers & ApplicationMenuItem::kModifierShift)
    gdk |= GDK_SHIFT_MASK;
  if (modifiers & ApplicationMenuItem::kModifierOption)
    gdk |= GDK_MOD1_MASK;
  if (modifiers & ApplicationMenuItem::kModifierControl)
    gdk |= GDK_SUPER_MASK;
  return gdk;
}

// Whether the item's command may run now.
bool MayRun(gpointer item)
{
  return g_object_get_data(G_OBJECT(item), kWhenModalKey) || ApplicationMenuBar::ValidateMenuItem();
}

// GObject calls this when the item goes or its data is replaced, which ends the life of the copy
// made in MakeItem.
void DeleteAction(gpointer data)
{
  delete static_cast<boost::function<void()>*>(data);
}

void OnActivate(GtkMenuItem* item, gpointer)
{
  auto* action = static_cast<boost::function<void()>*>(g_object_get_data(G_OBJECT(item), kActionKey));
  if (!action || !MayRun(item))
    return;
  // The action may replace the menu: it runs on a copy.
  boost::function<void()> run = *action;
  if (run)
  {
    run();
    return;
  }
  // An item without its own action is a command of the main host window's menu bar, by its tag.
  const int tag = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kTagKey));
  if (ApplicationDelegate* delegate = GetApplicationDelegate())
    delegate->InvokeMenuHandler(tag);
}

// TRUE ends the emission before GTK's own check, so a shortcut works although the bar is never
// shown. FALSE alone would let that check run and perhaps allow the shortcut, hence the explicit
// stop.
gboolean OnCanActivateAccel(GtkWidget* item, guint, gpointer)
{
  if (MayRun(item))
    return TRUE;
  g_signal_stop_emission_by_name(item, "can-activate-accel");
  return FALSE;
}

// Sensitivity is worked out afresh at each showing, as nothing here updates it when a modal window
// opens or closes.
void OnMenuShow(GtkWidget* menu, gpointer)
{
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* entry = children; entry; entry = entry->next)
  {
    if (g_object_get_data(G_OBJECT(entry->data), kActionKey))
      gtk_widget_set_sensitive(GTK_WIDGET(entry->data), MayRun(entry->data));
  }
  g_list_free(children);
}

GtkWidget* MakeItem(const ApplicationMenuItem& record);

GtkWidget* MakeMenu(const std::vector<ApplicationMenuItem>& records)
{
  GtkWidget* menu = gtk_menu_new();
  g_signal_connect(menu, "show", G_CALLBACK(OnMenuShow), nullptr);
  for (const ApplicationMenuItem& record : records)
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), MakeItem(record));
  return menu;
}

GtkWidget* MakeItem(const ApplicationMenuItem& record)
{
  GtkWidget* item = gtk_menu_item_new_with_label(record.m_title.c_str());
  if (record.HasSubmenu())
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), MakeMenu(record.m_submenu));
  // A leaf with no action and tag 0 gets no handlers or data, so it stays an inert label that
  // OnMenuShow leaves alone.
  if (record.m_fnAction || (!record.HasSubmenu() && record.m_nTag != 0))
  {
    g_object_set_data(G_OBJECT(item), kTagKey, GINT_TO_POINTER(record.m_nTag));
    g_object_set_data_full(G_OBJECT(item), kActionKey, new boost::function<void()>(record.m_fnAction), DeleteAction);
    if (record.m_bWorksWhenModal)
      g_object_set_data(G_OBJECT(item), kWhenModalKey, GINT_TO_POINTER(1));
    g_signal_connect(item, "activate", G_CALLBACK(OnActivate), nullptr);
    g_signal_connect(item, "can-activate-accel", G_CALLBACK(OnCanActivateAccel), nullptr);
    const unsigned int keyval = Platform::KeyvalTable::MacCharacterToKeyval(record.m_keyEquivalent);
    if (record.m_keyEquivalent != 0 && keyval != 0)
      MenuAccelerators::Add(item, keyval, GetModifiers(record.m_uKeyEquivalentModifiers));
  }
  gtk_widget_show(item);
  return item;
}

} // namespace

void ApplicationMenuBar::Install(const std::vector<ApplicationMenuItem>& items)
{
  if (!MainMenuBar::GetWidget())
    return;
  GtkWidget* bar = HolderBar();
  // Destroying an item also takes it out of the bar; the list must be cleared straight after, as
  // its pointers are then dead.
  for (void* old : InstalledItems())
    gtk_widget_destroy(static_cast<GtkWidget*>(old));
  InstalledItems().clear();
  for (const ApplicationMenuItem& record : items)
  {
    GtkWidget* item = MakeItem(record);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), item);
    InstalledItems().push_back(item);
  }
}

const std::vector<void*>& ApplicationMenuBar::GetItems()
{
  return InstalledItems();
}

bool ApplicationMenuBar::ValidateMenuItem()
{
  return !PopupMenuCocoa::IsModalWindowActive();
}

} // namespace Native
} // namespace UI
