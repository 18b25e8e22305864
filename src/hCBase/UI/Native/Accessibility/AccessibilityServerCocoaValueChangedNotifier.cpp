#include "UI/Native/Accessibility/AccessibilityServerCocoaValueChangedNotifier.h"

#include "UI/Native/Accessibility/AccessibleAtkObject.h"
#include "UI/Native/Accessibility/AccessibleNode.h"

namespace UI::Native {

AccessibilityServerCocoaValueChangedNotifier::AccessibilityServerCocoaValueChangedNotifier(AccessibleNode* node)
  : Object(String(node->GetDescriptionText().c_str()))
  , m_pNode(node)
{
}

void AccessibilityServerCocoaValueChangedNotifier::OnValueChanged()
{
  AccessibleAtkObject::PostValueChanged(m_pNode);
}

} // namespace UI::Native
