// What the accessibility bridge costs a frame while no assistive technology listens: the reporter's
// main window contents repainted in a real host window, once with the bridge loaded and registered on
// a private accessibility bus (the registry running, no client) and once with NO_AT_BRIDGE=1. Each
// side runs in a child process of its own (the bridge is chosen when the toolkit starts), seven
// interleaved rounds, and the medians of the wall and the process times are compared (the bridge's
// own work is process time; the wall time also holds the display server's). Before the repaints the
// frame is shown, clicked, typed into, given the focus and has windows made: none of it may make an
// accessibility tree. Needs a display and dbus-run-session:
//   xvfb-run -a -s "-screen 0 1280x1024x24" hc_bench --benchmark_filter=AccessibilityNoClient
#include "Platform/Toolkit.h"
#include "UI/Canvas.h"
#include "UI/Frame.h"
#include "UI/Native/HostWindowCocoa.h"
#include "UI/Native/NativeLayer.h"
#include "UI/Text/Font.h"
#include "UI/Text/FontDescription.h"

#include "BenchDisplay.h"
#include "ReporterScene.h"

#include <benchmark/benchmark.h>
#include <gdk/gdkkeysyms.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using hc::bench::Median;

const char kChildVariable[] = "HC_BENCH_ACCESSIBILITY_CHILD";

// The user's first moments in the window: a click on Send's neighbour field, keys, focus moves, a
// window made and one shown again.
void UseTheWindow(UI::Native::HostWindowCocoa* host)
{
  UI::Frame* frame = host->GetFrame();
  GdkWindow* window = gtk_widget_get_window(host->GetGtkWindow());
  using namespace reporter_scene;
  gdk_test_simulate_button(window, kEditRect.x + 5, kEditRect.y + 5, 1, static_cast<GdkModifierType>(0),
                           GDK_BUTTON_PRESS);
  gdk_test_simulate_button(window, kEditRect.x + 5, kEditRect.y + 5, 1, static_cast<GdkModifierType>(0),
                           GDK_BUTTON_RELEASE);
  hc::bench::Settle();
  gdk_test_simulate_key(window, -1, -1, GDK_KEY_Escape, static_cast<GdkModifierType>(0), GDK_KEY_PRESS);
  gdk_test_simulate_key(window, -1, -1, GDK_KEY_Escape, static_cast<GdkModifierType>(0), GDK_KEY_RELEASE);
  for (int i = 0; i < 3; ++i)
  {
    gdk_test_simulate_key(window, -1, -1, GDK_KEY_Tab, static_cast<GdkModifierType>(0), GDK_KEY_PRESS);
    gdk_test_simulate_key(window, -1, -1, GDK_KEY_Tab, static_cast<GdkModifierType>(0), GDK_KEY_RELEASE);
  }
  UI::Window* root = frame->GetWindow(0);
  frame->SetFocusedWindow(root->FindChild(String("Ignore Button")));
  auto* late = new UI::Window(frame, root, String("Late window"));
  late->SetRect(0, 0, 10, 10);
  root->Hide();
  root->Show();
  hc::bench::Settle();
}

// Run in the children: the repaint itself.
void BM_AccessibilityNoClientRepaint(benchmark::State& state)
{
  if (!std::getenv(kChildVariable))
  {
    state.SkipWithError("run by BM_AccessibilityNoClientCost");
    return;
  }
  if (!Platform::StartToolkit() || !UI::Native::NativeLayer::Install())
  {
    state.SkipWithError("no display");
    return;
  }
  auto canvas = std::make_unique<UI::Canvas>("CrashReporter", 1000, 5, "Bench/resources", "UI/Layout");
  UI::FontDescription description;
  description.m_sFontName = String("Arial");
  description.m_fPointSize = 12.0f;
  description.m_nAntialias = 1;
  canvas->SetFont(0, boost::shared_ptr<UI::Font>(new UI::Font(canvas.get(), description)));
  auto host = std::make_unique<UI::Native::HostWindowCocoa>(canvas.get(), String("Reporter"), nullptr);
  const UI::Rect client(0, reporter_scene::kWidth - 1, 0, reporter_scene::kHeight - 1);
  host->Create(nullptr, nullptr, String("Reporter"), client, false, true, UI::Native::HostWindowStyle(), false);
  UI::Frame* frame = host->GetFrame();
  frame->SetDrawingEnabled(true);
  reporter_scene::AddReporterWindows(frame, false);
  hc::bench::Pump([&] { return gtk_widget_get_mapped(host->GetGtkWindow()); });
  // Time for the bridge to register with the registry and to hear of the window.
  const gint64 settled = g_get_monotonic_time() + G_USEC_PER_SEC;
  hc::bench::Pump([&] { return g_get_monotonic_time() >= settled; });
  UseTheWindow(host.get());

  for (auto _ : state)
  {
    frame->Invalidate(client, false);
    hc::bench::PaintNow(host->GetGtkWindow());
  }
  if (frame->m_pAccessibilityRoot)
    state.SkipWithError("an accessibility tree was made without a client");
  host.reset();
  canvas.reset();
}
BENCHMARK(BM_AccessibilityNoClientRepaint)->MinTime(2.0)->Unit(benchmark::kMicrosecond);

