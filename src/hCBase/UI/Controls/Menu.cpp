#include "UI/Controls/Menu.h"

#include "UI/Controls/Text.h"
#include "UI/Frame.h"

#include <algorithm>

namespace UI {

Menu::Menu(Frame* frame, Window* parent, const String& name)
  : Window(frame, parent, name)
{
  m_layoutMode = 4;
  Hide();
}

Menu::~Menu()
{
  m_items.clear();
}

boost::shared_ptr<Signal<>> Menu::AddItem(const String& text, Menu* submenu)
{
  boost::shared_ptr<Signal<>> activated(new Signal<>());
  if (m_bFrozen)
    return activated;
  Item item;
  Text* window = new Text(m_pFrame, this, String("Text Item %1").Arg(static_cast<unsigned int>(m_items.size())), text,
                          checked_value<unsigned int>(), 4);
  // The record owns the text, not the window tree.
  window->ClearDeleteWithParent();
  item.m_pText.reset(window);
  item.m_rect = Rect(0, -1, 0, -1);
  item.m_pSubmenu = submenu;
  if (submenu)
    submenu->m_bCapturesMouse = false;
  item.m_pActivated = activated;
  m_items.push_back(item);
  FitToItems();
  return activated;
}

void Menu::Clear()
{
  m_bFrozen = false;
  m_items.clear();
  FitToItems();
}

void Menu::Show()
{
  if (m_items.empty())
    return;
  Window::Show();
  BringToFront();
  if (m_bCapturesMouse)
    m_pFrame->SetMouseCapture(this);
  m_bFrozen = true;
}

void Menu::FitToItems()
{
  int width = 0;
  for (const Item& item : m_items)
    width = std::max(width, item.m_pText->GetWidth() + 2 * m_nMargin);
  if (m_minWidth.IsValid())
    width = std::max(width, m_minWidth.GetValue());
  const int height = 1 + static_cast<int>(m_items.size()) * Pitch();
  const bool same = width == GetWidth() && height == GetHeight();
  SetFixedSize(width, height);
  if (same)
    LayoutItems();
}

void Menu::LayoutItems()
{
  const int w = GetWidth();
  for (size_t i = 0; i < m_items.size(); ++i)
  {
    Item& item = m_items[i];
    const int top = m_nPadding + static_cast<int>(i) * Pitch();
    item.m_rect = Rect(m_nPadding, w - 1 - m_nPadding, top, top + m_nItemHeight - 1);
    if (item.m_pSubmenu)
      item.m_pSubmenu->SetCanvasRect(m_canvasPosition.x + w + 1 - m_nPadding, m_canvasPosition.y + top,
                                     item.m_pSubmenu->GetWidth(), item.m_pSubmenu->GetHeight());
    Text& text = *item.m_pText;
    const int tw = text.GetWidth();
    const int y = top + (m_nItemHeight - text.GetHeight()) / 2;
    int x = (w - tw) / 2;
    if (m_nTextAlignment == 0)
      x = m_nPadding + m_nMargin;
    else if (m_nTextAlignment != 1)
      x = w - tw - m_nPadding - m_nMargin;
    text.SetRect(x, y, tw, text.GetHeight());
  }
}

void Menu::OnRectChanged()
{
  LayoutItems();
}

} // namespace UI
