/*
 * Passes its window, parent and root to the base node and adds no behaviour.
 */
#include "UI/Native/Accessibility/AccessibleFileExplorer.h"



namespace UI::Native {

AccessibleFileExplorer::AccessibleFileExplorer(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleNode(window, parent, root)
{
}

} // namespace UI::Native
