#include "UI/Native/Accessibility/AccessibleHyperlink.h"

#include "UI/Controls/Hyperlink.h"

namespace UI::Native {

AccessibleHyperlink::AccessibleHyperlink(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleNode(window, parent, root)
{
}

std::string AccessibleHyperlink::GetAtkName()
{
  auto* link = dynamic_cast<Hyperlink*>(m_pWindow);
  return link ? ToUTF8(link->GetText()) : std::string();
}

void AccessibleHyperlink::PerformAction(const char*)
{
  if (auto* link = dynamic_cast<Hyperlink*>(m_pWindow))
    link->Activate();
}

} // namespace UI::Native
