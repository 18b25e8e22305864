#pragma once

#include "UI/Native/Accessibility/AccessibleButton.h"

namespace UI {

class ComboBox;
class ComboBoxPopup;

namespace Native {

// One row of an open combo-box list: its window is the popup, the row is told by its index. A press
// chooses the row in the box and closes the list. A row past the box's items (they changed while it
// was held) has no text and no action.
class AccessibleComboBoxPopupItem : public AccessibleButton
{
public:
  AccessibleComboBoxPopupItem(Window* popup, AccessibleNode* parent, AccessibilityServerRootCocoa* root, unsigned index);

  unsigned GetIndex() const { return m_uItemIndex; }
  bool IsSelected();

  AtkRole GetRole() override { return ATK_ROLE_MENU_ITEM; }
  std::string GetRoleDescription() override { return "menu item"; }
  bool IsIgnored() override { return IsDetached(); }
  std::string GetName() override;
  std::string GetAtkName() override { return GetName(); }
  void AddStates(AtkStateSet* states) override;
  Rect GetScreenRect() override;
  Rect GetExtents() override { return GetScreenRect(); }
  std::vector<const char*> GetActionNames() override;
  void PerformAction(const char* name) override;
  bool CanAct() override;

private:
  ComboBoxPopup* GetPopup() const;
  // The box whose item the row stands for; null when the row is past its items.
  ComboBox* GetComboBox() const;

  unsigned m_uItemIndex;
};

} // namespace Native
} // namespace UI
