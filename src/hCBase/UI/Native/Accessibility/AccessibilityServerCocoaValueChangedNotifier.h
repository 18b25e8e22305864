#pragma once

#include "Util/Object.h"

namespace UI::Native {

class AccessibleNode;

// Hears a widget's change signal for one node and announces the node's new value. Being an Object, its
// connection dies with it, and the node deletes it when it is detached or goes.
class AccessibilityServerCocoaValueChangedNotifier : public Object
{
public:
  explicit AccessibilityServerCocoaValueChangedNotifier(AccessibleNode* node);

  void OnValueChanged();

private:
  AccessibleNode* m_pNode;
};

} // namespace UI::Native
