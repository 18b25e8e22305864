/*
 * Tests the automation bridge by letting it load small server libraries and then reading back what
 * it did to them. StartWith names a library in the environment and starts the bridge; the loaded
 * server writes its calls to a log, which Log and Calls read and from which Run takes registered
 * handlers to call with hand-made requests. The bridge and the list of shown boxes are shared by
 * the whole process, so the fixtures clear them around each test, and a test that needs a second
 * fresh start must stop and reset the bridge itself. RequestTest adds an application and a scene
 * on top of a running bridge, because the handlers refuse to work without a canvas and a main
 * window.
 */
#include "FakeAutomationTables.h"
#include "ScopedEnv.h"
#include "OpenWatch.h"
#include "TestEnvironment.h"
#include "../UI/FrameworkTestSupport.h"

#include "TestAutomation/DialogScope.h"
#include "TestAutomation/RPCReply.h"
#include "TestAutomation/RPCRequest.h"
#include "TestAutomation/ScopedEvent.h"
#include "TestAutomation/TestAutomation.h"
#include "TestAutomation/TestAutomationCore.h"
#include "UI/Application.h"
#include "UI/ApplicationMainWindow.h"
#include "UI/Controls/CheckBox.h"
#include "UI/Controls/ComboBox.h"
#include "UI/Controls/DefaultControlCreators.h"
#include "UI/Controls/Edit.h"
#include "UI/Controls/FileExplorerView.h"
#include "UI/Controls/Knob.h"
#include "UI/Controls/ListBox.h"
#include "UI/Controls/ListBoxItem.h"
#include "UI/Controls/OnOffButton.h"
#include "UI/Controls/PushButton.h"
#include "UI/Controls/ScrollView.h"
#include "UI/Controls/SimpleEdit.h"
#include "UI/Controls/SimplePushButton.h"
#include "UI/Controls/Text.h"
#include "UI/Drawing/DIBits.h"
#include "UI/WidgetCreatorTable.h"
#include "UI/Window.h"
#include "Util/ConfigFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fake_automation;
using hc::test::FrameworkScene;
using hc::test::ScopedEnv;
using TestAutomation::TestAutomationCore;

namespace {

// The message box hook is a plain function pointer and can carry no fixture, so the boxes are
// collected at file scope, each as "caption/text". Tests that start the bridge repeatedly and
// expect boxes clear the list per case.
std::vector<std::string> g_boxes;

// Stands for the native message box, which reports itself to the bridge as every box does.
void RememberBox(const String& caption, const String& text)
{
  // The scope is what puts a RecordDialog line in the server's log; the test with all ports busy
  // looks for that line.
  TestAutomation::DialogScope scope(caption, text);
  g_boxes.push_back(std::string(caption.c_str()) + "/" + text.c_str());
}

// Loads one of the stand-in libraries through the bridge as the application would, and unloads it after.
class BridgeTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    g_boxes.clear();
    // Set before a test starts the bridge, since starting can already raise a box, as it does for
    // an unsupported library version.
    TestAutomationCore::SetMessageBoxFunction(&RememberBox);
  }
  void TearDown() override
  {
    // Stop leaves the server in place, so the reset is needed as well: without it the next test's
    // start would find this test's server and load nothing. The box function goes last, so a box
    // raised while stopping would still land in g_boxes.
    TestAutomation::Stop();
    TestAutomationCore::ResetForTesting();
    TestAutomationCore::SetMessageBoxFunction(nullptr);
  }

  // busyPorts is how many ports the library reports as taken, counted from the first one tried:
  // with 1, port 54321 fails and 54322 is accepted. Both variables are set just for the length of
  // this call, which lets a later direct Start run without a named library.
  void StartWith(const char* library, int busyPorts = 0)
  {
    ScopedEnv path("HC_TEST_AUTOMATION_LIBRARY", library);
    ScopedEnv busy("FAKE_AUTOMATION_BUSY_PORTS", std::to_string(busyPorts).c_str());
    TestAutomation::Start("APP:CrashReporter");
  }

  // Reads the server pointer as the layout the test libraries use, so it holds only for a server
  // that came from one of them. The result is null when the bridge has no server.
  static ServerLog* Log()
  {
    auto* server = reinterpret_cast<ServerObject*>(TestAutomationCore::GetServer());
    return server ? server->m_pLog : nullptr;
  }

  // Hands out a copy, so a list saved earlier does not grow with later calls. It is empty without
  // a server, so a test must know that something was logged before it takes back().
  static std::vector<std::string> Calls() { return Log() ? Log()->m_calls : std::vector<std::string>(); }

  // Runs a registered handler with hand-made request and reply objects.
  static ReplyObject Run(const std::string& name, std::map<std::string, std::string> strings = {},
                         std::map<std::string, bool> bools = {})
  {
    // The tables carry the type information of the bridge's own request and reply classes, while
    // the objects behind them are plain maps and lists that a test can fill and read.
    RequestObject request{ RequestTable(&typeid(TestAutomation::RPCRequest)), std::move(strings), std::move(bools) };
    ReplyObject reply{ ReplyTable(&typeid(TestAutomation::RPCReply)), {}, {} };
    // Needs a server, since the log is used without a check. A name that was not registered runs
    // nothing and gives back an empty reply.
    for (const auto& handler : Log()->m_handlers)
      if (handler.first == name)
        handler.second(&request, nullptr, &reply);
    EXPECT_EQ(request.m_strings.count("<trap>"), 0u) << "a request position the bridge must not call";
    return reply;
  }
};

