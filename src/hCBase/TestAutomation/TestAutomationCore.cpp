/*
 * Loads the automation library, has it make an RPC server, and routes that server's requests to
 * the registered windows, while records of what the application does go the other way. Library,
 * server, canvas and main windows sit in one process-wide BridgeState, so a TestAutomationCore
 * holds no data and each handler makes its own on the stack. Initialize has to make the server
 * first; until then the forwarding methods do nothing. Handlers run their bodies through Handle,
 * which refuses a request while no canvas or no main window is registered.
 */
#include "TestAutomation/TestAutomationCore.h"

#include "TestAutomation/MainPluginWindow.h"
#include "TestAutomation/RPCReply.h"
#include "TestAutomation/RPCRequest.h"
#include "TestAutomation/RPCServer.h"
#include "TestAutomation/TrustedLibraryFile.h"
#include "UI/ApplicationMainWindow.h"
#include "UI/Canvas.h"
#include "UI/Frame.h"
#include "Util/Library.h"
#include "Util/ShownName.h"

#include <cstdlib>
#include <exception>
#include <memory>

#ifndef HC_TEST_AUTOMATION_LIBRARY_PATH
// Stands in only when the build defines no path; GetLibraryPath uses it when the environment names
// none.
#define HC_TEST_AUTOMATION_LIBRARY_PATH "/usr/lib/halcyra/TestAutomation/libhCTestAutomation.so"
#endif

namespace TestAutomation {

namespace {

// What outlives a core: at exit the server goes first, then the library that holds its code.
struct BridgeState
{
  // Has to stay loaded while m_pServer exists. Initialize clears it on each failure after the load
  // was tried, so a later call starts afresh.
  std::unique_ptr<Util::Library> m_pLibrary;
  // Owned, and deleted in Reset. A non-null value makes Initialize return at once.
  RPCServer* m_pServer = nullptr;
  // Borrowed, like the two windows below: Reset leaves them alone, so whoever registered one must
  // replace it or set null before it is destroyed.
  UI::Canvas* m_pCanvas = nullptr;
  UI::ApplicationMainWindow* m_pAppMainWindow = nullptr;
  MainPluginWindow* m_pPluginMainWindow = nullptr;
  TestAutomationCore::MessageBoxFunction m_fnMessageBox = nullptr;

