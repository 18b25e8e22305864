/*
 * Mirrors a list of menu item records in a GTK menu, so that entry i of m_items and entry i of
 * m_nativeItems describe the same item. Changes go to the records or to the native items, and the
 * paths that show a shortcut end in ShowShortcut. A choice travels from GTK's activate signal
 * through OnActivate to MenuItemClicked, which hands the id to the menu bar or stores the value
 * and emits the item's signal. TrackPopup blocks in a nested loop while the menu is open and then
 * returns the value stored by that path.
 */
#include "UI/Native/PopupMenuCocoa.h"

#include "Platform/Display.h"
#include "UI/Native/Menu.h"
#include "UI/Native/MenuAccelerators.h"
#include "UI/Native/MenuShortcut.h"
#include "UI/Native/MenuText.h"
#include "UI/Native/NestedLoop.h"

#include <boost/make_shared.hpp>
#include <gtk/gtk.h>

namespace UI {
namespace Native {

namespace {

const char* const kItemKey = "hc-menu-item";
// Parent chains longer than this are taken for a cycle.
const int kMaxParentDepth = 64;

// What a native command carries back to the model: its chosen signal and its current id.
struct HCMenuItem
{
  boost::shared_ptr<Signal<>> pSignal;
  // One more than the value a popup reports, so a reported value of 0 travels as id 1.
  unsigned int uID = 0;
};

// GObject calls this when the item gives up its data, so the record needs no other owner.
void DeleteMenuItemRecord(gpointer data)
{
  delete static_cast<HCMenuItem*>(data);
}

// Answers null for a separator, because MakeNativeItem returns before it attaches a record to one.
HCMenuItem* GetMenuItemRecord(GtkWidget* widget)
{
  return static_cast<HCMenuItem*>(g_object_get_data(G_OBJECT(widget), kItemKey));
}

// A popup's run: the loop, and the idle that ends it after the menu was deactivated.
struct TrackState
{
  NestedLoop loop;
  guint idleId = 0;
};

gboolean EndTrackingIdle(gpointer data)
{
  TrackState* state = static_cast<TrackState*>(data);
  // Returning G_SOURCE_REMOVE ends this source, so its id is forgotten here; otherwise TrackPopup
  // would try to remove a source that is already gone.
  state->idleId = 0;
  state->loop.Quit();
  return G_SOURCE_REMOVE;
}

// GTK deactivates the menu before it activates the chosen item, so the loop ends from an idle, after
// the item's action has run.
void OnTrackedMenuDeactivate(GtkMenuShell*, gpointer data)
{
  TrackState* state = static_cast<TrackState*>(data);
  // Several deactivations during one run queue a single idle.
  if (state->idleId == 0)
    state->idleId = g_idle_add(EndTrackingIdle, state);
}

} // namespace

PopupMenuCocoa::PopupMenuCocoa()
  : m_nsMenu(nullptr)
{
  if (Platform::HasDisplay())
  {
    m_nsMenu = gtk_menu_new();
    // A new menu carries a floating reference; sinking it makes it the one reference that the
    // destructor releases.
    g_object_ref_sink(m_nsMenu);
    g_signal_connect(m_nsMenu, "show", G_CALLBACK(OnMenuShow), this);
  }
}

PopupMenuCocoa::~PopupMenuCocoa()
{
  // The items go first: their handlers carry this object as data, and their submenus must be
  // unhooked before anything is destroyed.
  DestroyNativeItems();
  if (m_nsMenu)
  {
    // After this, destroying the menu can no longer reach OnMenuShow with an object that is half
    // gone.
    g_signal_handlers_disconnect_by_data(m_nsMenu, this);
    // When this menu still hangs on an item of a parent menu, it is detached so that the item does
    // not keep a destroyed submenu.
    if (gtk_menu_get_attach_widget(GTK_MENU(m_nsMenu)))
      gtk_menu_detach(GTK_MENU(m_nsMenu));
    gtk_widget_destroy(m_nsMenu);
    g_object_unref(m_nsMenu);
    m_nsMenu = nullptr;
  }
}

bool PopupMenuCocoa::IsValidIndex(unsigned int index) const
{
  // With a native menu, the index must also have a native item, so callers may use
  // m_nativeItems[index] after this check whenever m_nsMenu is set.
  if (index >= m_items.size())
    return false;
  return !m_nsMenu || index < m_nativeItems.size();
}

GtkWidget* PopupMenuCocoa::GetNativeItem(unsigned int index) const
{
  return index < m_nativeItems.size() ? m_nativeItems[index].pWidget : nullptr;
}

// Builds the widget for a record that is already in m_items and returns it with one reference,
// which the caller stores in m_nativeItems. The caller also inserts it into the shell and shows
// its shortcut.
GtkWidget* PopupMenuCocoa::MakeNativeItem(unsigned int index, bool checked)
{
  const ItemInfo& item = m_items[index];
  if (item.m_type == kSeparator)
  {
    GtkWidget* separator = gtk_separator_menu_item_new();
    g_object_ref_sink(separator);
    gtk_widget_show(separator);
    return separator;
  }
  GtkWidget* widget = checked ? gtk_check_menu_item_new_with_label(item.m_text.c_str())
                              : gtk_menu_item_new_with_label(item.m_text.c_str());
  // The menu holds its items as long as it lives, whatever GTK does to the shell they sit in.
  g_object_ref_sink(widget);
  // The state is set before OnActivate is connected, because GTK emits activate when a check item
  // changes state and building an item must not run its command.
  if (checked)
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), TRUE);
  HCMenuItem* record = new HCMenuItem;
  record->pSignal = item.m_pChosenSignal;
  record->uID = item.m_uID;
  g_object_set_data_full(G_OBJECT(widget), kItemKey, record, DeleteMenuItemRecord);
  PopupMenuCocoa* subMenu = dynamic_cast<PopupMenuCocoa*>(item.m_pSubMenu.get());
  // A GtkMenu can be attached to one item at a time, so a submenu already in use elsewhere is not
  // attached again. An item whose record has a submenu gets no activate handler, attached or not:
  // it opens a menu and is not a command.
  if (subMenu && subMenu->m_nsMenu && subMenu != this && !gtk_menu_get_attach_widget(GTK_MENU(subMenu->m_nsMenu)))
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), subMenu->m_nsMenu);
  else if (!item.m_pSubMenu)
    g_signal_connect(widget, "activate", G_CALLBACK(OnActivate), this);
  g_signal_connect(widget, "can-activate-accel", G_CALLBACK(OnCanActivateAccel), this);
  gtk_widget_show(widget);
  return widget;
}

