/*
 * Computes text metrics, widths and pixels one glyph and one pixel at a time, as expected values
 * to compare with. The constructor fixes the size, the load flags and the mix of grey and one-bit
 * coverage; Width and Render then walk the text with the same pen rule, so their results agree.
 * Render first measures the background under the clipped box, then gathers coverage for all
 * glyphs, and blends each pixel once through ReferenceBlend. The two spellings of 1/255 differ by
 * one float step and are not interchangeable, because they can change how a product rounds.
 */
#include "TextReference.h"

#include <algorithm>
#include <cmath>

namespace hc::test {
namespace {

float Inv255()
{
  return 1.0f / 255.0f;
}

float Inv255Below()
{
  return std::nextafter(1.0f / 255.0f, 0.0f);
}

} // namespace

ReferenceFace::ReferenceFace(const std::string& path, float pointSize, int smoothing, int antialias)
{
  FT_Init_FreeType(&m_library);
  FT_New_Face(m_library, path.c_str(), 0, &m_face);
  // Sizes are in 1/64 units, so 12.5 points becomes 800, and at 72 dpi one point is one pixel.
  FT_Set_Char_Size(m_face, 0, static_cast<FT_F26Dot6>(std::lround(pointSize * 64.0)), 72, 72);
  m_flags = smoothing == 0 ? (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) : 0;
  if (antialias == 0)
    m_blend = 0.0f;
  else if (smoothing == 1)
    m_blend = 1.0f;
  else
  {
    // The first limit above the size wins: size 12 is not below 12 but is below 13, so it gets
    // 0.7. Sizes of 16 and more keep 0.9.
    const float steps[][2] = {{11, 0.6f}, {12, 0.65f}, {13, 0.7f}, {14, 0.75f}, {15, 0.8f}, {16, 0.85f}};
    m_blend = 0.9f;
    for (const auto& step : steps)
      if (pointSize < step[0])
      {
        m_blend = step[1];
        break;
      }
  }
}

ReferenceFace::~ReferenceFace()
{
  // The face goes first, because closing the library would already destroy it.
  if (m_face)
    FT_Done_Face(m_face);
  FT_Done_FreeType(m_library);
}

int ReferenceFace::Ascent() const
{
  // Rounds up to whole pixels: 705 / 64 is just over 11 and gives 12.
  return static_cast<int>((m_face->size->metrics.ascender + 63) / 64);
}

int ReferenceFace::Descent() const
{
  // The descender is negative below the baseline, so -150 gives 213 / 64 = 3, again rounded up.
  return static_cast<int>((63 - m_face->size->metrics.descender) / 64);
}

int ReferenceFace::Width(const std::u32string& text) const
{
  // Left ink edge of the first glyph to the right ink edge of the last, advances rounded each step.
  long pen = 0;
  long firstLeft = 0, lastRight = 0;
  bool any = false;
  FT_UInt previous = 0;
  long previousAdvance = 0;
  for (char32_t c : text)
  {
    FT_UInt index = FT_Get_Char_Index(m_face, c);
    // Skipped characters leave previous alone, so kerning applies between the glyphs on either
    // side of them.
    if (index == 0)
      continue;
    long kerning = 0;
    if (previous != 0 && FT_HAS_KERNING(m_face))
    {
      FT_Vector v;
      FT_Get_Kerning(m_face, previous, index, FT_KERNING_DEFAULT, &v);
      kerning = v.x;
    }
    FT_Load_Glyph(m_face, index, m_flags);
    FT_Glyph glyph;
    FT_Get_Glyph(m_face->glyph, &glyph);
    FT_BBox box;
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_PIXELS, &box);
    FT_Done_Glyph(glyph);
    if (any)
      pen += (previousAdvance + kerning + 32) >> 6;
    else
      firstLeft = box.xMin;
    any = true;
    lastRight = pen + box.xMax;
    previousAdvance = m_face->glyph->advance.x;
    previous = index;
  }
  return any ? static_cast<int>(lastRight - firstLeft) : 0;
}

