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

#include <algorithm>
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
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < maxX && y < maxY; }
  uint8& At(int x, int y) { return bytes[static_cast<size_t>(y) * pitch + x]; }

  int pitch;
  int maxX;
  int maxY;
  std::vector<uint8> bytes;
};

// Overlapping glyph boxes (as in "Te" or "ff") keep the fuller coverage of either glyph.
void AddGreyBitmap(CoveragePlane& plane, const FT_Bitmap& bitmap, int left, int top)
{
  for (unsigned int r = 0; r < bitmap.rows; ++r)
  {
    const uint8* row = bitmap.buffer + static_cast<long>(r) * bitmap.pitch;
    for (unsigned int c = 0; c < bitmap.width; ++c)
    {
      int x = left + static_cast<int>(c);
      int y = top + static_cast<int>(r);
      if (plane.Inside(x, y) && row[c] != 0)
        plane.At(x, y) = std::max(plane.At(x, y), row[c]);
    }
  }
}

void AddMonoBitmap(CoveragePlane& plane, const FT_Bitmap& bitmap, int left, int top)
{
  for (unsigned int r = 0; r < bitmap.rows; ++r)
  {
    const uint8* row = bitmap.buffer + static_cast<long>(r) * bitmap.pitch;
    for (unsigned int c = 0; c < bitmap.width; ++c)
    {
      if ((row[c >> 3] & (0x80 >> (c & 7))) == 0)
        continue;
      int x = left + static_cast<int>(c);
      int y = top + static_cast<int>(r);
      if (plane.Inside(x, y))
        plane.At(x, y) = 255;
    }
  }
}

void PutTextPixel(uint32& pixel, uint32 rgb, int v, uint8 a)
{
  if (a == 255)
    pixel = (static_cast<uint32>(v) << 24) | (rgb & 0xFFFFFFu);
  else if (a != 0)
    pixel = TextBlend::BlendOver(pixel, rgb, a);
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
  const int width = MeasureGlyphs(units.get(), glyphs);

  const Rect line = AlignLineBox(width, m_nLineHeight, anchor, hAlign, vAlign, box);
  const Rect visible =
    Rect::Intersect(Rect::Intersect(line, clip), Rect(0, surfaceSize.width - 1, 0, surfaceSize.height - 1));
  if (visible.IsEmpty())
    return kEmptyRect;
  const int vw = visible.Width();
  const int vh = visible.Height();

  const unsigned int background = TextBlend::EstimateBackground(pixels, stride, visible.left, visible.top, vw, vh);
  const float exponent = TextBlend::Exponent(rgb, background);

  // The pen starts at the first glyph that some face has, its ink at the line box's left edge.
  size_t first = 0;
  while (first < glyphs.size() && glyphs[first].m_uGlyphIndex == 0)
    ++first;
  if (first == glyphs.size())
    return kEmptyRect;
  int x0 = line.left - visible.left;
  const int y0 = line.top - visible.top + m_nAscent;
  if (GlyphPtr glyph = GetGlyph(glyphs[first].m_pFont->GetFace(), glyphs[first].m_uGlyphIndex))
  {
    FT_BBox bbox;
    FT_Glyph_Get_CBox(glyph->m_glyph, FT_GLYPH_BBOX_PIXELS, &bbox);
    x0 -= static_cast<int>(bbox.xMin);
  }

  // Grey and monochrome coverage of the whole line first, so that every pixel is blended once. A blend
  // factor of 0 needs only the monochrome shape and one of 1 only the grey coverage.
  CoveragePlane grey(width, m_nLineHeight, vw, vh);
  CoveragePlane mono(width, m_nLineHeight, vw, vh);
  for (int pass = 0; pass < 2; ++pass)
  {
    const bool greyPass = pass == 0;
    if ((greyPass && m_fBlendFactor == 0.0f) || (!greyPass && m_fBlendFactor == 1.0f))
      continue;
    long penX = x0;
    long penY = y0;
    long previousAdvanceX = 0;
    long previousAdvanceY = 0;
    uint32 previousIndex = 0;
    FreeTypeFont* previousFont = nullptr;
    for (size_t i = first; i < glyphs.size(); ++i)
    {
      const MappedGlyph& mapped = glyphs[i];
      if (mapped.m_uGlyphIndex == 0)
        continue;
      FT_Face face = mapped.m_pFont->GetFace();
      if (previousFont != nullptr)
      {
        long kerning = 0;
        if (m_bHasKerning && previousFont == mapped.m_pFont)
          kerning = GetKerningX(face, previousIndex, mapped.m_uGlyphIndex);
        penX += (previousAdvanceX + kerning + 32) >> 6;
        penY += (previousAdvanceY + 32) >> 6;
      }
      if (FT_Load_Glyph(face, mapped.m_uGlyphIndex, m_uLoadFlags) != 0 ||
          FT_Render_Glyph(face->glyph, greyPass ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
        return kEmptyRect;
      const FT_GlyphSlot slot = face->glyph;
      const int left = static_cast<int>(penX) + slot->bitmap_left;
      const int top = static_cast<int>(penY) - slot->bitmap_top;
      if (greyPass)
        AddGreyBitmap(grey, slot->bitmap, left, top);
      else
        AddMonoBitmap(mono, slot->bitmap, left, top);
      previousAdvanceX = slot->advance.x;
      previousAdvanceY = slot->advance.y;
      previousIndex = mapped.m_uGlyphIndex;
      previousFont = mapped.m_pFont;
    }
  }

  // The coverage of a pixel depends only on its grey value and whether the monochrome shape covers
  // it: 512 values at most, each worked out on first use.
  int coverage[2][256];
  std::fill(&coverage[0][0], &coverage[0][0] + 512, -1);
  for (int y = 0; y < grey.maxY; ++y)
  {
    uint32* row = pixels + static_cast<long>(visible.top + y) * stride + visible.left;
    for (int x = 0; x < grey.maxX; ++x)
    {
      const int g = grey.At(x, y);
      const int m = mono.At(x, y);
      if ((g | m) == 0)
        continue;
      int& v = coverage[m != 0][g];
      if (v < 0)
        v = TextBlend::Coverage(g, m, m_fBlendFactor, exponent);
      PutTextPixel(row[x], rgb, v, TextBlend::ScaleAlpha(v & 0xFF, alpha));
    }
  }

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