TEST_F(BridgeTest, LibrariesThatCannotServeLeaveTheBridgeDown)
{
  // Of these cases just the two that fail the version check show a box. A library that gives no
  // version counts as version 0 and is refused with the same text as version 3; the other two fail
  // without a box.
  const struct
  {
    const char* m_library;
    std::vector<std::string> m_boxes;
  } cases[] = {
    { "/nonexistent/libhCTestAutomation.so", {} },
    { HC_FAKE_AUTOMATION_V3,
      { "hCTestAutomation Error/Unsupported hCTestAutomation DLL version: 3.  Requires 4 or higher\n" } },
    { HC_FAKE_AUTOMATION_NOVERSION,
      { "hCTestAutomation Error/Unsupported hCTestAutomation DLL version: 0.  Requires 4 or higher\n" } },
    { HC_FAKE_AUTOMATION_NOCREATE, {} },
  };
  for (const auto& c : cases)
  {
    // The cases share one fixture, so the box of the version 3 case would otherwise be counted
    // again in the next one. The bridge itself needs no reset here, because a failed start keeps
    // no server.
    g_boxes.clear();
    StartWith(c.m_library);
    EXPECT_FALSE(TestAutomation::IsRunning()) << c.m_library;
    EXPECT_EQ(TestAutomationCore::GetServer(), nullptr) << c.m_library;
    EXPECT_EQ(g_boxes, c.m_boxes) << c.m_library;
    // Every entry point returns at once.
    TestAutomation::RecordEvent("x", "y");
    TestAutomation::Idle();
  }
}

TEST_F(BridgeTest, ServerStartsOnTheFirstFreePortAndGetsTheNineHandlersInOrder)
{
  // One busy port gives two Start lines, the refused 54321 and the accepted 54322. The handlers
  // are registered once, after the accepted start.
  StartWith(HC_FAKE_AUTOMATION_OK, 1);
  ASSERT_TRUE(TestAutomation::IsRunning());
  const std::vector<std::string> expected = {
    "Start APP:CrashReporter 54321",
    "Start APP:CrashReporter 54322",
    "RegisterHandler appAutomationRequest",
    "RegisterHandler windowAutomationRequest",
    "RegisterHandler pluginAutomationRequest",
    "RegisterHandler dualListBoxEnsureVis",
    "RegisterHandler executeConsoleCommand",
    "RegisterHandler fileExplorerViewEnsureVis",
    "RegisterHandler getWidgetInfo",
    "RegisterHandler getMenuBarInfo",
    "RegisterHandler getPluginInfo",
  };
  // The whole log is compared, so a handler that is added, dropped or moved in the bridge changes
  // this list too.
  EXPECT_EQ(Calls(), expected);
  EXPECT_TRUE(g_boxes.empty());

  TestAutomation::Idle();
  EXPECT_EQ(Calls().back(), "ProcessRequests");

  // Stopping keeps the server; a new start finds it and starts nothing.
  TestAutomation::Stop();
  EXPECT_FALSE(TestAutomation::IsRunning());
  EXPECT_EQ(Calls().back(), "Stop");
  // The log keeps growing over a stop and a restart. An unchanged length after the second start
  // therefore shows that neither Start nor RegisterHandler was called again.
  const size_t before = Calls().size();
  StartWith(HC_FAKE_AUTOMATION_OK);
  EXPECT_TRUE(TestAutomation::IsRunning());
  EXPECT_EQ(Calls().size(), before);
}

TEST_F(BridgeTest, AllPortsBusyShowsOneBoxAndKeepsRecording)
{
  // Five is the number of ports the bridge tries. When all of them fail it still counts as running
  // and keeps the server for recording, but registers no handlers, as there is nobody to send
  // requests.
  StartWith(HC_FAKE_AUTOMATION_OK, 5);
  ASSERT_TRUE(TestAutomation::IsRunning());
  EXPECT_EQ(g_boxes, std::vector<std::string>{ "hCTestAutomation Message/Failed to start server!" });
  EXPECT_TRUE(Log()->m_handlers.empty());
  // The box was recorded through the server that could not listen.
  const std::vector<std::string> calls = Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "RecordDialog hCTestAutomation Message|Failed to start server!|Buttons"),
            calls.end());
  TestAutomation::RecordEvent("name", "detail", 7);
  EXPECT_EQ(Calls().back(), "RecordEvent name|detail|7");
  // A version 4 table ends before the entry that would tell why.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "GetStartError"), 0);
}

TEST_F(BridgeTest, AServerThatTellsWhyItCouldNotStartHasItsReasonShown)
{
  StartWith(HC_FAKE_AUTOMATION_V5, 5);
  ASSERT_TRUE(TestAutomation::IsRunning());
  // The reason is added to the usual text after a line break; without one, as in the test above,
  // the box ends at the exclamation mark.
  EXPECT_EQ(g_boxes, std::vector<std::string>{ "hCTestAutomation Message/Failed to start server!\n"
                                               "/run/automation: owned by another user (uid 65534)" });
  // Entries 0 to 4 are the five failed Start calls, so the reason is asked for directly after the
  // last port and before the box is recorded.
  EXPECT_EQ(Calls()[5], "GetStartError");
}

