// A paste of one line without a break opportunity (letters and digits, as an encoded blob), 20,000 and
// 100,000 characters, into the comment box (view 0), against the same paste into GTK's own text view in
// the same scrolled window, with the word-and-character wrapping the box had before (view 1) and with
// character wrapping (view 2). Each view is shown in a window of 400 x 200 and pasted into through the
// clipboard; the time runs until the view has laid out everything and the loop is idle. Each run checks
// that the view's text is the pasted text, unchanged, and reports the longest single step of the
// window's thread (what a click waits for at worst) and the longest time of a Backspace at the end of
// the line afterwards (the box is full, so a typed character would be refused).
#include "BenchDisplay.h"

#include "Platform/Toolkit.h"
#include "UI/Native/NativeLayer.h"
#include "UI/Native/NativeMultilineTextBox.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

namespace {

enum Peer
{
  kOurBox,
  kGtkWordChar,
  kGtkChar,
};

std::string Unbroken(size_t length)
{
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::mt19937 random(91);
  std::string text(length, 'x');
  for (char& c : text)
    c = kAlphabet[random() % (sizeof(kAlphabet) - 1)];
  return text;
}

bool HaveDisplay(benchmark::State& state)
{
  // The box makes its editor only on the GTK platform, which a benchmark run before on the tests'
  // fake platform takes away with its fake when it ends: the layer is installed afresh.
  static const bool started = Platform::StartToolkit();
  UI::Native::NativeLayer::Uninstall();
  const bool ok = started && UI::Native::NativeLayer::Install();
  if (!ok)
    state.SkipWithError("no display");
  return ok;
}

// Runs the loop until done, then until idle; answers the longest single step in seconds. A wake-up
// every 100 ms bounds a wait for the clipboard's answer.
double RunTimingSteps(const std::function<bool()>& done)
{
  const guint guard = g_timeout_add(100, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  double longest = 0;
  auto step = [&longest](gboolean mayBlock) {
    const gint64 start = g_get_monotonic_time();
    g_main_context_iteration(nullptr, mayBlock);
    longest = std::max(longest, static_cast<double>(g_get_monotonic_time() - start) / G_USEC_PER_SEC);
  };
  while (!done())
    step(TRUE);
  g_source_remove(guard);
  gdk_display_sync(gdk_display_get_default());
  while (g_main_context_pending(nullptr))
    step(FALSE);
  return longest;
}

std::string BufferText(GtkTextBuffer* buffer)
{
  GtkTextIter start;
  GtkTextIter end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  std::string result = text;
  g_free(text);
  return result;
}

void BM_PasteUnbrokenLine(benchmark::State& state)
{
  if (!HaveDisplay(state))
    return;
  const std::string pasted = Unbroken(static_cast<size_t>(state.range(0)));
  const Peer peer = static_cast<Peer>(state.range(1));
  UI::NativeMultilineTextBox box(nullptr, nullptr, "Bench Comments Box");
  GtkWidget* scrolled = box.m_pScrollView;
  if (!scrolled)
  {
    state.SkipWithError("no native text box");
    return;
  }
  if (peer != kOurBox)
  {
    // GTK's own view in a scrolled window set up as the box's.
    scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scrolled), FALSE);
    GtkWidget* view = gtk_text_view_new();
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), peer == kGtkChar ? GTK_WRAP_CHAR : GTK_WRAP_WORD_CHAR);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
  }
  GtkWidget* textView = gtk_bin_get_child(GTK_BIN(scrolled));
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(textView));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 200);
  gtk_container_add(GTK_CONTAINER(window), scrolled);
  gtk_widget_show_all(window);
  hc::bench::Pump([textView]() { return gtk_widget_get_mapped(textView); });
  // The font is found and loaded for the first text shown, not for the paste.
  gtk_text_buffer_set_text(buffer, "warm", -1);
  hc::bench::Settle();
  GtkClipboard* clipboard = gtk_widget_get_clipboard(textView, GDK_SELECTION_CLIPBOARD);
  double longestStep = 0;
  double key = 0;
  for (auto _ : state)
  {
    state.PauseTiming();
    gtk_text_buffer_set_text(buffer, "", 0);
    gtk_clipboard_set_text(clipboard, pasted.data(), static_cast<gint>(pasted.size()));
    hc::bench::Settle();
    state.ResumeTiming();
    g_signal_emit_by_name(textView, "paste-clipboard");
    longestStep = std::max(longestStep, RunTimingSteps([buffer]() { return gtk_text_buffer_get_char_count(buffer) > 0; }));
    state.PauseTiming();
    if (BufferText(buffer) != pasted)
      state.SkipWithError("the view does not hold the pasted text");
    const gint64 start = g_get_monotonic_time();
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer, &end);
    gtk_text_buffer_begin_user_action(buffer);
    gtk_text_buffer_backspace(buffer, &end, TRUE, TRUE);
    gtk_text_buffer_end_user_action(buffer);
    RunTimingSteps([]() { return true; });
    key = std::max(key, static_cast<double>(g_get_monotonic_time() - start) / G_USEC_PER_SEC);
    state.ResumeTiming();
  }
  state.counters["longest_step_ms"] = longestStep * 1000;
  state.counters["key_ms"] = key * 1000;
  // The window goes before the box, which then destroys its own editor.
  if (peer == kOurBox)
    gtk_container_remove(GTK_CONTAINER(window), scrolled);
  gtk_widget_destroy(window);
}
BENCHMARK(BM_PasteUnbrokenLine)
  ->ArgNames({ "chars", "view" })
  ->ArgsProduct({ { 20000, 100000 }, { kOurBox, kGtkWordChar, kGtkChar } })
  ->Unit(benchmark::kMillisecond);

} // namespace