void ReferenceFace::Render(const std::u32string& text, int left, int top, uint32_t rgb, uint8_t alpha, int clipLeft,
                           int clipTop, int clipRight, int clipBottom, int surfaceWidth, int surfaceHeight, int stride,
                           uint32_t* pixels, bool underline) const
{
  const int width = Width(text);
  const int height = LineHeight();
  // All edges are inclusive, hence the - 1 on the right and bottom. Text of width 0 ends left of
  // its start and returns below.
  const int vl = std::max({left, clipLeft, 0});
  const int vt = std::max({top, clipTop, 0});
  const int vr = std::min({left + width - 1, clipRight, surfaceWidth - 1});
  const int vb = std::min({top + height - 1, clipBottom, surfaceHeight - 1});
  if (vr < vl || vb < vt)
    return;

  unsigned long long sum = 0;
  for (int y = vt; y <= vb; ++y)
    for (int x = vl; x <= vr; ++x)
    {
      uint32_t p = pixels[y * stride + x];
      sum += (p & 0xFF) + 3 * ((p >> 8) & 0xFF) + 2 * ((p >> 16) & 0xFF);
    }
  // Average brightness of the background, with blue, green and red weighted 1, 3 and 2. An average
  // that truncates to 0 counts as 64.
  unsigned e = static_cast<unsigned>(sum / (6ull * (vr - vl + 1) * (vb - vt + 1)));
  if (e == 0)
    e = 64;
  int maxC = static_cast<int>(std::max({(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF}));
  // Exponent for the coverage: black text on white gives 1.3, which thins the glyphs, and white
  // text on black gives about 0.78, which thickens them.
  float p = 1.0f + (-0.3f * static_cast<float>(maxC - static_cast<int>(e))) / 255.0f;

  // Coverage in surface coordinates, over the whole surface for simplicity.
  std::vector<int> grey(static_cast<size_t>(surfaceWidth) * surfaceHeight, 0);
  std::vector<int> mono(grey.size(), 0);
  auto inside = [&](int x, int y) { return x >= vl && x <= vr && y >= vt && y <= vb; };
  long penStart = left;
  bool first = true;
  // Pass 0 collects grey coverage and pass 1 one-bit coverage. The glyph is loaded again in each,
  // since rendering replaces the slot's outline with a bitmap.
  for (int pass = 0; pass < 2; ++pass)
  {
    long penX = 0;
    FT_UInt previous = 0;
    long previousAdvance = 0;
    bool started = false;
    for (char32_t c : text)
    {
      FT_UInt index = FT_Get_Char_Index(m_face, c);
      if (index == 0)
        continue;
      if (first)
      {
        FT_Load_Glyph(m_face, index, m_flags);
        FT_Glyph glyph;
        FT_Get_Glyph(m_face->glyph, &glyph);
        FT_BBox box;
        FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_PIXELS, &box);
        FT_Done_Glyph(glyph);
        // Shifts the pen so that the first glyph's ink, not its origin, starts at left. It is set
        // once and shared by both passes and the underline.
        penStart = left - box.xMin;
        first = false;
      }
      if (!started)
        penX = penStart;
      else
      {
        long kerning = 0;
        if (FT_HAS_KERNING(m_face))
        {
          FT_Vector v;
          FT_Get_Kerning(m_face, previous, index, FT_KERNING_DEFAULT, &v);
          kerning = v.x;
        }
        penX += (previousAdvance + kerning + 32) >> 6;
      }
      started = true;
      FT_Load_Glyph(m_face, index, m_flags);
      FT_Render_Glyph(m_face->glyph, pass == 0 ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO);
      const FT_Bitmap& bitmap = m_face->glyph->bitmap;
      for (unsigned r = 0; r < bitmap.rows; ++r)
        for (unsigned col = 0; col < bitmap.width; ++col)
        {
          int x = static_cast<int>(penX) + m_face->glyph->bitmap_left + static_cast<int>(col);
          int y = top + Ascent() - m_face->glyph->bitmap_top + static_cast<int>(r);
          if (!inside(x, y))
            continue;
          size_t at = static_cast<size_t>(y) * surfaceWidth + x;
          // Where glyphs overlap the stronger coverage wins, so shared pixels are not darkened
          // twice.
          if (pass == 0)
            grey[at] = std::max(grey[at], static_cast<int>(bitmap.buffer[r * bitmap.pitch + col]));
          else if (bitmap.buffer[r * bitmap.pitch + col / 8] & (0x80 >> (col % 8)))
            mono[at] = 255;
        }
      previousAdvance = m_face->glyph->advance.x;
      previous = index;
    }
  }

  for (int y = vt; y <= vb; ++y)
    for (int x = vl; x <= vr; ++x)
    {
      size_t at = static_cast<size_t>(y) * surfaceWidth + x;
      int g = grey[at], m = mono[at];
      // Interpolates from one-bit to grey coverage: g = 128, m = 255 and a factor of 0.7 give
      // 166.1 before scaling to 0..1.
      float c = (static_cast<float>(g - m) * m_blend + static_cast<float>(m)) * Inv255();
      int v = static_cast<int>(std::rint(std::pow(c, p) * 255.0f));
      int a = static_cast<uint8_t>(static_cast<int>(std::rint(static_cast<float>((v & 0xFF) * alpha) * Inv255())));
      uint32_t& pixel = pixels[y * stride + x];
      if (a == 255)
        pixel = (static_cast<uint32_t>(v) << 24) | (rgb & 0xFFFFFF);
      else if (a != 0)
        pixel = ReferenceBlend(pixel, rgb, a);
    }

  if (underline)
  {
    int row = top + Ascent() + std::min(Descent(), 1);
    // Unlike the glyphs, the underline also scales by the top byte of rgb, so a colour with a zero
    // top byte draws no line.
    int ua = static_cast<uint8_t>(static_cast<int>(std::rint(static_cast<float>((rgb >> 24) * alpha) * Inv255())));
    if (row >= vt && row <= vb && ua != 0)
      for (int x = std::max<long>(penStart, vl); x <= std::min<long>(penStart + width - 1, vr); ++x)
        pixels[row * stride + x] = ua == 255 ? rgb : ReferenceBlend(pixels[row * stride + x], rgb, ua);
  }
}

