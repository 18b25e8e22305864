#pragma once

#include "UI/Native/Accessibility/AccessibleNode.h"

namespace UI {

class ListBox;

namespace Native {

// A row of a list box. Made by the list's node, it stands for the row at an index and its window is
// the list box: the list may not have made a window for every row. A row window met elsewhere gets a
// node of its own window, bound to the list it sits in when there is one.
class AccessibleListBoxItem : public AccessibleNode
{
public:
  AccessibleListBoxItem(ListBox* list, AccessibleNode* parent, AccessibilityServerRootCocoa* root, unsigned index);
  AccessibleListBoxItem(Window* row, AccessibleNode* parent, AccessibilityServerRootCocoa* root);

  unsigned GetIndex() const { return m_uIndex; }
  bool IsSelected();

  unsigned GetInterfaces() const override { return kAction; }
  AtkRole GetRole() override { return ATK_ROLE_LIST_ITEM; }
  bool IsIgnored() override { return IsDetached(); }
  std::string GetName() override;
  std::string GetAtkName() override { return GetName(); }
  void AddStates(AtkStateSet* states) override;
  Rect GetScreenRect() override;
  Rect GetExtents() override { return GetScreenRect(); }
  std::vector<const char*> GetActionNames() override;
  void PerformAction(const char* name) override;
  bool CanAct() override;
  void SetFocused() override;

private:
  // The row's list and index; null when the row is in no list or no longer in it.
  ListBox* FindList(unsigned& index);
  bool IsInRange();

  // Null for a row window's own node.
  ListBox* m_pList;
  unsigned m_uIndex;
};

} // namespace Native
} // namespace UI
