/*
 * Builds accessible nodes for a window's children on demand and answers window lookup, hit testing
 * and focus by descending through them. Lookup and focus walk the full child list from
 * GetChildren, while hit testing and the ignored test use the exposed children. The destructor and
 * Detach both let go of the children through ReleaseChildren.
 */
#include "UI/Native/Accessibility/AccessibleGroup.h"

#include "UI/AccessibilityServerRoot.h"
#include "UI/Native/Accessibility/AccessibleNodeFactory.h"
#include "UI/Window.h"

#include <cstdio>

namespace UI::Native {

AccessibleGroup::AccessibleGroup(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleNode(window, parent, root)
{
}

AccessibleGroup::~AccessibleGroup()
{
  ReleaseChildren();
}

std::vector<AccessibleNode*> AccessibleGroup::GetChildren()
{
  if (!m_pWindow)
    return {};
  if (!m_bChildrenBuilt)
  {
    // Set before the loop, so a call that comes back here while a child is being created gets the
    // partial list instead of building a second one. It also keeps a window without children from
    // being scanned again.
    m_bChildrenBuilt = true;
    for (unsigned i = 0; i < m_pWindow->GetChildCount(); ++i)
    {
      Window* window = m_pWindow->GetChild(i);
      // A later piece of a sentence gets no node of its own in this list.
      if (AccessibleNodeFactory::IsLaterPieceOfSentence(window))
        continue;
      if (AccessibleNode* child = AccessibleNodeFactory::Create(window, this, m_pRoot))
        m_children.push_back(child);
    }
  }
  return m_children;
}

unsigned AccessibleGroup::GetUnignoredChildCount()
{
  if (!m_uUnignoredChildCount.IsValid())
    m_uUnignoredChildCount = static_cast<unsigned>(GetExposedChildren().size());
  return m_uUnignoredChildCount.GetValue();
}

bool AccessibleGroup::IsIgnored()
{
  if (!m_pWindow || m_bForceIgnored)
    return true;
  return GetUnignoredChildCount() < 2;
}

AccessibleNode* AccessibleGroup::FindNodeForUIWindow(Window* window)
{
  if (!window || !m_pWindow)
    return nullptr;
  if (window == m_pWindow)
    return this;
  for (AccessibleNode* child : GetChildren())
  {
    if (AccessibleNode* found = child->FindNodeForUIWindow(window))
      return found;
  }
  return nullptr;
}

AccessibleNode* AccessibleGroup::HitTest(const Point& pixel)
{
  for (AccessibleNode* child : GetExposedChildren())
  {
    // A hidden element keeps its place in the list, but is never what the pointer is over.
    if (!child->IsShowing())
      continue;
    const Rect rect = child->GetScreenRect();
    // Both edges count as inside: an element from 100 to 200 is hit at 200 too. Where two elements
    // share an edge or overlap, the earlier one in the list wins.
    if (pixel.x >= rect.left && pixel.x <= rect.right && pixel.y >= rect.top && pixel.y <= rect.bottom)
      return child->HitTest(pixel);
  }
  return this;
}

AccessibleNode* AccessibleGroup::GetFocusedElement()
{
  if (!m_pWindow)
    return this;
  Window* focused = AccessibilityServerRoot::GetFocusedWindow(m_pWindow->GetFrame());
  if (!focused || focused == m_pWindow)
    return this;
  for (AccessibleNode* child : GetChildren())
  {
    Window* window = child->GetUIWindow();
    if (window == focused)
      return child;
    // The focus lies deeper than this child, so the child narrows it down; if it finds nothing
    // closer, it may answer with itself.
    if (window && window->IsAncestorOf(focused, false))
      return child->GetFocusedElement();
  }
  return this;
}

void AccessibleGroup::ReleaseChildren()
{
  std::vector<AccessibleNode*> children;
  // The member list is emptied before the first release, so nothing that runs during a release can
  // reach a node already let go through it. Clearing the flag lets a later GetChildren build
  // afresh.
  children.swap(m_children);
  m_bChildrenBuilt = false;
  for (AccessibleNode* child : children)
    ReleaseChild(child);
}

void AccessibleGroup::Detach()
{
  ReleaseChildren();
  AccessibleNode::Detach();
}

void AccessibleGroup::AppendDotData(std::string& out)
{
  AccessibleNode::AppendDotData(out);
  char buffer[64];
  // Walks a copy of the children built so far, so this loop builds none itself. Its plain edges
  // draw the node tree; the red ones below draw the exposed tree.
  for (AccessibleNode* child : std::vector<AccessibleNode*>(m_children))
  {
    child->AppendDotData(out);
    std::snprintf(buffer, sizeof buffer, "\"%p\" -> \"%p\";\n", static_cast<void*>(this), static_cast<void*>(child));
    out += buffer;
  }
  for (AccessibleNode* child : GetExposedChildren())
  {
    std::snprintf(buffer, sizeof buffer, "\"%p\" -> \"%p\" [color=red];\n", static_cast<void*>(this),
                  static_cast<void*>(child));
    out += buffer;
  }
}

} // namespace UI::Native