TEST_F(BridgeTest, RefusedLibraryIsNotLoaded)
{
  // Copies of the good library in places another user could have written.
  char folder[] = "/tmp/hc-automation-XXXXXX";
  // mkdtemp writes the final name over the X's, which is why folder is an array and not a pointer
  // to a literal.
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string own = std::string(folder) + "/lib.so";
  ASSERT_EQ(system(("cp " + std::string(HC_FAKE_AUTOMATION_OK) + " " + own).c_str()), 0);
  // mkdtemp creates the folder with mode 0700, and the mode of the copy depends on the process's
  // mask. Both are set explicitly so that the accepted start below has a known state.
  chmod(folder, 0755);
  chmod(own.c_str(), 0644);

  // A root-owned sticky /tmp above the library's own folder is accepted.
  StartWith(own.c_str());
  EXPECT_TRUE(TestAutomation::IsRunning());
  // The accepted library has left a server behind. Without the reset the refused cases would find
  // that server running and would not look at the file at all.
  TestAutomation::Stop();
  TestAutomationCore::ResetForTesting();

  // Each command changes one thing about a set-up that was just accepted, so a refusal can come
  // from that change alone. The sticky bit excuses /tmp higher up, but not the folder that holds
  // the library.
  const struct
  {
    const char* m_what;
    std::string m_setup;
  } cases[] = {
    { "file writable by the group", "chmod 0664 " + own },
    { "file owned by another user", "chown 65534 " + own },
    { "own folder writable by others", "chmod 0777 " + std::string(folder) },
    { "own folder sticky but writable by others", "chmod 1777 " + std::string(folder) },
    { "folder owned by another user", "chown 65534 " + std::string(folder) },
  };
  for (const auto& c : cases)
  {
    // Undoes the previous case. Otherwise the file given to user 65534 in the second case would
    // still have that owner in the third, and the folder's mode would no longer be what is tested.
    chmod(folder, 0755);
    chown(folder, getuid(), getgid());
    chmod(own.c_str(), 0644);
    chown(own.c_str(), getuid(), getgid());
    // The chown cases need a process that may give files to another user. Where the command fails,
    // the test stops here instead of going on with a library that is still acceptable.
    ASSERT_EQ(system(c.m_setup.c_str()), 0) << c.m_what;
    testing::internal::CaptureStderr();
    StartWith(own.c_str());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(TestAutomation::IsRunning()) << c.m_what;
    EXPECT_NE(said.find("not loaded"), std::string::npos) << c.m_what;
    EXPECT_TRUE(g_boxes.empty()) << c.m_what;
  }
  system(("rm -rf " + std::string(folder)).c_str());
}

