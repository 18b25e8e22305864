#include "TextReference.h"
#include "TextTestSupport.h"

#include "UI/Drawing/Blit.h"
#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Text/FreeTypeFont.h"
#include "UI/Text/TextBitmapCache.h"
#include "UI/Text/TextBlend.h"
#include "UI/Window.h"

#include <cmath>
#include <set>

namespace {

using hc::test::ReferenceFace;
using UI::Point;
using UI::Rect;
using UI::Size;

const Rect kEmpty(0, -1, 0, -1);

std::u32string U32(const char* ascii)
{
  return std::u32string(ascii, ascii + std::strlen(ascii));
}

struct Surface
{
  Surface(int width, int height, uint32_t fill)
    : section(Size(width, height))
  {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        At(x, y) = fill;
  }
  uint32_t& At(int x, int y) { return section.m_pPixels[y * section.m_nStride + x]; }
  std::vector<uint32_t> Copy() const
  {
    return std::vector<uint32_t>(section.m_pPixels, section.m_pPixels + section.m_nStride * section.m_size.height);
  }
  UI::Native::DIBSection section;
};

TEST(TextBlendTest, ExponentFromTextAndBackground)
{
  std::vector<uint32_t> black(16, 0xFF000000u), white(16, 0xFFFFFFFFu), grey(16, 0xFF808080u);
  EXPECT_EQ(64u, UI::TextBlend::EstimateBackground(black.data(), 4, 0, 0, 4, 4));
  EXPECT_EQ(255u, UI::TextBlend::EstimateBackground(white.data(), 4, 0, 0, 4, 4));
  EXPECT_EQ(128u, UI::TextBlend::EstimateBackground(grey.data(), 4, 1, 1, 2, 2));
  // B + 3G + 2R, alpha ignored: pure blue 255 / 6 = 42, pure green 127, pure red 85.
  std::vector<uint32_t> blue(4, 0x000000FFu), green(4, 0x0000FF00u), red(4, 0x00FF0000u);
  EXPECT_EQ(42u, UI::TextBlend::EstimateBackground(blue.data(), 2, 0, 0, 2, 2));
  EXPECT_EQ(127u, UI::TextBlend::EstimateBackground(green.data(), 2, 0, 0, 2, 2));
  EXPECT_EQ(85u, UI::TextBlend::EstimateBackground(red.data(), 2, 0, 0, 2, 2));

  EXPECT_EQ(1.0f + (-0.3f * 191.0f) / 255.0f, UI::TextBlend::Exponent(0xFFFFFFFFu, 64));
  EXPECT_FLOAT_EQ(1.3f, UI::TextBlend::Exponent(0xFF000000u, 255));
  EXPECT_EQ(1.0f, UI::TextBlend::Exponent(0x00408000u, 128));
}

TEST(TextBlendTest, BlendOverTransparentKeepsTheCoverageAsAlpha)
{
  for (int a = 1; a < 255; a += 7)
    for (uint32_t rgb : {0x00FFFFFFu, 0x00123456u, 0xFF80FF01u})
    {
      uint32_t out = UI::TextBlend::BlendOver(0x00000000u, rgb, static_cast<uint8_t>(a));
      EXPECT_EQ(static_cast<uint32_t>(a), out >> 24);
      for (int shift : {0, 8, 16})
        EXPECT_EQ(((255 * ((rgb >> shift) & 0xFF)) + 128) >> 8, (out >> shift) & 0xFF) << a << " " << shift;
    }
  for (uint32_t dest : {0xFF000000u, 0x80FF00FFu, 0x01020304u, 0xFFFFFFFFu})
    for (int a : {1, 64, 128, 200, 254})
      EXPECT_EQ(hc::test::ReferenceBlend(dest, 0x0033CC99u, a), UI::TextBlend::BlendOver(dest, 0x0033CC99u, a));
  // Over an opaque destination the result stays opaque.
  EXPECT_EQ(0xFFu, UI::TextBlend::BlendOver(0xFF102030u, 0x00FFFFFFu, 77) >> 24);
}

class RasteriserTest : public hc::test::TextTest
{
protected:
  // Renders with the renderer and with the reference on two equal surfaces and compares every pixel.
  // The font is a fresh one unless one is given.
  void Compare(const char* name, std::string file, float size, int antialias, int smoothing, bool underline,
               const char* text, uint32_t background, uint32_t rgb, uint8_t alpha, Rect clip, Point at,
               boost::shared_ptr<UI::Font> font = boost::shared_ptr<UI::Font>())
  {
    UI::FontDescription d = Named(name, size, antialias, smoothing);
    d.m_bUnderline = underline;
    if (!font)
      font = MakeFont(d);
    ASSERT_TRUE(font->UsesFreeType());
    Surface actual(80, 30, background);
    Surface expected(80, 30, background);
    Rect result = font->DrawString(at, String(text), rgb, alpha, clip, actual.section, 0, 0, kEmpty);
    ReferenceFace reference(file, size, smoothing, antialias);
    reference.Render(U32(text), at.x, at.y, rgb, alpha, clip.left, clip.top, clip.right, clip.bottom, 80, 30,
                     expected.section.m_nStride, expected.section.m_pPixels, underline);
    int width = reference.Width(U32(text));
    Rect line(at.x, at.x + width - 1, at.y, at.y + reference.LineHeight() - 1);
    Rect visible = Rect::Intersect(Rect::Intersect(line, clip), Rect(0, 79, 0, 29));
    EXPECT_EQ(visible.IsEmpty() ? kEmpty : line, result) << text;
    int differences = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 80; ++x)
        if (actual.At(x, y) != expected.At(x, y) && ++differences < 5)
          ADD_FAILURE() << text << " at " << x << "," << y << std::hex << ": " << actual.At(x, y) << " expected "
                        << expected.At(x, y);
    EXPECT_EQ(0, differences) << name << " " << size << " " << text;
  }
};

