#include "UI/Native/Accessibility/AccessibilityServerRootCocoa.h"

#include "UI/Controls/ListBox.h"
#include "UI/Frame.h"
#include "UI/Native/Accessibility/AccessibleNode.h"
#include "UI/Native/Accessibility/AccessibleNodeFactory.h"
#include "UI/Native/Accessibility/FrameViewAccessible.h"
#include "Util/Object.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>

namespace UI::Native {

namespace {

// A list box's node reads its rows by index and walks nothing inside the list, so the row windows the
// list makes and drops as rows scroll into and out of view leave the tree as it is.
bool IsInsideListBox(const Window* window)
{
  for (const Window* ancestor = window->m_pParent; ancestor; ancestor = ancestor->m_pParent)
  {
    if (ancestor->IsDestroying())
      return false;
    if (dynamic_cast<const ListBox*>(ancestor))
      return true;
  }
  return false;
}

} // namespace

AccessibilityServerRootCocoa::AccessibilityServerRootCocoa(Frame* frame)
  : AccessibilityServerRoot(frame)
{
}

AccessibilityServerRootCocoa::~AccessibilityServerRootCocoa()
{
  DropTree();
  if (m_eventSource)
    g_source_remove(m_eventSource);
  for (AtkObject* dropped : m_dropped)
    g_object_unref(dropped);
  for (AtkObject* released : m_released)
    g_object_unref(released);
  if (m_pFocused)
    g_object_unref(m_pFocused);
  ForgetTold();
}

const std::vector<AccessibleNode*>& AccessibilityServerRootCocoa::GetChildren()
{
  if (!m_bBuilt && m_pFrame)
  {
    m_bBuilt = true;
    for (Window* window : m_pFrame->GetWindows())
    {
      if (AccessibleNodeFactory::IsLaterPieceOfSentence(window))
        continue;
      if (AccessibleNode* node = AccessibleNodeFactory::Create(window, nullptr, this))
        m_nodes.push_back(node);
    }
  }
  return m_nodes;
}

std::vector<AccessibleNode*> AccessibilityServerRootCocoa::GetExposedChildren()
{
  return AccessibleNode::Expose(std::vector<AccessibleNode*>(GetChildren()));
}

void AccessibilityServerRootCocoa::OnWindowAdded(Window* window)
{
  if (window && IsInsideListBox(window))
    return;
  DropTree();
}

void AccessibilityServerRootCocoa::OnWindowRemoved(Window* window, bool)
{
  if (window && IsInsideListBox(window))
    return;
  // A top-level window that no node stands for (a list row scrolled out of view and parked in the frame
  // until the list drops it) changes nothing that was built.
  if (window && !window->m_pParent && m_bBuilt &&
      std::none_of(m_nodes.begin(), m_nodes.end(), [window](AccessibleNode* node) { return node->GetUIWindow() == window; }))
    return;
  DropTree();
}

void AccessibilityServerRootCocoa::Invalidate()
{
  DropTree();
}

void AccessibilityServerRootCocoa::Release()
{
  DropTree();
  ForgetTold();
  // Nothing below may reach the frame from here on: it is being destroyed.
  m_pFrame = nullptr;
}

void AccessibilityServerRootCocoa::DropTree()
{
  if (!m_bBuilt)
    return;
  std::vector<AccessibleNode*> nodes;
  nodes.swap(m_nodes);
  m_bBuilt = false;
  for (AccessibleNode* node : nodes)
  {
    AtkObject* atk = node->GetAtk();
    node->Detach();
    // The defunct announcement holds the reference until the idle has told assistive technology.
    m_dropped.push_back(atk);
  }
  ScheduleEvents();
}

void AccessibilityServerRootCocoa::AnnounceReleased(AtkObject* atk)
{
  m_released.push_back(atk);
  ScheduleEvents();
}

void AccessibilityServerRootCocoa::ScheduleEvents()
{
  if (m_eventSource)
    return;
  m_eventSource = g_idle_add(
    [](gpointer data) -> gboolean {
      auto* self = static_cast<AccessibilityServerRootCocoa*>(data);
      self->m_eventSource = 0;
      self->PostEvents();
      return G_SOURCE_REMOVE;
    },
    this);
}

void AccessibilityServerRootCocoa::PostEvents()
{
  std::vector<AtkObject*> dropped;
  dropped.swap(m_dropped);
  std::vector<AtkObject*> released;
  released.swap(m_released);
  for (AtkObject* atk : dropped)
    atk_object_notify_state_change(atk, ATK_STATE_DEFUNCT, TRUE);
  // A nested element may be the one assistive technology has focused (a field inside a panel): it
  // must hear that it is gone as much as the top-level ones.
  for (AtkObject* atk : released)
    atk_object_notify_state_change(atk, ATK_STATE_DEFUNCT, TRUE);
  // A client that had read the top-level elements of the dropped tree hears them replaced by the new
  // tree's, which is built for it now.
  const bool viewTold = std::any_of(m_told.begin(), m_told.end(), [](const Told& told) { return !told.node; });
  if (m_pFrame && viewTold && !dropped.empty())
    GetChildren();
  TellChanges();
  for (AtkObject* atk : dropped)
    g_object_unref(atk);
  for (AtkObject* atk : released)
    g_object_unref(atk);
}

// The view's children are the top-level nodes, then its shown native widgets. A native widget's element
// counts its place among the widgets alone unless its parent is set: it is, before any client hears of
// it, so that its place is the one it has after the nodes.
std::vector<AtkObject*> AccessibilityServerRootCocoa::CurrentChildren(AccessibleNode* node)
{
  std::vector<AtkObject*> children;
  for (AccessibleNode* child : node ? node->GetExposedChildren() : GetExposedChildren())
    children.push_back(child->GetAtk());
  void* view = node ? nullptr : GetView();
  AtkObject* viewAtk = GetViewAccessible();
  if (view && viewAtk && GTK_IS_CONTAINER(view))
  {
    for (GtkWidget* widget : FrameViewAccessible::GetShownNativeChildren(GTK_WIDGET(view)))
    {
      AtkObject* native = gtk_widget_get_accessible(widget);
      if (native->accessible_parent != viewAtk)
        atk_object_set_parent(native, viewAtk);
      children.push_back(native);
    }
  }
  return children;
}

void AccessibilityServerRootCocoa::LearnChildren(AccessibleNode* node)
{
  if (node && node->IsDetached())
    return;
  if (std::any_of(m_told.begin(), m_told.end(), [node](const Told& told) { return told.node == node; }))
    return;
  AtkObject* container = node ? node->GetAtk() : GetViewAccessible();
  if (!container)
    return;
  Told told{ATK_OBJECT(g_object_ref(container)), node, CurrentChildren(node)};
  for (AtkObject* child : told.children)
    g_object_ref(child);
  m_told.push_back(told);
}

void AccessibilityServerRootCocoa::TellChanges()
{
  if (!m_bBuilt || !m_pFrame)
    return;
  // What a told event makes assistive technology do may change the tree again: that is told after.
  if (m_bTelling)
  {
    m_bTellAgain = true;
    return;
  }
  m_bTelling = true;
  do
  {
    m_bTellAgain = false;
    for (size_t i = 0; i < m_told.size();)
    {
      if (m_told[i].node && m_told[i].node->IsDetached())
      {
        Told gone = m_told[i];
        m_told.erase(m_told.begin() + static_cast<std::ptrdiff_t>(i));
        for (AtkObject* child : gone.children)
          g_object_unref(child);
        g_object_unref(gone.container);
        continue;
      }
      Tell(i++);
    }
  } while (m_bTellAgain && m_bBuilt && m_pFrame);
  m_bTelling = false;
}

// Removals first, from the last, of what is gone or out of its order; then additions, from the first:
// each event's index is the child's place in the list as the events before it left it.
void AccessibilityServerRootCocoa::Tell(size_t index)
{
  const std::vector<AtkObject*> current = CurrentChildren(m_told[index].node);
  std::vector<AtkObject*> told = m_told[index].children;
  if (told == current)
    return;
  std::vector<std::pair<int, AtkObject*>> removed;
  std::vector<std::pair<int, AtkObject*>> added;
  std::vector<AtkObject*> kept;
  ptrdiff_t lastPlace = -1;
  for (size_t i = 0; i < told.size(); ++i)
  {
    const auto found = std::find(current.begin(), current.end(), told[i]);
    const ptrdiff_t place = found - current.begin();
    if (found == current.end() || place <= lastPlace)
      removed.emplace_back(static_cast<int>(i), told[i]);
    else
    {
      kept.push_back(told[i]);
      lastPlace = place;
    }
  }
  std::reverse(removed.begin(), removed.end());
  for (size_t k = 0; k < current.size(); ++k)
  {
    if (k < kept.size() && kept[k] == current[k])
      continue;
    kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(k), current[k]);
    added.emplace_back(static_cast<int>(k), ATK_OBJECT(g_object_ref(current[k])));
  }
  AtkObject* container = ATK_OBJECT(g_object_ref(m_told[index].container));
  m_told[index].children = current;
  for (const auto& event : removed)
    g_signal_emit_by_name(container, "children-changed::remove", event.first, event.second);
  for (const auto& event : added)
    g_signal_emit_by_name(container, "children-changed::add", event.first, event.second);
  // The list now holds the added children's references; the removed ones' go.
  for (const auto& event : removed)
    g_object_unref(event.second);
  g_object_unref(container);
}

