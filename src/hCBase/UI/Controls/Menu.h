#pragma once

#include "UI/Window.h"
#include "Util/CheckedValue.h"
#include "Util/Signal.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace UI {

class Text;

// The frame's context menu on the canvas: a column of text items, each with an activation signal, that
// its owner fills, places and shows. This is its building side (items, size, placement, showing); how
// it looks and how it follows the mouse belong to a drawing menu, so nothing but the item texts paints.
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
  void FitToItems();
  void LayoutItems();

  const std::vector<Item>& GetItems() const { return m_items; }
  const checked_value<Point>& GetOpeningPoint() const { return m_openingPoint; }
  bool IsFrozen() const { return m_bFrozen; }

  void OnRectChanged() override;

  Signal<> m_closed;

private:
  int Pitch() const { return m_nItemHeight + 2 * m_nPadding; }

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
};

} // namespace UI
