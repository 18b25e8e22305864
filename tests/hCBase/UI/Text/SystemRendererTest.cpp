/*
 * Checks fonts that are drawn by the system renderer instead of FreeType. Metrics and widths are
 * compared with values asked from Pango directly, under the same font description and at 72 dpi.
 * Drawing is judged by filling a pixel surface with a known colour, drawing into it and scanning
 * for the pixels that changed, which gives both the bounds of the ink and the set of colours used.
 */
#include "TextTestSupport.h"

#include "Platform/FontLookup.h"
#include "UI/Drawing/DIBSection.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <set>

namespace {

using UI::Point;
using UI::Rect;
using UI::Size;

// Rectangles are given as left, right, top, bottom with inclusive ends, so a right edge of -1 with
// a left edge of 0 covers no pixel; 0 to 0 would cover one.
const Rect kEmptyRect(0, -1, 0, -1);

class SystemRendererTest : public hc::test::TextTest
{
protected:
  // Forces the system renderer and confirms the choice took effect, since a font that fell back to
  // FreeType would make the comparisons with Pango meaningless. The antialias value is passed on
  // because widths and drawing both depend on it.
  boost::shared_ptr<UI::Font> System(const char* name, float size, int antialias)
  {
    UI::FontDescription d = Named(name, size, antialias);
    d.m_nUseSystemRenderer = 1;
    auto font = MakeFont(d);
    EXPECT_FALSE(font->UsesFreeType());
    return font;
  }

  // Pango's own answer for the font: a layout of the text at 72 dpi without antialiasing.
  static PangoLayout* DirectLayout(UI::Font& font, const char* text, bool antialias)
  {
    PangoContext* context = pango_font_map_create_context(Platform::FontLookup::GetPangoFontMap());
    // At 72 dpi one point is one pixel, so a 12 point font is laid out 12 pixels high.
    pango_cairo_context_set_resolution(context, 72.0);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(context, options);
    // The context keeps its own copy of the options, so they can be freed here.
    cairo_font_options_destroy(options);
    PangoLayout* layout = pango_layout_new(context);
    // The layout holds a reference to the context, which stays alive until the layout goes. The
    // layout itself is returned with a reference that the caller must release.
    g_object_unref(context);
    pango_layout_set_font_description(layout, font.GetNSFont()->GetPangoFontDescription());
    pango_layout_set_text(layout, text, -1);
    return layout;
  }

  // Measures to the right edge of the ink, not the advance width, and rounds up from Pango units
  // of 1/1024 pixel: an ink start of 512 and a width of 7000 give 7512 / 1024 = 7.3, so 8. It lays
  // out without antialiasing even when compared with a smoothed font.
  static int DirectWidth(UI::Font& font, const char* text)
  {
    PangoLayout* layout = DirectLayout(font, text, false);
    PangoRectangle ink;
    pango_layout_get_extents(layout, &ink, nullptr);
    g_object_unref(layout);
    return static_cast<int>(std::ceil((ink.x + ink.width) / static_cast<double>(PANGO_SCALE)));
  }

  // The bounds start inverted, so a surface without ink ends with right less than left, which
  // callers can test for.
  struct Ink
  {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    std::set<uint32_t> values;
  };
  static Ink FindInk(const UI::Native::DIBSection& s, uint32_t background)
  {
    Ink ink;
    for (int y = 0; y < s.m_size.height; ++y)
      for (int x = 0; x < s.m_size.width; ++x)
      {
        uint32_t p = s.m_pPixels[y * s.m_nStride + x];
        // Collected before the background check, so the set normally includes the background
        // colour as well as the ink.
        ink.values.insert(p);
        if (p == background)
          continue;
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
      }
    return ink;
  }

