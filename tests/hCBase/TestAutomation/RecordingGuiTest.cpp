#include "../UI/Native/Dialogs/NativeFrameFixture.h"
#include "ScopedEnv.h"

#include "TestAutomation/RPCServer.h"
#include "TestAutomation/TestAutomation.h"
#include "TestAutomation/TestAutomationCore.h"
#include "UI/Controls/SimpleEdit.h"
#include "UI/Native/InlineEditor.h"
#include "UI/Native/MenuCocoa.h"
#include "UI/Native/MessageBox.h"
#include "UI/Native/NativeMultilineTextBox.h"
#include "UI/Native/PopupMenuCocoa.h"
#include "UI/Window.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace hc::test::gui;

namespace {

// A frame that handles every mouse event it gets.
class MouseTakingFrame : public UI::Frame
{
public:
  explicit MouseTakingFrame(UI::Canvas* canvas)
    : UI::Frame(canvas, nullptr, nullptr, UI::Point(0, 0), String("Recorded Frame"), UI::Rect(0, 0, 0, 0))
  {
  }
  bool InterceptMouseEvent(UI::MouseEventType, const UI::Point&, unsigned int, int) override { return true; }
};

// A window that handles the A key and no other.
class KeyTakingWindow : public UI::Window
{
public:
  explicit KeyTakingWindow(UI::Frame* frame)
    : UI::Window(frame, nullptr, String("Keys"))
  {
  }
  bool OnKeyPress(unsigned int key, unsigned int, bool) override { return key == 'A'; }
  bool OnKeyRelease(unsigned int key, unsigned int) override { return key == 'A'; }
};

// A window that takes every key: it keeps the text typed (letters, digits, blanks and full stops, as
// their keys give them unshifted), and Return shows another window, Escape hides it.
class TypingWindow : public UI::Window
{
public:
  TypingWindow(UI::Frame* frame, UI::Native::HostWindow* other)
    : UI::Window(frame, nullptr, String("Typing"))
    , m_pOther(other)
  {
  }
  bool OnKeyPress(unsigned int key, unsigned int, bool) override
  {
    if (key == 13)
      m_pOther->Show(false);
    else if (key == 27)
      m_pOther->Hide();
    else if (key >= 'A' && key <= 'Z')
      m_typed += static_cast<char>(key - 'A' + 'a');
    else if ((key >= '0' && key <= '9') || key == ' ')
      m_typed += static_cast<char>(key);
    else if (key == 190)
      m_typed += '.';
    return true;
  }
  bool OnKeyRelease(unsigned int, unsigned int) override { return true; }

  std::string m_typed;

private:
  UI::Native::HostWindow* m_pOther;
};

// A root that moves the focus on Tab and opens the editor of a field it arrives at, as the reporter's
// main window does.
class TabbingRoot : public UI::Window
{
public:
  explicit TabbingRoot(UI::Frame* frame)
    : UI::Window(frame, nullptr, String("Root"))
  {
  }
  bool OnKeyPress(unsigned int key, unsigned int, bool) override
  {
    if (key != 9)
      return false;
    GetFrame()->MoveFocus(true);
    if (auto* edit = dynamic_cast<UI::Edit*>(GetFrame()->GetFocusedWindow()))
      edit->RunInlineEditor();
    return true;
  }
};

// A frame that hands its clicks to its windows, under root: a comment box and a field edited in place,
// in that tab order.
struct FieldsScene
{
  UI::NativeMultilineTextBox* box = nullptr;
  UI::SimpleEdit* edit = nullptr;
  GtkWidget* view = nullptr;
};

// The real automation library records into a file while real X input reaches a real window.
class RecordingGuiTest : public NativeFrameFixture
{
protected:
  static void SetUpTestSuite()
  {
    NativeFrameFixture::SetUpTestSuite();
    char folder[] = "/tmp/hc-recording-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    s_folder = folder;
    hc::test::ScopedEnv library("HC_TEST_AUTOMATION_LIBRARY", HC_TEST_AUTOMATION_REAL);
    hc::test::ScopedEnv record("HC_TEST_AUTOMATION_RECORD", (s_folder + "/records.jsonl").c_str());
    // The server's socket folder, for as long as the tests run.
    s_runtime.reset(new hc::test::ScopedEnv("XDG_RUNTIME_DIR", s_folder.c_str()));
    TestAutomation::Start("APP:RecordingTest");
    ASSERT_TRUE(TestAutomation::IsRunning());
  }

