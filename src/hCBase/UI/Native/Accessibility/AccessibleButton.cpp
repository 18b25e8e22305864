/*
 * Gives button windows their ATK states, name and click action. The control's type is found by
 * dynamic casts on the node's window at each call, so a null or unrelated window simply adds
 * nothing, and the checkable part is left to two virtual questions that subclasses answer.
 */
#include "UI/Native/Accessibility/AccessibleButton.h"

#include "UI/Controls/Button.h"
#include "UI/Controls/CheckBox.h"
#include "UI/Controls/OnOffButton.h"
#include "UI/Controls/PushButton.h"
#include "UI/Controls/RadioButton.h"

namespace UI::Native {

AccessibleButton::AccessibleButton(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleNode(window, parent, root)
{
}

void AccessibleButton::AddStates(AtkStateSet* states)
{
  AccessibleNode::AddStates(states);
  auto* button = dynamic_cast<Button*>(m_pWindow);
  if (button && button->m_bDefault)
    atk_state_set_add_state(states, ATK_STATE_DEFAULT);
  // The checked state is reported only together with the checkable one.
  if (!m_pWindow || !IsCheckable())
    return;
  atk_state_set_add_state(states, ATK_STATE_CHECKABLE);
  if (IsChecked())
    atk_state_set_add_state(states, ATK_STATE_CHECKED);
}

// The words the button shows: on its face, else beside it. A button that shows none (a picture) is
// named by its prompt, if any.
std::string AccessibleButton::GetAtkName()
{
  String words;
  // The label is used only when the caption is empty: no caption and the label "Save" give "Save".
  if (auto* push = dynamic_cast<PushButton*>(m_pWindow))
    words = push->GetCaptionText().IsEmpty() ? push->GetLabelText() : push->GetCaptionText();
  else if (auto* check = dynamic_cast<CheckBox*>(m_pWindow))
    words = check->GetLabelText();
  else if (auto* radio = dynamic_cast<RadioButton*>(m_pWindow))
    words = radio->GetLabelText();
  else if (auto* onOff = dynamic_cast<OnOffButton*>(m_pWindow))
    words = onOff->GetCaption();
  const std::string shown = ToUTF8(words);
  return shown.empty() ? AccessibleNode::GetAtkName() : shown;
}

// The action name is ignored, as a button offers just one action.
void AccessibleButton::PerformAction(const char*)
{
  if (auto* button = dynamic_cast<Button*>(m_pWindow))
    button->PerformClick();
}

} // namespace UI::Native