  static void Fill(UI::Native::DIBSection& s, uint32_t value)
  {
    // The stride counts pixels, not bytes, and any padding at the end of the rows is filled too.
    for (int i = 0; i < s.m_nStride * s.m_size.height; ++i)
      s.m_pPixels[i] = value;
  }
};

TEST_F(SystemRendererTest, MetricsAreCeiledPangoMetrics)
{
  for (float size : {9.0f, 12.0f, 17.5f})
  {
    auto font = System("Arial", size, 0);
    PangoContext* context = pango_font_map_create_context(Platform::FontLookup::GetPangoFontMap());
    pango_cairo_context_set_resolution(context, 72.0);
    PangoFontMetrics* m = pango_context_get_metrics(context, font->GetNSFont()->GetPangoFontDescription(), nullptr);
    double ascent = pango_font_metrics_get_ascent(m) / double(PANGO_SCALE);
    double descent = pango_font_metrics_get_descent(m) / double(PANGO_SCALE);
    // The sum of ascent and descent wins if the font reports a smaller height.
    double height = std::max(pango_font_metrics_get_height(m) / double(PANGO_SCALE), ascent + descent);
    pango_font_metrics_unref(m);
    g_object_unref(context);
    EXPECT_EQ(static_cast<int>(std::ceil(ascent)), font->m_nAscent) << size;
    EXPECT_EQ(static_cast<int>(std::ceil(descent)), font->m_nDescent) << size;
    EXPECT_EQ(static_cast<int>(std::ceil(height)), font->m_nLineHeight) << size;
    // Each value is rounded up separately, so the parts can exceed the whole by one: 10.2 and 2.2
    // round to 11 and 3, together 14, while 12.4 rounds to 13.
    EXPECT_GE(font->m_nLineHeight, font->m_nAscent + font->m_nDescent - 1);
  }
}

TEST_F(SystemRendererTest, WidthsAndTheWRule)
{
  auto crisp = System("Arial", 14, 0);
  auto smooth = System("Arial", 14, 1);
  // Without antialiasing a "W" or "w" adds one pixel at the start of the text and one at the end.
  // A lone "W" is both first and last and gets 2, while "aW" and "Wa" get 1. With antialiasing
  // nothing is added.
  struct Case
  {
    const char* text;
    int crispExtra;  // antialias 0
    int smoothExtra; // antialias 1
  } cases[] = {
    {"W", 2, 0}, {"w", 2, 0}, {"Wow", 2, 0}, {"aW", 1, 0}, {"Wa", 1, 0}, {"Hello", 0, 0}, {"-", 0, 0}, {"_", 0, 0},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(DirectWidth(*crisp, c.text) + c.crispExtra, crisp->MeasureString(String(c.text))) << c.text;
    EXPECT_EQ(DirectWidth(*smooth, c.text) + c.smoothExtra, smooth->MeasureString(String(c.text))) << c.text;
  }
  EXPECT_EQ(0, crisp->MeasureString(String("")));
  EXPECT_EQ(0, crisp->MeasureString(String()));
}

TEST_F(SystemRendererTest, AntialiasingDecision)
{
  auto smooth = System("Arial", 20, 1);
  auto crisp = System("Arial", 20, 0);
  // Draws white on opaque black. Unsmoothed text leaves exactly these two values, while smoothed
  // edges add greys between them. The bounds check reports a text that drew nothing.
  auto twoValued = [this](UI::Font& font, const char* text) {
    UI::Native::DIBSection s(Size(60, 30));
    Fill(s, 0xFF000000);
    font.DrawString(Point(5, 2), String(text), 0xFFFFFFFF, 255, Rect(0, 59, 0, 29), s, 0, 0, kEmptyRect);
    Ink ink = FindInk(s, 0xFF000000);
    EXPECT_GE(ink.right, ink.left) << text;
    return ink.values == std::set<uint32_t>{0xFF000000u, 0xFFFFFFFFu};
  };
  // A text that is just "-", "+" or "_" is drawn without smoothing even when the font asks for it.
  // The rule looks at the whole text, so "++" and "o-" are smoothed.
  struct Case
  {
    const char* text;
    bool smoothTwoValued;
  } cases[] = {{"-", true}, {"+", true}, {"_", true}, {"o", false}, {"o-", false}, {"++", false}};
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.smoothTwoValued, twoValued(*smooth, c.text)) << c.text;
    EXPECT_TRUE(twoValued(*crisp, c.text)) << c.text;
  }
}

