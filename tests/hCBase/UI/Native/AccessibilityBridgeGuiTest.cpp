// Tests that need the accessibility bridge loaded in the test process. Each test runs its body in a
// child of this binary, started under a private D-Bus session (the accessibility bus and its registry
// start there by activation) with the bridge enabled; the test in the parent reports the child's
// result. The assistive-technology client is another process, as a screen reader is.
#include "NativeGuiFixture.h"

#include "../Controls/RecordingParam.h"
#include "../Controls/TestSliderGroup.h"

#include "UI/AccessibilityServerRoot.h"
#include "UI/Controls/Box.h"
#include "UI/Controls/Edit.h"
#include "UI/Controls/Knob.h"
#include "UI/Controls/SimplePushButton.h"

#include <X11/keysym.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace hc::test {

namespace {

const char kChildVariable[] = "HC_ACCESSIBILITY_BRIDGE_CHILD";

bool InChild()
{
  return std::getenv(kChildVariable) != nullptr;
}

// The output of a process run to its end while this process's main loop answers its requests.
struct ProcessRun
{
  bool started = false;
  int status = -1;
  std::string output;
};

ProcessRun RunPumping(const std::vector<std::string>& arguments, int timeoutSeconds)
{
  std::vector<gchar*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<gchar*>(argument.c_str()));
  argv.push_back(nullptr);
  ProcessRun run;
  GPid pid = 0;
  gint out = -1;
  if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr,
                                static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH), nullptr,
                                nullptr, &pid, nullptr, &out, nullptr, nullptr))
    return run;
  run.started = true;
  struct Done
  {
    bool done = false;
    int status = -1;
  } done;
  g_child_watch_add(pid,
                    [](GPid, gint status, gpointer data) {
                      static_cast<Done*>(data)->done = true;
                      static_cast<Done*>(data)->status = status;
                    },
                    &done);
  const gint64 deadline = g_get_monotonic_time() + timeoutSeconds * G_USEC_PER_SEC;
  while (!done.done && g_get_monotonic_time() < deadline)
    g_main_context_iteration(nullptr, TRUE);
  if (!done.done)
    kill(pid, SIGKILL);
  g_spawn_close_pid(pid);
  char buffer[512];
  ssize_t n;
  while ((n = read(out, buffer, sizeof buffer)) > 0)
    run.output.append(buffer, static_cast<size_t>(n));
  close(out);
  run.status = done.done && WIFEXITED(done.status) ? WEXITSTATUS(done.status) : -1;
  return run;
}

class AccessibilityBridgeGuiTest : public NativeGuiTest
{
protected:
  void SetUp() override
  {
    if (!InChild())
      return;
    NativeGuiTest::SetUp();
  }

  // Runs this test in a bridged child and reports how it went.
  void RunInChild()
  {
    gchar* launcher = g_find_program_in_path("dbus-run-session");
    g_free(launcher);
    if (!launcher)
      GTEST_SKIP() << "no dbus-run-session";
    if (!std::getenv("DISPLAY"))
      GTEST_SKIP() << "no display";
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    const char* bridge = std::getenv("NO_AT_BRIDGE");
    const std::string previous = bridge ? bridge : "1";
    g_setenv(kChildVariable, "1", TRUE);
    g_setenv("NO_AT_BRIDGE", "0", TRUE);
    gchar* self = g_file_read_link("/proc/self/exe", nullptr);
    const std::string program = self ? self : "";
    g_free(self);
    // The accessibility bus launcher keeps its socket in the runtime folder, named by display: a folder of
    // the child's own keeps it off any other bridged process on the same display.
    gchar* runtime = g_dir_make_tmp("hc-bridge-XXXXXX", nullptr);
    const std::string runtimeSetting = std::string("XDG_RUNTIME_DIR=") + (runtime ? runtime : "/nonexistent");
    // The child runs this one test, whatever shard of the suite this process runs.
    const ProcessRun run = RunPumping({"env", "-u", "GTEST_SHARD_INDEX", "-u", "GTEST_TOTAL_SHARDS", "-u",
                                       "GTEST_SHARD_STATUS_FILE", runtimeSetting, "dbus-run-session", "--",
                                       program, filter},
                                      120);
    if (runtime)
      g_spawn_command_line_sync((std::string("rm -rf ") + runtime).c_str(), nullptr, nullptr, nullptr, nullptr);
    g_free(runtime);
    g_unsetenv(kChildVariable);
    g_setenv("NO_AT_BRIDGE", previous.c_str(), TRUE);
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.status, 0) << run.output;
    if (run.status == 0 && run.output.find("[  SKIPPED ] 1 test") != std::string::npos)
      GTEST_SKIP() << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << run.output;
  }

  // The AT-SPI client's JSON lines for this process.
  std::vector<std::string> Client(const std::vector<std::string>& arguments)
  {
    std::vector<std::string> command = {"/usr/bin/python3", HC_SOURCE_DIR "/tests/e2e/atspi_client.py",
                                        g_get_prgname()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const ProcessRun run = RunPumping(command, 60);
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> lines;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);)
    {
      if (!line.empty() && line[0] == '{')
        lines.push_back(line);
    }
    return lines;
  }
};

} // namespace

