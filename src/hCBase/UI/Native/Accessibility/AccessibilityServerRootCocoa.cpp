#include "UI/Native/Accessibility/AccessibilityServerRootCocoa.h"

#include "UI/Controls/ListBox.h"
#include "UI/Frame.h"
#include "UI/Native/Accessibility/AccessibleNode.h"
#include "UI/Native/Accessibility/AccessibleNodeFactory.h"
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
}

const std::vector<AccessibleNode*>& AccessibilityServerRootCocoa::GetChildren()
{
  if (!m_bBuilt && m_pFrame)
  {
    m_bBuilt = true;
    for (Window* window : m_pFrame->GetWindows())
    {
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
  AtkObject* view = m_pFrame ? GetViewAccessible() : nullptr;
  for (AtkObject* atk : dropped)
  {
    atk_object_notify_state_change(atk, ATK_STATE_DEFUNCT, TRUE);
    if (view)
      g_signal_emit_by_name(view, "children-changed::remove", -1, atk);
  }
  // A nested element may be the one assistive technology has focused (a field inside a panel): it
  // must hear that it is gone as much as the top-level ones.
  for (AtkObject* atk : released)
    atk_object_notify_state_change(atk, ATK_STATE_DEFUNCT, TRUE);
  for (AtkObject* atk : dropped)
    g_object_unref(atk);
  for (AtkObject* atk : released)
    g_object_unref(atk);
  if (view && !dropped.empty())
  {
    int index = 0;
    for (AccessibleNode* node : GetExposedChildren())
      g_signal_emit_by_name(view, "children-changed::add", index++, node->GetAtk());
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
  return found && !found->IsIgnored() ? found : nullptr;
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
  atk_focus_tracker_notify(atk);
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
