#pragma once

#include "Util/Object.h"

namespace UI::Native {

class AccessibleNode;

// Hears a window being shown or hidden and tells assistive technology that the node appeared in or
// left its exposed parent. Being an Object, its connection to the window ends when the node lets it go.
class AccessibleVisibilityWatch : public Object
{
public:
  explicit AccessibleVisibilityWatch(AccessibleNode* node);

  void OnVisibilityChanged(bool shown);

private:
  AccessibleNode* m_pNode;
};

} // namespace UI::Native