TEST_F(SystemRendererTest, PlacementClipAndTheShiftedW)
{
  auto crisp = System("Arial", 16, 0);
  UI::Native::DIBSection s(Size(120, 40));

  // "W" without antialiasing lands one pixel right of where "V" starts, other things equal.
  Fill(s, 0xFF000000);
  EXPECT_EQ(kEmptyRect, crisp->DrawString(Point(10, 5), String("W"), 0xFFFFFFFF, 255, Rect(0, 119, 0, 39), s, 0, 0, kEmptyRect));
  int drawnW = FindInk(s, 0xFF000000).left;
  PangoLayout* layout = DirectLayout(*crisp, "W", false);
  PangoRectangle ink;
  pango_layout_get_pixel_extents(layout, &ink, nullptr);
  g_object_unref(layout);
  // Pango's pixel extents give where the ink starts relative to the origin; the additional 1 is
  // the shift under test.
  EXPECT_EQ(10 + ink.x + 1, drawnW);

  // Right-aligned: the ink ends just left of the anchor, as with the FreeType renderer.
  Fill(s, 0xFF000000);
  crisp->DrawString(Point(100, 5), String("Hello"), 0xFFFFFFFF, 255, Rect(0, 119, 0, 39), s, 2, 0, kEmptyRect);
  Ink right = FindInk(s, 0xFF000000);
  // The width is the ceiling of the ink's right edge, so the ink ends within a pixel of the anchor.
  EXPECT_LE(right.right, 99);
  EXPECT_GE(right.right, 98);
  EXPECT_GE(right.left, 100 - crisp->MeasureString(String("Hello")));
  EXPECT_GE(right.top, 5);
  EXPECT_LE(right.bottom, 5 + crisp->m_nLineHeight - 1);

  // Nothing leaves the clip; what the text touched is opaque, the rest keeps its alpha.
  auto smooth = System("Arial", 30, 1);
  // Starts with alpha 0 so that a pixel the text touched can be told from the rest by its alpha.
  Fill(s, 0x00102030);
  Rect clip(20, 50, 8, 20);
  smooth->DrawString(Point(10, 0), String("Mmmm"), 0xFFFFFFFF, 128, clip, s, 0, 0, kEmptyRect);
  int changed = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x)
    {
      uint32_t p = s.m_pPixels[y * s.m_nStride + x];
      if (!clip.Contains(Point(x, y)))
        ASSERT_EQ(0x00102030u, p) << x << "," << y;
      else if (p != 0x00102030u)
      {
        ++changed;
        EXPECT_EQ(0xFFu, p >> 24);
      }
    }
  // Guards against a pass in which nothing was drawn; the clip holds 31 x 13 = 403 pixels.
  EXPECT_GT(changed, 20);

  // Empty texts draw nothing.
  Fill(s, 0xFF000000);
  smooth->DrawString(Point(10, 0), String(""), 0xFFFFFFFF, 255, Rect(0, 119, 0, 39), s, 0, 0, kEmptyRect);
  EXPECT_EQ(std::set<uint32_t>{0xFF000000u}, FindInk(s, 0xFF000000).values);
}

TEST_F(SystemRendererTest, UnderlineAndColour)
{
  UI::FontDescription d = Named("Arial", 16, 1);
  d.m_nUseSystemRenderer = 1;
  d.m_bUnderline = true;
  auto underlined = MakeFont(d);
  auto plain = System("Arial", 16, 1);
  UI::Native::DIBSection a(Size(80, 30)), b(Size(80, 30));
  Fill(a, 0xFF000000);
  Fill(b, 0xFF000000);
  underlined->DrawString(Point(2, 2), String("ace"), 0xFFFF0000, 255, Rect(0, 79, 0, 29), a, 0, 0, kEmptyRect);
  plain->DrawString(Point(2, 2), String("ace"), 0xFFFF0000, 255, Rect(0, 79, 0, 29), b, 0, 0, kEmptyRect);
  Ink withLine = FindInk(a, 0xFF000000);
  Ink without = FindInk(b, 0xFF000000);
  // None of the letters in "ace" goes below the baseline, so the underline must be the lowest ink.
  EXPECT_GT(withLine.bottom, without.bottom);
  EXPECT_TRUE(withLine.values.count(0xFFFF0000u));
  // The mask takes the green and blue bytes. Smoothing may darken the red, as in 0xFF800000, but
  // must not bring in another channel.
  for (uint32_t v : withLine.values)
    EXPECT_EQ(0u, v & 0xFFFF) << std::hex << v; // only red over black
}

} // namespace