// A plain GTK item cannot turn into a check item, so the widget is destroyed and rebuilt from its
// record. The NativeItem entry stays in place and carries the shortcut over to the new widget.
void PopupMenuCocoa::ReplaceNativeItem(unsigned int index, bool checked)
{
  NativeItem& native = m_nativeItems[index];
  GtkWidget* old = native.pWidget;
  // The submenu belongs to its own popup menu: a destroyed item would destroy it too.
  if (GTK_IS_MENU_ITEM(old) && gtk_menu_item_get_submenu(GTK_MENU_ITEM(old)))
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(old), nullptr);
  MenuAccelerators::Remove(old);
  gtk_widget_destroy(old);
  g_object_unref(old);
  // This works only after the old item released the submenu: MakeNativeItem skips a submenu that
  // is still attached.
  native.pWidget = MakeNativeItem(index, checked);
  native.bChecked = checked;
  // Destroying the old widget took it out of the shell, so inserting at the same index restores
  // the order shared with m_items.
  gtk_menu_shell_insert(GTK_MENU_SHELL(m_nsMenu), native.pWidget, static_cast<gint>(index));
  ShowShortcut(index, native.keyval, native.modifiers);
}

void PopupMenuCocoa::DestroyNativeItems()
{
  std::vector<NativeItem> items;
  // The list is emptied before any widget is destroyed, so a handler that runs meanwhile finds no
  // entry instead of a dead widget.
  items.swap(m_nativeItems);
  for (NativeItem& native : items)
  {
    if (GTK_IS_MENU_ITEM(native.pWidget) && gtk_menu_item_get_submenu(GTK_MENU_ITEM(native.pWidget)))
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(native.pWidget), nullptr);
    MenuAccelerators::Remove(native.pWidget);
    gtk_widget_destroy(native.pWidget);
    g_object_unref(native.pWidget);
  }
}

// Stores the shortcut, draws it in the label and registers it with the bar. The old registration
// is removed each time, so repeated calls leave at most one; a keyval of 0 leaves none.
void PopupMenuCocoa::ShowShortcut(unsigned int index, unsigned int keyval, unsigned int modifiers)
{
  NativeItem& native = m_nativeItems[index];
  native.keyval = keyval;
  native.modifiers = modifiers;
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(native.pWidget));
  if (label && GTK_IS_ACCEL_LABEL(label))
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), keyval, static_cast<GdkModifierType>(modifiers));
  // Only the bar's commands answer their keys; a context menu shows its keys and nothing more.
  MenuAccelerators::Remove(native.pWidget);
  if (m_pMenuBar && keyval != 0)
    MenuAccelerators::Add(native.pWidget, keyval, modifiers);
}

