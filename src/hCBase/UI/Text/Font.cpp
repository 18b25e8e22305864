/*
 * Picks one of two renderers when a font is built and sends every later measurement and drawing to
 * it. The FreeType renderer is tried first, and the system renderer starts only if that one is
 * ruled out or has no usable face. Text passes through the canvas's filter before it is measured
 * or drawn, and widths are cached only where no filter is active.
 */
#include "UI/Text/Font.h"

#include "Platform/FontLookup.h"
#include "UI/Canvas.h"
#include "UI/Text/FreeTypeFont.h"
#include "UI/Text/StringWidthCache.h"
#include "Util/ConfigFile.h"

namespace UI {

Font::Font(Canvas* canvas, const FontDescription& description)
  : m_pCanvas(canvas)
  , m_description(description)
{
  // Read at each construction: switching it affects the fonts made afterwards.
  bool forceSystemRenderer = Util::ConfigFile(String("com.halcyra")).GetBool(String("ForceSystemFontRenderer"), false);
  if (!forceSystemRenderer && m_description.m_nUseSystemRenderer == 0)
  {
    std::unique_ptr<FreeTypeFont> renderer(new FreeTypeFont(canvas, m_description));
    // Without a ready face the unique pointer deletes the trial renderer here, and m_pFreeTypeFont
    // stays null, which is the test used everywhere below.
    if (renderer->m_bFaceReady)
    {
      m_pFreeTypeFont = renderer.release();
      m_nAscent = m_pFreeTypeFont->m_nAscent;
      m_nDescent = m_pFreeTypeFont->m_nDescent;
      m_nLineHeight = m_pFreeTypeFont->m_nLineHeight;
    }
  }
  if (m_pFreeTypeFont == nullptr)
    InitNativeRenderer();
}

Font::~Font()
{
  // Only one renderer was ever set up, so only that one is released. The FreeType renderer is
  // owned through the raw pointer since the constructor's release().
  if (m_pFreeTypeFont != nullptr)
    delete m_pFreeTypeFont;
  else
    ReleaseNative();
}

String Font::Filter(const String& text) const
{
  if (m_pCanvas != nullptr && m_pCanvas->HasTextFilter())
    return m_pCanvas->FilterText(text);
  return text;
}

int Font::GetStringWidth(const String& text)
{
  StringWidthCache* cache = m_pCanvas != nullptr ? m_pCanvas->GetStringWidthCache() : nullptr;
  // The cache is keyed by the unfiltered text while the measured width is that of the filtered
  // one, so with a filter the cache is neither read nor filled.
  if (cache == nullptr || !m_pCanvas->UsesStringWidthCache() || m_pCanvas->HasTextFilter())
    return MeasureString(text);
  // The renderer's copy names the font file it found, which the cache needs to check the file later.
  const FontDescription& key = m_pFreeTypeFont != nullptr ? m_pFreeTypeFont->GetDescription() : m_description;
  checked_value<int> cached = cache->GetWidth(text, key);
  if (cached.IsValid())
    return cached.GetValue();
  int width = MeasureString(text);
  cache->AddWidth(text, key, width);
  return width;
}

int Font::MeasureString(const String& text)
{
  String filtered = Filter(text);
  if (m_pFreeTypeFont != nullptr)
  {
    FreeTypeFont::GlyphList glyphs;
    return m_pFreeTypeFont->GetStringWidth(filtered, glyphs);
  }
  return MeasureNative(filtered);
}

bool Font::HasNoGlyphs(const String& text)
{
  if (m_pFreeTypeFont == nullptr || text.IsEmpty())
    return false;
  String::UnicodeArray units = Filter(text).Unicode(String::kEncodingUTF8);
  if (!units)
    return false;
  FreeTypeFont::GlyphList glyphs;
  m_pFreeTypeFont->MapGlyphs(units.get(), glyphs);
  for (const FreeTypeFont::MappedGlyph& glyph : glyphs)
  {
    // Glyph index 0 is FreeType's missing glyph; a single real glyph settles the answer.
    if (glyph.m_uGlyphIndex != 0)
      return false;
  }
  // An empty list means there was nothing to map, which does not count as missing glyphs.
  return !glyphs.empty();
}

Rect Font::DrawString(const Point& anchor, const String& text, uint32 rgb, uint8 alpha, const Rect& clip,
                      Native::DIBSection& surface, int hAlign, int vAlign, const Rect& box)
{
  String filtered = Filter(text);
  if (m_pFreeTypeFont != nullptr)
    return m_pFreeTypeFont->DrawString(anchor, filtered, rgb, alpha, clip, surface, hAlign, vAlign, box);
  return DrawNative(anchor, filtered, rgb, alpha, clip, surface, hAlign, vAlign, box);
}

NSFont* Font::GetNSFont() const
{
  return m_pFreeTypeFont != nullptr ? m_pFreeTypeFont->m_pNSFont : m_pNSFont;
}

} // namespace UI
