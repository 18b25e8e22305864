#pragma once

typedef struct _GtkWidget GtkWidget;

namespace UI {
namespace Native {

// The process's one menu bar, the stand-in for the application's main menu: the menus that a bar puts
// in it appear in one GtkMenuBar above the main host window's frame view.
class MainMenuBar
{
public:
  // Created on first use (one reference held for the whole process); null without a display.
  static GtkWidget* GetWidget();
  // Called after menus were added or removed and when a main host window activates: a bar that has
  // items and shows in no window is placed in the main host window.
  static void OnChanged();
  // The window that shows the bar: its frame view's toplevel. The window grows by the bar's height, so
  // the frame keeps its size. The bar leaves the window before the window is destroyed, so it and its
  // menus outlive it.
  static void PlaceIn(GtkWidget* frameView);
};

} // namespace Native
} // namespace UI
