#pragma once

#include "UI/ApplicationDelegate.h"

namespace UI::Native {

// The application delegate on GTK. Nothing on Linux asks a running application to open files, but
// the path is kept for the framework's own callers: paths that arrive before the main window exists
// wait for it and are delivered once it has registered (a scheduled delivery that finds no main window
// does not lose them). Menu commands from the application's own menu go to the main host window's menu bar
// by their tag; Quit asks the application first.
class HCApplicationDelegate : public ApplicationDelegate
{
public:
  HCApplicationDelegate();
  ~HCApplicationDelegate() override;

  void SetApplicationMainWindow(ApplicationMainWindow* mainWindow) override;
  void OpenFiles(const std::vector<String>& paths) override;
  void InvokeMenuHandler(int tag) override;
  void Quit() override;

  // False while the active window is modal: every native menu item is then disabled.
  static bool ValidateMenuItem();

private:
  void ScheduleDelivery();

  unsigned m_pendingDelivery = 0;
};

} // namespace UI::Native
