/*
 * Sets up and tears down what the process needs around its main loop: toolkit, menu, libxml2,
 * preferences and the shared code token. The constructor publishes the object in s_pInstance once
 * these exist, and Run then hands control to Platform::MainLoop. Choosing Quit goes to the
 * delegate if there is one, else through QueryQuit to QuitAll.
 */
#include "UI/Application.h"

#include "Platform/MainLoop.h"
#include "Platform/Toolkit.h"
#include "TestAutomation/TestAutomation.h"
#include "UI/ApplicationDelegate.h"
#include "UI/ApplicationUICodeToken.h"
#include "Util/Clipboard.h"
#include "Util/ConfigFile.h"

#include <libxml/parser.h>

Application* Application::s_pInstance = nullptr;

Application::Application(const String& makerName, const String& appName,
                         const checked_value<String>& preferenceDomain)
  : Object("Application")
  , m_uiThread(pthread_self())
  , m_sAppName(appName)
{
  // Reads m_sAppName for the menu titles, so the name has to be set in the initializer list.
  InitCocoa();
  m_uiThread = pthread_self();
  m_pUICodeToken.reset(new ApplicationUICodeToken());
  xmlInitParser();
  // Maker "Maker" and name "MyApp" give "com.maker.myapp"; a valid but empty domain is still taken
  // as given.
  if (preferenceDomain.IsValid())
    m_sPreferenceDomain = preferenceDomain.GetValue();
  else
    m_sPreferenceDomain = String("com.%1.%2").Arg(makerName.ToLower()).Arg(appName.ToLower());
  m_pConfigFile.reset(new Util::ConfigFile(m_sPreferenceDomain));
  s_pInstance = this;
  TestAutomation::Start(String("APP:%1").Arg(appName));
}

Application::~Application()
{
  // What this process copied must outlive it on the desktop's clipboard (a crash ID, for one).
  Util::Clipboard::StoreBeforeExit();
  DrainAutoreleasePool();
  // Releases libxml2's process-wide state, so no XML may be parsed after this.
  xmlCleanupParser();
  // A later Application may have replaced the pointer; then it stays.
  if (s_pInstance == this)
    s_pInstance = nullptr;
  m_pUICodeToken.reset();
  m_pConfigFile.reset();
}

int Application::Run()
{
  // The thread that runs the loop becomes the UI thread, even if another one constructed the
  // object.
  m_uiThread = pthread_self();
  DrainAutoreleasePool();
  Platform::MainLoop::Run();
  return 0;
}

void Application::Quit()
{
  Platform::MainLoop::Quit();
}

void Application::QuitAll()
{
  Platform::MainLoop::QuitAll();
}

bool Application::QueryQuit()
{
  // Cleared first, so a veto from an earlier request cannot refuse this one; with no slots
  // connected the answer is true.
  m_bQuitVetoed = false;
  m_quitRequested.Emit();
  return !m_bQuitVetoed;
}

boost::shared_ptr<UI::CanvasUICodeToken> Application::GetUICodeToken() const
{
  return m_pUICodeToken;
}

void Application::DrainAutoreleasePool() {}

void Application::ReplaceAppNameInMenu(std::vector<ApplicationMenuItem>& items, const String& appName)
{
  for (ApplicationMenuItem& item : items)
  {
    item.m_title = item.m_title.Replace("APPNAME", appName);
    if (item.HasSubmenu())
      ReplaceAppNameInMenu(item.m_submenu, appName);
  }
}

void Application::LoadCocoaForPlugin()
{
  Platform::StartToolkit();
}

std::vector<ApplicationMenuItem> Application::BuildDefaultMainMenu()
{
  ApplicationMenuItem quit;
  quit.m_title = "Quit APPNAME";
  quit.m_keyEquivalent = 'q';
  quit.m_uKeyEquivalentModifiers = ApplicationMenuItem::kModifierCommand;
  quit.m_bWorksWhenModal = true;
  // The application delegate's quit; without a delegate the same steps: ask, then leave every loop when
  // nobody objects.
  quit.m_fnAction = [] {
    // Both objects are looked up when the item is chosen, not when the menu is built, so copies of
    // the item hold no stale pointer.
    if (UI::Native::ApplicationDelegate* applicationDelegate = UI::Native::GetApplicationDelegate())
    {
      applicationDelegate->Quit();
      return;
    }
    Application* application = Application::s_pInstance;
    if (application && application->QueryQuit())
      application->QuitAll();
  };

  ApplicationMenuItem appMenu;
  appMenu.m_title = "APPNAME";
  appMenu.m_submenu.push_back(quit);
  return { appMenu };
}

void Application::InitCocoa()
{
  Platform::StartToolkit();
  m_mainMenu = BuildDefaultMainMenu();
  // The bundle name here is the application's name.
  if (!m_sAppName.IsEmpty())
    ReplaceAppNameInMenu(m_mainMenu, m_sAppName);
}
