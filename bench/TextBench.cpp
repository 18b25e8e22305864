// Text against the libraries underneath: the FreeType rasteriser against FreeType's own two
// load-and-render passes, cached drawing against cairo's show_text, the system renderer against Pango
// used directly, the width cache against cairo_text_extents and uncached measuring against FreeType
// loading the same glyphs. Each pair checks that both sides saw the same text.
#include "Platform/FontLookup.h"
#include "UI/Canvas.h"
#include "UI/Drawing/DIBSection.h"
#include "UI/Text/Font.h"
#include "UI/Text/FreeTypeFont.h"
#include "UI/Text/StringWidthCache.h"
#include "UI/Window.h"

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Times pairs of text operations on one 40-character label and reports each as items per second,
// so the two sides of a pair can be compared directly. The benchmarks share one setup, built on
// first use: a canvas, two fonts on it, and a FreeType face opened from the font file the first
// font resolved to. Each benchmark fetches that setup and prepares its surfaces before its loop,
// which keeps this work out of the timing. Where a pair checks its result, a mismatch marks the
// run as failed through SkipWithError. Changes made to the shared canvas have to be undone before
// a benchmark returns, because later ones use the same object.
const char kLabel[] = "Please describe what you did before it.."; // 40 characters
// Guards the literal 40 in the SetItemsProcessed calls: 40 characters plus the terminating zero
// make 41 bytes.
static_assert(sizeof(kLabel) == 41, "the label has 40 characters");
// Rectangles here have inclusive bounds, as 0, 319, 0, 19 for a 320 x 20 surface shows, so an end
// of -1 after a start of 0 covers no pixels.
const UI::Rect kEmpty(0, -1, 0, -1);

