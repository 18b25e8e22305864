// Drawing one line with the FreeType renderer: the rasteriser and the text bitmap cache around it.

#include "UI/Text/FreeTypeFont.h"

#include "UI/Canvas.h"
#include "UI/Drawing/Blit.h"
#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Text/TextBitmapCache.h"
#include "UI/Text/TextBlend.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstdlib>
#include <list>
#include <vector>

namespace UI {
namespace {

const Rect kEmptyRect(0, -1, 0, -1);

// One coverage plane of the line: W x line height bytes, origin at the visible rectangle's top-left.
struct CoveragePlane
{
  CoveragePlane(int width, int height, int visibleWidth, int visibleHeight)
    : pitch(width)
    , maxX(std::min(width, visibleWidth))
    , maxY(std::min(height, visibleHeight))
    , bytes(static_cast<size_t>(width) * static_cast<size_t>(height), 0)
  {
  }
  uint8& At(int x, int y) { return bytes[static_cast<size_t>(y) * pitch + x]; }

  int pitch;
  int maxX;
  int maxY;
  std::vector<uint8> bytes;
};

// The columns [first, last) of a glyph bitmap that fall inside the plane, and the same for its rows.
struct GlyphSpan
{
  GlyphSpan(const CoveragePlane& plane, const FreeTypeFont::GlyphBitmap& image, int penX, int penY)
    : x0(penX + image.m_nLeft)
    , y0(penY - image.m_nTop)
    , firstColumn(std::max(0, -x0))
    , lastColumn(std::min(image.m_nWidth, plane.maxX - x0))
    , firstRow(std::max(0, -y0))
    , lastRow(std::min(image.m_nRows, plane.maxY - y0))
  {
  }
  int x0;
  int y0;
  int firstColumn;
  int lastColumn;
  int firstRow;
  int lastRow;
};

// Overlapping glyph boxes (as in "Te" or "ff") keep the fuller coverage of either glyph.
void AddGreyBitmap(CoveragePlane& plane, const FreeTypeFont::GlyphBitmap& image, int penX, int penY)
{
  const GlyphSpan span(plane, image, penX, penY);
  if (span.firstColumn >= span.lastColumn)
    return;
  for (int r = span.firstRow; r < span.lastRow; ++r)
  {
    const uint8* in = image.m_bytes.data() + static_cast<size_t>(r) * image.m_nPitch + span.firstColumn;
    uint8* out = &plane.At(span.x0 + span.firstColumn, span.y0 + r);
    for (int c = 0; c < span.lastColumn - span.firstColumn; ++c)
      out[c] = std::max(out[c], in[c]);
  }
}

void AddMonoBitmap(CoveragePlane& plane, const FreeTypeFont::GlyphBitmap& image, int penX, int penY)
{
  const GlyphSpan span(plane, image, penX, penY);
  if (span.firstColumn >= span.lastColumn)
    return;
  for (int r = span.firstRow; r < span.lastRow; ++r)
  {
    const uint8* row = image.m_bytes.data() + static_cast<size_t>(r) * image.m_nPitch;
    uint8* out = &plane.At(span.x0 + span.firstColumn, span.y0 + r);
    for (int c = span.firstColumn; c < span.lastColumn; ++c)
    {
      if ((row[c >> 3] & (0x80 >> (c & 7))) != 0)
        out[c - span.firstColumn] = 255;
    }
  }
}

// One glyph of the line: which glyph of which face, the kerning before it, and its advance, ink box and
// bitmaps.
struct RenderedGlyph
{
  uint32 index = 0;
  FreeTypeFont* font = nullptr;
  long kerning = 0;
  const FreeTypeFont::KnownGlyph* glyph = nullptr;
};

// From the left ink edge of the first glyph with a box to the right ink edge of the last one.
int LineWidth(const std::vector<RenderedGlyph>& drawn)
{
  int width = 0;
  bool measuredAny = false;
  int lastXMax = 0;
  long previousAdvance = 0;
  for (const RenderedGlyph& drawnGlyph : drawn)
  {
    const FreeTypeFont::KnownGlyph& glyph = *drawnGlyph.glyph;
    if (!glyph.m_bHasBox)
      continue;
    if (!measuredAny)
      width -= glyph.m_nXMin;
    else
      width += static_cast<int>((previousAdvance + drawnGlyph.kerning + 32) >> 6);
    measuredAny = true;
    lastXMax = glyph.m_nXMax;
    previousAdvance = glyph.m_advanceX;
  }
  return measuredAny ? width + lastXMax : 0;
}

void PutTextPixel(uint32& pixel, uint32 rgb, int v, uint8 a)
{
  if (a == 255)
    pixel = (static_cast<uint32>(v) << 24) | (rgb & 0xFFFFFFu);
  else if (a != 0)
    pixel = TextBlend::BlendOver(pixel, rgb, a);
}

// Blends the coverage of the visible part of a line (sample(x, y) gives grey and monochrome values,
// from the visible rectangle's top-left) over the pixels. The coverage of a pixel depends only on its
// grey value and whether the monochrome shape covers it: 512 values at most, each worked out on first
// use.
// The values are a function of the blend factor, the exponent and the alpha alone, and the lines of
// one window mostly share them: the last set stays for the next line drawn on this thread.
struct CoverageTable
{
  float blendFactor = -1.0f;
  float exponent = 0.0f;
  uint8 alpha = 0;
  int coverage[2][256];
  uint8 opacity[2][256];
};

template <typename Sample>
void BlendCoverage(Sample sample, int width, int height, uint32* pixels, int stride, const Rect& visible, uint32 rgb,
                   uint8 alpha, float blendFactor, float exponent)
{
  thread_local CoverageTable table;
  if (table.blendFactor != blendFactor || table.exponent != exponent || table.alpha != alpha)
  {
    table.blendFactor = blendFactor;
    table.exponent = exponent;
    table.alpha = alpha;
    std::fill(&table.coverage[0][0], &table.coverage[0][0] + 512, -1);
  }
  int (&coverage)[2][256] = table.coverage;
  uint8 (&opacity)[2][256] = table.opacity;
  for (int y = 0; y < height; ++y)
  {
    uint32* row = pixels + static_cast<long>(visible.top + y) * stride + visible.left;
    for (int x = 0; x < width; ++x)
    {
      const std::pair<uint8, uint8> gm = sample(x, y);
      const int g = gm.first;
      const int m = gm.second;
      if ((g | m) == 0)
        continue;
      int& v = coverage[m != 0][g];
      if (v < 0)
      {
        v = TextBlend::Coverage(g, m, blendFactor, exponent);
        opacity[m != 0][g] = TextBlend::ScaleAlpha(v & 0xFF, alpha);
      }
      PutTextPixel(row[x], rgb, v, opacity[m != 0][g]);
    }
  }
}

} // namespace

Rect FreeTypeFont::DrawString(const Point& anchor, const String& text, uint32 rgb, uint8 alpha, const Rect& clip,
                              Native::DIBSection& surface, int hAlign, int vAlign, const Rect& box)
{
  Window* caching = nullptr;
  Window* drawing = m_pCanvas != nullptr ? m_pCanvas->GetDrawingWindow() : nullptr;
  if (drawing == nullptr || !m_pCanvas->FindTextCachingWindow(drawing, &caching))
  {
    GlyphList glyphs;
    return RenderString(anchor, text, rgb, alpha, clip, surface.m_size, surface.m_nStride, surface.m_pPixels, hAlign,
                        vAlign, box, glyphs);
  }

  TextBitmapCache* cache = m_pCanvas->GetTextBitmapCache();
  boost::shared_ptr<DIBits> picture = cache->Find(caching, m_uFontKey, *m_pDescription, text, rgb);
  if (!picture)
  {
    GlyphList glyphs;
    int width = GetStringWidth(text, glyphs);
    if (width < 1 || m_nLineHeight < 1)
      return kEmptyRect;
    picture = DIBits::Create(Size(width, m_nLineHeight), checked_value<uint32>(0u));
    picture->m_bHasTransparency = true;
    RenderString(Point(0, 0), text, rgb, 255, picture->GetRect(), picture->GetSize(), picture->m_nStride,
                 picture->GetPixels(), 0, 0, kEmptyRect, glyphs);
    cache->Store(caching, m_uFontKey, *m_pDescription, text, rgb, picture);
  }
  Rect line = AlignLineBox(picture->m_nWidth, m_nLineHeight, anchor, hAlign, vAlign, box);
  BlitDIBits(*picture, surface, picture->GetRect(), Point(line.left, line.top), alpha, checked_value<Rect>(clip));
  return kEmptyRect;
}

Rect FreeTypeFont::RenderString(const Point& anchor, const String& text, uint32 rgb, uint8 alpha, const Rect& clip,
                                const Size& surfaceSize, int stride, uint32* pixels, int hAlign, int vAlign,
                                const Rect& box, GlyphList& glyphs)
{
  if (text.IsEmpty() || pixels == nullptr)
    return kEmptyRect;
  String::UnicodeArray units = text.Unicode(String::kEncodingUTF8);
  if (!units)
    return kEmptyRect;
  if (glyphs.empty())
    MapGlyphs(units.get(), glyphs);

  // Each glyph is loaded and rendered once per coverage kind; its advance and ink box, read on the way,
  // give the same width as measuring would. The own face's glyphs stay known to the font, so a glyph
  // that the font measured or drew before is neither loaded nor rendered again; a fallback face's are
  // kept for this line only. A blend factor of 0 needs only the monochrome shape and one of 1 only the
  // grey coverage.
  const bool wantGrey = m_fBlendFactor != 0.0f;
  const bool wantMono = m_fBlendFactor != 1.0f;
  std::vector<RenderedGlyph> drawn;
  drawn.reserve(glyphs.size());
  // A list: nothing to allocate for a line whose glyphs the font knows, and records that stay put.
  std::list<KnownGlyph> lineOnly;
  FT_Face ownFace = GetFace();
  const uint32 unitCount = String::UnicodeLength(units.get());
  for (size_t i = 0; i < glyphs.size() && i < unitCount; ++i)
  {
    const MappedGlyph& mapped = glyphs[i];
    if (mapped.m_uGlyphIndex == 0)
      continue;
    RenderedGlyph glyph;
    FT_Face face = mapped.m_pFont == this ? ownFace : mapped.m_pFont->GetFace();
    if (!drawn.empty() && m_bHasKerning && drawn.back().font == mapped.m_pFont)
      glyph.kerning = GetKerningX(face, drawn.back().index, mapped.m_uGlyphIndex);
    glyph.index = mapped.m_uGlyphIndex;
    glyph.font = mapped.m_pFont;
    // A glyph the font knows needs no record of the line's own.
    const auto found = mapped.m_pFont == this ? m_pKnownGlyphs->find(mapped.m_uGlyphIndex) : m_pKnownGlyphs->end();
    if (found == m_pKnownGlyphs->end())
      lineOnly.emplace_back();
    KnownGlyph& known = found != m_pKnownGlyphs->end() ? found->second
                        : mapped.m_pFont == this       ? FindKnownGlyph(mapped.m_uGlyphIndex, lineOnly.back())
                                                       : lineOnly.back();
    if (found == m_pKnownGlyphs->end() && &known != &lineOnly.back())
      lineOnly.pop_back();
    if ((wantGrey && !RenderKnownGlyph(face, mapped.m_uGlyphIndex, known, true)) ||
        (wantMono && !RenderKnownGlyph(face, mapped.m_uGlyphIndex, known, false)))
      return kEmptyRect;
    glyph.glyph = &known;
    drawn.push_back(glyph);
  }
  if (drawn.empty())
    return kEmptyRect;
  const int width = LineWidth(drawn);

  const Rect line = AlignLineBox(width, m_nLineHeight, anchor, hAlign, vAlign, box);
  const Rect visible =
    Rect::Intersect(Rect::Intersect(line, clip), Rect(0, surfaceSize.width - 1, 0, surfaceSize.height - 1));
  if (visible.IsEmpty())
    return kEmptyRect;
  const int vw = visible.Width();
  const int vh = visible.Height();

  const unsigned int background = TextBlend::EstimateBackground(pixels, stride, visible.left, visible.top, vw, vh);
  const float exponent = TextBlend::Exponent(rgb, background);

  // The pen starts at the first glyph that some face has, its ink at the line box's left edge. Grey and
  // monochrome coverage of the whole line come first, so that every pixel is blended once.
  const int x0 = line.left - visible.left - (drawn.front().glyph->m_bHasBox ? drawn.front().glyph->m_nXMin : 0);
  const int y0 = line.top - visible.top + m_nAscent;
  CoveragePlane grey(width, m_nLineHeight, vw, vh);
  CoveragePlane mono(width, m_nLineHeight, vw, vh);
  long penX = x0;
  long penY = y0;
  for (size_t i = 0; i < drawn.size(); ++i)
  {
    if (i > 0)
    {
      penX += (drawn[i - 1].glyph->m_advanceX + drawn[i].kerning + 32) >> 6;
      penY += (drawn[i - 1].glyph->m_advanceY + 32) >> 6;
    }
    if (wantGrey)
      AddGreyBitmap(grey, drawn[i].glyph->m_grey, static_cast<int>(penX), static_cast<int>(penY));
    if (wantMono)
      AddMonoBitmap(mono, drawn[i].glyph->m_mono, static_cast<int>(penX), static_cast<int>(penY));
  }

  BlendCoverage([&](int x, int y) { return std::make_pair(grey.At(x, y), mono.At(x, y)); }, grey.maxX, grey.maxY,
                pixels, stride, visible, rgb, alpha, m_fBlendFactor, exponent);

  if (m_pDescription->m_bUnderline)
  {
    const int underlineRow = y0 + std::min(m_nDescent, 1);
    const uint8 underlineAlpha = TextBlend::ScaleAlpha(static_cast<int>(rgb >> 24), alpha);
    if (underlineRow >= 0 && underlineRow < vh && width > 0 && x0 < vw && underlineAlpha != 0)
    {
      uint32* row = pixels + static_cast<long>(visible.top + underlineRow) * stride + visible.left;
      for (int x = std::max(x0, 0); x < std::min(x0 + width, vw); ++x)
        row[x] = underlineAlpha == 255 ? rgb : TextBlend::BlendOver(row[x], rgb, underlineAlpha);
    }
  }
  return line;
}

} // namespace UI
