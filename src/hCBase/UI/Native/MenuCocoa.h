#pragma once

#include "UI/Native/Menu.h"

typedef struct _GtkWidget GtkWidget;

namespace UI {
namespace Native {

// The GTK menu bar: the menus put in the bar appear in the process's one GtkMenuBar (MainMenuBar),
// each under an item with its title.
class MenuCocoa : public Menu
{
public:
  MenuCocoa();
  ~MenuCocoa() override;

  void AddMenu(const String& title, boost::shared_ptr<PopupMenu> menu, bool putInMenuBar) override;
  boost::shared_ptr<PopupMenu> GetMenu(unsigned int index) override;
  void AssignItemIDs(boost::shared_ptr<PopupMenu> menu, unsigned int& counter) override;
  void AssignAllItemIDs() override;

private:
  void AssignItemIDsBelow(PopupMenu& menu, unsigned int& counter, int depth);

  // The bar items this bar added, removed again with it.
  std::vector<GtkWidget*> m_barItems;
};

} // namespace Native
} // namespace UI
