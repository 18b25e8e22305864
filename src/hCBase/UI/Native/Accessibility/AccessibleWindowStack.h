#pragma once

#include "UI/Native/Accessibility/AccessibleGroup.h"

namespace UI::Native {

// A window stack: never shown itself, and its pages neither, so the shown page's controls are listed
// directly under the stack's nearest exposed ancestor (hidden pages have no children).
class AccessibleWindowStack : public AccessibleGroup
{
public:
  AccessibleWindowStack(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root);

  std::vector<AccessibleNode*> GetChildren() override;
  bool IsIgnored() override { return true; }
};

} // namespace UI::Native
