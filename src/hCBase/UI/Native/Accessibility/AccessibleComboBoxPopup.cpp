/*
 * Builds and keeps the row nodes for a combo box's open list, which have no windows of their own.
 * Asking for the children brings the row vector in line with the box's item count, and hit testing
 * and selection go through that same call, so they work on current rows. Detaching or destroying
 * the node releases the rows.
 */
#include "UI/Native/Accessibility/AccessibleComboBoxPopup.h"

#include "UI/AccessibilityServerRoot.h"
#include "UI/Controls/ComboBox.h"
#include "UI/Controls/ComboBoxPopup.h"
#include "UI/Native/Accessibility/AccessibleAtkObject.h"
#include "UI/Native/Accessibility/AccessibleComboBoxPopupItem.h"

namespace UI::Native {

AccessibleComboBoxPopup::AccessibleComboBoxPopup(Window* window, AccessibleNode* parent,
                                                 AccessibilityServerRootCocoa* root)
  : AccessibleNode(window, parent, root)
{
}

AccessibleComboBoxPopup::~AccessibleComboBoxPopup()
{
  // After a detach the vector is already empty and this does nothing.
  ReleaseRows(0);
}

ComboBoxPopup* AccessibleComboBoxPopup::GetPopup() const
{
  return dynamic_cast<ComboBoxPopup*>(m_pWindow);
}

std::vector<AccessibleNode*> AccessibleComboBoxPopup::GetChildren()
{
  ComboBoxPopup* popup = GetPopup();
  // A hidden popup reports no children but keeps the rows it has made.
  if (!popup || !popup->IsVisible())
    return {};
  // The box's items may change between openings without a window being made: the rows follow them.
  const size_t count = popup->GetComboBox() ? popup->GetComboBox()->GetItemCount() : 0;
  // Rows go from the back, so the remaining indices stay right: with 5 rows and 3 items, rows 4
  // and 3 are released.
  if (count < m_rows.size())
    ReleaseRows(count);
  while (m_rows.size() < count)
  {
    // The current size is the new row's index, so it must be read before the row is pushed.
    auto* row = new AccessibleComboBoxPopupItem(popup, this, m_pRoot, static_cast<unsigned>(m_rows.size()));
    AccessibleAtkObject::Attach(row);
    m_rows.push_back(row);
  }
  return std::vector<AccessibleNode*>(m_rows.begin(), m_rows.end());
}

void AccessibleComboBoxPopup::ReleaseRows(size_t from)
{
  while (m_rows.size() > from)
  {
    AccessibleNode* row = m_rows.back();
    // The row leaves the vector before its release, so the vector does not hold a released node.
    m_rows.pop_back();
    ReleaseChild(row);
  }
}

AccessibleNode* AccessibleComboBoxPopup::HitTest(const Point& pixel)
{
  for (AccessibleNode* row : GetChildren())
  {
    const Rect rect = row->GetScreenRect();
    if (pixel.x >= rect.left && pixel.x <= rect.right && pixel.y >= rect.top && pixel.y <= rect.bottom)
      return row;
  }
  return this;
}

// The rows die with the popup's node: none of them may reach the popup once it is gone.
void AccessibleComboBoxPopup::Detach()
{
  ReleaseRows(0);
  AccessibleNode::Detach();
}

std::vector<AccessibleNode*> AccessibleComboBoxPopup::GetSelectedChildren()
{
  std::vector<AccessibleNode*> selected;
  for (AccessibleNode* row : GetChildren())
  {
    // The cast holds because the children come solely from the row vector.
    if (static_cast<AccessibleComboBoxPopupItem*>(row)->IsSelected())
      selected.push_back(row);
  }
  return selected;
}

} // namespace UI::Native
