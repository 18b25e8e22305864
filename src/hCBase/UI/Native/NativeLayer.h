#pragma once

namespace UI::Native {

// Puts the GTK layer in place of the framework's stand-ins: the platform services object, the cursors,
// the display lister, the drawing hooks and the application delegate. Main thread, after the toolkit
// has started (Platform::StartToolkit); without a display the framework keeps its stand-ins.
class NativeLayer
{
public:
  // True when the layer is (now) installed.
  static bool Install();
  // Puts the application's menu in the menu bar; Install does so when the application already exists.
  // Installed again, the old items go.
  static void InstallApplicationMenu();
  // Puts the stand-ins back (tests that switch between the layer and a fake).
  static void Uninstall();
  static bool IsInstalled();
};

} // namespace UI::Native
