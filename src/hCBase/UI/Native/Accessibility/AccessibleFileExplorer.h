#pragma once

#include "UI/Native/Accessibility/AccessibleNode.h"

namespace UI::Native {

// The file explorer view: the base answers, with no role and no actions.
class AccessibleFileExplorer : public AccessibleNode
{
public:
  AccessibleFileExplorer(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root);

};

} // namespace UI::Native