Signal<>* PopupMenuCocoa::AppendItem(bool separator, const String& text, bool checked, int modifierMask, int key,
                                     boost::shared_ptr<PopupMenu> subMenu, checked_value<unsigned int> userValue,
                                     checked_value<int> value)
{
  const String shownText = MenuText::ForAppend(text);
  Signal<>* result = nullptr;
  if (separator)
  {
    m_items.push_back(ItemInfo(kSeparator, 0, String(""), 0, 0, boost::shared_ptr<PopupMenu>()));
  }
  else
  {
    // The given value, or else the item's position, becomes the id minus one. The third item
    // appended without a value gets base 2 and id 3, and MenuItemClicked later turns 3 back into
    // 2.
    const unsigned int base = value.IsValid() ? static_cast<unsigned int>(value.GetValue())
                                              : static_cast<unsigned int>(m_items.size());
    m_items.push_back(ItemInfo(kCommand, base + 1, shownText, modifierMask, key, subMenu));
    m_items.back().m_userValue = userValue;
    if (subMenu && subMenu.get() != this)
    {
      // The parent link lets a choice in the submenu reach the menu that is being tracked. A menu
      // passed as its own submenu is not linked, which would make the chain endless.
      subMenu->m_pParent = this;
      subMenu->SetMenuBarDeep(m_pMenuBar);
    }
    // This points at the signal and not into the vector, so later appends do not move it. The item
    // keeps ownership; a separator yields null.
    result = m_items.back().m_pChosenSignal.get();
  }

  if (m_nsMenu)
  {
    const unsigned int index = static_cast<unsigned int>(m_items.size() - 1);
    m_nativeItems.push_back(NativeItem{ MakeNativeItem(index, checked && !separator), checked && !separator, 0, 0 });
    gtk_menu_shell_append(GTK_MENU_SHELL(m_nsMenu), m_nativeItems.back().pWidget);
    if (!separator)
      ShowShortcut(index, MenuShortcut::GetKeyval(key), MenuShortcut::GetModifiers(modifierMask));
  }

  // The bar renumbers after the new item has its record, and only then are the ids copied to the
  // native items, which would otherwise send outdated ones.
  if (m_pMenuBar)
    m_pMenuBar->AssignAllItemIDs();
  SyncNativeItemIDs();
  return result;
}

void PopupMenuCocoa::SyncNativeItemIDs()
{
  // Ids are copied by position, so nothing is written while the two lists differ in length.
  if (m_nativeItems.size() != m_items.size())
    return;
  for (size_t i = 0; i < m_nativeItems.size(); ++i)
  {
    if (HCMenuItem* record = GetMenuItemRecord(m_nativeItems[i].pWidget))
      record->uID = GetItemID(static_cast<unsigned int>(i));
  }
}

void PopupMenuCocoa::RefreshShortcuts()
{
  for (size_t i = 0; i < m_nativeItems.size(); ++i)
  {
    if (m_nativeItems[i].keyval != 0)
      ShowShortcut(static_cast<unsigned int>(i), m_nativeItems[i].keyval, m_nativeItems[i].modifiers);
  }
}

void PopupMenuCocoa::SetItemText(unsigned int index, const String& text)
{
  if (!IsValidIndex(index))
    return;
  m_items[index].m_text = MenuText::WithoutMarks(text);
  if (GtkWidget* widget = GetNativeItem(index))
  {
    if (m_items[index].m_type == kCommand)
      gtk_menu_item_set_label(GTK_MENU_ITEM(widget), m_items[index].m_text.c_str());
  }
}

void PopupMenuCocoa::EnableItem(unsigned int index, bool enabled)
{
  if (!IsValidIndex(index))
    return;
  // The record keeps the plain flag, while the widget gets the answer of ValidateMenuItem: a bar
  // command enabled while a modal window is active stays grey.
  m_items[index].m_bEnabled = enabled;
  // An open menu follows at once; a closed one is validated when it shows.
  if (m_nsMenu && gtk_widget_get_visible(m_nsMenu))
    gtk_widget_set_sensitive(m_nativeItems[index].pWidget, ValidateMenuItem(index));
}

// An item turns into a check item the first time it is checked and remains one when unchecked
// later. Unchecking a plain item changes nothing.
void PopupMenuCocoa::CheckItem(unsigned int index, bool checked)
{
  if (!IsValidIndex(index) || !m_nsMenu || m_items[index].m_type != kCommand)
    return;
  NativeItem& native = m_nativeItems[index];
  if (GTK_IS_CHECK_MENU_ITEM(native.pWidget))
  {
    native.bChecked = checked;
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(native.pWidget), checked);
  }
  else if (checked)
  {
    ReplaceNativeItem(index, true);
  }
}