// A name that holds no file is refused with one line and never opened: a FIFO's open would wait for a
// writer for ever, before the application's window. Without the variable, a missing installed library
// is said by nobody.
TEST_F(BridgeTest, ALibraryNameThatHoldsNoFileIsRefusedWithoutBeingOpened)
{
  const std::string folder = hc::test::MakeTempSubdir("automation-not-a-file");
  const std::string fifo = folder + "/fifo.so";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The links show that the kind is judged after following them, while the message keeps the name
  // as given: to-fifo.so is reported under its own name but with the FIFO's reason.
  ASSERT_EQ(symlink(fifo.c_str(), (folder + "/to-fifo.so").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", (folder + "/to-zero.so").c_str()), 0);
  ASSERT_EQ(mkdir((folder + "/folder.so").c_str(), 0700), 0);
  // The test's own end of the FIFO, opened before the watch: an open of the other end would not wait,
  // and the watch would see it.
  const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  hc::test::OpenWatch watch;
  ASSERT_TRUE(watch.Add(fifo));
  const struct
  {
    std::string m_name;
    const char* m_reason;
    // The name as it must appear in the message. It differs from m_name in the last case alone,
    // where the line break, the escape byte and the three bytes before ".so" are dropped while the
    // printable "[2J" stays.
    std::string m_shown;
  } cases[] = {
    { fifo, "is a FIFO, not a file", fifo },
    { folder + "/to-fifo.so", "is a FIFO, not a file", folder + "/to-fifo.so" },
    { folder + "/to-zero.so", "is a device, not a file", folder + "/to-zero.so" },
    { folder + "/folder.so", "is a folder, not a file", folder + "/folder.so" },
    // Named and not there: said too, or whoever named it would wait for a server that never comes.
    { folder + "/missing.so", "No such file or directory", folder + "/missing.so" },
    // The name is shown as outside text: the line stays one line and moves no terminal.
    { folder + "/a\nhCTestAutomation: loaded\x1B[2J\xE2\x80\xAE.so", "No such file or directory",
      folder + "/ahCTestAutomation: loaded[2J.so" },
  };
  for (const auto& c : cases)
  {
    testing::internal::CaptureStderr();
    StartWith(c.m_name.c_str());
    // Compares everything written to the error stream, so a second line or a message from the
    // loader itself would fail the case too.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "hCTestAutomation: " + c.m_shown + " not loaded: " + c.m_reason + "\n");
    EXPECT_FALSE(TestAutomation::IsRunning()) << c.m_name;
    EXPECT_TRUE(g_boxes.empty()) << c.m_name;
  }
  testing::internal::CaptureStderr();
  // Called directly and not through StartWith, so that no library is named and the bridge falls
  // back to the installed one. The silence expected here assumes that none is installed.
  TestAutomation::Start("APP:CrashReporter");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The watch has been on the FIFO since before the first case, so this one check covers both the
  // direct name and the link to it.
  EXPECT_FALSE(watch.SawAnOpen()) << "the FIFO was opened";
  close(writer);
}

class Main : public UI::ApplicationMainWindow
{
public:
  using UI::ApplicationMainWindow::ApplicationMainWindow;
};

// A bridge with a canvas and windows registered: the requests of the handlers.
class RequestTest : public BridgeTest
{
protected:
  void SetUp() override
  {
    BridgeTest::SetUp();
    StartWith(HC_FAKE_AUTOMATION_OK);
    // A failed start ends the set-up here with both pointers still empty. TearDown runs all the
    // same, and resetting an empty pointer does nothing.
    ASSERT_TRUE(TestAutomation::IsRunning());
    m_pApplication.reset(new ::Application("Halcyra", "CrashReporter"));
    m_pScene.reset(new FrameworkScene(400, 300));
  }
  void TearDown() override
  {
    // The reverse of the set-up: the scene and its windows go while the application and the bridge
    // still exist, and the bridge is stopped last.
    m_pScene.reset();
    m_pApplication.reset();
    BridgeTest::TearDown();
  }

  // A null parent makes a top-level window of the frame. With a parent, x and y count from the
  // parent's corner: a child at (10, 20) in a window at (5, 6) lies at (15, 26) on the canvas.
  UI::Window* Make(UI::Window* parent, const char* name, int x = 0, int y = 0, int w = 10, int h = 10)
  {
    UI::Window* window = new UI::Window(m_pScene->GetFrame(), parent, name);
    window->SetRect(x, y, w, h);
    return window;
  }

  std::unique_ptr<::Application> m_pApplication;
  std::unique_ptr<FrameworkScene> m_pScene;
};

TEST_F(RequestTest, StateCheckComesFirst)
{
  ReplyObject reply = Run("getMenuBarInfo");
  EXPECT_EQ(reply.m_errors, std::vector<std::string>{ "m_pAppMainWin is NULL" });

  // There is no main window yet either, so both conditions fail for this request. The single error
  // shows that the canvas is checked first and that the handler stops there.
  TestAutomation::SetCanvas(nullptr);
  reply = Run("appAutomationRequest", { { "req", "GetConfigFileProperty|x" } });
  EXPECT_EQ(reply.m_errors, std::vector<std::string>{ "m_pCanvas is NULL" });
  // Put back so that the next request gets past the canvas check and reaches the one for the main
  // window.
  TestAutomation::SetCanvas(m_pScene->m_pCanvas.get());

  reply = Run("pluginAutomationRequest", { { "req", "x" } });
  EXPECT_EQ(reply.m_errors, std::vector<std::string>{ "m_pAppMainWin is NULL" });
}

TEST_F(RequestTest, ApplicationRequestsReachTheMainWindow)
{
  // Creating the main window is enough for the bridge to know it: getMenuBarInfo, which fails
  // without one, now answers with no error.
  Main* main = new Main(m_pScene->m_pCanvas.get(), m_pScene->m_pHost.get());
  m_pApplication->GetConfigFile()->SetString("UserEmail", "a@b.c");

  ReplyObject reply = Run("getMenuBarInfo");
  EXPECT_TRUE(reply.m_values.empty());
  EXPECT_TRUE(reply.m_errors.empty());

  const struct
  {
    const char* m_request;
    std::map<std::string, std::string> m_params;
    // Compared in the order the handler writes them. Texts carry their quotes inside the value,
    // while booleans and numbers stand bare. An unknown property is still handled and gives an
    // empty text; an unknown request gives Handled false.
    std::vector<std::pair<std::string, std::string>> m_values;
    // The errors add up: fileExplorerViewEnsureVis reports the failed lookup and then its own
    // failure, while dualListBoxEnsureVis leaves it at the lookup's error.
    std::vector<std::string> m_errors;
  } cases[] = {
    { "appAutomationRequest", { { "req", "GetConfigFileProperty|UserEmail" } },
      { { "value", "\"a@b.c\"" }, { "Handled", "true" } }, {} },
    { "appAutomationRequest", { { "req", "GetConfigFileProperty|Missing" } },
      { { "value", "\"\"" }, { "Handled", "true" } }, {} },
    { "appAutomationRequest", { { "req", "Nothing" } }, { { "Handled", "false" } }, {} },
    // A missing parameter is a null text, never a crash.
    { "appAutomationRequest", {}, { { "Handled", "false" } }, {} },
    { "pluginAutomationRequest", { { "req", "x" } }, {}, { "No MainPluginWindow has been registered" } },
    { "getPluginInfo", {}, { { "CodeModDate", "20130823" }, { "CodeBranch", "\"kq3\"" } }, {} },
    { "executeConsoleCommand", { { "command", "x" } }, {}, {} },
    { "getWidgetInfo", { { "widget", "No Such Window" } }, {}, { "Widget not found" } },
    { "fileExplorerViewEnsureVis", { { "widget", "No Such Window" } }, {},
      { "Widget not found", "fileExplorerViewEnsureVis could not find the right control" } },
    { "dualListBoxEnsureVis", { { "widget", "No Such Window" } }, {}, { "Widget not found" } },
  };
  for (const auto& c : cases)
  {
    reply = Run(c.m_request, c.m_params);
    EXPECT_EQ(reply.m_values, c.m_values) << c.m_request;
    EXPECT_EQ(reply.m_errors, c.m_errors) << c.m_request;
  }

  // Deleting the main window also takes it out of the bridge. The request below was answered with
  // Handled false in the table and now stops at the state check.
  delete main;
  reply = Run("appAutomationRequest", { { "req", "Nothing" } });
  EXPECT_EQ(reply.m_errors, std::vector<std::string>{ "m_pAppMainWin is NULL" });
}

TEST_F(RequestTest, PathsFindWindowsByTheWalk)
{
  Main* main = new Main(m_pScene->m_pCanvas.get(), m_pScene->m_pHost.get());
  (void)main;
  // Below the main window (bottom top-level) a tree; then two more top-level windows.
  UI::Window* root = Make(nullptr, "Root");
  // The finished tree: Root holds M and M2, M holds Box, and Box holds N; A holds a second A and
  // C; Other holds Q and N2. The variable m2 is the window named Q, so the path part M2 means
  // lonelyM.
  UI::Window* m = Make(root, "M");
  UI::Window* box = Make(m, "Box");
  UI::Window* n1 = Make(box, "N");
  UI::Window* lonelyM = Make(root, "M2");
  (void)lonelyM;
  UI::Window* a = Make(nullptr, "A");
  UI::Window* childA = Make(a, "A");
  UI::Window* c = Make(a, "C");
  (void)c;
  UI::Window* other = Make(nullptr, "Other");
  UI::Window* m2 = Make(other, "Q");
  UI::Window* n2 = Make(other, "N2");
  (void)m2;

  const struct
  {
    const char* m_path;
    UI::Window* m_found;
  } cases[] = {
    { "N", n1 },       // the first N in depth-first order
    { "M|N", n1 },     // a grandchild of M
    { "Root|M|N", n1 },
    { "M2|N2", n2 },   // M2 holds no N2: the single part N2 matches outside it
    { "A|C", childA }, // a child named like its matched top-level window takes the next part
    { "Box", box },
    { "Missing", nullptr },
    { "Root|Missing", nullptr },
  };
  for (const auto& entry : cases)
  {
    ReplyObject reply{ ReplyTable(&typeid(TestAutomation::RPCReply)), {}, {} };
    TestAutomationCore core;
    // Called directly instead of through a handler, because a handler's reply holds texts, and
    // only the pointer tells which of two windows with the same name was found.
    UI::Window* found = core.FindWidget(entry.m_path, m_pScene->m_pCanvas.get(),
                                        reinterpret_cast<TestAutomation::RPCReply*>(&reply));
    EXPECT_EQ(found, entry.m_found) << entry.m_path;
    // An error is written exactly when no window is found, so a handler can pass the reply on
    // without adding a message of its own.
    EXPECT_EQ(reply.m_errors.empty(), entry.m_found != nullptr) << entry.m_path;
  }
  // Runs from the window up to its top-level ancestor and ends with the frame's name in brackets.
  EXPECT_EQ(TestAutomationCore::GetHierarchy(n1), "N|Box|M|Root[Frame]");
}

TEST_F(RequestTest, WidgetInfoGivesGeometryFlagsAndClass)
{
  new Main(m_pScene->m_pCanvas.get(), m_pScene->m_pHost.get());
  m_pScene->m_platform->m_frameScreenPosition = UI::Point(100, 200);
  UI::Window* panel = Make(nullptr, "Panel", 5, 6, 300, 200);
  UI::Text* text = new UI::Text(m_pScene->GetFrame(), panel, "Label", "Hello", checked_value<unsigned int>(), 0,
                                checked_value<UI::Point>(), checked_value<unsigned int>(), checked_value<String>(),
                                false);
  text->SetRect(10, 20, 50, 12);
  UI::ListBox* list = new UI::ListBox(m_pScene->GetFrame(), panel, "List");
  list->SetRect(0, 40, 30, 30);

  // Asked from the frame and not taken to be the (100, 200) set above, so the expected values hold
  // even where the frame's origin differs from its position.
  const UI::Point origin = m_pScene->GetFrame()->GetScreenOrigin();
  ReplyObject reply = Run("getWidgetInfo", { { "widget", "Panel|Label" } });
  // The label's place is the sum of its own (10, 20) and the panel's (5, 6), which gives 15 and 26
  // from the frame's origin. The order of the entries is part of what is checked.
  const std::vector<std::pair<std::string, std::string>> expected = {
    { "hierarchy", "\"Label|Panel[Frame]\"" },
    { "x", std::to_string(origin.x + 15) },
    { "y", std::to_string(origin.y + 26) },
    { "width", "50" },
    { "height", "12" },
    { "visible", "true" },
    // The window's own flag: a text is made disabled.
    { "enabled", text->IsEnabled() ? "true" : "false" },
    { "focus", "false" },
    { "classname", "\"PN2UI4TextE\"" },
    { "text", "\"Hello\"" },
  };
  EXPECT_EQ(reply.m_values, expected);
  EXPECT_TRUE(reply.m_errors.empty());

  reply = Run("getWidgetInfo", { { "widget", "List" } });
  // A list answers as a plain window, and the class name is then the last value: no text or items
  // follow it.
  EXPECT_EQ(reply.m_values.back(), (std::pair<std::string, std::string>("classname", "\"PN2UI6WindowE\"")));

  reply = Run("fileExplorerViewEnsureVis", { { "widget", "Panel" }, { "item", "x" } });
  // The panel exists, so there is one error here, about its kind. A name that is not found gives
  // two.
  EXPECT_EQ(reply.m_errors, std::vector<std::string>{ "fileExplorerViewEnsureVis could not find the right control" });
}

// Each window answers for its class: a derived control as its base, a class the clients do not know as
// a plain window.
TEST_F(RequestTest, WidgetInfoNamesTheClassEachWindowAnswersFor)
{
  new Main(m_pScene->m_pCanvas.get(), m_pScene->m_pHost.get());
  UI::Frame* frame = m_pScene->GetFrame();
  const struct
  {
    UI::Window* m_pWindow;
    const char* m_classname;
  } cases[] = {
    { new UI::Edit(frame, nullptr, "Edit", "typed"), "PN2UI4EditE" },
    { new UI::SimpleEdit(frame, nullptr, "SimpleEdit", ""), "PN2UI4EditE" },
    { new UI::PushButton(frame, nullptr, "Push"), "PN2UI10PushButtonE" },
    { new UI::SimplePushButton(frame, nullptr, "SimplePush", "OK", ""), "PN2UI10PushButtonE" },
    { new UI::OnOffButton(frame, nullptr, "OnOff"), "PN2UI11OnOffButtonE" },
    { new UI::ScrollView(frame, nullptr, "Scroll", UI::ScrollView::kVerticalStack, UI::ScrollView::kBarNever,
                         UI::ScrollView::kBarNever),
      "ScrollView" },
    { new UI::CheckBox(frame, nullptr, "Check"), "PN2UI6WindowE" },
  };
  for (const auto& entry : cases)
  {
    ReplyObject reply = Run("getWidgetInfo", { { "widget", entry.m_pWindow->GetName().c_str() } });
    const std::pair<std::string, std::string> classname("classname", std::string("\"") + entry.m_classname + "\"");
    // Counted rather than looked up at a fixed place, since some controls add further values after
    // the class name.
    EXPECT_EQ(std::count(reply.m_values.begin(), reply.m_values.end(), classname), 1) << entry.m_classname;
  }
}

TEST_F(RequestTest, WidgetInfoOfKnobsAndComboBoxesAndEntriesOfLists)
{
  new Main(m_pScene->m_pCanvas.get(), m_pScene->m_pHost.get());
  m_pScene->m_platform->m_frameScreenPosition = UI::Point(100, 200);
  UI::Knob* knob = new UI::Knob(m_pScene->GetFrame(), nullptr, "Gain", "Gain", 1);
  knob->SetRect(0, 0, 40, 40);
  knob->SetValueRange(checked_value<std::pair<float, float>>(std::pair<float, float>(-10.0f, 10.0f)));
  UI::ComboBox* combo = new UI::ComboBox(m_pScene->GetFrame(), nullptr, "Kind", "Kind");
  combo->SetRect(50, 0, 80, 20);
  for (const char* item : { "One", "Two", "Three" })
    combo->AddItem(item);

  ReplyObject reply = Run("getWidgetInfo", { { "widget", "Gain" } });
  const auto classAt = std::find(reply.m_values.begin(), reply.m_values.end(),
                                 std::pair<std::string, std::string>("classname", "\"PN2UI4KnobE\""));
  ASSERT_NE(classAt, reply.m_values.end());
  // The class name, value, min and max, and nothing after them. This is asserted because the lines
  // below read up to classAt + 3.
  ASSERT_EQ(reply.m_values.end() - classAt, 4);
  EXPECT_EQ((classAt + 1)->first, "value");
  EXPECT_EQ(*(classAt + 2), (std::pair<std::string, std::string>("min", std::to_string(-10.0f))));
  EXPECT_EQ(*(classAt + 3), (std::pair<std::string, std::string>("max", std::to_string(10.0f))));

  // Three items give three values named "item"; with no selection the selected item says so.
  reply = Run("getWidgetInfo", { { "widget", "Kind" } });
  // Collected from the class name onward, which leaves out the geometry and flags that come before
  // it for every window.
  std::vector<std::string> names;
  for (auto it = std::find_if(reply.m_values.begin(), reply.m_values.end(),
                              [](const auto& value) { return value.first == "classname"; });
       it != reply.m_values.end(); ++it)
    names.push_back(it->first + "=" + it->second);
  EXPECT_EQ(names, (std::vector<std::string>{ "classname=\"PN2UI8ComboBoxE\"", "label=\"Kind\"", "item=\"One\"",
                                              "item=\"Two\"", "item=\"Three\"", "caption=\"\"",
                                              "selectedItem=\"<no item selected>\"", "labelSpacing=3" }))
    << "the caption and label follow the box's own texts";

  // A list without a parent: the entry's place is its own, in screen pixels.
  UI::ListBox* list = new UI::ListBox(m_pScene->GetFrame(), nullptr, "List");
  // The list covers y from 100 to 139 on the canvas, the bounds checked after the request.
  list->SetRect(10, 100, 100, 40);
  for (int i = 0; i < 8; ++i)
    list->AddItem(String("Row %1").Arg(i));
  reply = Run("fileExplorerViewEnsureVis", { { "widget", "List" }, { "item", "Row 6" } });
  EXPECT_TRUE(reply.m_errors.empty());
  UI::ListBoxItem* entry = list->GetItem(6);
  ASSERT_NE(nullptr, entry);
  const UI::Point origin = m_pScene->GetFrame()->GetScreenOrigin();
  EXPECT_GE(entry->GetCanvasPosition().y, 100) << "scrolled into the list's view";
  EXPECT_LT(entry->GetCanvasPosition().y, 140);
  // The point answered is the middle of the row across and two pixels below its top edge, not the
  // middle down as for a file explorer.
  const std::vector<std::pair<std::string, std::string>> place = {
    { "x", std::to_string(origin.x + entry->GetCanvasPosition().x + entry->GetWidth() / 2) },
    { "y", std::to_string(origin.y + entry->GetCanvasPosition().y + 2) },
  };
  const std::vector<std::pair<std::string, std::string>> answered(reply.m_values.end() - 2, reply.m_values.end());
  EXPECT_EQ(answered, place);
  // The rows run from 0 to 7, so "Row 9" matches no entry, and the error quotes the text that was
  // asked for.
  reply = Run("fileExplorerViewEnsureVis", { { "widget", "List" }, { "item", "Row 9" } });
  EXPECT_EQ(reply.m_errors, std::vector<std::string>{ "ListBox could not find ListItem 'Row 9'" });
}

TEST_F(RequestTest, AnEntryOfAListIsTheFirstOfItsTextAndGetsNoWindowOfItsOwn)
{
  new Main(m_pScene->m_pCanvas.get(), m_pScene->m_pHost.get());
  UI::ListBox* list = new UI::ListBox(m_pScene->GetFrame(), nullptr, "Twins");
  list->SetRect(10, 100, 100, 40);
  // Rows 0 to 99 are "Other" and rows 100 to 299 are "Same", so the first match is row 100, which
  // is the entry read back below.
  for (int i = 0; i < 300; ++i)
    list->AddItem(i < 100 ? String("Other") : String("Same"));
  const size_t shownBefore = list->GetScrollView()->GetItems().size();

  ReplyObject reply = Run("fileExplorerViewEnsureVis", { { "widget", "Twins" }, { "item", "Same" } });
  EXPECT_TRUE(reply.m_errors.empty());
  std::vector<std::string> names;
  for (const auto& value : reply.m_values)
    names.push_back(value.first);
  EXPECT_EQ(names, (std::vector<std::string>{ "hierarchy", "x", "y" })) << "one place, the first match's";
  // One more than before is allowed, as a scrolled view can show a cut row at both its edges. A
  // window for each of the 200 matches would go far beyond that.
  EXPECT_LE(list->GetScrollView()->GetItems().size(), shownBefore + 1) << "only the rows in view have windows";
  UI::ListBoxItem* entry = list->GetItem(100);
  ASSERT_NE(nullptr, entry);
  const UI::Point origin = m_pScene->GetFrame()->GetScreenOrigin();
  EXPECT_EQ(reply.m_values[1].second, std::to_string(origin.x + entry->GetCanvasPosition().x + entry->GetWidth() / 2));
  EXPECT_EQ(reply.m_values[2].second, std::to_string(origin.y + entry->GetCanvasPosition().y + 2));
}

TEST_F(RequestTest, EntriesOfAFileExplorerAreScrolledIntoViewAndAnsweredOnlyWhereVisible)
{
  new Main(m_pScene->m_pCanvas.get(), m_pScene->m_pHost.get());
  m_pScene->m_platform->m_frameScreenPosition = UI::Point(100, 200);
  // The canvas gets its scroll bar creator before the view is built. The assertion on GetScrollBar
  // stops the test early if the view ended up without a bar.
  UI::InstallDefaultControlCreators();
  m_pScene->m_pCanvas->GetWidgetCreators()->CopyScrollBarCreator(UI::GetDefaultWidgetCreators());
  const std::string folder = hc::test::MakeTempSubdir("automation-explorer");
  // Thirty files against about ten visible rows, so reaching the later ones needs scrolling. The
  // numbers have two digits throughout, which keeps the order by name the same as the order by
  // number.
  for (int i = 10; i < 40; ++i)
    hc::test::WriteFileBytes(folder + "/file" + std::to_string(i) + ".xml", "");
  ASSERT_EQ(0, mkdir((folder + "/sub").c_str(), 0755));
  hc::test::WriteFileBytes(folder + "/sub/deep.xml", "");
  const auto image = [](uint32_t color) { return UI::DIBits::Create(UI::Size(7, 7), checked_value<uint32>(color)); };
  UI::FileExplorerView* view =
    new UI::FileExplorerView(m_pScene->GetFrame(), nullptr, "Files", nullptr, "Explorer/Expanded", image(0xFFFF0000u),
                             image(0xFF000000u), image(0xFFFF00FFu), image(0xFF000000u), image(0xFF000000u),
                             image(0xFF0000FFu), false);
  // Ten rows, the tenth cut by the bottom edge.
  view->SetRect(20, 30, 150, 185);
  view->SetRootFolder(folder.c_str());
  ASSERT_NE(nullptr, view->GetScrollBar());
  // Used below as a prefix with nothing put between it and the item, so it has to end with a
  // separator. It is read back from the view because the row paths are built on the view's own
  // form of the folder.
  const String root = view->GetRootFolder();
  const UI::Point origin = m_pScene->GetFrame()->GetScreenOrigin();
  const int h = view->GetRowHeight();

  // Below the view, inside a folder not yet expanded, and back above the view.
  for (const char* item : { "file35.xml", "sub/deep.xml", "file11.xml", "file39.xml" })
  {
    ReplyObject reply = Run("fileExplorerViewEnsureVis", { { "widget", "Files" }, { "item", item } });
    EXPECT_TRUE(reply.m_errors.empty()) << item;
    // Looked up after the request, not before: the row of sub/deep.xml exists only once the folder
    // is expanded, and expanding it moves the rows below.
    const checked_value<unsigned int> row = view->FindRow(root + item);
    ASSERT_TRUE(row.IsValid()) << item;
    const unsigned int top = view->GetTopRow();
    EXPECT_LE(top, row.GetValue()) << item;
    EXPECT_LT(row.GetValue(), top + view->GetVisibleRowCount()) << item;
    typedef std::vector<std::pair<std::string, std::string>> Values;
    // The middle of the view across and the middle of the row down. With a row height of 18, say,
    // the fourth visible row gives 30 + 3 * 18 + 9 = 93 below the frame's origin, and x is 95 to
    // its right.
    const Values place = {
      { "x", std::to_string(origin.x + 20 + 150 / 2) },
      { "y", std::to_string(origin.y + 30 + static_cast<int>(row.GetValue() - top) * h + h / 2) },
    };
    ASSERT_GE(reply.m_values.size(), 2u) << item;
    EXPECT_EQ(Values(reply.m_values.end() - 2, reply.m_values.end()), place) << item;
  }
  EXPECT_GT(view->GetTopRow(), 0u) << "the last file lies below the first page";

  ReplyObject reply = Run("fileExplorerViewEnsureVis", { { "widget", "Files" }, { "item", "missing.xml" } });
  EXPECT_EQ(reply.m_errors,
            std::vector<std::string>{ "The selection '" + std::string(root.c_str()) + "missing.xml' was not found" });

  // A view with no room for a row: even its top row, no row below the top, cannot be clicked.
  view->SetRect(20, 30, 150, 0);
  const std::string topPath = view->GetRows()[view->GetTopRow()].m_path.c_str();
  // The request takes the path relative to the root folder, so the prefix is cut off again.
  reply = Run("fileExplorerViewEnsureVis", { { "widget", "Files" }, { "item", topPath.substr(root.Length()) } });
  // The row is found and is still the top one, so the error checked next comes from the missing
  // room and not from a failed lookup or scroll.
  EXPECT_EQ(view->FindRow(topPath.c_str()).GetValue(), view->GetTopRow());
  EXPECT_EQ(reply.m_errors, std::vector<std::string>{ "Selection row for '" + topPath + "' could not be made visible" });
  for (const auto& value : reply.m_values)
    EXPECT_TRUE(value.first != "x" && value.first != "y") << value.first;
}

TEST_F(BridgeTest, RecordsReachTheServerOnlyWhileTheBridgeRuns)
{
  // Not running: nothing is called, the scopes still work.
  {
    TestAutomation::DialogScope dialog("Title", "");
    TestAutomation::ScopedEvent event("MenuInvoke", "Invoking", "Handled", 3);
  }
  StartWith(HC_FAKE_AUTOMATION_OK);
  // The log already holds the start and the registrations; the comparison at the end begins after
  // them.
  const size_t start = Calls().size();
  hc::test::ScopedFakePlatform platform;
  platform->m_frameScreenPosition = UI::Point(100, 200);

  TestAutomation::RecordKeyboardEvent(UI::kKeyEventPress, 65, 'a', 0, true);
  TestAutomation::RecordKeyboardEvent(UI::kKeyEventRelease, 65, 'a', 0, true);
  // Neither this press nor the character event after it is in the expected list: the first has
  // false as its last argument, the second is neither a press nor a release.
  TestAutomation::RecordKeyboardEvent(UI::kKeyEventPress, 66, 'b', 0, false);
  TestAutomation::RecordKeyboardEvent(UI::kKeyEventChar, 67, 'c', 0, true);
  // Recorded as (0,0) because there is no frame to turn the point into a screen position. Of the
  // next two calls, the cursor update is dropped for its type and the wheel for its false flag.
  TestAutomation::RecordMouseEvent(UI::kMouseLeftDown, UI::Point(10, 20), 4, true, nullptr);
  TestAutomation::RecordMouseEvent(UI::kMouseCursorUpdate, UI::Point(10, 20), 4, true, nullptr);
  TestAutomation::RecordMouseEvent(UI::kMouseWheel, UI::Point(10, 20), 9, false, nullptr);
  {
    // The scopes end in reverse order, so the inner box is dismissed first. A dismissal carries
    // the text, or the title where the text is empty: "Message" for the inner scope, "Title" for
    // the outer.
    TestAutomation::DialogScope dialog("Title", "");
    TestAutomation::DialogScope box("Caption", "Message");
  }
  {
    TestAutomation::ScopedEvent event("MenuInvoke", "Invoking", "Handled", 3);
    // The setters affect the closing record alone: the opening one has already gone out as
    // "Invoking" with 3, and the closing one becomes "Not Handled" with 4 in place of "Handled".
    event.SetEndState("Not Handled");
    event.SetValue(4);
  }
  TestAutomation::Notify("Show", "Window Title", "Host");
  TestAutomation::ReportTextValue("text", 5);
  // A null window leaves no record, so the text value before it is the last expected entry.
  TestAutomation::NotifyWindow("Show", nullptr);

  const std::vector<std::string> expected = {
    "RecordEvent KeyboardEvent|KeyPress|65",
    "RecordEvent KeyboardEvent|KeyRelease|65",
    "RecordEvent MouseEvent|LeftDown(0,0)|4",
    "RecordDialog Title||Buttons",
    "RecordDialog Caption|Message|Buttons",
    "RecordEvent DLOG Dismissed|Message|0",
    "RecordEvent DLOG Dismissed|Title|0",
    "RecordEvent MenuInvoke|Invoking|3",
    "RecordEvent MenuInvoke|Not Handled|4",
    "NotifyWindowEvent Window Title|Host|Show",
    "ReportTextValue text|5",
  };
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<long>(start), calls.end()), expected);
}