// Without a client nothing of the accessibility tree is made, whatever the user does in the frame;
// the first client's question makes it, and the client reads and sets a slider group's value.
TEST_F(AccessibilityBridgeGuiTest, NoTreeUntilAClientAsksThenTheClientSetsAValue)
{
  if (!InChild())
    return RunInChild();
  UI::Frame* frame = MakeHost("Bridge", UI::Rect(100, 499, 100, 399))->GetFrame();
  auto* panel = new UI::Box(frame, nullptr, String("Panel"), false, 0);
  panel->SetRect(0, 0, 400, 300);
  auto* send = new UI::SimplePushButton(frame, panel, String("Send Button"), String("Send"), String(""));
  send->SetRect(10, 10, 80, 20);
  auto* edit = new UI::Edit(frame, panel, String("Mail Edit"), String("me@example.org"));
  edit->SetRect(10, 40, 200, 20);
  RecordingParam param(0.0f, 1.0f, 0.5f, 0.5f);
  auto* group = new TestSliderGroup(frame, panel, String("Volume SliderGroup"), &param, 102);
  group->SetRect(10, 70, 110, 40);
  auto* knob = new UI::Knob(frame, panel, String("Cutoff Knob"), String("Cutoff"), 1);
  knob->SetRect(200, 70, 60, 60);
  int clicks = 0;
  send->m_clicked.Connect([&] { ++clicks; });

  m_x.MovePointer(100 + 50, 100 + 20);
  m_x.Click(1);
  m_x.TapKey(XK_Tab);
  m_x.TapKey(XK_Tab);
  frame->SetFocusedWindow(edit);
  panel->Hide();
  panel->Show();
  auto* late = new UI::SimplePushButton(frame, panel, String("Help Button"), String("Help"), String(""));
  late->SetRect(10, 200, 80, 20);
  // Long enough for the bridge to register with the registry and hear of the window and its focus.
  XHarness::PumpUntil([] { return false; }, 1500);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(frame->m_pAccessibilityRoot, nullptr);

  bool seen = false;
  for (const std::string& line : Client({"tree"}))
  {
    if (line.find("\"name\": \"Gain\"") != std::string::npos)
    {
      seen = true;
      EXPECT_NE(line.find("\"role\": \"slider\""), std::string::npos) << line;
      EXPECT_NE(line.find("\"value\": [0.5, 0.0, 1.0, 0.01]"), std::string::npos) << line;
      EXPECT_NE(line.find("\"horizontal\""), std::string::npos) << line;
    }
  }
  EXPECT_TRUE(seen);
  EXPECT_NE(frame->m_pAccessibilityRoot, nullptr);
  EXPECT_EQ(Client({"set", "Gain", "0.25"}), std::vector<std::string>{"{\"set\": true}"});
  EXPECT_FLOAT_EQ(param.Get(), 0.25f);
}

} // namespace hc::test
