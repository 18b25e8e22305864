#pragma once

#include "Util/Signal.h"
#include "Util/String.h"

#include <boost/shared_ptr.hpp>

#include <map>
#include <vector>

namespace UI {
namespace Native {

class PopupMenu;

// The menu bar of a host window: its top-level popup menus in order, one numbering of all their
// commands, and handlers by item id. Choosing a command of the bar runs Invoke with its id.
class Menu
{
public:
  Menu();
  // Releases the menus (which then forget this bar) and the handlers.
  virtual ~Menu();

  virtual void AddMenu(const String& title, boost::shared_ptr<PopupMenu> menu, bool putInMenuBar) = 0;
  // Runs the command with the id: its registered handler, else the command item carrying the id. True
  // when something handled it.
  virtual bool Invoke(unsigned int id);
  virtual boost::shared_ptr<PopupMenu> GetMenu(unsigned int index) = 0;
  virtual void AssignItemIDs(boost::shared_ptr<PopupMenu> menu, unsigned int& counter) = 0;
  virtual void AssignAllItemIDs() = 0;

  // A new signal registered for the id, replacing (and so disconnecting) the one registered before.
  Signal<>* GetHandler(unsigned int id);

  std::vector<boost::shared_ptr<PopupMenu>> m_menus;
  std::map<unsigned int, boost::shared_ptr<Signal<>>> m_handlers;

private:
  static bool InvokeInMenu(PopupMenu& menu, unsigned int id, int depth);
};

} // namespace Native
} // namespace UI
