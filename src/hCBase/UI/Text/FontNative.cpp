// The system renderer of UI::Font: Pango lays out and draws the line through cairo, straight into the
// surface's pixels.

#include "UI/Text/Font.h"

#include "Platform/FontLookup.h"
#include "UI/Drawing/DIBSection.h"
#include "UI/Text/FreeTypeFont.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace UI {
namespace {

// Rect takes left, right, top, bottom with inclusive edges, so a right edge one below the left
// means no pixels.
const Rect kEmptyRect(0, -1, 0, -1);

// One layout context per antialiasing mode, over the lookup's font map at 72 dpi.
PangoContext* GetContext(bool antialias)
{
  // Contexts are made on first use and then kept. If there is no font map the slot stays null, and
  // the next call tries again.
  static PangoContext* contexts[2] = {nullptr, nullptr};
  PangoContext*& context = contexts[antialias ? 1 : 0];
  if (context == nullptr)
  {
    PangoFontMap* fontMap = Platform::FontLookup::GetPangoFontMap();
    if (fontMap == nullptr)
      return nullptr;
    context = pango_font_map_create_context(fontMap);
    pango_cairo_context_set_resolution(context, 72.0);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
  }
  return context;
}

// Returns a new layout that the caller must release with g_object_unref, or null when there is no
// context. Measuring and drawing both build their layouts here, so they share the same font,
// attributes and paragraph mode.
PangoLayout* MakeLayout(bool antialias, NSFont* font, PangoAttrList* attributes, const String& text)
{
  PangoContext* context = GetContext(antialias);
  if (context == nullptr)
    return nullptr;
  PangoLayout* layout = pango_layout_new(context);
  // Line breaks in the text do not start a new paragraph, which keeps the layout to one line.
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  pango_layout_set_font_description(layout, font->GetPangoFontDescription());
  if (attributes != nullptr)
    pango_layout_set_attributes(layout, attributes);
  pango_layout_set_text(layout, text.c_str(), -1);
  return layout;
}

bool StartsOrEndsWithW(const String& text, bool atEnd)
{
  uint32 length = text.Length();
  if (length == 0)
    return false;
  char c = atEnd ? text.At(length - 1) : text.At(0);
  return c == 'W' || c == 'w';
}

} // namespace