void AccessibilityServerRootCocoa::ForgetTold()
{
  std::vector<Told> told;
  told.swap(m_told);
  for (const Told& entry : told)
  {
    for (AtkObject* child : entry.children)
      g_object_unref(child);
    g_object_unref(entry.container);
  }
}

AccessibleNode* AccessibilityServerRootCocoa::FindExposedNode(Window* window)
{
  Window* mapped = MapSliderToGroup(window);
  if (!mapped)
    return nullptr;
  AccessibleNode* found = nullptr;
  for (AccessibleNode* node : std::vector<AccessibleNode*>(GetChildren()))
  {
    if ((found = node->FindNodeForUIWindow(mapped)) != nullptr)
      break;
  }
  return found && !found->IsIgnored() && found->IsShown() ? found : nullptr;
}

void AccessibilityServerRootCocoa::OnFocusChanged(Window* window)
{
  AccessibleNode* found = FindExposedNode(window);
  if (!found || m_pFocused == found->GetAtk())
    return;
  AnnounceFocused(found->GetAtk());
}

bool AccessibilityServerRootCocoa::OnViewFocusChanged(bool focusIn)
{
  AccessibleNode* found = m_pFrame ? FindExposedNode(m_pFrame->GetFocusedWindow()) : nullptr;
  if (!found)
    return false;
  // Told again on every return of the focus: a window that becomes active again is heard where it was.
  if (focusIn)
    AnnounceFocused(found->GetAtk());
  else
    atk_object_notify_state_change(found->GetAtk(), ATK_STATE_FOCUSED, FALSE);
  return true;
}