// A press whose handler destroys the frame (its host window closed by the click) is not recorded from the
// gone frame (ASan watches); the frame's next owner records as before.
TEST_F(RequestTest, APressThatDestroysTheFrameIsNotRecordedFromIt)
{
  struct Closer : UI::Window
  {
    Closer(UI::Frame* frame, std::unique_ptr<FrameworkScene>& scene)
      : UI::Window(frame, nullptr, "Closer")
      , m_scene(scene)
    {
    }
    bool OnLeftDown(const UI::Point&, unsigned int) override
    {
      // Taking the host away also takes the frame that is still delivering this press, so nothing
      // of the window is touched after this line.
      m_scene->m_pHost.reset();
      return true;
    }
    std::unique_ptr<FrameworkScene>& m_scene;
  };
  auto* closer = new Closer(m_pScene->GetFrame(), m_pScene);
  closer->SetRect(0, 0, 50, 50);
  const size_t start = Calls().size();
  EXPECT_TRUE(m_pScene->GetFrame()->OnMouseEvent(UI::kMouseLeftDown, UI::Point(10, 10), 1, 0));
  // Shows that the handler really ran. Otherwise the unchanged log below could simply mean that
  // the press missed the window.
  EXPECT_EQ(m_pScene->m_pHost, nullptr);
  EXPECT_EQ(Calls().size(), start);
}

