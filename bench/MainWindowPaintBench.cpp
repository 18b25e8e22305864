// Repainting a 446 x 535 frame that holds the reporter's main window contents (the skinned banner with
// its 446 x 64 picture, the alert bitmap, the explanation and the disclaimer, the two prompts, the
// skinned e-mail field with its sunken black border and the "Send" and "Ignore" buttons) into the
// memory draw context, against cairo and Pango drawing the same fills, images, lines and texts into an
// image surface of the same size. Both check the background colour they left.
#include "UI/Canvas.h"
#include "UI/Controls/Bitmap.h"
#include "UI/Controls/Edit.h"
#include "UI/Controls/MultiText.h"
#include "UI/Controls/SimpleBannerBG.h"
#include "UI/Controls/SimpleEdit.h"
#include "UI/Controls/SimplePushButton.h"
#include "UI/Controls/Text.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/EmbeddedPNG.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Frame.h"
#include "UI/Text/Font.h"
#include "UI/Text/FontDescription.h"

#include "ReporterScene.h"

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <memory>
#include <vector>

namespace {

using namespace reporter_scene;

// Times a full repaint of one window by two painters. ReporterScene puts the real controls into a
// Frame that draws to a memory context, while CairoScene prepares its surfaces and Pango layouts
// once and then replays them. The positions come from reporter_scene on both sides, so they cover
// the same areas. Each repaint benchmark paints once before its timed loop to keep first-use work
// out of the figures, and afterwards reads one pixel back and reports an error unless it is
// kBanner. The first-paint benchmark builds a new scene for each run instead.
class ReporterScene
{
public:
  explicit ReporterScene(bool preRendered)
    : m_canvas(String("CrashReporter"), 0, 0, String(""), String(""))
    , m_drawContext(String("Host Memory DrawContext"))
  {
    UI::FontDescription description;
    description.m_sFontName = String("Arial");
    description.m_fPointSize = 12.0f;
    description.m_nAntialias = 1;
    m_canvas.SetFont(0, boost::shared_ptr<UI::Font>(new UI::Font(&m_canvas, description)));
    // The rectangle takes left, right, top, bottom with inclusive edges, hence the minus one: 446
    // x 535 becomes 0 to 445 and 0 to 534.
    m_pFrame = std::make_unique<UI::Frame>(&m_canvas, nullptr, &m_drawContext, UI::Point(0, 0), String("Frame"),
                                           UI::Rect(0, kWidth - 1, 0, kHeight - 1));
    m_pFrame->SetDrawingEnabled(true);
    m_pBannerPicture = reporter_scene::AddReporterWindows(m_pFrame.get(), preRendered);
  }

  void Paint()
  {
    // Marks the whole frame as needing paint, so that each timed run covers the full window.
    m_pFrame->Invalidate(UI::Rect(0, kWidth - 1, 0, kHeight - 1), false);
    m_pFrame->Paint(true);
  }

