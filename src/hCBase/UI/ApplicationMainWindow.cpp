/*
 * Ties the main window to the process-wide delegate and to test automation for as long as it
 * lives, and prepares the native host window it sits in. Automation commands arrive as text split
 * at '|': the two preference commands are answered here from the application's config file, and
 * the others go to the virtual OnAutomationCommand.
 */
#include "UI/ApplicationMainWindow.h"

#include "TestAutomation/RPCReply.h"
#include "TestAutomation/TestAutomation.h"
#include "UI/Application.h"
#include "UI/ApplicationDelegate.h"
#include "UI/Canvas.h"
#include "UI/Frame.h"
#include "UI/PlatformSupport.h"
#include "Util/ConfigFile.h"

namespace UI {

ApplicationMainWindow::ApplicationMainWindow(Canvas* canvas, Native::HostWindow* host)
  : Window(host ? host->GetFrame() : nullptr, nullptr,
           String("%1 Main Window").Arg(canvas ? canvas->GetName() : String("")))
  , m_pHostWindow(host)
{
  // Has an effect only if a delegate is already set; one installed later does not learn of this
  // window until RegisterWithDelegate is called again.
  RegisterWithDelegate();
  TestAutomation::SetApplicationMainWindow(this);
}

ApplicationMainWindow::~ApplicationMainWindow()
{
  UnregisterFromDelegate();
  TestAutomation::SetApplicationMainWindow(nullptr);
}

void ApplicationMainWindow::RegisterWithDelegate()
{
  if (Native::ApplicationDelegate* applicationDelegate = Native::GetApplicationDelegate())
    applicationDelegate->SetApplicationMainWindow(this);
}

void ApplicationMainWindow::UnregisterFromDelegate()
{
  // The delegate is detached altogether, not only this window.
  if (Native::ApplicationDelegate* applicationDelegate = Native::GetApplicationDelegate())
  {
    // Another main window may have registered since, and its entry must not be cleared by this
    // one.
    if (applicationDelegate->GetApplicationMainWindow() == this)
      applicationDelegate->SetApplicationMainWindow(nullptr);
  }
  Native::SetApplicationDelegate(nullptr);
}

void ApplicationMainWindow::StartIdleTimer(int intervalMs)
{
  if (m_pHostWindow)
    m_pHostWindow->StartIdleTimer(intervalMs);
  if (m_pFrame)
    m_pFrame->SetDrawingEnabled(true);
}

void ApplicationMainWindow::CreateMainHostWindow(Native::HostWindow* host, Canvas* canvas, const String&,
                                                 const Rect& clientRect, bool maximized, const String& title,
                                                 bool flag, const Native::HostWindowStyle& style, bool keepSize,
                                                 bool hidden)
{
  if (!host)
    return;
  // The caller gives the content area, while the host is created from the outer frame, so the
  // rectangle is converted first.
  const Rect frameRect = Native::GetFrameRectForContentRect(clientRect, flag, style, title);
  host->CreateWithSavedGeometry(nullptr, nullptr, title, frameRect, maximized, false, style, keepSize, true);
  // The native view is read only after the host has been created, and is published before the
  // window is shown.
  if (Application::s_pInstance)
    Application::s_pInstance->SetMainHostView(host->GetNativeView());
  if (!hidden)
    host->Show(true);
  if (canvas)
  {
    canvas->m_pMainFrame = host->GetFrame();
    canvas->m_pKeyFallbackFrame = host->GetFrame();
  }
}

bool ApplicationMainWindow::HandleAutomationCommand(const String& command, Window* widget,
                                                    TestAutomation::RPCReply& reply)
{
  std::vector<String> pieces;
  command.Split('|', pieces);
  if (pieces.empty())
    return false;
  // Without an Application there is no config file, and both preference commands then return false
  // without reaching OnAutomationCommand.
  Util::ConfigFile* config = Application::s_pInstance ? Application::s_pInstance->GetConfigFile() : nullptr;
  if (pieces[0] == "SetConfigFileProperty")
  {
    // A command without its key and value touches no preference and is not handled.
    if (pieces.size() < 3 || !config)
      return false;
    // "SetConfigFileProperty|Volume|7" splits into three pieces and stores "7" under "Volume".
    config->SetString(pieces[1], pieces[2]);
    return true;
  }
  if (pieces[0] == "GetConfigFileProperty")
  {
    if (pieces.size() < 2 || !config)
      return false;
    // The empty string is passed as the default for an absent key, and a null String is sent as ""
    // too, so the reply gets a real C string.
    const String value = config->GetString(pieces[1], String(""));
    reply.SetString(value.IsNull() ? "" : value.c_str(), "value");
    return true;
  }
  // Derived windows receive the whole command, not the pieces, and must split it themselves.
  return OnAutomationCommand(command, widget, reply);
}

bool ApplicationMainWindow::OnAutomationCommand(const String&, Window*, TestAutomation::RPCReply&)
{
  return false;
}

void ApplicationMainWindow::ExecuteConsoleCommand(const String&) {}

} // namespace UI
