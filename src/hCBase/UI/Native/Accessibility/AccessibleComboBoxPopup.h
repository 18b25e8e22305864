#pragma once

#include "UI/Native/Accessibility/AccessibleNode.h"

namespace UI {

class ComboBoxPopup;

namespace Native {

class AccessibleComboBoxPopupItem;

// The open list of a combo box, in the popup's own frame: a menu with one item per entry of the box.
// Its rows are drawn by the popup and have no windows; they are detached with the popup's node, so a
// row held after the popup went answers as a defunct element.
class AccessibleComboBoxPopup : public AccessibleNode
{
public:
  AccessibleComboBoxPopup(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root);
  ~AccessibleComboBoxPopup() override;

  unsigned GetInterfaces() const override { return kSelection; }
  AtkRole GetRole() override { return ATK_ROLE_MENU; }
  std::string GetRoleDescription() override { return "popup menu"; }
  std::vector<AccessibleNode*> GetChildren() override;
  AccessibleNode* HitTest(const Point& pixel) override;
  void Detach() override;
  std::vector<AccessibleNode*> GetSelectedChildren() override;

private:
  ComboBoxPopup* GetPopup() const;
  void ReleaseRows(size_t from);

  std::vector<AccessibleComboBoxPopupItem*> m_rows;
};

} // namespace Native
} // namespace UI
