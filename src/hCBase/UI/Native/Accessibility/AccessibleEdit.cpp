/*
 * Exposes an edit field's text, its editable and line-mode states, and an action that opens the
 * inline editor. The constructor wires the field's text-changed signal to a notifier held by the
 * node, while the methods look the field up from the window at each call. When that lookup fails
 * they give the base states, an empty text or no action.
 */
#include "UI/Native/Accessibility/AccessibleEdit.h"

#include "UI/Controls/Edit.h"
#include "UI/Native/Accessibility/AccessibilityServerCocoaValueChangedNotifier.h"

namespace UI::Native {

AccessibleEdit::AccessibleEdit(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleNode(window, parent, root)
{
  m_pValueChangedNotifier.reset(new AccessibilityServerCocoaValueChangedNotifier(this));
  if (auto* edit = dynamic_cast<Edit*>(window))
    edit->m_textChanged.Connect(m_pValueChangedNotifier.get(), &AccessibilityServerCocoaValueChangedNotifier::OnValueChanged);
}

void AccessibleEdit::AddStates(AtkStateSet* states)
{
  AccessibleNode::AddStates(states);
  if (auto* edit = dynamic_cast<Edit*>(m_pWindow))
  {
    atk_state_set_add_state(states, ATK_STATE_EDITABLE);
    atk_state_set_add_state(states, edit->m_bMultiLine ? ATK_STATE_MULTI_LINE : ATK_STATE_SINGLE_LINE);
  }
}

std::string AccessibleEdit::GetTextValue()
{
  auto* edit = dynamic_cast<Edit*>(m_pWindow);
  return edit ? ToUTF8(edit->GetText()) : std::string();
}

void AccessibleEdit::PerformAction(const char*)
{
  auto* edit = dynamic_cast<Edit*>(m_pWindow);
  // A field already being edited is left alone, so a second press does not start the editor again.
  if (edit && !edit->m_bEditing)
    edit->EditInPlace();
}

} // namespace UI::Native
