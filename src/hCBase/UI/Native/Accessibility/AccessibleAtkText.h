#pragma once

#include <glib.h>

namespace UI::Native {

// The text interfaces of the nodes' ATK objects: AtkText for every node with a text, read as it is
// shown; AtkEditableText for the controls that take text; AtkHypertext for a text that holds links.
class AccessibleAtkText
{
public:
  static void TextInit(gpointer iface, gpointer data);
  static void EditableTextInit(gpointer iface, gpointer data);
  static void HypertextInit(gpointer iface, gpointer data);
};

} // namespace UI::Native
