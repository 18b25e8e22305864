#include "UI/Native/Accessibility/AccessibleStaticText.h"

#include "UI/Controls/Text.h"

namespace UI::Native {

AccessibleStaticText::AccessibleStaticText(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleNode(window, parent, root)
{
}

std::string AccessibleStaticText::GetTextValue()
{
  auto* text = dynamic_cast<Text*>(m_pWindow);
  return text ? ToUTF8(text->GetText()) : std::string();
}

} // namespace UI::Native
