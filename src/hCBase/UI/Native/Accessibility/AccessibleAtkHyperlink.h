#pragma once

#include <atk/atk.h>

namespace UI::Native {

// The hyperlink of a link's ATK object: the address the link opens, and the characters its words take
// in the text that holds it. It follows the object while that lives and answers as an invalid link after.
class AccessibleAtkHyperlink
{
public:
  // A new hyperlink for the object (the caller's reference).
  static AtkHyperlink* New(AtkObject* link);
  // AtkHyperlinkImpl of a link's ATK object.
  static void ImplInit(gpointer iface, gpointer data);
};

} // namespace UI::Native
