#pragma once

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkAccelGroup GtkAccelGroup;

namespace UI {
namespace Native {

// The one accelerator group of the process: the menu bar's shortcuts and the application menu's live
// in it, and it is attached to every window of ours, so a shortcut works whichever window is active.
class MenuAccelerators
{
public:
  // Created on first use; null without a display.
  static GtkAccelGroup* GetGroup();
  // Attaches the group to a toplevel window (once per window). Every toplevel window that maps after the
  // group exists gets it by itself.
  static void AttachTo(GtkWidget* window);
  // Lets the menu item answer the key; replaces the item's previous key.
  static void Add(GtkWidget* item, unsigned int keyval, unsigned int modifiers);
  // Takes the item's key out of the group, when it has one.
  static void Remove(GtkWidget* item);
};

} // namespace Native
} // namespace UI
