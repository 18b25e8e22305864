/*
 * Forwards visibility changes to the node, adding which window they concern.
 */
#include "UI/Native/Accessibility/AccessibleVisibilityWatch.h"

#include "UI/Native/Accessibility/AccessibleNode.h"

namespace UI::Native {

AccessibleVisibilityWatch::AccessibleVisibilityWatch(AccessibleNode* node, Window* window)
  : Object(String("AccessibleVisibilityWatch"))
  , m_pNode(node)
  , m_pWindow(window)
{
}

void AccessibleVisibilityWatch::OnVisibilityChanged(bool shown)
{
  // The node must still exist here, even when detached; a detached one is told nothing.
  if (!m_pNode->IsDetached())
    m_pNode->OnWindowVisibilityChanged(m_pWindow, shown);
}

} // namespace UI::Native
