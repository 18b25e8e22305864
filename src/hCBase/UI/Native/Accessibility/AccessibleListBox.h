#pragma once

#include "UI/Native/Accessibility/AccessibleNode.h"

namespace UI {

class ListBox;

namespace Native {

class AccessibleListBoxItem;
class AccessibleSelectionWatch;

// A list box: shown as a list whose children are its rows, one node per item index. The rows are read
// through the list by index, so a row needs no window of its own. Assistive technology may select rows
// as the user would, within the list's single or multiple selection, and hears every selection change a
// user or such a request makes.
class AccessibleListBox : public AccessibleNode
{
public:
  AccessibleListBox(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root);
  ~AccessibleListBox() override;

  unsigned GetInterfaces() const override { return kSelection; }
  AtkRole GetRole() override { return ATK_ROLE_LIST; }
  bool IsIgnored() override;
  void AddStates(AtkStateSet* states) override;
  std::vector<AccessibleNode*> GetChildren() override;
  AccessibleNode* FindNodeForUIWindow(Window* window) override;
  AccessibleNode* HitTest(const Point& pixel) override;
  void Detach() override;

  std::vector<AccessibleNode*> GetSelectedChildren() override;
  bool SetChildSelected(AccessibleNode* child, bool selected) override;
  bool SetAllChildrenSelected(bool selected) override;

  // The list's selection changed: one selection change for the list and a state change for each row
  // whose mark changed since the last announcement.
  void AnnounceSelection();

protected:
  // The rows in the list's area: the others show with no showing of the list.
  std::vector<AccessibleNode*> GetBuiltChildren() override;

private:
  ListBox* GetList() const;
  AccessibleListBoxItem* RowOf(AccessibleNode* child) const;
  // Tells the list's listeners of the change, as a click would.
  void NotifyAsUser();
  void ReleaseRows(size_t from);

  std::vector<AccessibleListBoxItem*> m_rows;
  // Each row's selection mark as last announced.
  std::vector<bool> m_announced;
  std::unique_ptr<AccessibleSelectionWatch> m_pSelectionWatch;
};

} // namespace Native
} // namespace UI