  // Reads the pixel at column 5, five rows from the bottom (row 530 of 535). The stride is counted
  // in pixels here, not bytes. The whole surface is copied for it, so call it outside the timed
  // loop.
  uint32_t Background()
  {
    boost::shared_ptr<UI::DIBits> copy = m_drawContext.CopyToDIBits();
    return copy->GetPixels()[(kHeight - 5) * copy->m_nStride + 5];
  }

private:
  // Members are destroyed in reverse order: the frame goes first, while the picture, the draw
  // context and the canvas it was built on still exist.
  UI::Canvas m_canvas;
  UI::MemoryDrawContext m_drawContext;
  boost::shared_ptr<UI::DIBits> m_pBannerPicture;
  std::unique_ptr<UI::Frame> m_pFrame;
};

void BM_ReporterRepaintPreRendered(benchmark::State& state)
{
  ReporterScene scene(true);
  scene.Paint();
  for (auto _ : state)
    scene.Paint();
  if (scene.Background() != kBanner)
    state.SkipWithError("the background is not the banner colour");
}
BENCHMARK(BM_ReporterRepaintPreRendered)->Unit(benchmark::kMicrosecond);

void BM_ReporterRepaintDirectText(benchmark::State& state)
{
  ReporterScene scene(false);
  scene.Paint();
  for (auto _ : state)
    scene.Paint();
  if (scene.Background() != kBanner)
    state.SkipWithError("the background is not the banner colour");
}
BENCHMARK(BM_ReporterRepaintDirectText)->Unit(benchmark::kMicrosecond);

// The first paint of a new scene: fonts warm, every text drawn (and, pre-rendered, built) once.
void BM_ReporterFirstPaint(benchmark::State& state)
{
  for (auto _ : state) {
    // Building the scene, and further down destroying it, happens with the clock stopped, so only
    // Paint is counted.
    state.PauseTiming();
    auto scene = std::make_unique<ReporterScene>(false);
    state.ResumeTiming();
    scene->Paint();
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReporterFirstPaint)->Unit(benchmark::kMicrosecond);

// Holds everything that can be made ahead, so that Paint measures drawing alone. The raw pointers
// are owned and released in the destructor.
class CairoScene
{
public:
  CairoScene()
  {
    m_pSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    m_pContext = cairo_create(m_pSurface);
    m_pImage = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kBitmap.width, kBitmap.height);
    boost::shared_ptr<UI::DIBits> alert = AlertImage();
    // Cairo needs a flush before its pixels are touched directly and a mark_dirty afterwards, or
    // it may go on using what it had cached.
    cairo_surface_flush(m_pImage);
    unsigned char* data = cairo_image_surface_get_data(m_pImage);
    const int stride = cairo_image_surface_get_stride(m_pImage);
    for (int y = 0; y < kBitmap.height; ++y)
      for (int x = 0; x < kBitmap.width; ++x) {
        const uint32_t p = alert->GetPixels()[y * alert->m_nStride + x];
        const uint32_t a = p >> 24;
        // Cairo's ARGB32 wants colours already multiplied by alpha. Adding 127 rounds to nearest:
        // 200 at alpha 127 gives (25400 + 127) / 255 = 100, where plain division would give 99.
        auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
        // Cairo's stride is in bytes, so it is added before the cast to 32-bit pixels; the DIBits
        // stride above counts pixels.
        reinterpret_cast<uint32_t*>(data + y * stride)[x] =
          (a << 24) | (pre((p >> 16) & 0xFF) << 16) | (pre((p >> 8) & 0xFF) << 8) | pre(p & 0xFF);
      }
    cairo_surface_mark_dirty(m_pImage);
    m_pBanner = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kBannerPicture.width, kBannerPicture.height);
    boost::shared_ptr<UI::DIBits> banner = BannerImage();
    cairo_surface_flush(m_pBanner);
    unsigned char* bannerData = cairo_image_surface_get_data(m_pBanner);
    const int bannerStride = cairo_image_surface_get_stride(m_pBanner);
    // RGB24 ignores the top byte, so these pixels are copied as they are, with no multiplying by
    // alpha.
    for (int y = 0; y < kBannerPicture.height; ++y)
      for (int x = 0; x < kBannerPicture.width; ++x)
        reinterpret_cast<uint32_t*>(bannerData + y * bannerStride)[x] = banner->GetPixels()[y * banner->m_nStride + x];
    cairo_surface_mark_dirty(m_pBanner);

    // The default font map belongs to Pango, so the destructor releases the context made from it
    // but not the map.
    PangoFontMap* fontMap = pango_cairo_font_map_get_default();
    m_pPango = pango_font_map_create_context(fontMap);
    // At 72 dpi a point is a pixel, so the 12 point font is 12 pixels high.
    pango_cairo_context_set_resolution(m_pPango, 72.0);
    m_pFont = pango_font_description_from_string("Liberation Sans 12");
    AddText(kExplanation, kExplanationRect.x, kExplanationRect.y, kExplanationRect.width);
    AddText(kDisclaimer, kDisclaimerRect.x, kDisclaimerRect.y, kDisclaimerRect.width);
    AddText(kDescribe, kDescribeAt.x, kDescribeAt.y, -1);
    AddText(kEmailLabel, kEmailLabelAt.x, kEmailLabelAt.y, -1);
    // Three pixels in and down is the first position clear of the sunken edge, which is three
    // lines deep at the left and top.
    AddText("(optional)", kEditRect.x + 3, kEditRect.y + 3, -1);
    AddText("Ignore", kIgnoreRect.x + 20, kIgnoreRect.y + 4, -1);
    AddText("Send", kSendRect.x + 25, kSendRect.y + 4, -1);
  }
  ~CairoScene()
  {
    // The order of release is free: layouts, contexts and surfaces are reference counted, and each
    // keeps alive what it still uses.
    for (auto& text : m_texts)
      g_object_unref(text.layout);
    pango_font_description_free(m_pFont);
    g_object_unref(m_pPango);
    cairo_surface_destroy(m_pImage);
    cairo_surface_destroy(m_pBanner);
    cairo_destroy(m_pContext);
    cairo_surface_destroy(m_pSurface);
  }