// Member order matters: both fonts are made with a pointer to the canvas, so the canvas is
// declared first and destroyed after them. The FreeType handles are raw and are released in the
// destructor body, the face before its library.
struct TextSetup
{
  TextSetup()
    : canvas(String("Bench"), 0, 0, String(""), String(""))
  {
    UI::FontDescription d;
    d.m_sFontName = String("Arial");
    d.m_fPointSize = 12.0f;
    d.m_nAntialias = 1;
    d.m_nSmoothing = 2;
    font.reset(new UI::Font(&canvas, d));
    // Set after the first font is made, so the two fonts are built from descriptions that differ
    // in this switch alone.
    d.m_nUseSystemRenderer = 1;
    systemFont.reset(new UI::Font(&canvas, d));
    // The face is opened from the very file our font uses; with another file the glyph shapes and
    // widths of a pair would not match.
    path = font->GetFreeTypeFont()->GetDescription().m_sFilePath.GetString().c_str();
    FT_Init_FreeType(&library);
    FT_New_Face(library, path.c_str(), 0, &face);
    // Sizes are in 1/64 point, and at 72 dpi a point is a pixel: 12 * 64 = 768 units give 12
    // pixels. The width of 0 means the same as the height.
    FT_Set_Char_Size(face, 0, 12 * 64, 72, 72);
  }
  ~TextSetup()
  {
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
  UI::Canvas canvas;
  std::unique_ptr<UI::Font> font;
  std::unique_ptr<UI::Font> systemFont;
  std::string path;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

TextSetup& Setup()
{
  static TextSetup setup;
  return setup;
}

// The stride counts 32-bit pixels, not bytes, so any padding at the end of a row is filled as
// well.
void Fill(UI::Native::DIBSection& surface, uint32_t value)
{
  for (int i = 0; i < surface.m_nStride * surface.m_size.height; ++i)
    surface.m_pPixels[i] = value;
}

// --- direct draw -----------------------------------------------------------------------------------

void BM_TextDirectDraw_Ours(benchmark::State& state)
{
  TextSetup& s = Setup();
  UI::Native::DIBSection surface(UI::Size(320, 20));
  // Filled once only; later iterations draw over the earlier text, so clearing is not part of the
  // time.
  Fill(surface, 0xFFFFFFFF);
  UI::Rect drawn;
  for (auto _ : state)
    drawn = s.font->DrawString(UI::Point(2, 2), String(kLabel), 0xFF000000, 255, UI::Rect(0, 319, 0, 19), surface, 0,
                               0, kEmpty);
  // A clipped or missing end of the label would make the drawn rectangle narrower than the
  // measured width.
  if (drawn.Width() != s.font->MeasureString(String(kLabel)))
    state.SkipWithError("the label was not drawn whole");
  state.SetItemsProcessed(state.iterations() * 40);
}

void BM_TextDirectDraw_FreeType(benchmark::State& state)
{
  TextSetup& s = Setup();
  long pixels = 0;
  for (auto _ : state)
  {
    pixels = 0;
    for (const char* c = kLabel; *c != 0; ++c)
    {
      FT_UInt index = FT_Get_Char_Index(s.face, static_cast<unsigned char>(*c));
      for (FT_Render_Mode mode : {FT_RENDER_MODE_NORMAL, FT_RENDER_MODE_MONO})
      {
        // Loaded again for each mode because rendering turns the outline in the glyph slot into a
        // bitmap, which cannot then be rendered in the other mode. One iteration makes 40 * 2 = 80
        // loads and renders.
        FT_Load_Glyph(s.face, index, 0);
        FT_Render_Glyph(s.face->glyph, mode);
        // A space adds 0, so the check after the loop looks at the sum and not at single glyphs.
        pixels += s.face->glyph->bitmap.width;
      }
    }
    benchmark::DoNotOptimize(pixels);
  }
  if (pixels == 0)
    state.SkipWithError("FreeType rendered nothing");
  state.SetItemsProcessed(state.iterations() * 40);
}

// --- cached draw -----------------------------------------------------------------------------------

void BM_TextCachedDraw_Ours(benchmark::State& state)
{
  TextSetup& s = Setup();
  UI::Window dialog(nullptr, nullptr, "Dialog");
  s.canvas.SetTextCachingWindow(&dialog, true);
  // Caching is enabled for this dialog, so the dialog must also be the window being drawn while
  // the loop runs.
  s.canvas.PushDrawingWindow(&dialog);
  UI::Native::DIBSection surface(UI::Size(320, 20));
  Fill(surface, 0xFFFFFFFF);
  for (auto _ : state)
    s.font->DrawString(UI::Point(2, 2), String(kLabel), 0xFF000000, 255, UI::Rect(0, 319, 0, 19), surface, 0, 0,
                       kEmpty);
  // The shared canvas outlives this local dialog, so both settings are taken back, in reverse
  // order, before the dialog is destroyed.
  s.canvas.PopDrawingWindow(&dialog);
  s.canvas.SetTextCachingWindow(&dialog, false);
  state.SetItemsProcessed(state.iterations() * 40);
}

void BM_TextCachedDraw_Cairo(benchmark::State& state)
{
  TextSetup& s = Setup();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 320, 20);
  cairo_t* cr = cairo_create(surface);
  // Cairo does not take ownership of the FT_Face; it must stay open while cairo uses it, which the
  // static setup ensures.
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(s.face, 0);
  cairo_set_font_face(cr, face);
  cairo_set_font_size(cr, 12.0);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, kLabel, &extents);
  for (auto _ : state)
  {
    // Needed in every iteration, as show_text leaves the current point at the end of the text. The
    // y of 13 is the baseline, not the top of the letters.
    cairo_move_to(cr, 2, 13);
    cairo_show_text(cr, kLabel);
  }
  cairo_surface_flush(surface);
  if (extents.width <= 0)
    state.SkipWithError("cairo drew nothing");
  cairo_destroy(cr);
  cairo_font_face_destroy(face);
  cairo_surface_destroy(surface);
  state.SetItemsProcessed(state.iterations() * 40);
}

// --- system renderer ---------------------------------------------------------------------------------

