#pragma once

#include "Util/CheckedValue.h"
#include "Util/Point.h"
#include "Util/Signal.h"
#include "Util/String.h"
#include "Util/Trackable.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

namespace UI {
namespace Native {

class Menu;

// A list of commands, separators and submenus, shown as a context menu at a point or as one menu of a
// host window's menu bar. The item records are the model; a platform subclass mirrors them natively.
// Popup menus are held through shared pointers.
class PopupMenu : public Trackable
{
public:
  enum
  {
    kCommand = 0,
    kSeparator = 1
  };

  // Modifier bits of an appended item's key.
  enum
  {
    kModifierControl = 0x08,
    kModifierShift = 0x10,
    kModifierCommand = 0x20,
    kModifierOption = 0x40
  };

  struct ItemInfo
  {
    ItemInfo(int type, unsigned int id, const String& text, int modifierMask, int key,
             const boost::shared_ptr<PopupMenu>& subMenu);

    int m_type;
    unsigned int m_uID;
    String m_text;
    boost::shared_ptr<Signal<>> m_pChosenSignal;
    int m_modifierMask;
    int m_key;
    boost::shared_ptr<PopupMenu> m_pSubMenu;
    bool m_bEnabled;
    checked_value<unsigned int> m_userValue;
    bool m_bShortcutControl;
    bool m_bShortcutShift;
    bool m_bShortcutOption;
    bool m_bShortcutCommand;
    uint16_t m_shortcutKey;
    bool m_bHasShortcut;
    boost::shared_ptr<void> m_pShortcutData;
  };

  PopupMenu();
  // Destroys the items; submenus that live on forget this menu and its bar.
  virtual ~PopupMenu();

  virtual void SetItemText(unsigned int index, const String& text) = 0;
  virtual void EnableItem(unsigned int index, bool enabled) = 0;
  virtual void CheckItem(unsigned int index, bool checked) = 0;
  virtual void SetItemShortcut(unsigned int index, bool control, bool shift, bool option, bool command, uint16_t key,
                               const boost::shared_ptr<void>& data) = 0;
  virtual void ClearItemShortcut(unsigned int index) = 0;
  virtual void Clear() = 0;
  // The native view is the frame view's widget; the point is in top-down screen coordinates.
  virtual checked_value<unsigned int> TrackPopup(void* view, const UI::Point& point) = 0;
  // The chosen signal of the new command, or null for a separator.
  virtual Signal<>* AppendItem(bool separator, const String& text, bool checked, int modifierMask, int key,
                               boost::shared_ptr<PopupMenu> subMenu, checked_value<unsigned int> userValue,
                               checked_value<int> value) = 0;

  boost::shared_ptr<PopupMenu> GetSubMenu(unsigned int index) const;
  unsigned int GetItemID(unsigned int index) const;
  checked_value<unsigned int> GetItemUserValue(unsigned int index) const;
  void SetItemUserValue(unsigned int index, checked_value<unsigned int> value);

  std::vector<ItemInfo> m_items;
  bool m_bInMenuBar;
  Menu* m_pMenuBar;
  PopupMenu* m_pParent;

  // Gives this menu and, depth first, every submenu below it the bar.
  void SetMenuBarDeep(Menu* menuBar, int depth = 0);

protected:
  // Destroys the item records. Submenus that outlive them no longer point back here.
  void ClearItemRecords();
};

} // namespace Native
} // namespace UI