  static void TearDownTestSuite()
  {
    TestAutomation::Stop();
    TestAutomation::TestAutomationCore::ResetForTesting();
    s_runtime.reset();
    EXPECT_EQ(0, system(("rm -rf '" + s_folder + "'").c_str()));
  }

  void SetUp() override
  {
    NativeFrameFixture::SetUp();
    m_pFrame = new MouseTakingFrame(m_pCanvas.get());
    m_pHost = UI::Native::CreateHostWindow(m_pCanvas.get(), "Recorded", m_pFrame);
    m_hosts.push_back(m_pHost);
    m_pFrame->SetDrawingEnabled(true);
    m_pHost->Create(nullptr, nullptr, "Recorded", UI::Rect(100, 299, 100, 199), false, true,
                    UI::Native::HostWindowStyle(), false);
    GtkWidget* view = View(m_pHost);
    ASSERT_TRUE(PumpUntil([view]() { return IsShownOnServer(view); }));
    // Its idle tick lets the server answer, as an application's main window does.
    m_pHost->StartIdleTimer(20);
    m_pKeys = new KeyTakingWindow(m_pFrame);
    m_pFrame->SetFocusedWindow(m_pKeys);
    FocusWindow(view);
    Settle();
    m_seen = Records().size();
  }

  // Lets the events made so far arrive and be handled.
  static void Settle()
  {
    Flush();
    const gint64 end = g_get_monotonic_time() + 150 * 1000;
    PumpUntil([end]() { return g_get_monotonic_time() > end; });
  }

  // Every record in the file, as "kind|field|field|field".
  static std::vector<std::string> Records()
  {
    std::vector<std::string> records;
    std::ifstream file(s_folder + "/records.jsonl");
    std::string line;
    while (std::getline(file, line))
    {
      const nlohmann::json record = nlohmann::json::parse(line);
      const std::string kind = record["kind"];
      std::string text = kind;
      for (const char* field : kind == "event"    ? std::vector<const char*>{"name", "detail", "value"}
                               : kind == "dialog" ? std::vector<const char*>{"title", "message", "buttons"}
                                                  : std::vector<const char*>{"title", "object", "event"})
        text += "|" + (record[field].is_string() ? record[field].get<std::string>() : record[field].dump());
      records.push_back(text);
    }
    return records;
  }

  // The records made since the last call, without the pointer's moves.
  std::vector<std::string> NewRecords()
  {
    const std::vector<std::string> all = Records();
    std::vector<std::string> fresh;
    for (size_t i = m_seen; i < all.size(); ++i)
      if (all[i].find("|Move(") == std::string::npos)
        fresh.push_back(all[i]);
    m_seen = all.size();
    return fresh;
  }

  // The scene of FieldsScene on a host window of its own, shown and focused, its records so far read.
  template <typename MakeRoot>
  FieldsScene BuildFields(MakeRoot makeRoot)
  {
    FieldsScene scene;
    UI::Native::HostWindow* host = UI::Native::CreateHostWindow(m_pCanvas.get(), "Fields");
    m_hosts.push_back(host);
    UI::Frame* frame = host->GetFrame();
    frame->SetDrawingEnabled(true);
    host->Create(nullptr, nullptr, "Fields", UI::Rect(300, 699, 300, 599), false, true,
                 UI::Native::HostWindowStyle(), false);
    GtkWidget* view = View(host);
    if (!PumpUntil([view]() { return IsShownOnServer(view); }))
      return scene;
    UI::Window* root = makeRoot(frame);
    frame->SetRootWindow(root);
    root->SetRect(0, 0, 400, 300);
    scene.box = new UI::NativeMultilineTextBox(frame, root, "Comments Box");
    scene.box->SetRect(10, 20, 200, 100);
    scene.edit = new UI::SimpleEdit(frame, root, "Email Edit", "old");
    scene.edit->SetRect(10, 200, 150, 20);
    frame->SetTabOrder({ scene.box, scene.edit });
    root->Invalidate(checked_value<UI::Rect>(), false, false);
    gtk_widget_queue_draw(view);
    UI::NativeMultilineTextBox* box = scene.box;
    if (!PumpUntil([box, view]() {
          return gtk_widget_get_parent(box->m_pScrollView) == view && IsShownOnServer(box->m_pScrollView);
        }))
      return scene;
    FocusWindow(view);
    Settle();
    NewRecords();
    scene.view = view;
    return scene;
  }

