#pragma once

#include "UI/LifeFlag.h"
#include "UI/Window.h"
#include "Util/CheckedValue.h"
#include "Util/Signal.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace UI {

class Text;

// A popup menu drawn on the canvas: a column of text items, each with an activation signal and
// optionally a cascading submenu, that opens at a point, follows the mouse with a highlighted item and
// closes on a choice or a click elsewhere. How it looks is a subclass's business (Draw is abstract);
// the item texts paint themselves.
class Menu : public Window
{
public:
  struct Item
  {
    boost::shared_ptr<Text> m_pText;
    Rect m_rect;
    Menu* m_pSubmenu = nullptr;
    boost::shared_ptr<Signal<>> m_pActivated;
  };

  Menu(Frame* frame, Window* parent, const String& name);
  ~Menu() override;

  // While the menu is frozen (shown since the last Clear) nothing is added and the signal returned
  // belongs to no item.
  boost::shared_ptr<Signal<>> AddItem(const String& text, Menu* submenu = nullptr);
  void Clear();
  void SetOpeningPoint(checked_value<Point> point) { m_openingPoint = point; }
  // Only with items: shows the menu in front, takes the mouse capture when it captures, and freezes it.
  void Show();
  void PopupAt(Window* owner, checked_value<Point> point);
  void Close();
  void SetTextAlignment(int alignment);
  void SetMargin(int margin);
  void SetMinWidth(int width);
  Menu* GetHoveredSubmenu() const;
  int GetCascadeWidth() const;
  int GetCascadeHeight() const;
  void FitToItems();
  void LayoutItems();
  void SetHoverItem(checked_value<unsigned int> index);

  const std::vector<Item>& GetItems() const { return m_items; }
  const checked_value<Point>& GetOpeningPoint() const { return m_openingPoint; }
  const checked_value<unsigned int>& GetHoverItem() const { return m_hoverItem; }
  bool IsFrozen() const { return m_bFrozen; }
  bool CapturesMouse() const { return m_bCapturesMouse; }

  void Draw(DrawContext& dc) override = 0;
  void OnRectChanged() override;
  bool OnLeftDown(const Point& local, unsigned int flags) override;
  bool OnRightDown(const Point& local, unsigned int flags) override;
  bool OnRightUp(const Point& local, unsigned int flags) override;
  bool OnMouseMove(const Point& local, unsigned int flags) override;
  virtual checked_value<unsigned int> HitTestItem(const Point& point);

  Signal<> m_closed;

private:
  int Pitch() const { return m_nItemHeight + 2 * m_nPadding; }
  bool IsInside(const Point& point) const;
  // Offers an event to the open submenu of the hovered item, in its coordinates; true when it took it.
  bool OfferToSubmenu(const Point& local, bool (Menu::*handler)(const Point&, unsigned int), unsigned int flags);
  void ShowSubmenu(Menu* submenu);
  void CloseHoveredSubmenu();
  // Emits an item's signal; false when the emission destroyed this menu.
  bool Activate(unsigned int index);
  void OnSubmenuGone(Menu* submenu);
  void OnSubmenuClosedByChoice();

  std::vector<Item> m_items;
  int m_nItemHeight = 18;
  int m_nPadding = 1;
  int m_nMargin = 8;
  checked_value<unsigned int> m_hoverItem;
  checked_value<Point> m_openingPoint;
  checked_value<int> m_minWidth;
  int m_nTextAlignment = 1;
  bool m_bCapturesMouse = true;
  bool m_bFrozen = false;
  Menu* m_pParentMenu = nullptr;
  // A listener may delete the menu while one of its signals runs.
  LifeFlag m_life;
};

} // namespace UI