TEST_F(RequestTest, MouseRecordsAreOnTheScreenOneBelowTheClientPoint)
{
  m_pScene->m_platform->m_frameScreenPosition = UI::Point(100, 200);
  UI::Frame* frame = m_pScene->GetFrame();
  const UI::Point origin = frame->GetScreenOrigin();
  const struct
  {
    UI::MouseEventType m_type;
    const char* m_name;
  } cases[] = {
    { UI::kMouseLeftDown, "LeftDown" },   { UI::kMouseLeftUp, "LeftUp" },
    { UI::kMouseLeftDblClk, "LeftDblClk" }, { UI::kMouseRightDown, "RightDown" },
    { UI::kMouseRightUp, "RightUp" },     { UI::kMouseRightDblClk, "RightDblClk" },
    { UI::kMouseMove, "Move" },           { UI::kMouseWheel, "Wheel" },
  };
  for (const auto& c : cases)
  {
    TestAutomation::RecordMouseEvent(c.m_type, UI::Point(10, 20), 2, true, frame);
    // The detail holds the frame's origin plus the client point, with one added to y: for an
    // origin of (100, 200) the point (10, 20) becomes (110,221).
    const std::string detail = std::string(c.m_name) + "(" + std::to_string(origin.x + 10) + "," +
                               std::to_string(origin.y + 21) + ")";
    EXPECT_EQ(Calls().back(), "RecordEvent MouseEvent|" + detail + "|2");
  }
  // The literal check applies only where the frame's origin equals the position given to the
  // platform; the loop above covers other origins.
  if (origin == UI::Point(100, 200))
  {
    EXPECT_EQ(TestAutomation::MouseEventDetail(UI::kMouseLeftDown, UI::Point(10, 20), frame), "LeftDown(110,221)");
  }
}

} // namespace