void PopupMenuCocoa::SetItemShortcut(unsigned int index, bool control, bool shift, bool option, bool command,
                                     uint16_t key, const boost::shared_ptr<void>& data)
{
  if (!IsValidIndex(index))
    return;
  ItemInfo& item = m_items[index];
  item.m_bShortcutControl = control;
  item.m_bShortcutShift = shift;
  item.m_bShortcutOption = option;
  item.m_bShortcutCommand = command;
  item.m_shortcutKey = key;
  item.m_bHasShortcut = true;
  item.m_pShortcutData = data;
  ApplyItemShortcut(index);
}

void PopupMenuCocoa::ClearItemShortcut(unsigned int index)
{
  if (!IsValidIndex(index))
    return;
  ItemInfo& item = m_items[index];
  item.m_bShortcutControl = false;
  item.m_bShortcutShift = false;
  item.m_bShortcutOption = false;
  item.m_bShortcutCommand = false;
  item.m_shortcutKey = 0;
  item.m_bHasShortcut = false;
  item.m_pShortcutData.reset();
  // With m_bHasShortcut now false this passes keyval 0, which also takes the key away from a bar
  // command.
  ApplyItemShortcut(index);
}

void PopupMenuCocoa::ApplyItemShortcut(unsigned int index)
{
  if (!m_nsMenu || index >= m_nativeItems.size() || index >= m_items.size())
    return;
  const ItemInfo& item = m_items[index];
  unsigned int keyval = item.m_bHasShortcut ? MenuShortcut::GetKeyval(item.m_shortcutKey) : 0;
  // Without a key the modifiers shown stay as they were, as the key equivalent's mask does.
  unsigned int modifiers = m_nativeItems[index].modifiers;
  if (keyval != 0)
    modifiers = MenuShortcut::GetModifiers(item.m_bShortcutControl, item.m_bShortcutShift, item.m_bShortcutOption,
                                           item.m_bShortcutCommand);
  ShowShortcut(index, keyval, modifiers);
}

void PopupMenuCocoa::Clear()
{
  // The submenus are unhooked while the records still hold them; clearing the records first could
  // destroy a submenu that is still attached.
  DestroyNativeItems();
  ClearItemRecords();
  if (m_pMenuBar)
    m_pMenuBar->AssignAllItemIDs();
}

void PopupMenuCocoa::MenuItemClicked(unsigned int id, const boost::shared_ptr<Signal<>>& signal)
{
  if (m_pMenuBar)
  {
    m_pMenuBar->Invoke(id);
    return;
  }
  int depth = 0;
  // The value goes to this menu and its ancestors because TrackPopup reads it from the menu it
  // opened, which may lie several levels above the chosen item. It is stored before the signal is
  // emitted, since the command may destroy these menus.
  for (PopupMenu* menu = this; menu && depth < kMaxParentDepth; menu = menu->m_pParent, ++depth)
  {
    if (PopupMenuCocoa* native = dynamic_cast<PopupMenuCocoa*>(menu))
      native->m_lastChosen = checked_value<unsigned int>(id - 1);
  }
  // The local copy keeps the signal alive while it is emitted, even if the command clears the menu
  // that owned it.
  boost::shared_ptr<Signal<>> keep = signal;
  if (keep)
    (*keep)();
}

bool PopupMenuCocoa::ValidateMenuItem(unsigned int index) const
{
  if (index < m_items.size() && !m_items[index].m_bEnabled)
    return false;
  if (!m_pMenuBar)
    return true;
  return !IsModalWindowActive();
}

bool PopupMenuCocoa::IsModalWindowActive()
{
  if (!Platform::HasDisplay())
    return false;
  bool modal = false;
  GList* windows = gtk_window_list_toplevels();
  for (GList* entry = windows; entry; entry = entry->next)
  {
    GtkWindow* window = GTK_WINDOW(entry->data);
    if (gtk_window_is_active(window) && gtk_window_get_modal(window))
      modal = true;
  }
  // Only the list is freed; the windows in it belong to GTK.
  g_list_free(windows);
  return modal;
}

