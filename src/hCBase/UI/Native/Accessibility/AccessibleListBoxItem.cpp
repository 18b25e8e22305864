/*
 * Describes one list row in either of two forms: a list and an index, with m_pList set, or the
 * row's own window, with m_pList null. The descriptive methods check IsInRange and then read the
 * list or the row window, so they follow the current items. CanAct, PerformAction and SetFocused
 * instead resolve both forms to a list and index through FindList.
 */
#include "UI/Native/Accessibility/AccessibleListBoxItem.h"

#include "UI/AccessibilityServerRoot.h"
#include "UI/Controls/ListBox.h"
#include "UI/Controls/ListBoxItem.h"
#include "UI/Native/Accessibility/AccessibilityServerRootCocoa.h"

namespace UI::Native {

AccessibleListBoxItem::AccessibleListBoxItem(ListBox* list, AccessibleNode* parent, AccessibilityServerRootCocoa* root,
                                             unsigned index)
  : AccessibleNode(list, parent, root)
  , m_pList(list)
  , m_uIndex(index)
{
  // The node's window is the list itself, shared with its other rows, so a row made by index does
  // not watch visibility.
  m_bWatchesVisibility = false;
}

AccessibleListBoxItem::AccessibleListBoxItem(Window* row, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleNode(row, parent, root)
  , m_pList(nullptr)
  , m_uIndex(0)
{
}

// The index is meaningful only when a list is returned; in the by-index form it is written even if
// the row turns out to be past the end.
ListBox* AccessibleListBoxItem::FindList(unsigned& index)
{
  if (!m_pWindow)
    return nullptr;
  if (m_pList)
  {
    index = m_uIndex;
    return m_uIndex < m_pList->GetItemCount() ? m_pList : nullptr;
  }
  // A row window sits in its list's scroll view; only a real list box is asked for the row's index.
  Window* scrollView = m_pWindow->m_pParent;
  auto* list = dynamic_cast<ListBox*>(scrollView ? scrollView->m_pParent : nullptr);
  if (!list)
    return nullptr;
  // In the row-window form m_uIndex is just a placeholder 0, so the position is searched for at
  // each call and follows rows that move.
  for (unsigned i = 0; i < list->GetItemCount(); ++i)
  {
    if (list->GetItem(i) == m_pWindow)
    {
      index = i;
      return list;
    }
  }
  return nullptr;
}

bool AccessibleListBoxItem::IsInRange()
{
  // With five items, index 4 is in range and index 5 is not. A row known by its window has no
  // index to check and needs only the window.
  return m_pWindow && (!m_pList || m_uIndex < m_pList->GetItemCount());
}

bool AccessibleListBoxItem::IsSelected()
{
  if (!IsInRange())
    return false;
  if (m_pList)
    return m_pList->IsItemSelected(m_uIndex);
  auto* row = dynamic_cast<ListBoxItem*>(m_pWindow);
  return row && row->m_bSelected;
}

std::string AccessibleListBoxItem::GetName()
{
  if (!IsInRange())
    return std::string();
  if (m_pList)
    return ToUTF8(m_pList->GetItemText(m_uIndex));
  auto* row = dynamic_cast<ListBoxItem*>(m_pWindow);
  return row ? ToUTF8(row->m_text) : std::string();
}

void AccessibleListBoxItem::AddStates(AtkStateSet* states)
{
  if (!IsInRange())
  {
    // A row past the end reports that it is defunct and returns before the selectable state is
    // added.
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return;
  }
  // The base was given the list as this node's window in the by-index form, so the row's states
  // are worked out here instead.
  if (!m_pList)
    AccessibleNode::AddStates(states);
  else
  {
    if (m_pList->IsEnabled())
    {
      atk_state_set_add_state(states, ATK_STATE_ENABLED);
      atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
    }
    atk_state_set_add_state(states, ATK_STATE_VISIBLE);
    // Showing while some of the row lies in the list's area.
    const Rect row = m_pList->GetItemRect(m_uIndex);
    // Partial overlap is enough: in a list 100 high, a row from 95 to 115 is showing, while one
    // whose top is 100 is not.
    if (m_pList->IsVisibleUpTo(nullptr) && row.bottom >= 0 && row.top < m_pList->GetHeight() && row.right >= 0 &&
        row.left < m_pList->GetWidth())
      atk_state_set_add_state(states, ATK_STATE_SHOWING);
    atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
    // Focused: the row's own window, or the focused list's current row, which the keys move.
    Window* focused = m_pRoot && m_pRoot->ViewHasFocus() ? AccessibilityServerRoot::GetFocusedWindow(m_pList->GetFrame())
                                                        : nullptr;
    const bool current = focused == m_pList && m_pList->GetSelection().IsValid() &&
                         m_pList->GetSelection().GetValue() == m_uIndex;
    if (focused && (current || (m_pParent && m_pParent->FindNodeForUIWindow(focused) == this)))
      atk_state_set_add_state(states, ATK_STATE_FOCUSED);
  }
  atk_state_set_add_state(states, ATK_STATE_SELECTABLE);
  if (IsSelected())
    atk_state_set_add_state(states, ATK_STATE_SELECTED);
}

Rect AccessibleListBoxItem::GetScreenRect()
{
  if (!IsInRange())
    return Rect(0, -1, 0, -1);
  if (!m_pList)
    return ScreenRectOf(m_pWindow, true);
  const Rect list = ScreenRectOf(m_pList, true);
  Rect row = m_pList->GetItemRect(m_uIndex);
  // The item's rectangle is relative to the list, so the list's screen corner is added: with the
  // list's top at 200, a row top of 40 becomes 240.
  row.Offset(list.left, list.top);
  return row;
}

std::vector<const char*> AccessibleListBoxItem::GetActionNames()
{
  if (!IsInRange())
    return {};
  return {"click"};
}

bool AccessibleListBoxItem::CanAct()
{
  unsigned index = 0;
  ListBox* list = FindList(index);
  // The list and its ancestors must be visible and enabled before the base is asked, as the action
  // goes through the list.
  return list && list->IsVisibleUpTo(nullptr) && list->IsEnabledUpTo(nullptr) && AccessibleNode::CanAct();
}

void AccessibleListBoxItem::PerformAction(const char*)
{
  unsigned index = 0;
  if (ListBox* list = FindList(index))
  {
    // Scrolling comes first, so the row is brought into view before it is clicked.
    list->ScrollItemIntoView(checked_value<unsigned int>(index));
    list->ClickItem(index);
  }
}

void AccessibleListBoxItem::SetFocused()
{
  unsigned index = 0;
  ListBox* list = FindList(index);
  if (!list)
    return;
  // The row is scrolled to before its window is requested below; if the list still gives none, the
  // focus is not moved.
  list->ScrollItemIntoView(checked_value<unsigned int>(index));
  // The list may make the row's window only now.
  if (ListBoxItem* row = list->GetItem(index))
    row->SetFocus();
}

} // namespace UI::Native