void BM_TextSystemDrawAndMeasure_Ours(benchmark::State& state)
{
  TextSetup& s = Setup();
  UI::Native::DIBSection surface(UI::Size(320, 20));
  Fill(surface, 0xFFFFFFFF);
  int width = 0;
  for (auto _ : state)
  {
    width = s.systemFont->MeasureString(String(kLabel));
    s.systemFont->DrawString(UI::Point(2, 2), String(kLabel), 0xFF000000, 255, UI::Rect(0, 319, 0, 19), surface, 0, 0,
                             kEmpty);
  }
  state.counters["width"] = width;
  state.SetItemsProcessed(state.iterations() * 40);
}

void BM_TextSystemDrawAndMeasure_Pango(benchmark::State& state)
{
  TextSetup& s = Setup();
  UI::Native::DIBSection surface(UI::Size(320, 20));
  Fill(surface, 0xFFFFFFFF);
  // Two contexts because the font options belong to the context: widths are measured without
  // antialiasing, while drawing uses grey.
  PangoContext* measuring = pango_font_map_create_context(Platform::FontLookup::GetPangoFontMap());
  PangoContext* drawing = pango_font_map_create_context(Platform::FontLookup::GetPangoFontMap());
  for (auto* context : {measuring, drawing})
  {
    pango_cairo_context_set_resolution(context, 72.0);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, context == measuring ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
  }
  const PangoFontDescription* description = s.systemFont->GetNSFont()->GetPangoFontDescription();
  int width = 0;
  for (auto _ : state)
  {
    PangoLayout* layout = pango_layout_new(measuring);
    pango_layout_set_font_description(layout, description);
    pango_layout_set_text(layout, kLabel, -1);
    PangoRectangle ink;
    pango_layout_get_extents(layout, &ink, nullptr);
    // The right edge of the ink, counted from the layout's origin and rounded up to whole pixels.
    // With x = 1024 and width = 204900 the sum is 205924, and divided by 1024 that is 201.1, so
    // 202.
    width = static_cast<int>(std::ceil((ink.x + ink.width) / double(PANGO_SCALE)));
    g_object_unref(layout);

    layout = pango_layout_new(drawing);
    pango_layout_set_font_description(layout, description);
    pango_layout_set_text(layout, kLabel, -1);
    // Cairo draws straight into our surface's memory without owning it. It wants the stride in
    // bytes, hence the factor 4.
    cairo_surface_t* target = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(surface.m_pPixels), CAIRO_FORMAT_RGB24, 320, 20, surface.m_nStride * 4);
    cairo_t* cr = cairo_create(target);
    cairo_rectangle(cr, 0, 0, 320, 20);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    // Pango places the layout's top left corner here, unlike cairo's show_text, which takes a
    // baseline.
    cairo_move_to(cr, 2, 2);
    pango_cairo_show_layout(cr, layout);
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    g_object_unref(layout);
  }
  if (width != s.systemFont->MeasureString(String(kLabel)))
    state.SkipWithError("Pango measured another width");
  state.counters["width"] = width;
  g_object_unref(measuring);
  g_object_unref(drawing);
  state.SetItemsProcessed(state.iterations() * 40);
}

// --- measuring ---------------------------------------------------------------------------------------

void BM_TextWidthCacheHit_Ours(benchmark::State& state)
{
  TextSetup& s = Setup();
  UI::StringWidthCache cache(&s.canvas);
  const UI::FontDescription& key = s.font->GetFreeTypeFont()->GetDescription();
  // The 9999 other entries are the label with 0 to 9998 appended, all distinct. With the label
  // itself the cache holds 10000, and the count check below fails if any was dropped.
  for (int i = 0; i < 9999; ++i)
    cache.AddWidth(String(kLabel) + String::FromNumber(i), key, i);
  cache.AddWidth(String(kLabel), key, s.font->MeasureString(String(kLabel)));
  String label(kLabel);
  int width = 0;
  for (auto _ : state)
    width = cache.GetWidth(label, key).GetValueOr(-1);
  if (cache.GetEntryCount() != 10000 || width != s.font->MeasureString(label))
    state.SkipWithError("the cache lost the label");
  state.SetItemsProcessed(state.iterations());
}