void Font::InitNativeRenderer()
{
  m_pNSFont = CreateNSFont(m_description);
  // With no native font the metrics keep their initial value of 1, and measuring returns 0 and
  // drawing returns early.
  if (m_pNSFont == nullptr)
    return;
  m_pAttributes = pango_attr_list_new();
  if (m_description.m_bUnderline)
    pango_attr_list_insert(m_pAttributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  m_pNoAntialiasChars = "+-_";

  PangoContext* context = GetContext(false);
  if (context == nullptr)
    return;
  PangoFontMetrics* metrics = pango_context_get_metrics(context, m_pNSFont->GetPangoFontDescription(), nullptr);
  const double ascent = pango_font_metrics_get_ascent(metrics) / static_cast<double>(PANGO_SCALE);
  const double descent = pango_font_metrics_get_descent(metrics) / static_cast<double>(PANGO_SCALE);
  double height = pango_font_metrics_get_height(metrics) / static_cast<double>(PANGO_SCALE);
  // Pango reports a height of 0 when the font gives none, so ascent plus descent is the least
  // height accepted.
  if (height < ascent + descent)
    height = ascent + descent;
  pango_font_metrics_unref(metrics);
  m_fNativeAscender = ascent;
  // Each value is rounded up by itself: ascent 10.3, descent 2.6 and height 12.9 give 11, 3 and
  // 13, so the line height can be less than the two rounded parts together. The unrounded ascent
  // is kept for placing the baseline.
  m_nAscent = static_cast<int>(std::ceil(ascent));
  m_nDescent = static_cast<int>(std::ceil(descent));
  m_nLineHeight = static_cast<int>(std::ceil(height));
}

void Font::ReleaseNative()
{
  if (m_pAttributes != nullptr)
    pango_attr_list_unref(m_pAttributes);
  if (m_pNSFont != nullptr)
    m_pNSFont->Release();
  m_pAttributes = nullptr;
  m_pNSFont = nullptr;
  m_pNoAntialiasChars = nullptr;
}

bool Font::IsNativeAntialiased(const String& text) const
{
  if (m_description.m_nAntialias != 1)
    return false;
  // A lone "+", "-" or "_" stays crisp.
  return !(text.Length() == 1 && m_pNoAntialiasChars != nullptr && std::strchr(m_pNoAntialiasChars, text.At(0)) &&
           text.At(0) != 0);
}

int Font::MeasureNative(const String& text)
{
  if (text.IsEmpty() || m_pNSFont == nullptr)
    return 0;
  // The width comes from the layout without antialiasing, even for text that will be drawn
  // antialiased.
  PangoLayout* layout = MakeLayout(false, m_pNSFont, m_pAttributes, text);
  if (layout == nullptr)
    return 0;
  PangoRectangle ink;
  pango_layout_get_extents(layout, &ink, nullptr);
  g_object_unref(layout);
  // The right edge of the ink is measured from the layout's origin, so space before the first
  // glyph's ink counts and trailing blanks do not. With ink.x 512 and ink.width 10240, 10752 /
  // 1024 = 10.5 gives 11 pixels.
  int width = static_cast<int>(std::ceil((ink.x + ink.width) / static_cast<double>(PANGO_SCALE)));
  if (!IsNativeAntialiased(text))
  {
    // Without antialiasing a W at either end adds one pixel on its side; a lone "W" gets two.
    // DrawNative shifts the text right by the pixel added on the left, so the two must change
    // together.
    if (StartsOrEndsWithW(text, false))
      ++width;
    if (StartsOrEndsWithW(text, true))
      ++width;
  }
  return width;
}

Rect Font::DrawNative(const Point& anchor, const String& text, uint32 rgb, uint8 alpha, const Rect& clip,
                      Native::DIBSection& surface, int hAlign, int vAlign, const Rect& box)
{
  if (text.IsEmpty() || m_pNSFont == nullptr || surface.m_pPixels == nullptr)
    return kEmptyRect;
  // The width is measured only for an alignment other than 0; otherwise 0 is passed on.
  const int width = hAlign != 0 ? MeasureNative(text) : 0;
  const Rect line = FreeTypeFont::AlignLineBox(width, m_nLineHeight, anchor, hAlign, vAlign, box);
  // The loops below address pixels directly, so the area must never reach outside the surface.
  const Rect area = Rect::Intersect(clip, Rect(0, surface.m_size.width - 1, 0, surface.m_size.height - 1));
  if (area.IsEmpty())
    return kEmptyRect;

  const bool antialias = IsNativeAntialiased(text);
  const double drawX = line.left + ((!antialias && StartsOrEndsWithW(text, false)) ? 1 : 0);

  // The attributes keep the last colour drawn.
  if (!m_bNativeColorSet || ((m_uNativeColor ^ rgb) & 0xFFFFFFu) != 0 || m_uNativeAlpha != alpha)
  {
    // pango_attr_list_change replaces the earlier colour instead of stacking a new one on it. The
    // factor 257 spreads 8 bits over 16: 255 becomes 65535.
    pango_attr_list_change(m_pAttributes,
                           pango_attr_foreground_new(static_cast<guint16>(((rgb >> 16) & 0xFF) * 257),
                                                     static_cast<guint16>(((rgb >> 8) & 0xFF) * 257),
                                                     static_cast<guint16>((rgb & 0xFF) * 257)));
    pango_attr_list_change(m_pAttributes, pango_attr_foreground_alpha_new(static_cast<guint16>(alpha * 257)));
    m_bNativeColorSet = true;
    m_uNativeColor = rgb;
    m_uNativeAlpha = alpha;
  }
  PangoLayout* layout = MakeLayout(antialias, m_pNSFont, m_pAttributes, text);
  if (layout == nullptr)
    return kEmptyRect;

  const double baseline = pango_layout_get_baseline(layout) / static_cast<double>(PANGO_SCALE);
  // Pango draws from the layout's top, so its own baseline is subtracted to put the text's
  // baseline at line.top plus the ascender. With top 20, ascender 11 and baseline 12.5 the origin
  // is 18.5, and 18.5 + 12.5 = 31.
  const double originY = line.top + m_fNativeAscender - baseline;

  // cairo leaves the alpha byte of an RGB24 surface to itself: a pixel whose colour the text changed
  // becomes opaque, every other pixel keeps its alpha. Only the ink's pixels can change.
  PangoRectangle ink;
  pango_layout_get_pixel_extents(layout, &ink, nullptr);
  const int originTop = static_cast<int>(std::floor(originY));
  // The margin covers the fraction lost by rounding originY down, and glyph edges that spill over.
  // With originY 18.5, ink.y 3 and ink.height 9, rows 20 to 32 are taken.
  const Rect inkRect(static_cast<int>(drawX) + ink.x - 1, static_cast<int>(drawX) + ink.x + ink.width + 1,
                     originTop + ink.y - 1, originTop + ink.y + ink.height + 2);
  const Rect touched = Rect::Intersect(area, inkRect);
  // On an opaque area (the usual case) forcing the alpha byte afterwards is enough; otherwise the
  // area is kept to tell changed pixels from the others.
  uint32 allAlpha = 0xFF000000u;
  for (int y = touched.top; y <= touched.bottom && !touched.IsEmpty(); ++y)
  {
    const uint32* row = surface.m_pPixels + static_cast<long>(y) * surface.m_nStride;
    // ANDing the pixels leaves a full alpha byte only if every pixel has one: a single alpha of
    // 0x80 turns the result into 0x80000000. An empty rectangle skips the loop and counts as
    // opaque, so nothing is saved.
    for (int x = touched.left; x <= touched.right; ++x)
      allAlpha &= row[x];
  }
  const bool opaque = allAlpha == 0xFF000000u;
  std::vector<uint32> before;
  if (!opaque && !touched.IsEmpty())
  {
    // The copy must be taken before cairo draws. It is packed row by row without the surface's
    // stride, the order in which i walks it later.
    before.resize(static_cast<size_t>(touched.Width()) * touched.Height());
    for (int y = touched.top; y <= touched.bottom; ++y)
      std::memcpy(&before[static_cast<size_t>(y - touched.top) * touched.Width()],
                  surface.m_pPixels + static_cast<long>(y) * surface.m_nStride + touched.left,
                  sizeof(uint32) * touched.Width());
  }

  cairo_t* cr = surface.CreateBitmapContext();
  // Drawing is clipped to the same area that bounds the touched rectangle, so ink outside the
  // caller's clip changes nothing.
  cairo_rectangle(cr, area.left, area.top, area.Width(), area.Height());
  cairo_clip(cr);
  cairo_move_to(cr, drawX, originY);
  pango_cairo_show_layout(cr, layout);
  cairo_destroy(cr);
  g_object_unref(layout);

  size_t i = 0;
  for (int y = touched.top; y <= touched.bottom && !touched.IsEmpty(); ++y)
  {
    uint32* row = surface.m_pPixels + static_cast<long>(y) * surface.m_nStride;
    if (opaque)
    {
      for (int x = touched.left; x <= touched.right; ++x)
        row[x] |= 0xFF000000u;
      continue;
    }
    for (int x = touched.left; x <= touched.right; ++x, ++i)
    {
      // A pixel of 0x40102030 that the text turned white ends as 0xFFFFFFFF; one whose colour
      // stayed the same gets its saved value back, alpha included.
      if (((row[x] ^ before[i]) & 0xFFFFFFu) != 0)
        row[x] |= 0xFF000000u;
      else
        row[x] = before[i];
    }
  }
  return kEmptyRect;
}

} // namespace UI
