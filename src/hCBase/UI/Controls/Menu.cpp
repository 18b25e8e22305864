/*
 * Runs a popup menu from filling it to the choice that closes it. Items are added while the menu
 * is hidden; each addition refits the size and lays out the rows, and showing the menu freezes the
 * list until it is cleared. Mouse events reach the menu in its own coordinates, go first to the
 * open submenu of the hovered item, and are handled here only if that submenu declines them. The
 * hovered index is the sole link to the open submenu, so the submenu has to be closed before the
 * index changes. Emitted signals may delete the menu, so handlers copy what they still need and
 * watch m_life.
 */
#include "UI/Controls/Menu.h"

#include "UI/Canvas.h"
#include "UI/Controls/Text.h"
#include "UI/Frame.h"
#include "UI/Text/Font.h"

#include <algorithm>
#include <cstdlib>

namespace UI {
namespace {

// How far, on each axis and inclusive, a right release may lie from the opening point and still
// belong to the click that opened the menu.
const int kReleaseSlop = 4;

} // namespace

Menu::Menu(Frame* frame, Window* parent, const String& name)
  : Window(frame, parent, name)
{
  m_layoutMode = 4;
  Window::Hide();
}

// Cuts the links in both directions: the parent drops its pointer to this menu, and the submenus,
// which are not deleted here, drop theirs.
Menu::~Menu()
{
  if (m_pParentMenu)
    m_pParentMenu->OnSubmenuGone(this);
  for (Item& item : m_items)
  {
    // A submenu attached to another menu since then keeps that newer link.
    if (item.m_pSubmenu && item.m_pSubmenu->m_pParentMenu == this)
      item.m_pSubmenu->m_pParentMenu = nullptr;
  }
  if (m_pFrame && m_pFrame->GetMouseCapture() == this)
    m_pFrame->ReleaseMouseCapture();
  m_items.clear();
}

boost::shared_ptr<Signal<>> Menu::AddItem(const String& text, Menu* submenu)
{
  boost::shared_ptr<Signal<>> signal(new Signal<>());
  if (m_bFrozen)
    return signal;
  Item item;
  item.m_pText.reset(new Text(m_pFrame, this, String("Text Item %1").Arg(static_cast<unsigned int>(m_items.size())),
                              text, checked_value<unsigned int>(), 4, checked_value<Point>(),
                              checked_value<unsigned int>(), checked_value<String>(), true));
  // The item's shared pointer owns the text; deletion by the parent window as well would destroy
  // it twice.
  item.m_pText->m_bDeleteWithParent = false;
  // Edges are inclusive and ordered left, right, top, bottom, so this is an empty rectangle until
  // LayoutItems fills it.
  item.m_rect = Rect(0, -1, 0, -1);
  item.m_pSubmenu = submenu;
  item.m_pActivated = signal;
  if (submenu)
  {
    // The capture stays with the root menu, which passes events down through OfferToSubmenu.
    submenu->m_bCapturesMouse = false;
    submenu->m_pParentMenu = this;
  }
  m_items.push_back(item);
  FitToItems();
  return signal;
}

void Menu::Clear()
{
  // An open menu loses the rows its hover and submenu point at.
  CloseHoveredSubmenu();
  m_hoverItem.Reset();
  m_bFrozen = false;
  std::vector<Item> items;
  // m_items is already empty when the texts are destroyed at the end of this method.
  items.swap(m_items);
  for (Item& item : items)
  {
    if (item.m_pSubmenu && item.m_pSubmenu->m_pParentMenu == this)
      item.m_pSubmenu->m_pParentMenu = nullptr;
  }
  items.clear();
  FitToItems();
  Invalidate();
}

void Menu::Show()
{
  if (m_items.empty())
    return;
  Window::Show();
  BringToFront();
  if (m_bCapturesMouse && m_pFrame)
    m_pFrame->SetMouseCapture(this);
  m_bFrozen = true;
}

// The point is in the owner's coordinates; without one the menu opens at the mouse position.
void Menu::PopupAt(Window* owner, checked_value<Point> point)
{
  if (m_items.empty() || !owner || !owner->m_pFrame)
    return;
  Frame* frame = owner->m_pFrame;
  const Point q = point.IsValid()
                    ? Point(owner->m_canvasPosition.x + point.GetValue().x, owner->m_canvasPosition.y + point.GetValue().y)
                    : frame->GetMousePosition();
  const Rect client = frame->GetClientRect();
  const int frameWidth = client.right - client.left + 1;
  const int frameHeight = client.bottom - client.top + 1;
  // Shifts the menu back into the frame: with a frame 800 wide, a menu 120 wide and q.x at 790, x
  // becomes 680.
  const int x = q.x < 0 ? 0 : std::min(q.x, frameWidth - GetWidth());
  const int y = q.y < 0 ? 0 : std::min(q.y, frameHeight - GetHeight());
  // Kept in menu coordinates for OnRightUp; in the example above its x is 110.
  m_openingPoint = Point(q.x - x, q.y - y);
  SetRect(x, y, GetWidth(), GetHeight());
  Show();
}

void Menu::Close()
{
  // Only the menu's own capture is released: another window may hold it by now.
  if (m_bCapturesMouse && m_pFrame && m_pFrame->GetMouseCapture() == this)
    m_pFrame->ReleaseMouseCapture();
  // Has to precede the reset, since the submenu is found through the hovered index. Each submenu
  // closes its own in turn.
  CloseHoveredSubmenu();
  m_hoverItem.Reset();
  Window::Hide();
  // Comes last because a listener may delete this menu.
  m_closed.Emit();
}

void Menu::SetTextAlignment(int alignment)
{
  m_nTextAlignment = alignment;
  for (Item& item : m_items)
  {
    if (item.m_pSubmenu)
      item.m_pSubmenu->SetTextAlignment(alignment);
  }
  FitToItems();
}

void Menu::SetMargin(int margin)
{
  m_nMargin = margin;
  for (Item& item : m_items)
  {
    if (item.m_pSubmenu)
      item.m_pSubmenu->SetMargin(margin);
  }
  FitToItems();
}

void Menu::SetMinWidth(int width)
{
  m_minWidth = width;
  for (Item& item : m_items)
  {
    if (item.m_pSubmenu)
      item.m_pSubmenu->SetMinWidth(width);
  }
  FitToItems();
}

Menu* Menu::GetHoveredSubmenu() const
{
  if (!m_hoverItem.IsValid() || m_hoverItem.GetValue() >= m_items.size())
    return nullptr;
  return m_items[m_hoverItem.GetValue()].m_pSubmenu;
}

// Own width plus the widest cascade below: 120 with submenu cascades of 80 and 150 gives 270.
int Menu::GetCascadeWidth() const
{
  int extra = 0;
  for (const Item& item : m_items)
  {
    if (item.m_pSubmenu)
      extra = std::max(extra, item.m_pSubmenu->GetCascadeWidth());
  }
  return GetWidth() + extra;
}

// An upper bound, since a submenu starts at its item's row and not below the menu.
int Menu::GetCascadeHeight() const
{
  int extra = 0;
  for (const Item& item : m_items)
  {
    if (item.m_pSubmenu)
      extra = std::max(extra, item.m_pSubmenu->GetCascadeHeight());
  }
  return GetHeight() + extra;
}

void Menu::FitToItems()
{
  int width = 0;
  for (const Item& item : m_items)
    width = std::max(width, item.m_pText->GetWidth() + 2 * m_nMargin);
  if (m_minWidth.IsValid())
    width = std::max(width, m_minWidth.GetValue());
  // With the default pitch of 18 + 2 * 1 = 20, three items give a height of 61.
  const int height = 1 + static_cast<int>(m_items.size()) * Pitch();
  // A changed size reaches LayoutItems through OnRectChanged; an unchanged one needs the direct
  // call, as the texts or the alignment may still differ.
  const bool same = width == GetWidth() && height == GetHeight();
  SetFixedSize(width, height);
  if (same)
    LayoutItems();
}

void Menu::LayoutItems()
{
  const int w = GetWidth();
  Canvas* canvas = GetCanvas();
  Font* font = canvas ? canvas->GetFont() : nullptr;
  const int fontHeight = font ? font->m_nLineHeight : 0;
  for (size_t i = 0; i < m_items.size(); ++i)
  {
    Item& item = m_items[i];
    // By default row 0 covers 1 to 18 and row 1 covers 21 to 38.
    const int top = m_nPadding + static_cast<int>(i) * Pitch();
    item.m_rect = Rect(m_nPadding, w - 1 - m_nPadding, top, top + m_nItemHeight - 1);
    if (item.m_pSubmenu)
      item.m_pSubmenu->SetRect(m_canvasPosition.x + w + 1 - m_nPadding, m_canvasPosition.y + top,
                               item.m_pSubmenu->GetWidth(), item.m_pSubmenu->GetHeight());
    const int tw = item.m_pText->GetWidth();
    int x;
    // For w = 120 and tw = 50 with the default padding and margin, x is 9 at the left, 35 centred
    // and 61 at the right.
    if (m_nTextAlignment == 0)
      x = m_nPadding + m_nMargin;
    else if (m_nTextAlignment == 1)
      x = (w - tw) / 2;
    else
      x = w - tw - m_nPadding - m_nMargin;
    item.m_pText->SetRect(x, top + (m_nItemHeight - fontHeight) / 2, tw, item.m_pText->GetHeight());
  }
}

checked_value<unsigned int> Menu::HitTestItem(const Point& point)
{
  if (m_items.empty() || !IsInside(point))
    return checked_value<unsigned int>();
  // Rows are hit by pitch, without gaps: y = 19 is row 0 and y = 20 is row 1. IsInside has already
  // ruled out a negative y.
  const unsigned int index = static_cast<unsigned int>(point.y / Pitch());
  // The extra pixel at the bottom falls here: y = 60 with three items gives 3, which is no row.
  if (index >= m_items.size())
    return checked_value<unsigned int>();
  return checked_value<unsigned int>(index);
}

void Menu::SetHoverItem(checked_value<unsigned int> index)
{
  if (index.IsValid() && index.GetValue() >= m_items.size())
    return;
  if (m_hoverItem.IsValid() && m_hoverItem.GetValue() >= m_items.size())
    return;
  CloseHoveredSubmenu();
  m_hoverItem = index;
  if (Menu* submenu = GetHoveredSubmenu())
  {
    if (!submenu->m_items.empty())
      submenu->Show();
  }
  Invalidate();
}

void Menu::OnRectChanged()
{
  // A mere move matters too, because submenus are placed from m_canvasPosition.
  LayoutItems();
}

bool Menu::IsInside(const Point& point) const
{
  return point.x >= 0 && point.x <= GetWidth() - 1 && point.y >= 0 && point.y <= GetHeight() - 1;
}

bool Menu::OfferToSubmenu(const Point& local, bool (Menu::*handler)(const Point&, unsigned int),
                          unsigned int flags)
{
  Menu* submenu = GetHoveredSubmenu();
  if (!submenu || !submenu->IsVisible())
    return false;
  // Goes through canvas coordinates: (130, 25) in a menu at (100, 50) is (10, 5) in a submenu at
  // (220, 70).
  const Point translated(local.x + m_canvasPosition.x - submenu->m_canvasPosition.x,
                         local.y + m_canvasPosition.y - submenu->m_canvasPosition.y);
  return (submenu->*handler)(translated, flags);
}

void Menu::CloseHoveredSubmenu()
{
  if (Menu* submenu = GetHoveredSubmenu())
    submenu->Close();
}

bool Menu::Activate(unsigned int index)
{
  if (index >= m_items.size())
    return true;
  // The copy keeps the signal alive while it emits, even if a listener deletes the menu and its
  // items.
  const boost::shared_ptr<Signal<>> signal = m_items[index].m_pActivated;
  const auto alive = m_life.Watch();
  Menu* root = this;
  while (root->m_pParentMenu)
    root = root->m_pParentMenu;
  // Watched apart from this menu, since a listener may delete either one alone.
  const auto rootAlive = root->m_life.Watch();
  signal->Emit();
  // A choice in a submenu ends the whole cascade.
  if (root != this && *rootAlive && root->IsVisible())
    root->Close();
  return *alive;
}

void Menu::OnSubmenuGone(Menu* submenu)
{
  for (Item& item : m_items)
  {
    if (item.m_pSubmenu == submenu)
      item.m_pSubmenu = nullptr;
  }
}

bool Menu::OnMouseMove(const Point& local, unsigned int flags)
{
  if (OfferToSubmenu(local, &Menu::OnMouseMove, flags))
    return true;
  if (!IsInside(local))
    return false;
  // Reached only inside the menu; outside it the hovered item and its submenu stay as they were.
  SetHoverItem(HitTestItem(local));
  return m_bCapturesMouse || m_hoverItem.IsValid();
}

bool Menu::OnLeftDown(const Point& local, unsigned int flags)
{
  if (OfferToSubmenu(local, &Menu::OnLeftDown, flags))
    return true;
  // Read before Activate, after which the members may be gone.
  const bool captures = m_bCapturesMouse;
  const checked_value<unsigned int> hit = HitTestItem(local);
  if (hit.IsValid() && !Activate(hit.GetValue()))
    return captures;
  // The listener or the root may have closed the menu already; a second Close would emit m_closed
  // again.
  if (IsVisible())
    Close();
  return captures;
}

bool Menu::OnRightDown(const Point& local, unsigned int flags)
{
  if (OfferToSubmenu(local, &Menu::OnRightDown, flags))
    return true;
  const bool captures = m_bCapturesMouse;
  // The row is taken before Close, and its signal is emitted after it, unlike in OnLeftDown.
  const checked_value<unsigned int> hit = HitTestItem(local);
  const auto alive = m_life.Watch();
  Close();
  if (!*alive)
    return captures;
  if (hit.IsValid())
  {
    Activate(hit.GetValue());
    return true;
  }
  return captures;
}

bool Menu::OnRightUp(const Point& local, unsigned int flags)
{
  // The release of the click that opened the menu must neither choose an item nor close the menu.
  if (m_openingPoint.IsValid() && std::abs(local.x - m_openingPoint.GetValue().x) <= kReleaseSlop &&
      std::abs(local.y - m_openingPoint.GetValue().y) <= kReleaseSlop)
    return true;
  if (std::abs(local.x) <= kReleaseSlop && std::abs(local.y) <= kReleaseSlop)
    return true;
  if (OfferToSubmenu(local, &Menu::OnRightUp, flags))
    return true;
  const checked_value<unsigned int> hit = HitTestItem(local);
  if (hit.IsValid() && !Activate(hit.GetValue()))
    return true;
  if (IsVisible())
    Close();
  return true;
}

} // namespace UI
