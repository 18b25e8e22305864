#include "UI/Native/Accessibility/AccessibleStaticText.h"

#include "UI/Controls/MultiText.h"
#include "UI/Controls/Text.h"

namespace UI::Native {

AccessibleStaticText::AccessibleStaticText(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleNode(window, parent, root)
{
}

std::string AccessibleStaticText::GetTextValue()
{
  if (auto* text = dynamic_cast<Text*>(m_pWindow))
    return ToUTF8(text->GetText());
  // A text of many lines is read whole, as it was written, not as the width broke it.
  auto* lines = dynamic_cast<MultiText*>(m_pWindow);
  return lines ? ToUTF8(lines->GetText()) : std::string();
}

AccessibleShownText AccessibleStaticText::GetShownText()
{
  const auto screenRect = [this](Window* window) { return ShownRectOf(window); };
  if (auto* text = dynamic_cast<Text*>(m_pWindow))
    return AccessibleShownText::OfText(text, screenRect);
  // Read whole, but reviewed by the lines it is shown on.
  if (auto* lines = dynamic_cast<MultiText*>(m_pWindow))
    return AccessibleShownText::OfLines(lines, screenRect);
  return AccessibleShownText::OfString(std::string());
}

void AccessibleStaticText::AddStates(AtkStateSet* states)
{
  AccessibleNode::AddStates(states);
  atk_state_set_remove_state(states, ATK_STATE_FOCUSABLE);
}

} // namespace UI::Native