TEST_F(RasteriserTest, PixelsFollowTheFormulas)
{
  const Rect all(0, 79, 0, 29);
  std::string arial = Liberation();
  // font, size, antialias, smoothing, underline, text, background, colour, alpha, clip, position
  Compare("Arial", arial, 12, 1, 2, false, "Hello, World", 0xFF000000, 0xFFFFFFFF, 255, all, Point(2, 3));
  Compare("Arial", arial, 12, 1, 2, false, "Hello, World", 0xFFFFFFFF, 0xFF000000, 255, all, Point(2, 3));
  Compare("Arial", arial, 12, 1, 2, false, "Hello, World", 0xFF336699, 0xFFFFCC00, 128, all, Point(5, 1));
  Compare("Arial", arial, 15, 1, 1, false, "Wavy ff Te", 0xFF202020, 0xFFE0E0E0, 255, all, Point(0, 0));
  Compare("Arial", arial, 11.5f, 1, 0, false, "To ff Te", 0xFFFFFFFF, 0xFF102030, 200, all, Point(1, 2));
  Compare("Arial", arial, 12, 0, 0, false, "AVATAR", 0xFFFFFFFF, 0xFF0000FF, 255, all, Point(3, 3));
  Compare("Arial-BoldMT", Liberation("Bold"), 16, 1, 2, false, "ffi Te", 0x00000000, 0xFF00FF00, 255, all,
          Point(0, 4));
  // Clipped on every side, partly outside the surface.
  Compare("Arial", arial, 12, 1, 2, false, "Hello, World", 0xFF000000, 0xFFFFFFFF, 255, Rect(10, 40, 6, 12),
          Point(2, 3));
  Compare("Arial", arial, 20, 1, 2, false, "Hello, World", 0xFF000000, 0xFFFFFFFF, 255, all, Point(-17, 20));
  // Underlines: opaque, translucent and with a colour whose alpha byte is 0 (no underline).
  Compare("Arial", arial, 12, 1, 2, true, "Under", 0xFFFFFFFF, 0xFF000000, 255, all, Point(2, 3));
  Compare("Arial", arial, 12, 1, 2, true, "Under", 0xFFFFFFFF, 0x80000000, 255, all, Point(2, 3));
  Compare("Arial", arial, 12, 1, 2, true, "Under", 0xFFFFFFFF, 0x00000000, 200, all, Point(2, 3));
}

TEST_F(RasteriserTest, GlyphsTheFontKnowsDrawLikeFreshOnes)
{
  // One font measures and draws texts that repeat its glyphs: each glyph of its face is loaded and
  // rendered once, and every later line made of them still has the reference's pixels.
  const Rect all(0, 79, 0, 29);
  for (int smoothing : {0, 1, 2})
  {
    auto font = MakeFont(Named("Arial", 12, 1, smoothing));
    UI::FreeTypeFont* renderer = font->GetFreeTypeFont();
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(0u, renderer->GetKnownGlyphCount());
    EXPECT_EQ(font->MeasureString(String("noon")), font->MeasureString(String("noon")));
    EXPECT_EQ(2u, renderer->GetKnownGlyphCount());
    for (const char* text : {"noon", "onion", "noon", "Te on"})
      Compare("Arial", Liberation(), 12, 1, smoothing, false, text, 0xFF000000, 0xFFFFFFFF, 255, all, Point(2, 3),
              font);
    EXPECT_EQ(6u, renderer->GetKnownGlyphCount()) << smoothing;
    // Glyphs borrowed from a fallback face are not kept by the font that borrows them.
    font->MeasureString(String("n\xE4\xB8\x80"));
    EXPECT_EQ(6u, renderer->GetKnownGlyphCount());
  }
}

