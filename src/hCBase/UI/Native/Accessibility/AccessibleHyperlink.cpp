/*
 * Reads a link's words and address from its window at each request and opens it through the link's
 * own Activate. When the parent is a sentence, that sentence supplies the span and the interfaces
 * gain kNoComponent; otherwise the link measures its own words.
 */
#include "UI/Native/Accessibility/AccessibleHyperlink.h"

#include "UI/Controls/Hyperlink.h"
#include "UI/Native/Accessibility/AccessibleSentence.h"

#include <glib.h>

namespace UI::Native {

AccessibleHyperlink::AccessibleHyperlink(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root)
  : AccessibleNode(window, parent, root)
{
}

unsigned AccessibleHyperlink::GetInterfaces() const
{
  const unsigned interfaces = kAction | kHyperlink;
  return dynamic_cast<AccessibleSentence*>(m_pParent) ? interfaces | kNoComponent : interfaces;
}

std::string AccessibleHyperlink::GetAtkName()
{
  auto* link = dynamic_cast<Hyperlink*>(m_pWindow);
  return link ? ToUTF8(link->GetText()) : std::string();
}

std::string AccessibleHyperlink::GetUri()
{
  auto* link = dynamic_cast<Hyperlink*>(m_pWindow);
  return link ? ToUTF8(link->m_url) : std::string();
}

std::pair<int, int> AccessibleHyperlink::GetSpan()
{
  if (auto* sentence = dynamic_cast<AccessibleSentence*>(m_pParent))
    return sentence->GetLinkSpan(this);
  // Counted in UTF-8 characters, not bytes: the five-byte text "café" gives {0, 4}.
  return {0, static_cast<int>(g_utf8_strlen(GetAtkName().c_str(), -1))};
}

void AccessibleHyperlink::PerformAction(const char*)
{
  if (auto* link = dynamic_cast<Hyperlink*>(m_pWindow))
    link->Activate();
}

} // namespace UI::Native
