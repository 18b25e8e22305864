/*
 * Keeps the item records of a menu and the links that tie a submenu to its parent and to the bar
 * above it. Access to a record goes by index: past the end, a getter answers with a null pointer,
 * 0 or an absent value, and the setter does nothing. When the records are dropped, the submenus
 * are cut loose first, since others may hold them longer than this menu lives.
 */
#include "UI/PopupMenu.h"

#include <boost/make_shared.hpp>

namespace UI {
namespace Native {

PopupMenu::ItemInfo::ItemInfo(int type, unsigned int id, const String& text, int modifierMask, int key,
                              const boost::shared_ptr<PopupMenu>& subMenu)
  : m_type(type)
  , m_uID(id)
  , m_text(text)
  , m_pChosenSignal(boost::make_shared<Signal<>>())
  , m_modifierMask(modifierMask)
  , m_key(key)
  , m_pSubMenu(subMenu)
  , m_bEnabled(true)
  , m_userValue()
  , m_bShortcutControl(false)
  , m_bShortcutShift(false)
  , m_bShortcutOption(false)
  , m_bShortcutCommand(false)
  , m_shortcutKey(0)
  , m_bHasShortcut(false)
  , m_pShortcutData()
{
}

PopupMenu::PopupMenu()
  : m_bInMenuBar(true)
  , m_pMenuBar(nullptr)
  , m_pParent(nullptr)
{
}

PopupMenu::~PopupMenu()
{
  ClearItemRecords();
}

void PopupMenu::ClearItemRecords()
{
  // A submenu held elsewhere would otherwise report choices through a parent that is gone.
  std::vector<ItemInfo> items;
  items.swap(m_items);
  for (ItemInfo& item : items)
  {
    // A submenu that names another menu as its parent keeps both its links; only those pointing
    // back here are cleared.
    if (item.m_pSubMenu && item.m_pSubMenu->m_pParent == this)
    {
      item.m_pSubMenu->m_pParent = nullptr;
      item.m_pSubMenu->SetMenuBarDeep(nullptr);
    }
  }
}

void PopupMenu::SetMenuBarDeep(Menu* menuBar, int depth)
{
  // Deeper chains can only be cycles.
  const int kMaxDepth = 64;
  // The bar is stored before the depth test, so a menu at depth 64 still gets it but passes it no
  // further.
  m_pMenuBar = menuBar;
  if (depth >= kMaxDepth)
    return;
  for (ItemInfo& item : m_items)
  {
    if (item.m_pSubMenu)
      item.m_pSubMenu->SetMenuBarDeep(menuBar, depth + 1);
  }
}

boost::shared_ptr<PopupMenu> PopupMenu::GetSubMenu(unsigned int index) const
{
  if (index >= m_items.size())
    return boost::shared_ptr<PopupMenu>();
  return m_items[index].m_pSubMenu;
}

unsigned int PopupMenu::GetItemID(unsigned int index) const
{
  if (index >= m_items.size())
    return 0;
  return m_items[index].m_uID;
}

checked_value<unsigned int> PopupMenu::GetItemUserValue(unsigned int index) const
{
  if (index >= m_items.size())
    return checked_value<unsigned int>();
  return m_items[index].m_userValue;
}

void PopupMenu::SetItemUserValue(unsigned int index, checked_value<unsigned int> value)
{
  if (index < m_items.size())
    m_items[index].m_userValue = value;
}

} // namespace Native
} // namespace UI