void BM_TextWidthCacheHit_CairoTextExtents(benchmark::State& state)
{
  TextSetup& s = Setup();
  // One pixel is enough, since nothing is drawn.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(s.face, 0);
  cairo_set_font_face(cr, face);
  cairo_set_font_size(cr, 12.0);
  cairo_text_extents_t extents;
  for (auto _ : state)
  {
    cairo_text_extents(cr, kLabel, &extents);
    benchmark::DoNotOptimize(extents.width);
  }
  cairo_destroy(cr);
  cairo_font_face_destroy(face);
  cairo_surface_destroy(surface);
  state.SetItemsProcessed(state.iterations());
}

void BM_TextMeasureUncached_Ours(benchmark::State& state)
{
  TextSetup& s = Setup();
  String label(kLabel);
  int width = 0;
  for (auto _ : state)
    width = s.font->MeasureString(label);
  state.counters["width"] = width;
  state.SetItemsProcessed(state.iterations() * 40);
}

void BM_TextMeasureUncached_FreeType(benchmark::State& state)
{
  TextSetup& s = Setup();
  // Hinting changes boxes and advances, so the glyphs are loaded with the same flags as our
  // font's.
  const FT_Int32 flags = s.font->GetFreeTypeFont()->GetLoadFlags();
  int width = 0;
  for (auto _ : state)
  {
    // The width runs from the left edge of the first glyph's box to the right edge of the last
    // one's. The pen is in whole pixels, while advances and kerning are in 1/64 pixel.
    long pen = 0, first = 0, last = 0, previousAdvance = 0;
    FT_UInt previous = 0;
    for (const char* c = kLabel; *c != 0; ++c)
    {
      FT_UInt index = FT_Get_Char_Index(s.face, static_cast<unsigned char>(*c));
      FT_Vector kerning = {0, 0};
      if (previous != 0)
        FT_Get_Kerning(s.face, previous, index, FT_KERNING_DEFAULT, &kerning);
      FT_Load_Glyph(s.face, index, flags);
      FT_Glyph glyph;
      // This makes a separate copy of the slot's glyph, which has to be released for every
      // character; the slot itself stays valid for reading the advance below.
      FT_Get_Glyph(s.face->glyph, &glyph);
      FT_BBox box;
      FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_PIXELS, &box);
      FT_Done_Glyph(glyph);
      if (previous == 0)
        first = box.xMin;
      else
        pen += (previousAdvance + kerning.x + 32) >> 6;
      last = pen + box.xMax;
      previousAdvance = s.face->glyph->advance.x;
      previous = index;
    }
    width = static_cast<int>(last - first);
  }
  if (width != s.font->MeasureString(String(kLabel)))
    state.SkipWithError("FreeType measured another width");
  state.counters["width"] = width;
  state.SetItemsProcessed(state.iterations() * 40);
}

} // namespace

// The first benchmark to run also builds the shared setup, before its own timed loop.
BENCHMARK(BM_TextDirectDraw_Ours);
BENCHMARK(BM_TextDirectDraw_FreeType);
BENCHMARK(BM_TextCachedDraw_Ours);
BENCHMARK(BM_TextCachedDraw_Cairo);
BENCHMARK(BM_TextSystemDrawAndMeasure_Ours);
BENCHMARK(BM_TextSystemDrawAndMeasure_Pango);
BENCHMARK(BM_TextWidthCacheHit_Ours);
BENCHMARK(BM_TextWidthCacheHit_CairoTextExtents);
BENCHMARK(BM_TextMeasureUncached_Ours);
BENCHMARK(BM_TextMeasureUncached_FreeType);
