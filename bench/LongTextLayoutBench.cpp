// A text without a single blank (a file name as a report may give it), 1 MB and, to show how the time
// grows, 4 MB, laid out by the multi-line text at 400 pixels in "Liberation Sans" 12 at 72 dpi, against
// Pango wrapping the same bytes between characters. Pango runs in its character mode (looking for word
// breaks first is quadratic there: minutes for 1 MB) and gives up on a paragraph of a few hundred
// thousand characters (it answers one line), so it lays the text out in paragraphs of 256 KiB.
//
// The multi-line text is measured twice: a new text set on a laid-out window (every line rebuilt), and
// the whole life of a results-dialog text (made at its first 100 x 30, widened, then destroyed). Each
// run checks that its line count and Pango's agree within three per cent (Pango places glyphs at
// fractional advances, the multi-line text at whole pixels).
#include "UI/Canvas.h"
#include "UI/Controls/MultiText.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Frame.h"
#include "UI/Text/Font.h"
#include "UI/Text/FontDescription.h"

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>

namespace {

const int kWidth = 400;
const size_t kMegabyte = 1 << 20;
const size_t kPangoParagraphBytes = 256 * 1024;

// Letters and digits, seeded: no punctuation, after which Pango would break a line and the multi-line
// text would not. The last byte tells two texts of one length apart, so that setting the other is a change.
const String& UnbrokenText(size_t megabytes, char last)
{
  static std::map<std::pair<size_t, char>, String> made;
  String& text = made[{ megabytes, last }];
  if (text.IsEmpty()) {
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::mt19937 random(38);
    std::string bytes(megabytes * kMegabyte, 'x');
    for (char& c : bytes)
      c = kAlphabet[random() % (sizeof(kAlphabet) - 1)];
    bytes.back() = last;
    text = String(bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  return text;
}

struct LongTextSetup
{
  LongTextSetup()
    : canvas(String("Bench"), 0, 0, String(""), String(""))
    , drawContext(String("Bench"))
    , frame(&canvas, nullptr, &drawContext, UI::Point(0, 0), String("Frame"), UI::Rect(0, 499, 0, 799))
  {
    UI::FontDescription description;
    description.m_sFontName = String("Arial");
    description.m_fPointSize = 12.0f;
    description.m_nAntialias = 1;
    canvas.SetFont(0, boost::shared_ptr<UI::Font>(new UI::Font(&canvas, description)));
  }
  UI::Canvas canvas;
  UI::MemoryDrawContext drawContext;
  UI::Frame frame;
};

LongTextSetup& Setup()
{
  static LongTextSetup setup;
  return setup;
}

int PangoLineCount(const String& text)
{
  PangoFontMap* fontMap = pango_cairo_font_map_new();
  PangoContext* context = pango_font_map_create_context(fontMap);
  pango_cairo_context_set_resolution(context, 72.0);
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* description = pango_font_description_from_string("Liberation Sans 12");
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  pango_layout_set_width(layout, kWidth * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_CHAR);
  int lines = 0;
  for (size_t at = 0; at < text.Length(); at += kPangoParagraphBytes) {
    pango_layout_set_text(layout, text.c_str() + at, static_cast<int>(kPangoParagraphBytes));
    lines += pango_layout_get_line_count(layout);
  }
  g_object_unref(layout);
  g_object_unref(context);
  g_object_unref(fontMap);
  return lines;
}

void CheckAgainstPango(benchmark::State& state, const String& text, int lines)
{
  const int pangoLines = PangoLineCount(text);
  state.counters["lines"] = lines;
  state.counters["pango_lines"] = pangoLines;
  if (std::abs(lines - pangoLines) * 100 > pangoLines * 3)
    state.SkipWithError("line counts differ by more than three per cent");
}

void BM_MultiTextLongUnbrokenSetText(benchmark::State& state)
{
  const size_t megabytes = static_cast<size_t>(state.range(0));
  LongTextSetup& setup = Setup();
  auto text = std::make_unique<UI::MultiText>(&setup.frame, nullptr, String("Long"), String(""));
  text->SetRect(0, 0, kWidth, 700);
  bool other = false;
  for (auto _ : state) {
    other = !other;
    text->SetText(UnbrokenText(megabytes, other ? 'b' : 'a'));
    benchmark::DoNotOptimize(text->GetLineCount());
  }
  CheckAgainstPango(state, UnbrokenText(megabytes, 'a'), static_cast<int>(text->GetLineCount()));
}
BENCHMARK(BM_MultiTextLongUnbrokenSetText)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_MultiTextLongUnbrokenLifetime(benchmark::State& state)
{
  const String& longText = UnbrokenText(static_cast<size_t>(state.range(0)), 'a');
  LongTextSetup& setup = Setup();
  int lines = 0;
  for (auto _ : state) {
    auto text = std::make_unique<UI::MultiText>(&setup.frame, nullptr, String("Long"), longText);
    text->SetRect(0, 0, kWidth, 700);
    lines = static_cast<int>(text->GetLineCount());
  }
  CheckAgainstPango(state, longText, lines);
}
BENCHMARK(BM_MultiTextLongUnbrokenLifetime)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_PangoLongUnbroken(benchmark::State& state)
{
  const String& longText = UnbrokenText(static_cast<size_t>(state.range(0)), 'a');
  int lines = 0;
  for (auto _ : state)
    lines = PangoLineCount(longText);
  state.counters["lines"] = lines;
}
BENCHMARK(BM_PangoLongUnbroken)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace
