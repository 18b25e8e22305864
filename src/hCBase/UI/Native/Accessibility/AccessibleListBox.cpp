#include "UI/Native/Accessibility/AccessibleListBox.h"

#include "UI/AccessibilityServerRoot.h"
#include "UI/Controls/ListBox.h"
#include "UI/Controls/ListBoxItem.h"
#include "UI/Native/Accessibility/AccessibleAtkObject.h"
#include "UI/Native/Accessibility/AccessibleListBoxItem.h"
#include "UI/Native/Accessibility/AccessibleSelectionWatch.h"

#include <algorithm>

namespace UI::Native {

AccessibleListBox::AccessibleListBox(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleNode(window, parent, root)
{
  if (ListBox* list = GetList())
  {
    m_pSelectionWatch.reset(new AccessibleSelectionWatch(this));
    list->m_selectionChanged.Connect(m_pSelectionWatch.get(), &AccessibleSelectionWatch::OnSelectionChanged);
  }
}

AccessibleListBox::~AccessibleListBox()
{
  ReleaseRows(0);
}

ListBox* AccessibleListBox::GetList() const
{
  return dynamic_cast<ListBox*>(m_pWindow);
}

// A list box reports accessible children, yet the list is the element that holds its rows.
bool AccessibleListBox::IsIgnored()
{
  return !m_pWindow;
}

void AccessibleListBox::AddStates(AtkStateSet* states)
{
  AccessibleNode::AddStates(states);
  ListBox* list = GetList();
  if (!list)
    return;
  atk_state_set_add_state(states, ATK_STATE_VERTICAL);
  if (list->m_bMultipleSelection)
    atk_state_set_add_state(states, ATK_STATE_MULTISELECTABLE);
}

std::vector<AccessibleNode*> AccessibleListBox::GetChildren()
{
  ListBox* list = GetList();
  if (!list)
    return {};
  // One node per index, kept while the tree lives; a list that gained or lost rows without making or
  // dropping a window keeps the nodes of the rows that remain.
  const size_t count = list->GetItemCount();
  if (count < m_rows.size())
    ReleaseRows(count);
  while (m_rows.size() < count)
  {
    const unsigned index = static_cast<unsigned>(m_rows.size());
    auto* row = new AccessibleListBoxItem(list, this, m_pRoot, index);
    AccessibleAtkObject::Attach(row);
    m_rows.push_back(row);
    m_announced.push_back(list->IsItemSelected(index));
  }
  return std::vector<AccessibleNode*>(m_rows.begin(), m_rows.end());
}

std::vector<AccessibleNode*> AccessibleListBox::GetBuiltChildren()
{
  ListBox* list = GetList();
  std::vector<AccessibleNode*> inView;
  for (size_t i = 0; list && i < m_rows.size(); ++i)
  {
    const Rect row = list->GetItemRect(static_cast<unsigned>(i));
    if (row.bottom >= 0 && row.top < list->GetHeight() && row.right >= 0 && row.left < list->GetWidth())
      inView.push_back(m_rows[i]);
  }
  return inView;
}

void AccessibleListBox::ReleaseRows(size_t from)
{
  while (m_rows.size() > from)
  {
    AccessibleNode* row = m_rows.back();
    m_rows.pop_back();
    ReleaseChild(row);
  }
  m_announced.resize(m_rows.size());
}

AccessibleListBoxItem* AccessibleListBox::RowOf(AccessibleNode* child) const
{
  auto* row = dynamic_cast<AccessibleListBoxItem*>(child);
  return row && row->GetIndex() < m_rows.size() && m_rows[row->GetIndex()] == row ? row : nullptr;
}

AccessibleNode* AccessibleListBox::FindNodeForUIWindow(Window* window)
{
  ListBox* list = GetList();
  if (!window || !list)
    return nullptr;
  if (window == list)
    return this;
  if (!list->IsAncestorOf(window, false))
    return nullptr;
  // A focused row window is found by where it lies, which asks the list for no other row's window.
  if (dynamic_cast<ListBoxItem*>(window))
  {
    const Rect rect = window->GetCanvasRect();
    const Point centre((rect.left + rect.right) / 2 - list->GetCanvasPosition().x,
                       (rect.top + rect.bottom) / 2 - list->GetCanvasPosition().y);
    const checked_value<unsigned int> index = list->ItemAtPoint(centre);
    const std::vector<AccessibleNode*> rows = GetChildren();
    if (index.IsValid() && index.GetValue() < rows.size())
      return rows[index.GetValue()];
  }
  return this;
}

AccessibleNode* AccessibleListBox::HitTest(const Point& pixel)
{
  ListBox* list = GetList();
  if (!list)
    return this;
  const Rect screen = ScreenRectOf(list, true);
  const checked_value<unsigned int> index = list->ItemAtPoint(Point(pixel.x - screen.left, pixel.y - screen.top));
  const std::vector<AccessibleNode*> rows = GetChildren();
  return index.IsValid() && index.GetValue() < rows.size() ? rows[index.GetValue()] : this;
}

void AccessibleListBox::Detach()
{
  ReleaseRows(0);
  m_pSelectionWatch.reset();
  AccessibleNode::Detach();
}

std::vector<AccessibleNode*> AccessibleListBox::GetSelectedChildren()
{
  ListBox* list = GetList();
  if (!list)
    return {};
  // The rows that say they are selected, in either mode: a single-selection list may have more than
  // one row flagged by code, and the count must agree with what the rows announce.
  const std::vector<AccessibleNode*> rows = GetChildren();
  std::vector<AccessibleNode*> selected;
  for (size_t i = 0; i < rows.size(); ++i)
  {
    if (list->IsItemSelected(static_cast<unsigned>(i)))
      selected.push_back(rows[i]);
  }
  return selected;
}

void AccessibleListBox::NotifyAsUser()
{
  if (ListBox* list = GetList())
  {
    // A copy: a listener may delete the list while later ones still read the argument.
    const checked_value<unsigned int> selection = list->GetSelection();
    list->m_selectionChanged.Emit(selection);
  }
}

bool AccessibleListBox::SetChildSelected(AccessibleNode* child, bool selected)
{
  ListBox* list = GetList();
  AccessibleListBoxItem* row = RowOf(child);
  if (!list || !row || row->GetIndex() >= list->GetItemCount())
    return false;
  const unsigned index = row->GetIndex();
  if (list->IsItemSelected(index) == selected)
    return true;
  if (list->m_bMultipleSelection)
  {
    list->SetItemSelected(index, selected, selected, true);
    return true;
  }
  // Selecting a row replaces the selection; a row flagged beside the selected one is let go alone.
  if (selected)
  {
    list->Select(index, true);
    list->SetAnchor(index);
  }
  else if (list->GetSelection().IsValid() && list->GetSelection().GetValue() == index)
  {
    list->Deselect();
  }
  else
  {
    list->SetItemSelectedFlag(index, false);
  }
  NotifyAsUser();
  return true;
}

bool AccessibleListBox::SetAllChildrenSelected(bool selected)
{
  ListBox* list = GetList();
  if (!list || (selected && !list->m_bMultipleSelection))
    return false;
  bool changed = false;
  if (!list->m_bMultipleSelection)
  {
    changed = list->GetSelection().IsValid() && list->IsItemSelected(list->GetSelection().GetValue());
    list->Deselect();
    for (unsigned i = 0; i < list->GetItemCount(); ++i)
    {
      if (list->IsItemSelected(i))
      {
        list->SetItemSelectedFlag(i, false);
        changed = true;
      }
    }
  }
  else
  {
    for (unsigned i = 0; i < list->GetItemCount(); ++i)
    {
      if (list->IsItemSelected(i) != selected)
      {
        list->SetItemSelected(i, selected, false, false);
        changed = true;
      }
    }
  }
  if (changed)
    NotifyAsUser();
  return true;
}

void AccessibleListBox::AnnounceSelection()
{
  ListBox* list = GetList();
  AtkObject* atk = GetAtk();
  if (!list || !atk)
    return;
  // A listener of these announcements may drop the tree: the node lives until they are told.
  g_object_ref(atk);
  for (size_t i = 0; i < m_rows.size() && !IsDetached(); ++i)
  {
    const bool selected = list->IsItemSelected(static_cast<unsigned>(i));
    if (selected != m_announced[i])
    {
      m_announced[i] = selected;
      atk_object_notify_state_change(m_rows[i]->GetAtk(), ATK_STATE_SELECTED, selected);
    }
  }
  if (!IsDetached())
    g_signal_emit_by_name(atk, "selection-changed");
  g_object_unref(atk);
}

} // namespace UI::Native
