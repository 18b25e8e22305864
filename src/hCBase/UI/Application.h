#pragma once

#include "UI/ApplicationMenuItem.h"
#include "Util/CheckedValue.h"
#include "Util/Object.h"
#include "Util/Signal.h"
#include "Util/String.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <pthread.h>
#include <vector>

namespace Util {
class ConfigFile;
}

namespace UI {
class CanvasUICodeToken;
}

// The one application object of the process: starts the toolkit, builds the application menu, opens
// the application's preference domain, owns the user-interface code token every canvas shares, and runs
// and leaves the main loop. Without a display it still works: Run then runs a plain GLib loop.
class Application : public Object
{
public:
  // The preference domain is the given one unchanged, else "com.<maker>.<application>" lower-cased.
  Application(const String& makerName, const String& appName,
              const checked_value<String>& preferenceDomain = checked_value<String>());
  ~Application() override;

  // Runs the main loop until Quit; may be entered again after it returned, and nested. Returns 0.
  int Run();
  // Ends the innermost running loop after the current event. Called while no loop runs, it makes the
  // next Run return at once.
  void Quit();
  // Ends the main loop and every loop running inside it: the application's end, whatever runs then.
  void QuitAll();
  // Asks every slot of m_quitRequested; true when none vetoed (VetoQuit).
  bool QueryQuit();
  // For slots of m_quitRequested: refuse the quit being asked for.
  void VetoQuit() { m_bQuitVetoed = true; }

  void SetMainHostView(void* view) { m_pMainHostView = view; }
  void* GetMainHostView() const { return m_pMainHostView; }

  boost::shared_ptr<UI::CanvasUICodeToken> GetUICodeToken() const;
  Util::ConfigFile* GetConfigFile() const { return m_pConfigFile.get(); }
  const String& GetPreferenceDomain() const { return m_sPreferenceDomain; }
  pthread_t GetUIThread() const { return m_uiThread; }

  // The application menu: "APPNAME" holding "Quit APPNAME" (Command+Q), with the application's name
  // filled in.
  std::vector<ApplicationMenuItem>& GetMainMenu() { return m_mainMenu; }

  // There is no autorelease pool on this platform; kept so that callers need no platform test.
  void DrainAutoreleasePool();

  // Replaces every "APPNAME" in the titles of the items and of their submenus, depth first.
  static void ReplaceAppNameInMenu(std::vector<ApplicationMenuItem>& items, const String& appName);

  // For code running inside a host that did not start the toolkit: starts it. Touches no Application.
  static void LoadCocoaForPlugin();

  // The menu model the application starts with, titles still holding "APPNAME".
  static std::vector<ApplicationMenuItem> BuildDefaultMainMenu();

  Signal<> m_quitRequested;

  static Application* s_pInstance;

private:
  // Starts the toolkit (X11 backend) and builds the application menu.
  void InitCocoa();

  pthread_t m_uiThread;
  std::unique_ptr<Util::ConfigFile> m_pConfigFile;
  bool m_bQuitVetoed = false;
  void* m_pAutoreleasePool = nullptr;
  void* m_pMainHostView = nullptr;
  boost::shared_ptr<UI::CanvasUICodeToken> m_pUICodeToken;
  String m_sAppName;
  String m_sPreferenceDomain;
  std::vector<ApplicationMenuItem> m_mainMenu;
};
