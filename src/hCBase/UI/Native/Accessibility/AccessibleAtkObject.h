#pragma once

#include "Util/Point.h"

#include <atk/atk.h>

namespace UI::Native {

class AccessibleNode;

// The ATK side of the accessible nodes: one GObject type per set of interfaces a node answers, each
// instance owning its node. Every entry from assistive technology holds the canvas's code token and
// answers a detached node as a defunct element, without reaching a window.
class AccessibleAtkObject
{
public:
  // Makes the node's ATK object (one reference, the caller's) and hands the node to it.
  static void Attach(AccessibleNode* node);
  // The node of an ATK object of ours, or null for any other object.
  static AccessibleNode* GetNode(AtkObject* atk);
  // Announces a node's new value: its text replaced, and its value property.
  static void PostValueChanged(AccessibleNode* node);
  // Announces that a text's words changed: its text replaced, and its name.
  static void PostTextChanged(AccessibleNode* node);
  // The hyperlink of a link's ATK object, made when first asked for and kept with the object.
  static AtkHyperlink* GetHyperlink(AtkObject* atk);
  // Where coordinates of a kind are counted from, on the screen, for a node.
  static Point GetCoordOrigin(AccessibleNode* node, AtkCoordType type);
};

} // namespace UI::Native