  static std::string s_folder;
  static std::unique_ptr<hc::test::ScopedEnv> s_runtime;
  MouseTakingFrame* m_pFrame = nullptr;
  UI::Native::HostWindow* m_pHost = nullptr;
  KeyTakingWindow* m_pKeys = nullptr;
  size_t m_seen = 0;
};

std::string RecordingGuiTest::s_folder;
std::unique_ptr<hc::test::ScopedEnv> RecordingGuiTest::s_runtime;

void Click(unsigned int button)
{
  ClickAt(150, 130, button);
}

TEST_F(RecordingGuiTest, RealInputGivesTheRecordsOfWhatTheFrameHandled)
{
  struct Case
  {
    const char* what;
    std::function<void()> input;
    std::vector<std::string> records;
  };
  UI::Native::HostWindow* host = m_pHost;
  UI::Frame* frame = m_pFrame;
  const Case cases[] = {
    // Screen points, one below the pixel that was clicked; the value is the event's flags (the right
    // button's flag on both of its events).
    {"left click", [] { Click(1); }, {"event|MouseEvent|LeftDown(150,131)|0", "event|MouseEvent|LeftUp(150,131)|0"}},
    {"right click", [] { Click(3); }, {"event|MouseEvent|RightDown(150,131)|4", "event|MouseEvent|RightUp(150,131)|4"}},
    // The wheel's distance is not recorded.
    {"wheel", [] { Click(4); }, {"event|MouseEvent|Wheel(150,131)|0"}},
    {"shift wheel",
     [] {
       XTestFakeKeyEvent(XDisplay(), XKeysymToKeycode(XDisplay(), XK_Shift_L), True, CurrentTime);
       Click(5);
       XTestFakeKeyEvent(XDisplay(), XKeysymToKeycode(XDisplay(), XK_Shift_L), False, CurrentTime);
     },
     {"event|MouseEvent|Wheel(150,131)|16"}},
    // The key code alone: the character and the flags are not recorded.
    {"handled key", [] { PressKey(XK_a); }, {"event|KeyboardEvent|KeyPress|65", "event|KeyboardEvent|KeyRelease|65"}},
    {"key nothing handled", [] { PressKey(XK_b); }, {}},
    {"input off",
     [frame] {
       frame->SetInputEnabled(false);
       Click(1);
       PressKey(XK_a);
       Settle();
       frame->SetInputEnabled(true);
     },
     {}},
    {"bridge stopped",
     [] {
       TestAutomation::Stop();
       Click(1);
       PressKey(XK_a);
       Settle();
       // Started again, the bridge finds its server and records on.
       TestAutomation::Start("APP:RecordingTest");
     },
     {}},
    {"no host window",
     [frame, host] {
       frame->SetHostWindow(nullptr);
       Click(1);
       Settle();
       frame->SetHostWindow(host);
     },
     {"event|MouseEvent|LeftDown(0,0)|0", "event|MouseEvent|LeftUp(0,0)|0"}},
  };
  for (const Case& c : cases)
  {
    c.input();
    Settle();
    EXPECT_EQ(NewRecords(), c.records) << c.what;
    ASSERT_TRUE(TestAutomation::IsRunning()) << c.what;
  }
}

TEST_F(RecordingGuiTest, InputToNativeTextFieldsIsRecordedInTheOrderItWasMade)
{
  const FieldsScene scene = BuildFields([](UI::Frame* frame) { return new UI::Window(frame, nullptr, "Root"); });
  UI::NativeMultilineTextBox* box = scene.box;
  UI::SimpleEdit* edit = scene.edit;
  GtkWidget* view = scene.view;
  ASSERT_NE(view, nullptr);

  int boxX = 0;
  int boxY = 0;
  RootPoint(view, boxX, boxY, 60, 50);
  ClickAt(boxX, boxY);
  Settle();
  TypeText("Hi There");
  PressKey(XK_BackSpace);
  PressKey(XK_a, { XK_Control_L });
  Settle();
  int editX = 0;
  int editY = 0;
  RootPoint(view, editX, editY, 85, 210);
  WhenReady typing([]() { return UI::Native::InlineEditor::GetActiveEntry() != nullptr; },
                   []() {
                     TypeText("Me");
                     PressKey(XK_Return);
                   });
  ClickAt(editX, editY);
  ASSERT_TRUE(PumpUntil([&typing, edit]() { return typing.Done() && !UI::Native::InlineEditor::GetActiveEntry(); }));
  Settle();
  EXPECT_STREQ(box->GetText().c_str(), "Hi Ther");
  EXPECT_STREQ(edit->m_text.c_str(), "Me");

  auto mouse = [](const char* event, int x, int y) {
    return "event|MouseEvent|" + std::string(event) + "(" + std::to_string(x) + "," + std::to_string(y + 1) + ")|0";
  };
  std::vector<std::string> expected = { mouse("LeftDown", boxX, boxY), mouse("LeftUp", boxX, boxY) };
  for (const char* typed : { "H", "i", " ", "T", "h", "e", "r", "e" })
    expected.push_back(std::string("event|TypedText|") + typed + "|0");
  // BackSpace types nothing: its key code. Ctrl+A is a shortcut, not recorded.
  expected.push_back("event|TypedKey|KeyPress|8");
  // The press that opened the editor comes before what was typed there, once; Return ends the edit.
  for (const std::string& record : { std::string("event|EditText|InLineEdit|0"), mouse("LeftDown", editX, editY),
                                     std::string("event|TypedText|M|0"), std::string("event|TypedText|e|0"),
                                     std::string("event|TypedKey|KeyPress|13") })
    expected.push_back(record);
  EXPECT_EQ(NewRecords(), expected);
}

// A key is one record, made before what happens in a loop it opens. A Tab that leaves the comment box
// is the frame's: it was recorded by the box too, and by the frame only after the editor it opened.
TEST_F(RecordingGuiTest, AKeyThatOpensAnEditorIsRecordedOnceBeforeWhatIsTypedThere)
{
  const FieldsScene scene = BuildFields([](UI::Frame* frame) { return new TabbingRoot(frame); });
  ASSERT_NE(scene.view, nullptr);
  int boxX = 0;
  int boxY = 0;
  RootPoint(scene.view, boxX, boxY, 60, 50);
  ClickAt(boxX, boxY);
  Settle();
  NewRecords();
  // Tab into the field, whose editor takes "Me"; Tab again ends the edit and moves on to the box.
  WhenReady typing([]() { return UI::Native::InlineEditor::GetActiveEntry() != nullptr; },
                   []() {
                     TypeText("Me");
                     PressKey(XK_Tab);
                   });
  PressKey(XK_Tab);
  ASSERT_TRUE(PumpUntil([&typing]() { return typing.Done() && !UI::Native::InlineEditor::GetActiveEntry(); }));
  Settle();
  EXPECT_STREQ(scene.edit->m_text.c_str(), "Me");
  EXPECT_EQ(scene.box->GetFrame()->GetFocusedWindow(), scene.box);
  EXPECT_EQ(NewRecords(), (std::vector<std::string>{ "event|EditText|InLineEdit|0", "event|KeyboardEvent|KeyPress|9",
                                                     "event|TypedText|M|0", "event|TypedText|e|0",
                                                     "event|KeyboardEvent|KeyPress|9" }));
}

TEST_F(RecordingGuiTest, BoxesRecordThemselvesAndTheirDismissal)
{
  struct Case
  {
    const char* title;
    const char* message;
    bool question;
    std::vector<std::string> records;
  };
  const Case cases[] = {
    {"Note", "Something happened", false,
     {"dialog|Note|Something happened|Buttons", "event|DLOG Dismissed|Something happened|0"}},
    // Without a message, the dismissal names the title.
    {"Only A Title", "", true, {"dialog|Only A Title||Buttons", "event|DLOG Dismissed|Only A Title|0"}},
  };
  for (const Case& c : cases)
  {
    WhenReady answer([] { GtkWidget* box = FindToplevel(GTK_TYPE_MESSAGE_DIALOG); return box && IsShownOnServer(box); },
                     [] {
                       FocusWindow(FindToplevel(GTK_TYPE_MESSAGE_DIALOG));
                       PressKey(XK_Return);
                     });
    if (c.question)
      UI::Native::AskYesNo(nullptr, c.title, c.message, true, 0, 0);
    else
      UI::Native::ShowMessage(nullptr, c.title, c.message, 0, 0);
    EXPECT_TRUE(answer.Done()) << c.title;
    Settle();
    std::vector<std::string> records;
    for (const std::string& record : NewRecords())
      if (record.rfind("event|MouseEvent", 0) != 0 && record.rfind("event|KeyboardEvent", 0) != 0)
        records.push_back(record);
    EXPECT_EQ(records, c.records) << c.title;
  }
}

TEST_F(RecordingGuiTest, ChosenMenuCommandsRecordAroundTheirHandler)
{
  UI::Native::MenuCocoa bar;
  boost::shared_ptr<UI::Native::PopupMenu> menu = boost::make_shared<UI::Native::PopupMenuCocoa>();
  menu->AppendItem(false, "Registered", false, 0, 0, boost::shared_ptr<UI::Native::PopupMenu>(), checked_value<unsigned int>(),
                   checked_value<int>());
  menu->AppendItem(false, "Plain", false, 0, 0, boost::shared_ptr<UI::Native::PopupMenu>(), checked_value<unsigned int>(),
                   checked_value<int>());
  bar.AddMenu("Commands", menu, false);
  const std::string registered = std::to_string(menu->m_items[0].m_uID);
  const std::string plain = std::to_string(menu->m_items[1].m_uID);
  int ran = 0;
  bar.GetHandler(menu->m_items[0].m_uID)->Connect([&ran]() { ++ran; });

  struct Case
  {
    int item;
    std::vector<std::string> records;
  };
  const Case cases[] = {
    {0, {"event|MenuInvoke|Invoking|" + registered, "event|MenuInvoke|Handled|" + registered}},
    // Found in the bar's menus: the search records itself inside the command's records.
    {1,
     {"event|MenuInvoke|Invoking|" + plain, "event|MenuInvoke|Invoking|" + plain, "event|MenuInvoke|Handled|" + plain,
      "event|MenuInvoke|Handled|" + plain}},
  };
  auto& native = dynamic_cast<UI::Native::PopupMenuCocoa&>(*menu);
  for (const Case& c : cases)
  {
    WhenReady chooser([&] { return IsShownOnServer(native.GetNativeMenu()); },
                      [&] { ClickWidget(native.GetNativeItem(c.item)); });
    int x = 0;
    int y = 0;
    RootPoint(View(m_pHost), x, y, 20, 20);
    menu->TrackPopup(View(m_pHost), UI::Point(x, y));
    EXPECT_TRUE(chooser.Done()) << c.item;
    Settle();
    std::vector<std::string> records;
    for (const std::string& record : NewRecords())
      if (record.rfind("event|MenuInvoke", 0) == 0)
        records.push_back(record);
    EXPECT_EQ(records, c.records) << c.item;
  }
  EXPECT_EQ(ran, 1);
}

// Runs the stdlib client as a separate program while this process goes on answering it; what it writes to
// standard error lands in errors when asked for.
int RunClient(const std::vector<std::string>& arguments, std::string* errors = nullptr)
{
  std::vector<gchar*> argv = {const_cast<gchar*>("/usr/bin/python3"),
                              const_cast<gchar*>(HC_SOURCE_DIR "/tools/test-automation/hcautomation.py")};
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<gchar*>(argument.c_str()));
  argv.push_back(nullptr);
  FILE* errorFile = errors ? std::tmpfile() : nullptr;
  GPid child = 0;
  int status = -1;
  if (g_spawn_async_with_fds(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &child, -1, -1,
                             errorFile ? fileno(errorFile) : -1, nullptr))
  {
    g_child_watch_add(child, [](GPid pid, gint code, gpointer data) {
      *static_cast<int*>(data) = code;
      g_spawn_close_pid(pid);
    }, &status);
    const gint64 end = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
    while (status == -1 && g_get_monotonic_time() < end)
      g_main_context_iteration(nullptr, TRUE);
  }
  if (errorFile)
  {
    std::rewind(errorFile);
    char chunk[4096];
    for (size_t count; (count = std::fread(chunk, 1, sizeof chunk, errorFile)) > 0;)
      errors->append(chunk, count);
    std::fclose(errorFile);
  }
  return status;
}

