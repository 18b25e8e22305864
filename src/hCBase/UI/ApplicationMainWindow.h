#pragma once

#include "UI/HostWindow.h"
#include "UI/Window.h"
#include "Util/Rect.h"
#include "Util/Signal.h"
#include "Util/String.h"

#include <vector>

namespace UI {

// Base of an application's main window: the top-level window that fills the frame of the application's
// main host window. It registers with the application delegate (files opened through the application
// reach m_filesOpened), starts the host window's idle timer and answers the automation commands that
// read and write the application's preferences.
class ApplicationMainWindow : public Window
{
public:
  ApplicationMainWindow(Canvas* canvas, Native::HostWindow* host);
  virtual ~ApplicationMainWindow();

  void RegisterWithDelegate();
  void UnregisterFromDelegate();
  void StartIdleTimer(int intervalMs);
  Native::HostWindow* GetHostWindow() const { return m_pHostWindow; }

  static void CreateMainHostWindow(Native::HostWindow* host, Canvas* canvas, const String& name,
                                   const Rect& clientRect, bool maximized, const String& title, bool flag,
                                   const Native::HostWindowStyle& style, bool keepSize, bool hidden);

  bool HandleAutomationCommand(const String& command, Window* widget, TestAutomation::RPCReply& reply);

  // --- virtual operations added after the window's ------------------------------------------------
  virtual bool OnAutomationCommand(const String& command, Window* widget, TestAutomation::RPCReply& reply);
  virtual void ExecuteConsoleCommand(const String& command);

  Signal<const std::vector<String>&> m_filesOpened;
  Native::HostWindow* m_pHostWindow;
};

} // namespace UI
