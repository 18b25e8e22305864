#pragma once

#include "UI/Native/Accessibility/AccessibleNode.h"

#include "Util/CheckedValue.h"

namespace UI::Native {

// An ordinary window: one child node per child window, shown or hidden, built on the first request. It
// shows itself only when it gathers two or more exposed elements; otherwise its children move up to its
// nearest exposed ancestor.
class AccessibleGroup : public AccessibleNode
{
public:
  AccessibleGroup(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root);
  ~AccessibleGroup() override;

  AtkRole GetRole() override { return ATK_ROLE_PANEL; }
  std::vector<AccessibleNode*> GetChildren() override;
  bool IsIgnored() override;
  // Counted once for the node's life, hidden children with the shown ones.
  unsigned GetUnignoredChildCount();
  void SetForceIgnored(bool ignored) { m_bForceIgnored = ignored; }
  bool IsForceIgnored() const { return m_bForceIgnored; }

  AccessibleNode* FindNodeForUIWindow(Window* window) override;
  AccessibleNode* HitTest(const Point& pixel) override;
  AccessibleNode* GetFocusedElement() override;
  void Detach() override;
  void AppendDotData(std::string& out) override;

protected:
  std::vector<AccessibleNode*> GetBuiltChildren() override { return m_children; }

private:
  void ReleaseChildren();

  std::vector<AccessibleNode*> m_children;
  bool m_bChildrenBuilt = false;
  checked_value<unsigned int> m_uUnignoredChildCount;
  bool m_bForceIgnored = false;
};

} // namespace UI::Native
