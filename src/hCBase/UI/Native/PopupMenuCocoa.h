#pragma once

#include "UI/LifeFlag.h"
#include "UI/PopupMenu.h"

#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace UI {
namespace Native {

// The GTK popup menu: the item records of PopupMenu mirrored by the items of a GtkMenu. Without a
// display there is no native menu, and the records alone carry every operation but TrackPopup (which
// then answers absent).
class PopupMenuCocoa : public PopupMenu
{
public:
  PopupMenuCocoa();
  ~PopupMenuCocoa() override;

  void SetItemText(unsigned int index, const String& text) override;
  void EnableItem(unsigned int index, bool enabled) override;
  void CheckItem(unsigned int index, bool checked) override;
  void SetItemShortcut(unsigned int index, bool control, bool shift, bool option, bool command, uint16_t key,
                       const boost::shared_ptr<void>& data) override;
  void ClearItemShortcut(unsigned int index) override;
  void Clear() override;
  checked_value<unsigned int> TrackPopup(void* view, const UI::Point& point) override;
  Signal<>* AppendItem(bool separator, const String& text, bool checked, int modifierMask, int key,
                       boost::shared_ptr<PopupMenu> subMenu, checked_value<unsigned int> userValue,
                       checked_value<int> value) override;

  // What choosing a command does: a menu of the bar invokes the bar with the id; any other menu records
  // the value (id - 1) here and up its parent chain, then emits the command's signal.
  void MenuItemClicked(unsigned int id, const boost::shared_ptr<Signal<>>& signal);
  // Whether the command at the index may run now: it is enabled, and a command of the bar runs only
  // while no modal window is active.
  bool ValidateMenuItem(unsigned int index) const;
  void ApplyItemShortcut(unsigned int index);
  // Rewrites the ids that the native items carry from the records (after the bar renumbered them).
  void SyncNativeItemIDs();
  // Shows every command's shortcut again and, in the bar, lets it answer its key.
  void RefreshShortcuts();

  // The GtkMenu, or null without a display.
  GtkWidget* GetNativeMenu() const { return m_nsMenu; }
  // The native item at the index, or null.
  GtkWidget* GetNativeItem(unsigned int index) const;

  // True while the active window is modal (a dialog shell or a message box runs).
  static bool IsModalWindowActive();

  // The native menu (one reference held).
  GtkWidget* m_nsMenu;
  checked_value<unsigned int> m_lastChosen;

private:
  struct NativeItem
  {
    // One reference held.
    GtkWidget* pWidget;
    bool bChecked;
    // The shortcut shown (and, in the bar, answered); keyval 0 for none.
    unsigned int keyval;
    unsigned int modifiers;
  };

  bool IsValidIndex(unsigned int index) const;
  GtkWidget* MakeNativeItem(unsigned int index, bool checked);
  void ReplaceNativeItem(unsigned int index, bool checked);
  void DestroyNativeItems();
  void ShowShortcut(unsigned int index, unsigned int keyval, unsigned int modifiers);

  static void OnActivate(GtkWidget* item, void* data);
  static int OnCanActivateAccel(GtkWidget* item, unsigned int signalId, void* data);
  static void OnMenuShow(GtkWidget* menu, void* data);

  std::vector<NativeItem> m_nativeItems;
  // Tells a popup run whether a command destroyed its menu.
  LifeFlag m_life;
};

} // namespace Native
} // namespace UI