  // The server's destructor is code inside the library, so unloading first would leave the delete
  // nothing to run. A second run, such as the destructor's after ResetForTesting, finds both
  // pointers null and does nothing.
  void Reset()
  {
    delete m_pServer;
    m_pServer = nullptr;
    m_pLibrary.reset();
  }
  ~BridgeState() { Reset(); }
};

// Made on the first call and destroyed at process exit. The fields themselves have no lock.
BridgeState& State()
{
  static BridgeState state;
  return state;
}

// Turns a null String into "", so the server gets a valid C string.
const char* Text(const String& text)
{
  return text.IsNull() ? "" : text.c_str();
}

// A parameter the request lacks comes back as a default String, so handlers need no null test of
// their own.
String Parameter(RPCRequest* request, const char* name)
{
  const char* value = request->GetString(name);
  return value ? String(value) : String();
}

// Drops the text while no function is installed, so SetMessageBoxFunction must come before
// Initialize for its errors to show in a box.
void ShowMessageBox(const String& caption, const String& text)
{
  if (State().m_fnMessageBox)
    State().m_fnMessageBox(caption, text);
}

// Runs a handler's body: the state check first, and nothing thrown crosses into the library.
template <typename Body>
void Handle(RPCReply* reply, Body body)
{
  try
  {
    TestAutomationCore core;
    // CheckState has already put the reason into the reply, so there is nothing to add before
    // leaving.
    if (!core.CheckState(reply))
      return;
    body(core);
  }
  catch (const std::exception& error)
  {
    // An exception whose what() is "bad index" is answered with "internal error: bad index".
    reply->SetError(String("internal error: %1").Arg(error.what()).c_str());
  }
  catch (...)
  {
    reply->SetError("internal error: unknown exception");
  }
}

} // namespace

// secure_getenv returns null in a program that runs with raised privileges, such as a set-user-ID
// one, so there the configured path is used. An empty variable counts as unset.
String TestAutomationCore::GetLibraryPath()
{
  const char* chosen = secure_getenv("HC_TEST_AUTOMATION_LIBRARY");
  return String(chosen && *chosen ? chosen : HC_TEST_AUTOMATION_LIBRARY_PATH);
}

// The result says whether a server exists, not whether it listens: it is true even when no port
// could be opened.
bool TestAutomationCore::Initialize(const String& serverName)
{
  BridgeState& state = State();
  if (state.m_pServer)
    return true;
  const String path = GetLibraryPath();
  // Must live until Load has run: GetLoadPath names this object's open descriptor, which its
  // destructor closes.
  TrustedLibraryFile file(path);
  // Without the installed library the application simply runs undriven; one that was named and is not
  // there is said, or whoever named it would wait for a server that never comes.
  const char* chosen = secure_getenv("HC_TEST_AUTOMATION_LIBRARY");
  if (file.IsAbsent() && !(chosen && *chosen))
    return false;
  if (!file.IsTrusted())
  {
    Util::SayLine("hCTestAutomation: %s not loaded: %s", Util::ShownPath(path).c_str(), file.GetError().c_str());
    return false;
  }
  if (!state.m_pLibrary)
    state.m_pLibrary.reset(new Util::Library(file.GetLoadPath()));
  if (!state.m_pLibrary->IsLoaded() && !state.m_pLibrary->Load())
  {
    Util::SayLine("hCTestAutomation: %s could not be loaded", Util::ShownPath(path).c_str());
    state.m_pLibrary.reset();
    return false;
  }

  // Asked before anything is created. A library without this function counts as version 0 and
  // fails the same test as one that is too old.
  auto version = reinterpret_cast<RPCServerVersionFunction>(state.m_pLibrary->GetFunction("RPCServer_Version"));
  const unsigned int found = version ? version() : 0;
  if (found < kRequiredVersion)
  {
    ShowMessageBox("hCTestAutomation Error",
                   String("Unsupported hCTestAutomation DLL version: %1.  Requires %2 or higher\n")
                                               .Arg(found)
                                               .Arg(static_cast<int>(kRequiredVersion)));
    state.m_pLibrary.reset();
    return false;
  }
  auto create = reinterpret_cast<RPCServerCreateFunction>(state.m_pLibrary->GetFunction("RPCServer_Create"));
  state.m_pServer = create ? create() : nullptr;
  if (!state.m_pServer)
  {
    state.m_pLibrary.reset();
    return false;
  }

  // Tries 54321 to 54325 in turn and keeps the first port for which Start returns 0, so one taken
  // port does not stop the bridge.
  for (int port = kFirstPort; port < kFirstPort + kPortCount; ++port)
  {
    if (state.m_pServer->Start(Text(serverName), port) == 0)
    {
      RegisterRequestHandlers();
      return true;
    }
  }
  // The server stays without a listener: records still reach it. Whoever started the program with the
  // library meant to drive it, so the reason goes to the box and to standard error alike.
  const char* reason = found >= kStartErrorVersion ? state.m_pServer->GetStartError() : nullptr;
  // Only version 5 and later are asked for a reason; with version 4, or with an empty reason, the
  // message stays bare.
  const String told = reason && *reason ? Util::ShownText(reason) : String();
  Util::SayLine("hCTestAutomation: Failed to start server!%s%s", told.IsEmpty() ? "" : " ",
                told.IsEmpty() ? "" : told.c_str());
  ShowMessageBox("hCTestAutomation Message",
                 told.IsEmpty() ? String("Failed to start server!") : String("Failed to start server!\n%1").Arg(told));
  return true;
}

// Needs an existing server, as it makes no null test; Initialize calls it only after Start
// succeeded.
void TestAutomationCore::RegisterRequestHandlers()
{
  static const struct
  {
    const char* m_name;
    RPCHandler m_handler;
  } handlers[] = {
    { "appAutomationRequest", &OnAppAutomationRequest },
    { "windowAutomationRequest", &OnWindowAutomationRequest },
    { "pluginAutomationRequest", &OnPluginAutomationRequest },
    { "dualListBoxEnsureVis", &OnDualListBoxEnsureVis },
    { "executeConsoleCommand", &OnExecuteConsoleCommand },
    { "fileExplorerViewEnsureVis", &OnFileExplorerViewEnsureVis },
    { "getWidgetInfo", &OnGetWidgetInfo },
    { "getMenuBarInfo", &OnGetMenuBarInfo },
    { "getPluginInfo", &OnGetPluginInfo },
  };
  for (const auto& entry : handlers)
    State().m_pServer->RegisterHandler(entry.m_name, entry.m_handler);
}

// Stops the server but keeps the object and the library, so records are still forwarded to it
// afterwards.
void TestAutomationCore::Shutdown()
{
  if (State().m_pServer)
    State().m_pServer->Stop();
}

void TestAutomationCore::ProcessRequests()
{
  if (State().m_pServer)
    State().m_pServer->ProcessRequests();
}

// A canvas is required, but either main window will do. Handlers that need a particular one must
// still test for it.
bool TestAutomationCore::CheckState(RPCReply* reply)
{
  const BridgeState& state = State();
  if (!state.m_pCanvas)
    reply->SetError("m_pCanvas is NULL");
  else if (!state.m_pAppMainWindow && !state.m_pPluginMainWindow)
    reply->SetError("m_pAppMainWin is NULL");
  return !reply->HasError();
}

// The plug-in window is asked first, and the application window only if the first is missing or
// did not handle the command. False means that neither took it.
bool TestAutomationCore::SendWidgetCommand(const String& command, UI::Window* widget, RPCReply* reply)
{
  const BridgeState& state = State();
  if (state.m_pPluginMainWindow && state.m_pPluginMainWindow->HandleAutomationCommand(command, widget, reply))
    return true;
  if (state.m_pAppMainWindow)
    return state.m_pAppMainWindow->HandleAutomationCommand(command, widget, *reply);
  return false;
}

void TestAutomationCore::SetCanvas(UI::Canvas* canvas)
{
  State().m_pCanvas = canvas;
}

void TestAutomationCore::SetApplicationMainWindow(UI::ApplicationMainWindow* window)
{
  State().m_pAppMainWindow = window;
}

void TestAutomationCore::SetMainPluginWindow(MainPluginWindow* window)
{
  State().m_pPluginMainWindow = window;
}

void TestAutomationCore::RecordEvent(const char* name, const char* detail, int value)
{
  if (State().m_pServer)
    State().m_pServer->RecordEvent(name, detail, value);
}

void TestAutomationCore::RecordDialog(const char* title, const char* message)
{
  // Callers pass no button list, so the third argument is the same text for every dialog.
  if (State().m_pServer)
    State().m_pServer->RecordDialog(title, message, "Buttons");
}

// The event comes last here, while Notify takes it first; all are C strings, so the compiler would
// not catch a swap.
void TestAutomationCore::NotifyWindowEvent(const char* title, const char* objectName, const char* event)
{
  if (State().m_pServer)
    State().m_pServer->NotifyWindowEvent(title, objectName, event);
}

void TestAutomationCore::ReportTextValue(const char* text, unsigned int value)
{
  if (State().m_pServer)
    State().m_pServer->ReportTextValue(text, value);
}

void TestAutomationCore::SetMessageBoxFunction(MessageBoxFunction function)
{
  State().m_fnMessageBox = function;
}

RPCServer* TestAutomationCore::GetServer()
{
  return State().m_pServer;
}

// Pointers got earlier from GetServer dangle after this. The registered canvas, windows and
// message box function stay.
void TestAutomationCore::ResetForTesting()
{
  State().Reset();
}

// --- request handlers ----------------------------------------------------------------------------------

void TestAutomationCore::OnAppAutomationRequest(RPCRequest* request, void*, RPCReply* reply)
{
  Handle(reply, [&](TestAutomationCore&) {
    // CheckState also passes with only a plug-in window registered, so this one can still be null.
    UI::ApplicationMainWindow* window = State().m_pAppMainWindow;
    if (!window)
    {
      reply->SetError("No ApplicationMainWindow has been registered");
      return;
    }
    const bool handled = window->HandleAutomationCommand(Parameter(request, "req"), nullptr, *reply);
    reply->SetBool(handled, "Handled");
  });
}

void TestAutomationCore::OnWindowAutomationRequest(RPCRequest* request, void*, RPCReply* reply)
{
  Handle(reply, [&](TestAutomationCore& core) {
    // On null, FindWidget has already set "Widget not found" in the reply.
    UI::Window* window = core.FindWidget(Parameter(request, "widget"), State().m_pCanvas, reply);
    if (window)
      window->HandleAutomationRequest(Parameter(request, "request"), *request, *reply);
  });
}

void TestAutomationCore::OnPluginAutomationRequest(RPCRequest* request, void*, RPCReply* reply)
{
  Handle(reply, [&](TestAutomationCore&) {
    MainPluginWindow* window = State().m_pPluginMainWindow;
    if (!window)
    {
      reply->SetError("No MainPluginWindow has been registered");
      return;
    }
    reply->SetBool(window->HandleAutomationCommand(Parameter(request, "req"), nullptr, reply), "Handled");
  });
}

void TestAutomationCore::OnDualListBoxEnsureVis(RPCRequest* request, void*, RPCReply* reply)
{
  Handle(reply, [&](TestAutomationCore& core) {
    UI::Window* window = core.FindWidget(Parameter(request, "widget"), State().m_pCanvas, reply);
    if (!window)
      return;
    // With leftSide true and the item "Kick" the command is "EnsureVisible:L:Kick"; otherwise the
    // letter is R.
    const String command = String("EnsureVisible:%1:%2")
                             .Arg(request->GetBool("leftSide") ? "L" : "R")
                             .Arg(Parameter(request, "item"));
    core.SendWidgetCommand(command, window, reply);
  });
}

void TestAutomationCore::OnExecuteConsoleCommand(RPCRequest* request, void*, RPCReply* reply)
{
  Handle(reply, [&](TestAutomationCore&) {
    const String command = Parameter(request, "command");
    // Unlike SendWidgetCommand there is no second try: with both windows registered, only the
    // plug-in window gets the command.
    if (State().m_pPluginMainWindow)
      State().m_pPluginMainWindow->ExecuteConsoleCommand(command);
    else if (State().m_pAppMainWindow)
      State().m_pAppMainWindow->ExecuteConsoleCommand(command);
  });
}

void TestAutomationCore::OnFileExplorerViewEnsureVis(RPCRequest* request, void*, RPCReply* reply)
{
  Handle(reply, [&](TestAutomationCore& core) {
    UI::Window* window = core.FindWidget(Parameter(request, "widget"), State().m_pCanvas, reply);
    // A null window may be passed on, since EnsureVisibleInList tests for it and sets an error.
    core.EnsureVisibleInList(window, Parameter(request, "item"), reply);
  });
}

void TestAutomationCore::OnGetWidgetInfo(RPCRequest* request, void*, RPCReply* reply)
{
  Handle(reply, [&](TestAutomationCore& core) {
    UI::Window* window = core.FindWidget(Parameter(request, "widget"), State().m_pCanvas, reply);
    if (!window)
      return;
    UI::Frame* frame = window->GetFrame();
    // Adding the frame's origin gives screen coordinates: a frame at (100, 50) and a widget at
    // (10, 20) give x 110 and y 70. Without a frame the canvas position stands alone.
    const UI::Point origin = frame ? frame->GetScreenOrigin() : UI::Point(0, 0);
    const UI::Point& position = window->GetCanvasPosition();
    reply->SetInt(origin.x + position.x, "x");
    reply->SetInt(origin.y + position.y, "y");
    reply->SetInt(window->GetWidth(), "width");
    reply->SetInt(window->GetHeight(), "height");
    reply->SetBool(window->IsVisible(), "visible");
    reply->SetBool(window->IsEnabled(), "enabled");
    reply->SetBool(window->IsFocused(), "focus");
    core.FillWidgetInfo(window, reply);
  });
}

void TestAutomationCore::OnGetMenuBarInfo(RPCRequest*, void*, RPCReply* reply)
{
  Handle(reply, [](TestAutomationCore&) {});
}

void TestAutomationCore::OnGetPluginInfo(RPCRequest*, void*, RPCReply* reply)
{
  Handle(reply, [&](TestAutomationCore&) {
    // These two values are fixed and set first; the main window is then handed the same reply, the
    // plug-in window being preferred.
    reply->SetInt(20130823, "CodeModDate");
    reply->SetString("kq3", "CodeBranch");
    if (State().m_pPluginMainWindow)
      State().m_pPluginMainWindow->HandleAutomationCommand("GetPluginInfo", nullptr, reply);
    else if (State().m_pAppMainWindow)
      State().m_pAppMainWindow->HandleAutomationCommand("GetPluginInfo", nullptr, *reply);
  });
}

} // namespace TestAutomation
