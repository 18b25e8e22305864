#pragma once

#include "Util/String.h"

namespace UI {
class Window;
}

namespace TestAutomation {

class RPCReply;

// A plug-in's main window as the automation bridge sees it: it gets console and automation commands
// before the application main window. Nothing in this system implements it.
class MainPluginWindow
{
public:
  virtual void ExecuteConsoleCommand(String command) = 0;
  virtual bool HandleAutomationCommand(String command, UI::Window* widget, RPCReply* reply) = 0;

protected:
  ~MainPluginWindow() = default;
};

} // namespace TestAutomation