void AccessibilityServerRootCocoa::AnnounceFocused(AtkObject* atk)
{
  AtkObject* previous = m_pFocused;
  m_pFocused = ATK_OBJECT(g_object_ref(atk));
  if (previous)
  {
    if (previous != atk)
      atk_object_notify_state_change(previous, ATK_STATE_FOCUSED, FALSE);
    g_object_unref(previous);
  }
  atk_object_notify_state_change(atk, ATK_STATE_FOCUSED, TRUE);
  // Deprecated, yet the bridge still sends its "focus:" event, which screen readers hear, from here.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  atk_focus_tracker_notify(atk);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

void* AccessibilityServerRootCocoa::GetView() const
{
  return m_pFrame ? m_pFrame->GetNativeView() : nullptr;
}

AtkObject* AccessibilityServerRootCocoa::GetViewAccessible() const
{
  void* view = GetView();
  return view && GTK_IS_WIDGET(view) ? gtk_widget_get_accessible(GTK_WIDGET(view)) : nullptr;
}

Point AccessibilityServerRootCocoa::GetScreenOrigin()
{
  if (!m_pFrame)
    return Point(0, 0);
  void* view = GetView();
  GtkWidget* widget = view && GTK_IS_WIDGET(view) ? GTK_WIDGET(view) : nullptr;
  GtkWidget* toplevel = widget ? gtk_widget_get_toplevel(widget) : nullptr;
  GdkWindow* top = toplevel ? gtk_widget_get_window(toplevel) : nullptr;
  // Only a window placed on the root window hears its moves; an embedded one (its parent another
  // program's window) is asked every time.
  if (!top || gdk_window_get_parent(top) != gdk_screen_get_root_window(gdk_window_get_screen(top)))
    return m_pFrame->GetScreenOrigin();
  int topX = 0, topY = 0, viewX = 0, viewY = 0;
  gdk_window_get_position(top, &topX, &topY);
  gtk_widget_translate_coordinates(widget, toplevel, 0, 0, &viewX, &viewY);
  const Rect key(topX, viewX, topY, viewY);
  if (!m_bOriginKnown || !(key == m_originKey))
  {
    m_origin = m_pFrame->GetScreenOrigin();
    m_originKey = key;
    m_bOriginKnown = true;
  }
  return m_origin;
}

bool AccessibilityServerRootCocoa::ViewHasFocus() const
{
  void* view = GetView();
  return view && GTK_IS_WIDGET(view) && gtk_widget_is_focus(GTK_WIDGET(view));
}

std::string AccessibilityServerRootCocoa::GetDotGraph()
{
  char buffer[64];
  std::string out = "digraph accessibility {\n";
  const void* view = GetView();
  const std::string escaped = AccessibleNode::EscapeDot(m_pFrame ? AccessibleNode::ToUTF8(m_pFrame->GetName()) : std::string());
  std::snprintf(buffer, sizeof buffer, "\"%p\" [label=\"", view);
  out += buffer + escaped;
  std::snprintf(buffer, sizeof buffer, "\\n%p\"];\n", view);
  out += buffer;
  for (AccessibleNode* node : m_nodes)
  {
    node->AppendDotData(out);
    std::snprintf(buffer, sizeof buffer, "\"%p\" -> \"%p\";\n", view, static_cast<const void*>(node));
    out += buffer;
  }
  out += "}";
  return out;
}

} // namespace UI::Native