checked_value<unsigned int> PopupMenuCocoa::TrackPopup(void* view, const UI::Point& point)
{
  // Forgets the choice of an earlier run, so that a dismissed menu does not report it again.
  m_lastChosen.Reset();
  GtkWidget* widget = static_cast<GtkWidget*>(view);
  if (!m_nsMenu || !widget || !GTK_IS_WIDGET(widget))
    return m_lastChosen;
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window)
    return m_lastChosen;
  int originX = 0;
  int originY = 0;
  gdk_window_get_origin(window, &originX, &originY);
  // The point is in screen coordinates, but GTK wants a rectangle relative to the window. With the
  // window origin at (100, 50), the point (130, 90) gives a 1 by 1 rectangle at (30, 40).
  GdkRectangle rect = { point.x - originX, point.y - originY, 1, 1 };

  // A chosen command may drop the last reference to this menu.
  const auto alive = m_life.Watch();
  // This reference keeps the GtkMenu valid until the end of the run, even when the command deletes
  // the object that owns it.
  GtkWidget* menu = GTK_WIDGET(g_object_ref(m_nsMenu));
  TrackState state;
  const gulong handler = g_signal_connect(menu, "deactivate", G_CALLBACK(OnTrackedMenuDeactivate), &state);
  GdkEvent* trigger = gtk_get_current_event();
  // Outside an event handler the menu is shown as if the left button had been pressed at the point.
  if (!trigger)
  {
    trigger = gdk_event_new(GDK_BUTTON_PRESS);
    // Freeing the event releases its window, so the event needs a reference of its own.
    trigger->button.window = GDK_WINDOW(g_object_ref(window));
    trigger->button.send_event = TRUE;
    trigger->button.time = gtk_get_current_event_time();
    trigger->button.x = rect.x;
    trigger->button.y = rect.y;
    trigger->button.x_root = point.x;
    trigger->button.y_root = point.y;
    trigger->button.button = 1;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    if (seat)
      gdk_event_set_device(trigger, gdk_seat_get_pointer(seat));
  }
  gtk_menu_popup_at_rect(GTK_MENU(menu), window, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
  if (trigger)
    gdk_event_free(trigger);
  // Without a grab the menu does not show: nothing can be chosen.
  if (gtk_widget_get_visible(menu))
    state.loop.Run();
  g_signal_handler_disconnect(menu, handler);
  // An idle still pending here means that the loop ended some other way; it must not fire later,
  // because it points to state on this stack frame.
  if (state.idleId != 0)
    g_source_remove(state.idleId);
  g_object_unref(menu);
  // m_lastChosen is a member, so it may be read only if this object survived the command.
  if (!*alive)
    return checked_value<unsigned int>();
  return m_lastChosen;
}

void PopupMenuCocoa::OnActivate(GtkWidget* item, void* data)
{
  PopupMenuCocoa* self = static_cast<PopupMenuCocoa*>(data);
  HCMenuItem* record = GetMenuItemRecord(item);
  if (!record)
    return;
  // A check item keeps the state the model gave it; choosing it does not toggle it.
  for (const NativeItem& native : self->m_nativeItems)
  {
    if (native.pWidget == item && GTK_IS_CHECK_MENU_ITEM(item))
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), native.bChecked);
  }
  // Id and signal are copied out of the record first, because the command may destroy the item and
  // its record with it.
  const unsigned int id = record->uID;
  boost::shared_ptr<Signal<>> signal = record->pSignal;
  self->MenuItemClicked(id, signal);
}

int PopupMenuCocoa::OnCanActivateAccel(GtkWidget* item, unsigned int, void* data)
{
  PopupMenuCocoa* self = static_cast<PopupMenuCocoa*>(data);
  for (size_t i = 0; i < self->m_nativeItems.size(); ++i)
  {
    if (self->m_nativeItems[i].pWidget != item)
      continue;
    // The accelerator is checked at the moment of the key press, because sensitivity is refreshed
    // only when a menu shows and may be outdated for a closed one.
    if (self->ValidateMenuItem(static_cast<unsigned int>(i)))
      return TRUE;
    // GTK's own answer would follow a FALSE and could still allow the key.
    g_signal_stop_emission_by_name(item, "can-activate-accel");
    return FALSE;
  }
  return FALSE;
}

// Runs each time the menu shows, because a modal window may have come or gone since the last time.
// Separators and items with a submenu are passed over.
void PopupMenuCocoa::OnMenuShow(GtkWidget*, void* data)
{
  PopupMenuCocoa* self = static_cast<PopupMenuCocoa*>(data);
  for (size_t i = 0; i < self->m_nativeItems.size() && i < self->m_items.size(); ++i)
  {
    const ItemInfo& item = self->m_items[i];
    if (item.m_type == kCommand && !item.m_pSubMenu)
      gtk_widget_set_sensitive(self->m_nativeItems[i].pWidget, self->ValidateMenuItem(static_cast<unsigned int>(i)));
  }
}

} // namespace Native
} // namespace UI
