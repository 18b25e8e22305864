#pragma once

#include "Util/String.h"

#include <vector>

namespace UI {

class ApplicationMainWindow;

namespace Native {

// The application's delegate: files the desktop asks the application to open go to the registered main
// window (or wait for it), menu actions go to the main host window's menu bar, and Quit asks the
// application first. The native layer makes the process-wide one; the files part needs no window system.
class ApplicationDelegate
{
public:
  virtual ~ApplicationDelegate();

  virtual void SetApplicationMainWindow(ApplicationMainWindow* mainWindow);
  virtual ApplicationMainWindow* GetApplicationMainWindow() const { return m_pMainWindow; }

  // With a main window the paths are emitted through its m_filesOpened; without one they are kept until
  // DealWithPendingOpenedFiles.
  virtual void OpenFiles(const std::vector<String>& paths);
  virtual void DealWithPendingOpenedFiles();
  const std::vector<String>& GetPendingOpenedPaths() const { return m_pendingOpenedPaths; }

  // The action of a menu item by its tag; the native layer routes it to the main host window's menu.
  virtual void InvokeMenuHandler(int tag) = 0;
  // The Quit command: Application::QueryQuit, then Application::Quit when nobody refused.
  virtual void Quit() = 0;

protected:
  ApplicationMainWindow* m_pMainWindow = nullptr;
  std::vector<String> m_pendingOpenedPaths;
};

// The delegate of the process; null when there is none. The caller keeps ownership.
ApplicationDelegate* GetApplicationDelegate();
void SetApplicationDelegate(ApplicationDelegate* applicationDelegate);

} // namespace Native
} // namespace UI
