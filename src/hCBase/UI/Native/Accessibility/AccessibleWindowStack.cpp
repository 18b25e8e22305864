/*
 * Marks pages as ignored while handing out the group's own list of children.
 */
#include "UI/Native/Accessibility/AccessibleWindowStack.h"

namespace UI::Native {

AccessibleWindowStack::AccessibleWindowStack(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleGroup(window, parent, root)
{
}

std::vector<AccessibleNode*> AccessibleWindowStack::GetChildren()
{
  std::vector<AccessibleNode*> children = AccessibleGroup::GetChildren();
  for (AccessibleNode* child : children)
  {
    // Marked at each listing, so a page added later is covered too; other kinds of children are
    // left alone.
    if (auto* page = dynamic_cast<AccessibleGroup*>(child))
      page->SetForceIgnored(true);
  }
  return children;
}

} // namespace UI::Native
