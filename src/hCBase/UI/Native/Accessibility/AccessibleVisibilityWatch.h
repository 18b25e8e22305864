#pragma once

#include "Util/Object.h"

namespace UI {

class Window;

namespace Native {

class AccessibleNode;

// Hears a window that a node shows being shown or hidden, and hands it to the node, which tells
// assistive technology what changed. Being an Object, its connection to the window ends when the node
// lets it go.
class AccessibleVisibilityWatch : public Object
{
public:
  AccessibleVisibilityWatch(AccessibleNode* node, Window* window);

  void OnVisibilityChanged(bool shown);

private:
  AccessibleNode* m_pNode;
  Window* m_pWindow;
};

} // namespace Native
} // namespace UI