TEST_F(RasteriserTest, MonochromeCoverageIsTwoValued)
{
  auto font = MakeFont(Named("Arial", 13, 0, 0));
  Surface s(80, 30, 0xFF404040);
  font->DrawString(Point(1, 1), String("Quick brown fox"), 0xFFFFFF00, 255, Rect(0, 79, 0, 29), s.section, 0, 0, kEmpty);
  std::set<uint32_t> values;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x)
      values.insert(s.At(x, y));
  EXPECT_EQ((std::set<uint32_t>{0xFF404040u, 0xFFFFFF00u}), values);
}

TEST_F(RasteriserTest, GreyFringeAndOverlapsSurvive)
{
  // With antialiasing the grey fringe outside the monochrome shape is drawn, and overlapping glyph boxes
  // neither erase nor double-blend each other: a single "f" and "ff" agree on the first glyph's pixels.
  auto font = MakeFont(Named("Arial", 24, 1, 2));
  Surface one(80, 30, 0xFFFFFFFF), two(80, 30, 0xFFFFFFFF);
  font->DrawString(Point(2, 0), String("T"), 0xFF000000, 255, Rect(0, 79, 0, 29), one.section, 0, 0, kEmpty);
  font->DrawString(Point(2, 0), String("Te"), 0xFF000000, 255, Rect(0, 79, 0, 29), two.section, 0, 0, kEmpty);
  int partial = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x)
    {
      uint32_t c = one.At(x, y) & 0xFF;
      if (c != 0 && c != 0xFF)
        ++partial;
      // Where "T" covered fully, "Te" covers fully too.
      if ((one.At(x, y) & 0xFFFFFF) == 0)
      {
        EXPECT_EQ(0u, two.At(x, y) & 0xFFFFFF) << x << "," << y;
      }
    }
  EXPECT_GT(partial, 0);
}

TEST_F(RasteriserTest, NothingOutsideTheClipAndEmptyWhenInvisible)
{
  auto font = MakeFont(Named("Arial", 12, 1, 2));
  Surface s(80, 30, 0xFF000000);
  std::vector<uint32_t> before = s.Copy();
  EXPECT_EQ(kEmpty, font->DrawString(Point(2, 3), String("Hidden"), 0xFFFFFFFF, 255, Rect(50, 79, 0, 29), s.section,
                                     0, 0, kEmpty));
  EXPECT_EQ(kEmpty, font->DrawString(Point(-100, 3), String("Hidden"), 0xFFFFFFFF, 255, Rect(0, 79, 0, 29),
                                     s.section, 0, 0, kEmpty));
  EXPECT_EQ(kEmpty, font->DrawString(Point(2, 3), String("\xCD\xB8"), 0xFFFFFFFF, 255, Rect(0, 79, 0, 29), s.section,
                                     0, 0, kEmpty));
  EXPECT_EQ(kEmpty, font->DrawString(Point(2, 3), String(""), 0xFFFFFFFF, 255, Rect(0, 79, 0, 29), s.section, 0, 0,
                                     kEmpty));
  EXPECT_EQ(before, s.Copy());
  // A text whose first character no face has starts at its first drawable glyph.
  Surface a(80, 30, 0xFF000000), b(80, 30, 0xFF000000);
  font->DrawString(Point(2, 3), String("\xCD\xB8" "Ab"), 0xFFFFFFFF, 255, Rect(0, 79, 0, 29), a.section, 0, 0, kEmpty);
  font->DrawString(Point(2, 3), String("Ab"), 0xFFFFFFFF, 255, Rect(0, 79, 0, 29), b.section, 0, 0, kEmpty);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x)
      if (a.At(x, y) != b.At(x, y))
        ADD_FAILURE() << x << "," << y << std::hex << " " << a.At(x, y) << " " << b.At(x, y);
  EXPECT_NE(before, a.Copy());
}

