#pragma once

#include "Util/String.h"

#include <list>

namespace UI {
class ApplicationMainWindow;
class Canvas;
class Window;
} // namespace UI

namespace TestAutomation {

class MainPluginWindow;
class RPCReply;
class RPCRequest;
class RPCServer;

// The bridge to the loadable automation library: loads it, makes and starts its server, registers the
// request handlers and forwards the records. It exists only while the bridge runs; the library, the
// server and the registered windows are process-wide and outlive it (a later core finds the server).
class TestAutomationCore
{
public:
  // Shows a message box with no parent window: caption and text. The native layer installs one; without
  // it nothing is shown.
  typedef void (*MessageBoxFunction)(const String& caption, const String& text);

  // The lowest of the ports tried, and how many follow it.
  static constexpr int kFirstPort = 54321;
  static constexpr int kPortCount = 5;
  static constexpr unsigned int kRequiredVersion = 4;
  // The first library version whose server tells why it could not start.
  static constexpr unsigned int kStartErrorVersion = 5;

  bool Initialize(const String& serverName);
  void RegisterRequestHandlers();
  void Shutdown();
  void ProcessRequests();
  bool CheckState(RPCReply* reply);
  bool SendWidgetCommand(const String& command, UI::Window* widget, RPCReply* reply);

  void SetCanvas(UI::Canvas* canvas);
  void SetApplicationMainWindow(UI::ApplicationMainWindow* window);
  void SetMainPluginWindow(MainPluginWindow* window);

  // Widget lookup by a path of names separated by "|".
  UI::Window* FindWidget(const String& path, UI::Canvas* canvas, RPCReply* reply);
  UI::Window* FindChildWidget(std::list<String>& parts, UI::Window* window);
  void FillWidgetInfo(UI::Window* window, RPCReply* reply);
  // The "hierarchy" text of a window: its name, its ancestors' names and its frame's name.
  static String GetHierarchy(UI::Window* window);

  // Records go to the server only while one exists.
  void RecordEvent(const char* name, const char* detail, int value);
  void RecordDialog(const char* title, const char* message);
  void NotifyWindowEvent(const char* title, const char* objectName, const char* event);
  void ReportTextValue(const char* text, unsigned int value);

  static void SetMessageBoxFunction(MessageBoxFunction function);
  // The library's path: the environment's choice, else the one the build was configured with.
  static String GetLibraryPath();
  // The server made by the library, or null.
  static RPCServer* GetServer();
  // Unloads the library and deletes the server as at process exit, for tests that load several.
  static void ResetForTesting();

  // The request handlers, in the order they are registered.
  static void OnAppAutomationRequest(RPCRequest* request, void* context, RPCReply* reply);
  static void OnWindowAutomationRequest(RPCRequest* request, void* context, RPCReply* reply);
  static void OnPluginAutomationRequest(RPCRequest* request, void* context, RPCReply* reply);
  static void OnDualListBoxEnsureVis(RPCRequest* request, void* context, RPCReply* reply);
  static void OnExecuteConsoleCommand(RPCRequest* request, void* context, RPCReply* reply);
  static void OnFileExplorerViewEnsureVis(RPCRequest* request, void* context, RPCReply* reply);
  static void OnGetWidgetInfo(RPCRequest* request, void* context, RPCReply* reply);
  static void OnGetMenuBarInfo(RPCRequest* request, void* context, RPCReply* reply);
  static void OnGetPluginInfo(RPCRequest* request, void* context, RPCReply* reply);

private:
  void EnsureVisibleInList(UI::Window* window, const String& item, RPCReply* reply);
};

} // namespace TestAutomation
