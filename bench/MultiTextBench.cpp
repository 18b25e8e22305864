// Word-wrapping a seeded 2,000-character paragraph at 400 pixels in "Liberation Sans" 12 at 72 dpi: the
// multi-line text's line breaking (widths grown one character at a time, and measured from scratch for
// every prefix as the walk is written) against Pango laying out the same text. Each run checks that
// the line counts agree within one.
#include "UI/Canvas.h"
#include "UI/Controls/LineBreaker.h"
#include "UI/Controls/MultiText.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Frame.h"
#include "UI/Text/Font.h"
#include "UI/Text/FontDescription.h"

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

namespace {

// Times breaking one fixed paragraph into lines: by LineBreaker on its own, by a whole MultiText
// window, and by Pango. The text comes from Paragraph and the width from kWidth in each case,
// while the font and canvas live in a static Setup that outlasts the single benchmarks. The
// LineBreaker and MultiText runs end in CheckAgainstPango, which lays the text out once more with
// Pango, outside the timed loop, and reports an error if the counts are more than one line apart.
const int kWidth = 400;

const std::string& Paragraph()
{
  static const std::string text = [] {
    static const char* const words[] = { "the",     "reporter", "sends",   "a",      "crash",  "report",
                                         "when",    "you",      "click",   "Send",   "it",     "includes",
                                         "details", "about",    "what",    "failed", "and",    "your",
                                         "comment", "which",    "helps",   "us",     "fix",    "problems",
                                         "quickly", "thank",    "Halcyra", "plug-in", "version", "window" };
    // The generator's sequence for a given seed is fixed by the C++ standard, so the paragraph is
    // the same on every run and platform.
    std::mt19937 random(2024);
    std::string out;
    while (out.size() < 2000) {
      if (!out.empty())
        out += ' ';
      out += words[random() % (sizeof(words) / sizeof(words[0]))];
    }
    // The loop stops at or just past 2,000 characters; the cut makes it exact and may shorten the
    // last word.
    out.resize(2000);
    return out;
  }();
  return text;
}

struct FontSetup
{
  FontSetup()
    : canvas(String("Bench"), 0, 0, String(""), String(""))
  {
    UI::FontDescription description;
    description.m_sFontName = String("Arial");
    description.m_fPointSize = 12.0f;
    description.m_nAntialias = 1;
    font = std::make_unique<UI::Font>(&canvas, description);
  }
  // Declared before the font so that it is destroyed after it: the font was built with a pointer
  // to this canvas.
  UI::Canvas canvas;
  std::unique_ptr<UI::Font> font;
};

FontSetup& Setup()
{
  static FontSetup setup;
  return setup;
}

int PangoLineCount(PangoLayout* layout)
{
  // Pango lays out lazily: setting the text drops the old result, and asking for the line count
  // does the work.
  pango_layout_set_text(layout, Paragraph().c_str(), -1);
  return pango_layout_get_line_count(layout);
}

struct PangoSetup
{
  PangoSetup()
  {
    fontMap = pango_cairo_font_map_new();
    context = pango_font_map_create_context(fontMap);
    pango_cairo_context_set_resolution(context, 72.0);
    layout = pango_layout_new(context);
    PangoFontDescription* description = pango_font_description_from_string("Liberation Sans 12");
    pango_layout_set_font_description(layout, description);
    // The layout took its own copy, so the description can go at once.
    pango_font_description_free(description);
    pango_layout_set_width(layout, kWidth * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
  }
  ~PangoSetup()
  {
    g_object_unref(layout);
    g_object_unref(context);
    g_object_unref(fontMap);
  }
  PangoFontMap* fontMap;
  PangoContext* context;
  PangoLayout* layout;
};

// Counts the entries that Break returns and drops the offsets. The paragraph is turned into a
// String on each call, so that conversion is part of the timing.
int BreakLineCount(UI::LineBreaker& breaker)
{
  std::vector<int> offsets;
  return static_cast<int>(breaker.Break(String(Paragraph().c_str()), kWidth, true, offsets).size());
}

void CheckAgainstPango(benchmark::State& state, int lines)
{
  // Builds its own font map and layout, so nothing cached by a timed Pango run is shared.
  PangoSetup pango;
  const int pangoLines = PangoLineCount(pango.layout);
  state.counters["lines"] = lines;
  state.counters["pango_lines"] = pangoLines;
  if (std::abs(lines - pangoLines) > 1)
    state.SkipWithError("line counts differ by more than one");
}

void BM_BreakLinesIncremental(benchmark::State& state)
{
  UI::Font& font = *Setup().font;
  UI::LineBreaker breaker([&font](const String& s) { return font.GetStringWidth(s); }, font.UsesFreeType());
  int lines = 0;
  for (auto _ : state) {
    // A new breaker each run: nothing remembered from the run before.
    UI::LineBreaker fresh([&font](const String& s) { return font.GetStringWidth(s); }, font.UsesFreeType());
    lines = BreakLineCount(fresh);
    benchmark::DoNotOptimize(lines);
  }
  CheckAgainstPango(state, lines);
}
BENCHMARK(BM_BreakLinesIncremental)->Unit(benchmark::kMicrosecond);

void BM_BreakLinesIncrementalWarm(benchmark::State& state)
{
  UI::Font& font = *Setup().font;
  // One breaker serves all the runs of the loop, so whatever it remembers from one run is there
  // for the next.
  UI::LineBreaker breaker([&font](const String& s) { return font.GetStringWidth(s); }, font.UsesFreeType());
  int lines = 0;
  for (auto _ : state) {
    lines = BreakLineCount(breaker);
    benchmark::DoNotOptimize(lines);
  }
  CheckAgainstPango(state, lines);
}
BENCHMARK(BM_BreakLinesIncrementalWarm)->Unit(benchmark::kMicrosecond);

void BM_BreakLinesEveryPrefix(benchmark::State& state)
{
  UI::Font& font = *Setup().font;
  // The last argument is the only difference from the warm run, which takes it from
  // font.UsesFreeType().
  UI::LineBreaker breaker([&font](const String& s) { return font.GetStringWidth(s); }, false);
  int lines = 0;
  for (auto _ : state) {
    lines = BreakLineCount(breaker);
    benchmark::DoNotOptimize(lines);
  }
  CheckAgainstPango(state, lines);
}
BENCHMARK(BM_BreakLinesEveryPrefix)->Unit(benchmark::kMicrosecond);

// The whole layout of the multi-line text window: breaking, then one line window per line.
void BM_MultiTextLayout(benchmark::State& state)
{
  FontSetup& setup = Setup();
  // The setup is static and the library may call this function several times while it settles on
  // an iteration count, so the font is added only when the canvas has none.
  if (setup.canvas.GetFontCount() == 0)
    setup.canvas.SetFont(0, boost::shared_ptr<UI::Font>(new UI::Font(&setup.canvas, setup.font->GetDescription())));
  UI::MemoryDrawContext drawContext(String("Bench"));
  UI::Frame frame(&setup.canvas, nullptr, &drawContext, UI::Point(0, 0), String("Frame"), UI::Rect(0, 499, 0, 799));
  UI::MultiText* text = new UI::MultiText(&frame, nullptr, String("Paragraph"), String(Paragraph().c_str()));
  // The width has to be set before the loop, since Layout is called there without any other change
  // to the window.
  text->SetRect(0, 0, kWidth, 700);
  for (auto _ : state) {
    text->Layout();
    benchmark::DoNotOptimize(text->GetLineCount());
  }
  CheckAgainstPango(state, static_cast<int>(text->GetLineCount()));
}
BENCHMARK(BM_MultiTextLayout)->Unit(benchmark::kMicrosecond);

void BM_PangoWordWrap(benchmark::State& state)
{
  // Serves as a template with font, width and wrapping set but no text; the copies made in the
  // loop receive the text.
  PangoSetup pango;
  int lines = 0;
  for (auto _ : state) {
    // A fresh layout each run, so that Pango lays the text out again.
    PangoLayout* layout = pango_layout_copy(pango.layout);
    lines = PangoLineCount(layout);
    g_object_unref(layout);
    benchmark::DoNotOptimize(lines);
  }
  // There is no check here, as Pango's count is the yardstick for the others.
  state.counters["lines"] = lines;
}
BENCHMARK(BM_PangoWordWrap)->Unit(benchmark::kMicrosecond);

} // namespace
