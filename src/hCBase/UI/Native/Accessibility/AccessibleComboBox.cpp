/*
 * Presents a combo box to ATK as a named element whose text value is the chosen item. The
 * constructor hooks a notifier to the box's user-change signal, and the other methods read the
 * live control at each call, so nothing about the selection is cached here.
 */
#include "UI/Native/Accessibility/AccessibleComboBox.h"

#include "UI/Controls/ComboBox.h"
#include "UI/Native/Accessibility/AccessibilityServerCocoaValueChangedNotifier.h"

namespace UI::Native {

AccessibleComboBox::AccessibleComboBox(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleNode(window, parent, root)
{
  // The notifier must exist before the connection below, which takes its raw pointer.
  m_pValueChangedNotifier.reset(new AccessibilityServerCocoaValueChangedNotifier(this));
  if (auto* combo = dynamic_cast<ComboBox*>(window))
    combo->m_userChanged.Connect(m_pValueChangedNotifier.get(), &AccessibilityServerCocoaValueChangedNotifier::OnValueChanged);
}

// The label the user reads beside the box names it; without one, a prompt that labels it; without
// either, the chosen item it shows.
std::string AccessibleComboBox::GetAtkName()
{
  auto* combo = dynamic_cast<ComboBox*>(m_pWindow);
  if (!combo)
    return std::string();
  const std::string label = ToUTF8(combo->GetLabelText());
  if (!label.empty())
    return label;
  const std::string prompt = AccessibleNode::GetAtkName();
  const checked_value<unsigned int>& selection = combo->GetSelection();
  // The index is checked against the item count before it is used: with 3 items, a selection of 3
  // is out of range and the empty prompt is returned.
  if (!prompt.empty() || !selection.IsValid() || selection.GetValue() >= combo->GetItemCount())
    return prompt;
  return ToUTF8(combo->GetItemTexts()[selection.GetValue()]);
}

void AccessibleComboBox::AddStates(AtkStateSet* states)
{
  AccessibleNode::AddStates(states);
  // A box without items offers nothing to choose.
  auto* combo = dynamic_cast<ComboBox*>(m_pWindow);
  // This has to follow the base call, which may have added the states removed here.
  if (combo && combo->GetItemCount() == 0)
  {
    atk_state_set_remove_state(states, ATK_STATE_ENABLED);
    atk_state_set_remove_state(states, ATK_STATE_SENSITIVE);
  }
}

// Without a usable selection the value is a fixed phrase, while the name stays empty in that case.
std::string AccessibleComboBox::GetTextValue()
{
  auto* combo = dynamic_cast<ComboBox*>(m_pWindow);
  if (!combo)
    return std::string();
  const checked_value<unsigned int>& selection = combo->GetSelection();
  if (!selection.IsValid() || selection.GetValue() >= combo->GetItemCount())
    return "No selection";
  return ToUTF8(combo->GetItemTexts()[selection.GetValue()]);
}

bool AccessibleComboBox::CanAct()
{
  auto* combo = dynamic_cast<ComboBox*>(m_pWindow);
  return combo && combo->GetItemCount() > 0 && AccessibleNode::CanAct();
}

// Both action names lead to the same press, so the name is not looked at.
void AccessibleComboBox::PerformAction(const char*)
{
  if (auto* combo = dynamic_cast<ComboBox*>(m_pWindow))
    combo->AccessibilityPress();
}

} // namespace UI::Native
