#include "Platform/Toolkit.h"
#include "UI/Native/NativeLayer.h"
#include "UI/Native/NativeMultilineTextBox.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <cstring>
#include <random>
#include <string>

// SetText then GetText of about 1 MB of mixed UTF-8 (ASCII words, two-, three- and four-byte
// characters, line breaks) in the native text box, against the same two calls on a bare text buffer.
namespace {

std::string MakeMixedText(size_t bytes)
{
  static const char* const kPieces[] = { "crash ", "report ", "the ", "window ", "caf\xc3\xa9 ", "na\xc3\xafve ",
                                         "\xe6\x97\xa5\xe6\x9c\xac ", "\xe4\xb8\xad\xe6\x96\x87 ",
                                         "\xf0\x9f\x98\x80 ", "\xf0\x9f\x9a\x80 ", "\n", "\xd0\x9f\xd1\x80 " };
  std::mt19937 random(1234);
  std::uniform_int_distribution<size_t> pick(0, sizeof(kPieces) / sizeof(kPieces[0]) - 1);
  std::string text;
  text.reserve(bytes + 16);
  while (text.size() < bytes)
    text += kPieces[pick(random)];
  return text;
}

const std::string& Text()
{
  static const std::string text = MakeMixedText(1 << 20);
  return text;
}

bool HaveDisplay(benchmark::State& state)
{
  // The text box makes its editor only on the GTK platform, which a benchmark run before on the tests'
  // fake platform takes away with its fake when it ends: the layer is installed afresh.
  static const bool started = Platform::StartToolkit();
  UI::Native::NativeLayer::Uninstall();
  const bool ok = started && UI::Native::NativeLayer::Install();
  if (!ok)
    state.SkipWithError("no display");
  return ok;
}

void BM_TextBoxSetGetText(benchmark::State& state)
{
  if (!HaveDisplay(state))
    return;
  UI::NativeMultilineTextBox box(nullptr, nullptr, "Bench Comments Box");
  if (!box.m_pScrollView)
  {
    state.SkipWithError("no native text box");
    return;
  }
  const String text(Text().c_str());
  for (auto _ : state)
  {
    box.SetText(text);
    String back = box.GetText();
    benchmark::DoNotOptimize(back.c_str());
    if (back.Length() != text.Length())
      state.SkipWithError("text changed on the way");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Text().size()));
}
BENCHMARK(BM_TextBoxSetGetText)->Unit(benchmark::kMillisecond);

void BM_GtkTextBufferSetGetText(benchmark::State& state)
{
  if (!HaveDisplay(state))
    return;
  GtkTextBuffer* buffer = gtk_text_buffer_new(nullptr);
  const std::string& text = Text();
  for (auto _ : state)
  {
    gtk_text_buffer_set_text(buffer, text.c_str(), static_cast<gint>(text.size()));
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* back = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    benchmark::DoNotOptimize(back);
    if (std::strlen(back) != text.size())
      state.SkipWithError("text changed on the way");
    g_free(back);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  g_object_unref(buffer);
}
BENCHMARK(BM_GtkTextBufferSetGetText)->Unit(benchmark::kMillisecond);

} // namespace