  void Paint()
  {
    cairo_t* cr = m_pContext;
    // The opaque fill wipes the previous run's picture; the rest follows from back to front, with
    // the texts last.
    Fill(0, 0, kWidth, kHeight, kBanner, 1.0);
    cairo_set_source_surface(cr, m_pImage, kBitmap.x, kBitmap.y);
    cairo_paint(cr);
    cairo_set_source_surface(cr, m_pBanner, kBannerPicture.x, kBannerPicture.y);
    cairo_paint(cr);
    Fill(kEditRect.x, kEditRect.y, kEditRect.width, kEditRect.height, 0xFFE6E6E6u, 1.0);
    SunkenEdge(kEditRect);
    for (const Placement& button : { kIgnoreRect, kSendRect }) {
      RoundRect(button.x + 1, button.y + 1, button.width - 4, button.height - 4);
      SetColor(0xFFB3B3B3u, 0.75);
      cairo_fill(cr);
      // The half pixel puts the one-pixel stroke on whole pixels. For a button 80 wide the fill
      // spans 1 to 77 and the outline 0 to 1 and 77 to 78, so the two touch without overlapping.
      RoundRect(button.x + 0.5, button.y + 0.5, button.width - 3, button.height - 3);
      SetColor(0xFF999999u, 1.0);
      cairo_set_line_width(cr, 1.0);
      cairo_stroke(cr);
    }
    // Layouts are drawn in the current source colour, which the button outlines left grey.
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (const auto& text : m_texts) {
      cairo_move_to(cr, text.x, text.y);
      pango_cairo_show_layout(cr, text.layout);
    }
    cairo_surface_flush(m_pSurface);
  }

  uint32_t Background() const
  {
    const unsigned char* data = cairo_image_surface_get_data(m_pSurface);
    const int stride = cairo_image_surface_get_stride(m_pSurface);
    // The top byte of an RGB24 pixel is undefined, so it is set to opaque before the comparison
    // with kBanner.
    return reinterpret_cast<const uint32_t*>(data + (kHeight - 5) * stride)[5] | 0xFF000000u;
  }

private:
  struct PlacedText
  {
    PangoLayout* layout;
    int x, y;
  };

  // A positive width, in pixels, turns on word wrapping; -1 leaves the text on one line unless it
  // holds line breaks itself. The layout gets its own copy of the text.
  void AddText(const char* text, int x, int y, int width)
  {
    PangoLayout* layout = pango_layout_new(m_pPango);
    pango_layout_set_font_description(layout, m_pFont);
    if (width > 0) {
      pango_layout_set_width(layout, width * PANGO_SCALE);
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    }
    pango_layout_set_text(layout, text, -1);
    m_texts.push_back({ layout, x, y });
  }
  // The top byte of argb is ignored; opacity comes from alpha alone.
  void SetColor(uint32_t argb, double alpha)
  {
    cairo_set_source_rgba(m_pContext, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, alpha);
  }
  void Fill(int x, int y, int width, int height, uint32_t argb, double alpha)
  {
    cairo_rectangle(m_pContext, x, y, width, height);
    SetColor(argb, alpha);
    cairo_fill(m_pContext);
  }
  // The e-mail field's sunken edge: eight black one-pixel lines at their weights.
  void SunkenEdge(const Placement& field)
  {
    const int l = field.x;
    const int t = field.y;
    const int r = field.x + field.width - 1;
    const int b = field.y + field.height - 1;
    // Each row is x1, y1, x2, y2 and a weight out of 255, with both ends included, so Fill gets
    // the difference plus one. Where two lines share a corner pixel, both weights darken it.
    const int lines[8][5] = { { l + 1, t, r, t, 128 },     { l + 2, t + 1, r, t + 1, 64 }, { l + 3, t + 2, r, t + 2, 21 },
                              { l, t, l, b, 128 },         { l + 1, t + 1, l + 1, b, 64 }, { l + 2, t + 2, l + 2, b, 21 },
                              { l, b, r - 1, b, 21 },      { r, t, r, b, 21 } };
    for (const auto& line : lines)
      Fill(line[0], line[1], line[2] - line[0] + 1, line[3] - line[1] + 1, 0xFF000000u, line[4] / 255.0);
  }
  void RoundRect(double x, double y, double width, double height)
  {
    const double r = 2.0;
    // Starts a path with no current point, or cairo would draw a line from the old one to the
    // first arc. The arcs run clockwise from the top right and cairo joins them with straight
    // sides; the caller then fills or strokes the path.
    cairo_new_sub_path(m_pContext);
    cairo_arc(m_pContext, x + width - r, y + r, r, -G_PI / 2, 0);
    cairo_arc(m_pContext, x + width - r, y + height - r, r, 0, G_PI / 2);
    cairo_arc(m_pContext, x + r, y + height - r, r, G_PI / 2, G_PI);
    cairo_arc(m_pContext, x + r, y + r, r, G_PI, 3 * G_PI / 2);
    cairo_close_path(m_pContext);
  }

  cairo_surface_t* m_pSurface;
  cairo_t* m_pContext;
  cairo_surface_t* m_pImage;
  cairo_surface_t* m_pBanner;
  PangoContext* m_pPango;
  PangoFontDescription* m_pFont;
  std::vector<PlacedText> m_texts;
};

void BM_CairoPangoRepaint(benchmark::State& state)
{
  CairoScene scene;
  scene.Paint();
  for (auto _ : state)
    scene.Paint();
  if (scene.Background() != kBanner)
    state.SkipWithError("the background is not the banner colour");
}
BENCHMARK(BM_CairoPangoRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
