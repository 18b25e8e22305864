// A screen reader walking 1,000 buttons in 50 groups: our frame's accessible nodes against GTK's own
// accessibles of 1,000 GtkButtons in 50 GtkBoxes, in the same process. A child process walks each
// window with libatspi (role, name, states, extents, actions), cold then warm, in five interleaved
// rounds; the medians are reported. Our tree is dropped before each of our rounds, so a cold walk
// builds it. Needs a display and an accessibility bus, with the bridge loaded in this process:
//   dbus-run-session -- sh -c 'Xvfb :9 & sleep 1;
//     DISPLAY=:9 NO_AT_BRIDGE=0 GDK_BACKEND=x11 hc_bench --benchmark_filter=AccessibilityWalk'
// Without XDG_RUNTIME_DIR the accessibility bus puts its socket at one path per user, so two such runs
// at once break each other's walks: give each run a runtime directory of its own.
#include "Platform/Toolkit.h"
#include "UI/Canvas.h"
#include "UI/Controls/Box.h"
#include "UI/Controls/SimplePushButton.h"
#include "UI/Frame.h"
#include "UI/Native/HostWindowCocoa.h"
#include "UI/Native/NativeLayer.h"

#include "BenchDisplay.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using hc::bench::Median;

constexpr int kGroups = 50;
constexpr int kButtons = 20;

struct Walk
{
  int buttons = -1;
  double cold = 0;
  double warm = 0;
};

// Runs the walker while this process's loop answers its requests.
Walk RunWalker(const char* title)
{
  const std::string script = std::string(HC_BENCH_SOURCE_DIR) + "/atspi_walk.py";
  const gchar* argv[] = {"/usr/bin/python3", script.c_str(), g_get_prgname(), title, nullptr};
  GPid pid = 0;
  gint out = -1;
  Walk walk;
  if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                nullptr, &pid, nullptr, &out, nullptr, nullptr))
    return walk;
  bool done = false;
  g_child_watch_add(pid, [](GPid, gint, gpointer data) { *static_cast<bool*>(data) = true; }, &done);
  const gint64 deadline = g_get_monotonic_time() + 120 * G_USEC_PER_SEC;
  while (!done && g_get_monotonic_time() < deadline)
    g_main_context_iteration(nullptr, TRUE);
  g_spawn_close_pid(pid);
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = read(out, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<size_t>(n));
  close(out);
  std::istringstream(text) >> walk.buttons >> walk.cold >> walk.warm;
  return walk;
}

GtkWidget* MakeGtkWindow()
{
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "GTK Buttons");
  GtkWidget* outer = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_container_add(GTK_CONTAINER(window), outer);
  for (int g = 0; g < kGroups; ++g)
  {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(outer), box);
    for (int b = 0; b < kButtons; ++b)
    {
      const std::string label = "Button " + std::to_string(g) + "." + std::to_string(b);
      gtk_container_add(GTK_CONTAINER(box), gtk_button_new_with_label(label.c_str()));
    }
  }
  gtk_widget_show_all(window);
  return window;
}

void FillFrame(UI::Frame* frame)
{
  auto* outer = new UI::Box(frame, nullptr, String("Buttons"), false, 0);
  outer->SetRect(0, 0, kGroups * 24, kButtons * 24);
  for (int g = 0; g < kGroups; ++g)
  {
    auto* box = new UI::Box(frame, outer, String(("Group " + std::to_string(g)).c_str()), false, 0);
    box->SetRect(g * 24, 0, 24, kButtons * 24);
    for (int b = 0; b < kButtons; ++b)
    {
      const String name(("Button " + std::to_string(g) + "." + std::to_string(b)).c_str());
      auto* button = new UI::SimplePushButton(frame, box, name, name, String(""));
      button->SetRect(g * 24, b * 24, 22, 22);
    }
  }
}

void BM_AccessibilityWalk(benchmark::State& state)
{
  const char* bridge = std::getenv("NO_AT_BRIDGE");
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") || (bridge && std::string(bridge) == "1") || !Platform::StartToolkit())
  {
    state.SkipWithError("needs a display, a session bus and the accessibility bridge (see the file's head)");
    return;
  }
  UI::Native::NativeLayer::Install();
  auto canvas = std::make_unique<UI::Canvas>("AccessibilityBench", 1000, 5, "Test/resources", "UI/Layout");
  auto host = std::make_unique<UI::Native::HostWindowCocoa>(canvas.get(), String("Our Buttons"), nullptr);
  host->Create(nullptr, nullptr, String("Our Buttons"), UI::Rect(0, kGroups * 24 - 1, 0, kButtons * 24 - 1), false,
               true, UI::Native::HostWindowStyle(), false);
  FillFrame(host->GetFrame());
  GtkWidget* gtkWindow = MakeGtkWindow();
  hc::bench::Settle();

  std::vector<double> oursCold, oursWarm, gtkCold, gtkWarm;
  for (auto _ : state)
  {
    for (int round = 0; round < 5; ++round)
    {
      host->GetFrame()->InvalidateAccessibility();
      const Walk ours = RunWalker("Our Buttons");
      const Walk gtk = RunWalker("GTK Buttons");
      if (ours.buttons != kGroups * kButtons || gtk.buttons != kGroups * kButtons)
      {
        state.SkipWithError("the walks did not see 1,000 buttons each");
        break;
      }
      oursCold.push_back(ours.cold);
      oursWarm.push_back(ours.warm);
      gtkCold.push_back(gtk.cold);
      gtkWarm.push_back(gtk.warm);
    }
  }
  if (!oursCold.empty())
  {
    state.counters["ours_cold_ms"] = Median(oursCold) * 1000;
    state.counters["gtk_cold_ms"] = Median(gtkCold) * 1000;
    state.counters["ours_warm_ms"] = Median(oursWarm) * 1000;
    state.counters["gtk_warm_ms"] = Median(gtkWarm) * 1000;
    state.counters["cold_ratio"] = Median(oursCold) / Median(gtkCold);
    state.counters["warm_ratio"] = Median(oursWarm) / Median(gtkWarm);
  }
  gtk_widget_destroy(gtkWindow);
  host.reset();
  canvas.reset();
}

BENCHMARK(BM_AccessibilityWalk)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