uint32_t ReferenceBlend(uint32_t dest, uint32_t rgb, int a)
{
  // Straight-alpha blend; a + b must not be 0. For a = 128 over an opaque pixel, b is 127 and the
  // weights are 127 and 128, so green 0 under 255 becomes 128. Over a transparent pixel the
  // weights are 0 and 255, and the result takes alpha 128.
  const float k = Inv255Below();
  uint32_t dA = dest >> 24;
  uint32_t b = static_cast<uint32_t>(std::rint(static_cast<float>((255 - a) * dA) * k)) & 0xFF;
  float f = 255.0f / static_cast<float>(a + b);
  uint32_t wd = static_cast<uint32_t>(std::rint(b * f)) & 0xFF;
  uint32_t ws = static_cast<uint32_t>(std::rint(f * a)) & 0xFF;
  // Red and blue are computed together: each weighted sum plus its rounding half fits in 16 bits,
  // so blue cannot carry into red.
  uint32_t rb = (((dest & 0xFF00FF) * wd + 0x800080 + ws * (rgb & 0xFF00FF)) >> 8) & 0xFF00FF;
  uint32_t g = (((dest & 0xFF00) * wd + 0x8000 + ws * (rgb & 0xFF00)) >> 8) & 0xFF00;
  uint32_t alphaOut = static_cast<uint32_t>(std::rint(255.0f - static_cast<float>((255 - dA) * (255 - a)) * k));
  return (alphaOut << 24) | rb | g;
}

} // namespace hc::test
