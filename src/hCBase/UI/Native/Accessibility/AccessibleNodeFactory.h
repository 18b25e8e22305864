#pragma once

#include <functional>

namespace UI {

class Window;

namespace Native {

class AccessibleNode;
class AccessibilityServerRootCocoa;

// Makes the accessible node of a window, with its ATK object holding one reference for the caller.
// Node factories registered by our own libraries are asked first, in order of registration; the first
// node one makes is used, else the window's type chooses among the built-in nodes.
class AccessibleNodeFactory
{
public:
  typedef std::function<AccessibleNode*(Window*, AccessibleNode*, AccessibilityServerRootCocoa*)> Custom;

  static AccessibleNode* Create(Window* window, AccessibleNode* parent, AccessibilityServerRootCocoa* root);
  // A piece of a sentence after its first: read in the first piece's node, it has no node of its own
  // among its parent's children.
  static bool IsLaterPieceOfSentence(Window* window);
  static void Register(Custom factory);
  static void ClearRegistered();
};

} // namespace Native
} // namespace UI