struct Times
{
  double real = -1;
  double cpu = -1;
};

// The repaint's times per iteration in a child with or without the bridge; negative when it failed.
Times RunChild(bool bridge)
{
  gchar* self = g_file_read_link("/proc/self/exe", nullptr);
  if (!self)
    return Times();
  const std::string program = self;
  g_free(self);
  // The result goes to a file: the registry started in the child's session writes to its output.
  gchar* outFile = nullptr;
  const gint fd = g_file_open_tmp("hc-bench-accessibility-XXXXXX.json", &outFile, nullptr);
  if (fd < 0)
    return Times();
  close(fd);
  const std::string outArgument = std::string("--benchmark_out=") + outFile;
  gchar** env = g_get_environ();
  env = g_environ_setenv(env, kChildVariable, "1", TRUE);
  env = g_environ_setenv(env, "NO_AT_BRIDGE", bridge ? "0" : "1", TRUE);
  const gchar* argv[] = {"dbus-run-session",
                         "--",
                         program.c_str(),
                         "--benchmark_filter=^BM_AccessibilityNoClientRepaint/",
                         outArgument.c_str(),
                         "--benchmark_out_format=json",
                         nullptr};
  gint status = -1;
  const bool ran = g_spawn_sync(
    nullptr, const_cast<gchar**>(argv), env,
    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
    nullptr, nullptr, nullptr, &status, nullptr);
  g_strfreev(env);
  gchar* out = nullptr;
  if (ran)
    g_file_get_contents(outFile, &out, nullptr, nullptr);
  g_unlink(outFile);
  g_free(outFile);
  Times times;
  if (out)
  {
    const nlohmann::json result = nlohmann::json::parse(out, nullptr, false);
    if (!result.is_discarded() && result.contains("benchmarks") && result["benchmarks"].size() == 1)
    {
      const nlohmann::json& run = result["benchmarks"][0];
      if (!run.value("error_occurred", false))
      {
        times.real = run.value("real_time", -1.0);
        times.cpu = run.value("cpu_time", -1.0);
      }
    }
  }
  g_free(out);
  return times;
}

void BM_AccessibilityNoClientCost(benchmark::State& state)
{
  gchar* launcher = g_find_program_in_path("dbus-run-session");
  g_free(launcher);
  if (!launcher || !std::getenv("DISPLAY") || std::getenv(kChildVariable))
  {
    state.SkipWithError("needs a display and dbus-run-session (see the file's head)");
    return;
  }
  std::vector<double> bridgedReal, plainReal, bridgedCpu, plainCpu;
  for (auto _ : state)
  {
    for (int round = 0; round < 7; ++round)
    {
      // Each side goes first in every other round, so that what the order does cancels out.
      Times withBridge, without;
      if (round % 2 == 0)
      {
        withBridge = RunChild(true);
        without = RunChild(false);
      }
      else
      {
        without = RunChild(false);
        withBridge = RunChild(true);
      }
      if (withBridge.real <= 0 || without.real <= 0 || withBridge.cpu <= 0 || without.cpu <= 0)
      {
        state.SkipWithError("a repaint child failed (or made an accessibility tree)");
        return;
      }
      bridgedReal.push_back(withBridge.real);
      plainReal.push_back(without.real);
      bridgedCpu.push_back(withBridge.cpu);
      plainCpu.push_back(without.cpu);
    }
  }
  state.counters["bridge_us"] = Median(bridgedReal);
  state.counters["no_bridge_us"] = Median(plainReal);
  state.counters["ratio"] = Median(bridgedReal) / Median(plainReal);
  state.counters["bridge_cpu_us"] = Median(bridgedCpu);
  state.counters["no_bridge_cpu_us"] = Median(plainCpu);
  state.counters["cpu_ratio"] = Median(bridgedCpu) / Median(plainCpu);
}
BENCHMARK(BM_AccessibilityNoClientCost)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
