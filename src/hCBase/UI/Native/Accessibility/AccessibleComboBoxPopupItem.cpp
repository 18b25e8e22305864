#include "UI/Native/Accessibility/AccessibleComboBoxPopupItem.h"

#include "UI/AccessibilityServerRoot.h"
#include "UI/Controls/ComboBox.h"
#include "UI/Controls/ComboBoxPopup.h"

namespace UI::Native {

AccessibleComboBoxPopupItem::AccessibleComboBoxPopupItem(Window* popup, AccessibleNode* parent,
                                                         AccessibilityServerRootCocoa* root, unsigned index)
  : AccessibleButton(popup, parent, root)
  , m_uItemIndex(index)
{
  m_bWatchesVisibility = false;
}

ComboBoxPopup* AccessibleComboBoxPopupItem::GetPopup() const
{
  return dynamic_cast<ComboBoxPopup*>(m_pWindow);
}

ComboBox* AccessibleComboBoxPopupItem::GetComboBox() const
{
  ComboBoxPopup* popup = GetPopup();
  ComboBox* combo = popup ? popup->GetComboBox() : nullptr;
  return combo && m_uItemIndex < combo->GetItemCount() ? combo : nullptr;
}

bool AccessibleComboBoxPopupItem::IsSelected()
{
  ComboBox* combo = GetComboBox();
  return combo && combo->GetSelection().IsValid() && combo->GetSelection().GetValue() == m_uItemIndex;
}

std::string AccessibleComboBoxPopupItem::GetName()
{
  ComboBox* combo = GetComboBox();
  return combo ? ToUTF8(combo->GetItemTexts()[m_uItemIndex]) : std::string();
}

void AccessibleComboBoxPopupItem::AddStates(AtkStateSet* states)
{
  ComboBoxPopup* popup = GetPopup();
  if (!GetComboBox())
  {
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return;
  }
  atk_state_set_add_state(states, ATK_STATE_ENABLED);
  atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
  atk_state_set_add_state(states, ATK_STATE_VISIBLE);
  if (popup->IsOpen() && popup->IsVisibleUpTo(nullptr))
    atk_state_set_add_state(states, ATK_STATE_SHOWING);
  atk_state_set_add_state(states, ATK_STATE_SELECTABLE);
  if (IsSelected())
    atk_state_set_add_state(states, ATK_STATE_SELECTED);
  // The keys move the highlighted row: that row is the focused element of the focused list.
  const checked_value<unsigned int> highlighted = popup->GetHighlightedItem();
  if (AccessibleNode::IsFocused() && highlighted.IsValid() && highlighted.GetValue() == m_uItemIndex)
    atk_state_set_add_state(states, ATK_STATE_FOCUSED);
}

Rect AccessibleComboBoxPopupItem::GetScreenRect()
{
  ComboBoxPopup* popup = GetPopup();
  if (!popup || !GetComboBox())
    return Rect(0, -1, 0, -1);
  const Rect list = ScreenRectOf(popup, false);
  Rect row = popup->GetItemRect(m_uItemIndex);
  row.Offset(list.left, list.top);
  return row;
}

std::vector<const char*> AccessibleComboBoxPopupItem::GetActionNames()
{
  if (!GetComboBox())
    return {};
  return AccessibleButton::GetActionNames();
}

// Only the rows of an open list choose: a closed list's row held by assistive technology does nothing.
bool AccessibleComboBoxPopupItem::CanAct()
{
  ComboBoxPopup* popup = GetPopup();
  return popup && popup->IsOpen() && GetComboBox() && AccessibleNode::CanAct();
}

void AccessibleComboBoxPopupItem::PerformAction(const char*)
{
  ComboBoxPopup* popup = GetPopup();
  if (!popup || !GetComboBox())
    return;
  popup->ChooseItem(m_uItemIndex);
  // The box's listeners may have closed the list or deleted the box with its popup: the tree was
  // dropped then, and this node detached.
  if (ComboBoxPopup* still = GetPopup())
    still->Close();
}

} // namespace UI::Native
