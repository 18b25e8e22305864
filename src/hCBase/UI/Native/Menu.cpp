#include "UI/Native/Menu.h"

#include "TestAutomation/ScopedEvent.h"
#include "UI/PopupMenu.h"

#include <boost/make_shared.hpp>

namespace UI {
namespace Native {

namespace {

// Submenus nested deeper than this are taken for a cycle and not searched.
const int kMaxMenuDepth = 64;

} // namespace

Menu::Menu() = default;

Menu::~Menu()
{
  for (const boost::shared_ptr<PopupMenu>& menu : m_menus)
  {
    if (menu && menu->m_pMenuBar == this)
      menu->SetMenuBarDeep(nullptr);
  }
}

Signal<>* Menu::GetHandler(unsigned int id)
{
  boost::shared_ptr<Signal<>> signal = boost::make_shared<Signal<>>();
  m_handlers[id] = signal;
  return signal.get();
}

bool Menu::Invoke(unsigned int id)
{
  TestAutomation::ScopedEvent event("MenuInvoke", "Invoking", "Handled", id);
  auto handler = m_handlers.find(id);
  if (handler != m_handlers.end())
  {
    // The handler may replace itself while it runs.
    boost::shared_ptr<Signal<>> signal = handler->second;
    if (signal)
      (*signal)();
    return true;
  }
  // A command may change the bar while it runs: search a copy of the list.
  const std::vector<boost::shared_ptr<PopupMenu>> menus = m_menus;
  for (const boost::shared_ptr<PopupMenu>& menu : menus)
  {
    if (menu && InvokeInMenu(*menu, id, 0))
      return true;
  }
  event.SetEndState("Not Handled");
  return false;
}

bool Menu::InvokeInMenu(PopupMenu& menu, unsigned int id, int depth)
{
  TestAutomation::ScopedEvent event("MenuInvoke", "Invoking", "Handled", id);
  if (depth < kMaxMenuDepth)
  {
    for (size_t i = 0; i < menu.m_items.size(); ++i)
    {
      const PopupMenu::ItemInfo& item = menu.m_items[i];
      if (item.m_type == PopupMenu::kCommand && item.m_uID == id)
      {
        boost::shared_ptr<Signal<>> signal = item.m_pChosenSignal;
        if (signal)
          (*signal)();
        return true;
      }
      boost::shared_ptr<PopupMenu> subMenu = item.m_pSubMenu;
      if (subMenu && InvokeInMenu(*subMenu, id, depth + 1))
        return true;
    }
  }
  event.SetEndState("Not Handled");
  return false;
}

} // namespace Native
} // namespace UI
