/*
 * Gives the default answers of an accessible element, read live from its window, and keeps its
 * ties to parent, root and ATK object. A node is constructed first and then handed its ATK object
 * through SetAtk, which also starts the visibility watch. From then on a show or hide arrives at
 * OnWindowVisibilityChanged and goes out as ATK state changes, down through the children already
 * built. Child lists pass through Expose, which flattens ignored nodes, and children are let go
 * with ReleaseChild. Detach clears window, parent and root, so code that reaches for one of them
 * must test it first.
 */
#include "UI/Native/Accessibility/AccessibleNode.h"

#include "UI/AccessibilityServerRoot.h"
#include "UI/Frame.h"
#include "UI/Native/Accessibility/AccessibilityServerCocoaValueChangedNotifier.h"
#include "UI/Native/Accessibility/AccessibilityServerRootCocoa.h"
#include "UI/Native/Accessibility/AccessibleLabels.h"
#include "UI/Native/Accessibility/AccessibleVisibilityWatch.h"
#include "UI/Window.h"

#include <cstdio>

namespace UI::Native {

namespace {

std::string Address(const void* p)
{
  char buffer[32];
  // A 64-bit address printed as 0x and 16 digits takes 19 bytes with its terminator, so 32 leave
  // room; snprintf would cut off anything longer.
  std::snprintf(buffer, sizeof buffer, "%p", p);
  return buffer;
}

} // namespace

// Graphviz labels are quoted: a quote or backslash in a window's name must not end them.
std::string AccessibleNode::EscapeDot(const std::string& text)
{
  std::string out;
  for (char c : text)
  {
    // Going byte by byte is sound for UTF-8, whose multi-byte characters contain no ASCII bytes.
    // The name a"b becomes a\"b.
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  return out;
}

AccessibleNode::AccessibleNode(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : m_pWindow(window)
  , m_pParent(parent)
  , m_pRoot(root)
{
}

// Defined here and not in the header, where the watch and notifier classes are only declared: the
// unique_ptr members need the complete types to delete them.
AccessibleNode::~AccessibleNode() = default;

void AccessibleNode::SetAtk(AtkObject* atk)
{
  m_pAtk = atk;
  // Needs a live window and a class that has not switched watching off. The last test keeps a
  // second call from connecting the signal twice.
  if (m_pWindow && m_bWatchesVisibility && !m_pVisibilityWatch)
  {
    m_pVisibilityWatch.reset(new AccessibleVisibilityWatch(this, m_pWindow));
    m_pWindow->m_visibilityChanged.Connect(m_pVisibilityWatch.get(), &AccessibleVisibilityWatch::OnVisibilityChanged);
  }
}

void AccessibleNode::WatchVisibility(Window* window)
{
  if (!window || !m_pWindow)
    return;
  // The watch is owned by m_pieceWatches, so clearing that list in Detach ends it. It reports to
  // this same node, with its own window as the argument.
  m_pieceWatches.emplace_back(new AccessibleVisibilityWatch(this, window));
  window->m_visibilityChanged.Connect(m_pieceWatches.back().get(), &AccessibleVisibilityWatch::OnVisibilityChanged);
}

void AccessibleNode::OnWindowVisibilityChanged(Window* window, bool shown)
{
  // Watches made by WatchVisibility report here too; this version answers only for the node's own
  // window.
  if (window != m_pWindow)
    return;
  // A panel that shows itself in no list (its elements listed in its parent's) has no states to tell;
  // its elements' showing follows it all the same.
  if (m_pAtk && !IsIgnored())
  {
    atk_object_notify_state_change(m_pAtk, ATK_STATE_VISIBLE, shown);
    // A window shown inside a hidden panel becomes VISIBLE but not SHOWING, so its ancestors are
    // asked as well.
    atk_object_notify_state_change(m_pAtk, ATK_STATE_SHOWING, shown && window->IsVisibleUpTo(nullptr));
  }
  TellDescendantsShowing();
  // The lists stay as they are; what may change with a window shown is only a list that is not made
  // of windows (a popup's rows), which the root compares.
  if (m_pRoot)
    m_pRoot->TellChanges();
}

void AccessibleNode::TellDescendantsShowing()
{
  // Uses the built children, not GetChildren, so that a notification does not create nodes no
  // client has asked for.
  for (AccessibleNode* child : GetBuiltChildren())
  {
    AtkObject* atk = child->GetAtk();
    if (atk && !child->IsDetached() && !child->IsIgnored())
    {
      // The state set comes with a reference of its own, given back below once both states are
      // read.
      AtkStateSet* states = atk_object_ref_state_set(atk);
      // An element hidden itself was not showing and is not: nothing changed for it.
      if (atk_state_set_contains_state(states, ATK_STATE_VISIBLE))
        atk_object_notify_state_change(atk, ATK_STATE_SHOWING, atk_state_set_contains_state(states, ATK_STATE_SHOWING));
      g_object_unref(states);
    }
    // Goes on below ignored and hidden children too: an ignored panel announces nothing itself,
    // but the elements under it are listed and their showing may have changed.
    child->TellDescendantsShowing();
  }
}

Frame* AccessibleNode::GetFrame() const
{
  return m_pWindow ? m_pWindow->GetFrame() : nullptr;
}

std::string AccessibleNode::ToUTF8(const String& text)
{
  // A std::string must not be built from a null pointer, so a null text is answered before c_str
  // is used.
  if (text.IsNull())
    return std::string();
  std::string bytes(text.c_str());
  return g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr) ? bytes : std::string();
}

AccessibleNode* AccessibleNode::FindNodeForUIWindow(Window* window)
{
  return window && window == m_pWindow ? this : nullptr;
}

Rect AccessibleNode::GetScreenRect()
{
  return m_pWindow ? ScreenRectOf(m_pWindow, false) : Rect(0, -1, 0, -1);
}

Rect AccessibleNode::ScreenRectOf(Window* window, bool own) const
{
  if (!m_pRoot)
    return own ? AccessibilityServerRoot::GetWindowOwnScreenRect(window) : AccessibilityServerRoot::GetWindowScreenRect(window);
  // The root's stored origin is passed along for the frame's position; a node without a root uses
  // the overloads that take no origin.
  const Point origin = m_pRoot->GetScreenOrigin();
  return own ? AccessibilityServerRoot::GetWindowOwnScreenRect(window, origin)
             : AccessibilityServerRoot::GetWindowScreenRect(window, origin);
}

void AccessibleNode::Detach()
{
  // m_pAtk is left alone: the ATK object owns this node and may outlive the detachment while a
  // client holds a reference.
  m_pWindow = nullptr;
  m_pParent = nullptr;
  m_pRoot = nullptr;
  // The widget's signal must not reach a node that no longer stands for it.
  m_pValueChangedNotifier.reset();
  m_pVisibilityWatch.reset();
  m_pieceWatches.clear();
}

bool AccessibleNode::IsLeafNode() const
{
  return AccessibilityServerRoot::IsLeafWindow(m_pWindow);
}

bool AccessibleNode::IsIgnored()
{
  // The null test comes first, so a detached node counts as ignored without IsLeafNode being
  // asked. By default a window that is no leaf is ignored, and its children take its place.
  return !m_pWindow || !IsLeafNode();
}

bool AccessibleNode::IsShown()
{
  return m_pWindow && m_pWindow->IsVisible();
}

bool AccessibleNode::IsShowing()
{
  return m_pWindow && m_pWindow->IsVisibleUpTo(nullptr);
}

std::vector<AccessibleNode*> AccessibleNode::GetExposedChildren()
{
  return Expose(GetChildren());
}

std::vector<AccessibleNode*> AccessibleNode::Expose(const std::vector<AccessibleNode*>& children)
{
  std::vector<AccessibleNode*> exposed;
  for (AccessibleNode* child : children)
  {
    if (!child->IsIgnored())
      exposed.push_back(child);
    else
    {
      // Recursion handles nested panels and keeps the order: with children A, P, D, where P is
      // ignored and holds B and C, the result is A, B, C, D.
      const std::vector<AccessibleNode*> grandChildren = child->GetExposedChildren();
      exposed.insert(exposed.end(), grandChildren.begin(), grandChildren.end());
    }
  }
  return exposed;
}

void AccessibleNode::ReleaseChild(AccessibleNode* child)
{
  // The ATK object and root are read before Detach, which clears the child's root. The child must
  // not be used after this call, since dropping the last reference deletes it.
  AtkObject* atk = child->GetAtk();
  AccessibilityServerRootCocoa* root = child->GetRoot();
  child->Detach();
  if (root)
    root->AnnounceReleased(atk);
  else
    g_object_unref(atk);
}

AccessibleNode* AccessibleNode::GetExposedParent()
{
  AccessibleNode* parent = m_pParent;
  // The counterpart of Expose: a child lifted out of ignored panels names as parent the same node
  // that lists it.
  while (parent && parent->IsIgnored())
    parent = parent->m_pParent;
  return parent;
}

AccessibleNode* AccessibleNode::HitTest(const Point&)
{
  return this;
}

AccessibleNode* AccessibleNode::GetFocusedElement()
{
  return this;
}

std::string AccessibleNode::GetName()
{
  return m_pWindow ? ToUTF8(AccessibilityServerRoot::GetAccessibleName(m_pWindow)) : std::string();
}

std::string AccessibleNode::GetAtkName()
{
  return m_pWindow ? AccessibleLabels::GetLabelText(m_pWindow) : std::string();
}

std::string AccessibleNode::GetHelp()
{
  if (!m_pWindow)
    return std::string();
  // A window may borrow its tooltip from another one; that window's text then wins, even when it
  // is empty.
  Window* source = m_pWindow->m_pToolTipSource ? m_pWindow->m_pToolTipSource : m_pWindow;
  return ToUTF8(source->m_toolTipText);
}

bool AccessibleNode::IsFocused()
{
  // The frame can remember a focused window while its view lacks the keyboard focus; such a window
  // is not reported as focused.
  if (!m_pWindow || !m_pRoot || !m_pRoot->ViewHasFocus())
    return false;
  return AccessibilityServerRoot::GetFocusedWindow(m_pWindow->GetFrame()) == m_pWindow;
}

void AccessibleNode::AddStates(AtkStateSet* states)
{
  // A detached node reports DEFUNCT and nothing else, as the remaining states need the window.
  if (!m_pWindow)
  {
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return;
  }
  if (m_pWindow->IsEnabled())
  {
    atk_state_set_add_state(states, ATK_STATE_ENABLED);
    atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
  }
  if (IsShown())
  {
    atk_state_set_add_state(states, ATK_STATE_VISIBLE);
    // Asked only for a shown element, so SHOWING is never added without VISIBLE. Both questions
    // are virtual, which lets a node that stands for several windows answer for them together.
    if (IsShowing())
      atk_state_set_add_state(states, ATK_STATE_SHOWING);
  }
  atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
  if (IsFocused())
    atk_state_set_add_state(states, ATK_STATE_FOCUSED);
}

Rect AccessibleNode::GetExtents()
{
  // One rectangle, the window's own: a button's hit rectangle answers hit tests, not the extents.
  return m_pWindow ? ScreenRectOf(m_pWindow, true) : Rect(0, -1, 0, -1);
}

void AccessibleNode::PerformAction(const char*) {}

bool AccessibleNode::CanAct()
{
  // Ancestors count as well: an enabled button in a disabled or hidden panel cannot act.
  return m_pWindow && m_pWindow->IsVisibleUpTo(nullptr) && m_pWindow->IsEnabledUpTo(nullptr);
}

AccessibleShownText AccessibleNode::GetShownText()
{
  return AccessibleShownText::OfString(GetTextValue());
}

bool AccessibleNode::SetTextValue(const std::string& text)
{
  // Refused with false when the control is detached, hidden or disabled, so a client cannot change
  // what a user could not.
  if (!CanAct())
    return false;
  String value = text.empty() || text.size() > 1000000 ? String() : String(text.c_str());
  AccessibilityServerRoot::SetValueFromText(m_pWindow, value);
  return true;
}

bool AccessibleNode::SetChildSelected(AccessibleNode*, bool)
{
  return false;
}

bool AccessibleNode::SetAllChildrenSelected(bool)
{
  return false;
}

void AccessibleNode::SetFocused()
{
  if (m_pWindow)
    m_pWindow->SetFocus();
}

std::string AccessibleNode::GetDescriptionText()
{
  return GetName();
}

void AccessibleNode::AppendDotData(std::string& out)
{
  const std::string self = Address(this);
  const bool ignored = IsIgnored();
  // The line break is added after escaping; passed through EscapeDot, its backslash would be
  // doubled and Graphviz would print it as text.
  out += "\"" + self + "\" [label=\"" + EscapeDot(GetDescriptionText()) + "\\n" + self +
         "\" color=" + (ignored ? "black" : "red") + "];\n";
  const void* viewAddress = m_pRoot ? m_pRoot->GetViewAddress() : nullptr;
  if (!ignored)
  {
    AccessibleNode* exposedParent = GetExposedParent();
    // A second edge, in red, shows the tree clients see beside the built one. With no exposed
    // parent it leads to the view's address, the root of the graph.
    out += "\"" + self + "\" -> \"" +
           Address(exposedParent ? static_cast<const void*>(exposedParent) : viewAddress) +
           "\" [color=red style=dotted];\n";
  }
  out += "\"" + self + "\" -> \"" +
         Address(m_pParent ? static_cast<const void*>(m_pParent) : viewAddress) + "\" [style=dotted];\n";
}

} // namespace UI::Native