TEST_F(RecordingGuiTest, ARecordedTypingSessionReplaysToTheSameWindowsAndText)
{
  UI::Native::HostWindow* other = UI::Native::CreateHostWindow(m_pCanvas.get(), "Other");
  m_hosts.push_back(other);
  other->Create(nullptr, nullptr, "Other Window", UI::Rect(400, 499, 100, 199), false, false,
                UI::Native::HostWindowStyle(), false);
  auto* typing = new TypingWindow(m_pFrame, other);
  m_pFrame->SetFocusedWindow(typing);
  Settle();
  NewRecords();

  // The session: typed words, a window shown by Return and hidden by Escape, more words.
  TypeText("hello world");
  PressKey(XK_Return);
  TypeText("more 42");
  PressKey(XK_Escape);
  PressKey(XK_period);
  Settle();
  const std::vector<std::string> all = Records();
  const std::string session = s_folder + "/session.jsonl";
  {
    std::ifstream records(s_folder + "/records.jsonl");
    std::ofstream out(session);
    std::string line;
    for (size_t i = 0; std::getline(records, line); ++i)
      if (i >= m_seen)
        out << line << "\n";
  }
  const std::vector<std::string> recorded = NewRecords();
  const std::string typed = typing->m_typed;
  ASSERT_EQ(typed, "hello worldmore 42.");

  auto windowLog = [](const std::vector<std::string>& records) {
    std::vector<std::string> log;
    for (const std::string& record : records)
      if (record.rfind("window|", 0) == 0 || record.rfind("dialog|", 0) == 0)
        log.push_back(record);
    return log;
  };
  const std::vector<std::string> expectedLog = {"window|Other Window|Other|Show", "window|Other Window|Other|Hide"};
  ASSERT_EQ(windowLog(recorded), expectedLog);

  typing->m_typed.clear();
  // A bridge stopped and started again keeps its server without a listener until told otherwise.
  ASSERT_EQ(TestAutomation::TestAutomationCore::GetServer()->Start("APP:RecordingTest", 54321), 0);
  EXPECT_EQ(RunClient({"--server", "APP:RecordingTest", "replay", session, "--from-now", "--grace", "0.5"}), 0);
  Settle();
  EXPECT_EQ(typing->m_typed, typed);
  const std::vector<std::string> replayed = NewRecords();
  EXPECT_EQ(windowLog(replayed), expectedLog);
  // The same keys, in the same order.
  auto keys = [](const std::vector<std::string>& records) {
    std::vector<std::string> found;
    for (const std::string& record : records)
      if (record.rfind("event|KeyboardEvent", 0) == 0)
        found.push_back(record);
    return found;
  };
  EXPECT_EQ(keys(replayed), keys(recorded));
}

