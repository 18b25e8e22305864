#include "UI/Native/Accessibility/AccessibleVisibilityWatch.h"

#include "UI/Native/Accessibility/AccessibleNode.h"
#include "UI/Window.h"

namespace UI::Native {

AccessibleVisibilityWatch::AccessibleVisibilityWatch(AccessibleNode* node)
  : Object(String("AccessibleVisibilityWatch"))
  , m_pNode(node)
{
}

void AccessibleVisibilityWatch::OnVisibilityChanged(bool shown)
{
  Window* window = m_pNode->GetUIWindow();
  AtkObject* atk = m_pNode->GetAtk();
  if (!window || !atk)
    return;
  atk_object_notify_state_change(atk, ATK_STATE_VISIBLE, shown);
  atk_object_notify_state_change(atk, ATK_STATE_SHOWING, shown && window->IsVisibleUpTo(nullptr));
  if (AtkObject* parent = atk_object_get_parent(atk))
  {
    const gint index = shown ? atk_object_get_index_in_parent(atk) : -1;
    g_signal_emit_by_name(parent, shown ? "children-changed::add" : "children-changed::remove", index, atk);
  }
}

} // namespace UI::Native
