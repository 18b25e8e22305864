#pragma once

namespace UI::Native {

struct HostWindowStyle;

// The window-class kind of a style: the panel class for borderless and utility windows.
enum class WindowKind
{
  Normal,
  Utility,
  Borderless
};

// What a host window style means for its GtkWindow, worked out once from the eight flags: the Mac style
// mask the rest of the framework knows, the GTK window traits, and the Motif hints that tell the window
// manager which buttons and functions to offer (set after GTK's realize, which writes its own).
struct WindowTraits
{
  WindowKind kind = WindowKind::Normal;
  unsigned styleMask = 0;
  bool bDecorated = true;
  int typeHint = 0;       // GdkWindowTypeHint
  bool bKeepAbove = false;
  bool bAcceptFocus = true;
  bool bResizable = true; // GTK's resizable: the style's resizable flag alone
  unsigned motifFunctions = 0;
  unsigned motifDecorations = 0;

  static WindowTraits FromStyle(const HostWindowStyle& style);
};

// Motif function and decoration bits (_MOTIF_WM_HINTS), as GDK numbers them.
constexpr unsigned kMotifFunctionResize = 2;
constexpr unsigned kMotifFunctionMove = 4;
constexpr unsigned kMotifFunctionMinimize = 8;
constexpr unsigned kMotifFunctionMaximize = 16;
constexpr unsigned kMotifFunctionClose = 32;
constexpr unsigned kMotifDecorationAll = 1;
constexpr unsigned kMotifDecorationBorder = 2;
constexpr unsigned kMotifDecorationTitle = 8;

} // namespace UI::Native