// The library types printable ASCII only: a recorded text with other characters once stopped the replay
// whole. The replay types the rest and names what it left out.
TEST_F(RecordingGuiTest, AReplayTypesWhatItCanOfARecordedTextAndNamesTheRest)
{
  auto* typing = new TypingWindow(m_pFrame, m_pHost);
  m_pFrame->SetFocusedWindow(typing);
  Settle();
  const std::string session = s_folder + "/accented.jsonl";
  std::ofstream(session) << R"({"kind":"event","name":"TypedText","detail":"ab","value":0,"seq":1})" "\n"
                         << R"({"kind":"event","name":"TypedText","detail":"\u00e9","value":0,"seq":2})" "\n"
                         << R"({"kind":"event","name":"TypedText","detail":"c d\u20ac","value":0,"seq":3})" "\n";
  ASSERT_EQ(TestAutomation::TestAutomationCore::GetServer()->Start("APP:RecordingTest", 54321), 0);
  std::string errors;
  EXPECT_EQ(RunClient({"--server", "APP:RecordingTest", "replay", session, "--from-now", "--grace", "0.5"}, &errors), 0)
      << errors;
  Settle();
  EXPECT_EQ(typing->m_typed, "abc d");
  EXPECT_NE(errors.find("U+00E9"), std::string::npos) << errors;
  EXPECT_NE(errors.find("U+20AC"), std::string::npos) << errors;
}

} // namespace