TEST_F(RasteriserTest, DrawContextsDrawThroughTheFont)
{
  // What the context draws equals the font drawing straight into a copy of the context's surface,
  // moved by the origin.
  auto font = MakeFont(Named("Arial", 12, 1, 2));
  auto pixelsOf = [](const UI::Native::DIBSection& s) {
    return std::vector<uint32_t>(s.m_pPixels, s.m_pPixels + s.m_nStride * s.m_size.height);
  };
  auto copyOf = [](const UI::Native::DIBSection& from, Surface& to) {
    for (int y = 0; y < from.m_size.height; ++y)
      for (int x = 0; x < from.m_size.width; ++x)
        to.At(x, y) = from.m_pPixels[y * from.m_nStride + x];
  };

  UI::MemoryDrawContext context(String("Text"));
  context.SetSize(Size(80, 30));
  context.SetOrigin(Point(5, 2));
  Surface expected(80, 30, 0);
  copyOf(*context.GetDIBSection(), expected);
  context.DrawText(*font, Point(1, 1), String("Label"), 0x00FFFFFF, 255);
  font->DrawString(Point(6, 3), String("Label"), 0xFFFFFFFF, 255, Rect(0, 79, 0, 29), expected.section, 0, 0, kEmpty);
  EXPECT_EQ(pixelsOf(expected.section), pixelsOf(*context.GetDIBSection()));
  EXPECT_NE(pixelsOf(Surface(80, 30, expected.At(0, 0)).section), pixelsOf(expected.section));

  UI::MemoryDrawContext aligned(String("Text"));
  aligned.SetSize(Size(80, 30));
  Surface centred(80, 30, 0);
  copyOf(*aligned.GetDIBSection(), centred);
  aligned.DrawTextAligned(*font, Rect(0, 79, 0, 29), Point(0, 0), String("Mid"), 0xFFFFFFFF, 255, 1, 1);
  font->DrawString(Point(0, 0), String("Mid"), 0xFFFFFFFF, 255, Rect(0, 79, 0, 29), centred.section, 1, 1,
                   Rect(0, 79, 0, 29));
  EXPECT_EQ(pixelsOf(centred.section), pixelsOf(*aligned.GetDIBSection()));
}

class TextCacheTest : public RasteriserTest
{
protected:
  void SetUp() override
  {
    RasteriserTest::SetUp();
    m_font = MakeFont(Named("Arial", 12, 1, 2));
  }
  size_t Pictures(UI::Window* window) { return m_canvas->GetTextBitmapCache()->GetPictureCount(window); }
  Rect Draw(UI::Window* window, const char* text, uint32_t rgb, uint8_t alpha, Surface& s)
  {
    m_canvas->PushDrawingWindow(window);
    Rect r = m_font->DrawString(Point(3, 4), String(text), rgb, alpha, Rect(0, 79, 0, 29), s.section, 0, 0, kEmpty);
    m_canvas->PopDrawingWindow(window);
    return r;
  }

  boost::shared_ptr<UI::Font> m_font;
  // Windows without a frame: the child is a child of the dialog.
  UI::Window m_dialog{ nullptr, nullptr, "Dialog" };
  UI::Window m_child{ nullptr, &m_dialog, "Child" };
  UI::Window m_other{ nullptr, nullptr, "Other" };
};

