/*
 * Hangs popup menus under items of the shared GTK menu bar and numbers their commands. AddMenu
 * records a menu and then renumbers all menus flagged as in the bar, depth first; the new ids are
 * passed on to the native items, so that they match what Menu::Invoke searches for. Each bar item
 * is held here by a reference, while the native menus stay with their popup menus.
 */
#include "UI/Native/MenuCocoa.h"

#include "UI/Native/MainMenuBar.h"
#include "UI/Native/MenuText.h"
#include "UI/Native/PopupMenuCocoa.h"

#include <gtk/gtk.h>

namespace UI {
namespace Native {

namespace {

// Submenus nested deeper than this are taken for a cycle and not numbered.
const int kMaxMenuDepth = 64;

} // namespace

MenuCocoa::MenuCocoa() = default;

MenuCocoa::~MenuCocoa()
{
  for (GtkWidget* item : m_barItems)
  {
    // The menu belongs to its popup menu, which may live on.
    if (gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)))
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), nullptr);
    // Destroying takes the item out of the bar; the reference from AddMenu goes last.
    gtk_widget_destroy(item);
    g_object_unref(item);
  }
}

void MenuCocoa::AddMenu(const String& title, boost::shared_ptr<PopupMenu> menu, bool putInMenuBar)
{
  if (!menu)
    return;
  const String shownTitle = MenuText::WithoutMarks(title);
  PopupMenuCocoa* native = dynamic_cast<PopupMenuCocoa*>(menu.get());
  GtkWidget* bar = MainMenuBar::GetWidget();
  // A GTK menu hangs under one widget at a time, so a menu attached elsewhere gets no bar item but
  // is still listed below.
  if (putInMenuBar && bar && native && native->GetNativeMenu() &&
      !gtk_menu_get_attach_widget(GTK_MENU(native->GetNativeMenu())))
  {
    GtkWidget* item = gtk_menu_item_new_with_label(shownTitle.c_str());
    g_object_ref_sink(item);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), native->GetNativeMenu());
    gtk_widget_show(item);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), item);
    m_barItems.push_back(item);
    MainMenuBar::OnChanged();
  }
  // Both fields must be set before the numbering, which skips menus without the flag and hands the
  // bar pointer down to submenus.
  menu->m_bInMenuBar = putInMenuBar;
  menu->m_pMenuBar = this;
  m_menus.push_back(menu);
  AssignAllItemIDs();
}

boost::shared_ptr<PopupMenu> MenuCocoa::GetMenu(unsigned int index)
{
  if (index >= m_menus.size())
    return boost::shared_ptr<PopupMenu>();
  return m_menus[index];
}

void MenuCocoa::AssignItemIDs(boost::shared_ptr<PopupMenu> menu, unsigned int& counter)
{
  if (menu)
    AssignItemIDsBelow(*menu, counter, 0);
}

void MenuCocoa::AssignItemIDsBelow(PopupMenu& menu, unsigned int& counter, int depth)
{
  if (depth >= kMaxMenuDepth)
    return;
  for (PopupMenu::ItemInfo& item : menu.m_items)
  {
    if (item.m_type != PopupMenu::kCommand)
      continue;
    // A command takes its id before its submenu's commands do: for A, B with a submenu of X and Y,
    // then C, the ids are A 1, B 2, X 3, Y 4, C 5.
    item.m_uID = counter++;
    if (item.m_pSubMenu)
    {
      item.m_pSubMenu->m_pMenuBar = menu.m_pMenuBar;
      AssignItemIDsBelow(*item.m_pSubMenu, counter, depth + 1);
    }
  }
  if (PopupMenuCocoa* native = dynamic_cast<PopupMenuCocoa*>(&menu))
  {
    native->SyncNativeItemIDs();
    // Commands that joined or left the bar start or stop answering their keys.
    native->RefreshShortcuts();
  }
}

void MenuCocoa::AssignAllItemIDs()
{
  // Each run starts again at 1, so a command's id can change when items before it come or go.
  unsigned int counter = 1;
  for (const boost::shared_ptr<PopupMenu>& menu : m_menus)
  {
    if (menu && menu->m_bInMenuBar)
      AssignItemIDs(menu, counter);
  }
}

} // namespace Native
} // namespace UI