TEST_F(TextCacheTest, RegisteredWindowsDrawFromPictures)
{
  m_canvas->SetTextCachingWindow(&m_dialog, true);
  Surface s(80, 30, 0xFF000000);
  // The picture is the line rendered at full opacity onto transparency, blitted with the draw's alpha.
  EXPECT_EQ(kEmpty, Draw(&m_child, "Cached", 0xFFFFFFFF, 128, s));
  EXPECT_EQ(1u, Pictures(&m_dialog));
  auto picture = m_canvas->GetTextBitmapCache()->Find(&m_dialog, m_font->GetFreeTypeFont()->GetFontKey(),
                                                      m_font->GetFreeTypeFont()->GetDescription(), String("Cached"),
                                                      0xFFFFFFFF);
  ASSERT_TRUE(picture);
  EXPECT_TRUE(picture->m_bHasTransparency);
  EXPECT_EQ(m_font->MeasureString(String("Cached")), picture->m_nWidth);
  EXPECT_EQ(m_font->m_nLineHeight, picture->m_nHeight);
  Surface direct(picture->m_nWidth, picture->m_nHeight, 0x00000000);
  UI::FreeTypeFont::GlyphList glyphs;
  m_font->GetFreeTypeFont()->RenderString(Point(0, 0), String("Cached"), 0xFFFFFFFF, 255, picture->GetRect(),
                                          picture->GetSize(), direct.section.m_nStride, direct.section.m_pPixels, 0, 0,
                                          kEmpty, glyphs);
  for (int y = 0; y < picture->m_nHeight; ++y)
    for (int x = 0; x < picture->m_nWidth; ++x)
      ASSERT_EQ(direct.At(x, y), picture->GetPixels()[y * picture->m_nStride + x]);
  Surface blitted(80, 30, 0xFF000000);
  UI::BlitDIBits(*picture, blitted.section, picture->GetRect(), Point(3, 4), 128, checked_value<Rect>(Rect(0, 79, 0, 29)));
  EXPECT_EQ(blitted.Copy(), s.Copy());

  // Other alphas share the picture; another colour makes a second one.
  Draw(&m_dialog, "Cached", 0xFFFFFFFF, 255, s);
  EXPECT_EQ(1u, Pictures(&m_dialog));
  Draw(&m_child, "Cached", 0xFFFF0000, 255, s);
  EXPECT_EQ(2u, Pictures(&m_dialog));

  // A window outside the registered tree draws directly.
  Surface other(80, 30, 0xFF000000);
  EXPECT_FALSE(Draw(&m_other, "Cached", 0xFFFFFFFF, 255, other).IsEmpty());
  EXPECT_EQ(0u, Pictures(&m_other));

  // Leaving the cache drops the pictures; coming back starts afresh.
  m_canvas->SetTextCachingWindow(&m_dialog, false);
  EXPECT_FALSE(m_canvas->GetTextBitmapCache()->IsCaching(&m_dialog));
  m_canvas->SetTextCachingWindow(&m_dialog, true);
  EXPECT_EQ(0u, Pictures(&m_dialog));
  Draw(&m_child, "Cached", 0xFFFFFFFF, 255, s);
  EXPECT_EQ(1u, Pictures(&m_dialog));
}

TEST_F(TextCacheTest, FontsWithTheSameKeyKeepTheirOwnPictures)
{
  UI::FontDescription a = Named("DejaVu Sans", 38, 1);
  a.m_bBold = true;
  UI::FontDescription b = Named("Microsoft JhengHei", 24);
  ASSERT_EQ(0x84D80000u, a.GetHash());
  ASSERT_EQ(a.GetHash(), b.GetHash());
  auto fontA = MakeFont(a);
  auto fontB = MakeFont(b);
  m_canvas->SetTextCachingWindow(&m_dialog, true);
  Surface s(80, 30, 0xFF000000);
  m_canvas->PushDrawingWindow(&m_dialog);
  fontA->DrawString(Point(0, 0), String("x"), 0xFFFFFFFF, 255, Rect(0, 79, 0, 29), s.section, 0, 0, kEmpty);
  fontB->DrawString(Point(0, 0), String("x"), 0xFFFFFFFF, 255, Rect(0, 79, 0, 29), s.section, 0, 0, kEmpty);
  m_canvas->PopDrawingWindow(&m_dialog);
  EXPECT_EQ(2u, Pictures(&m_dialog));
}

TEST_F(TextCacheTest, CacheStoresOnlyForRegisteredWindows)
{
  UI::TextBitmapCache cache;
  auto picture = UI::DIBits::Create(Size(2, 2), checked_value<uint32>(0u));
  UI::FontDescription d;
  cache.Store(&m_dialog, 1, d, String("a"), 1, picture);
  EXPECT_FALSE(cache.Find(&m_dialog, 1, d, String("a"), 1));
  cache.SetWindowCaching(&m_dialog, true);
  cache.Store(&m_dialog, 1, d, String("a"), 1, boost::shared_ptr<UI::DIBits>());
  EXPECT_EQ(0u, cache.GetPictureCount(&m_dialog));
  cache.Store(&m_dialog, 1, d, String("a"), 1, picture);
  cache.SetWindowCaching(&m_dialog, true);
  EXPECT_EQ(picture, cache.Find(&m_dialog, 1, d, String("a"), 1));
  EXPECT_FALSE(cache.Find(&m_dialog, 1, d, String("a"), 2));
  EXPECT_FALSE(cache.Find(&m_dialog, 2, d, String("a"), 1));
  EXPECT_FALSE(cache.Find(&m_child, 1, d, String("a"), 1));
  // Texts by byte order, then colours.
  EXPECT_TRUE(UI::TextBitmapCache::KeyLess({String("A"), 9}, {String("a"), 1}));
  EXPECT_TRUE(UI::TextBitmapCache::KeyLess({String(), 9}, {String("a"), 1}));
  EXPECT_TRUE(UI::TextBitmapCache::KeyLess({String("a"), 1}, {String("a"), 0xFFFFFFFF}));
  EXPECT_FALSE(UI::TextBitmapCache::KeyLess({String(""), 1}, {String(), 1}));
}

} // namespace
