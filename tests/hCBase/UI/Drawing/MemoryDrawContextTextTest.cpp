// Text goes through UI::Font::DrawString: what a context draws must equal the font drawing straight
// into a copy of the surface with the arguments the context is meant to hand it.
#include "FixtureFonts.h"

#include "UI/Canvas.h"
#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/DrawingPlatformHooks.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Drawing/RedrawDebug.h"
#include "UI/Text/Font.h"
#include "UI/Text/FreeTypeFont.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using UI::MemoryDrawContext;
using UI::Point;
using UI::Rect;
using UI::Size;

class DrawTextTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Comes first, ahead of everything here that could look up a font.
    hc::test::UseFixtureFonts();
    m_canvas.reset(new UI::Canvas(String("Text"), 0, 0, String(""), String("")));
    UI::FontDescription description;
    description.m_sFontName = String("Arial");
    description.m_fPointSize = 12.0f;
    description.m_nAntialias = 1;
    description.m_nSmoothing = 2;
    m_font.reset(new UI::Font(m_canvas.get(), description));
  }

  // Returns a copy of the whole buffer, so a snapshot taken before drawing stays as it was. Row
  // padding, if there is any, is compared too.
  static std::vector<uint32> Pixels(const UI::Native::DIBSection& surface)
  {
    return std::vector<uint32>(surface.GetPixels(), surface.GetPixels() + surface.GetStride() * surface.GetHeight());
  }

  // A surface equal to the context's, for the expected drawing.
  static std::unique_ptr<UI::Native::DIBSection> CopyOf(const MemoryDrawContext& context)
  {
    // The context needs a surface by now. Copying by the source's stride relies on two surfaces of
    // equal size having equal strides.
    const auto source = context.GetDIBSection();
    std::unique_ptr<UI::Native::DIBSection> copy(new UI::Native::DIBSection(source->GetSize()));
    std::copy(source->GetPixels(), source->GetPixels() + source->GetStride() * source->GetHeight(), copy->GetPixels());
    return copy;
  }

  // Declared before the font, which was given a raw pointer to it. Members are destroyed in
  // reverse order, so the font goes first.
  std::unique_ptr<UI::Canvas> m_canvas;
  std::unique_ptr<UI::Font> m_font;
};

TEST_F(DrawTextTest, AnchorColourClipAndSurface)
{
  MemoryDrawContext context("Text");
  // Drawing before the first SetSize must neither fail nor create a surface.
  context.DrawText(*m_font, Point(1, 1), "nothing yet", 0, 255);
  EXPECT_FALSE(context.GetDIBSection());
  context.SetSize(Size(80, 40));
  context.DrawRect(Rect(0, 79, 0, 39), 1, 0x204060, 255);
  context.SetClipRect(Rect(5, 30, 5, 30));
  context.SetOrigin(Point(10, 20));
  // Taken after the background is drawn and before the text, so both drawings start from the same
  // pixels.
  auto expected = CopyOf(context);
  const std::vector<uint32> before = Pixels(*expected);
  context.DrawText(*m_font, Point(1, 2), "Send", 0x00123456u, 77);
  // The origin turns (1, 2) into (11, 22) and the colour gains an alpha byte of 255. The clip goes
  // through unshifted, and plain text uses alignment 0 with an empty box.
  m_font->DrawString(Point(11, 22), "Send", 0xFF123456u, 77, Rect(5, 30, 5, 30), *expected, 0, 0, Rect(0, -1, 0, -1));
  EXPECT_EQ(Pixels(*expected), Pixels(*context.GetDIBSection()));
  // Without this the test would also pass if neither side drew anything.
  EXPECT_NE(before, Pixels(*context.GetDIBSection()));
}

// Value 1 centres along an axis. The box already carries the origin, so an axis centred in it
// keeps the anchor as given: horizontal centring leaves x at 3, while y becomes 4 + 50 = 54. The
// last box has its left edge beyond its right and counts as no box.
TEST_F(DrawTextTest, AlignedTextTakesTheOriginFromTheBoxOnlyWhenCentredInIt)
{
  const Point origin(100, 50);
  const struct
  {
    int hAlign, vAlign;
    Rect box;
    Point anchor;
    Point expectedAnchor;
  } cases[] = {
    {0, 0, Rect(0, 99, 0, 19), Point(3, 4), Point(103, 54)},
    {1, 0, Rect(0, 99, 0, 19), Point(3, 4), Point(3, 54)},
    {0, 1, Rect(0, 99, 0, 19), Point(3, 4), Point(103, 4)},
    {1, 1, Rect(0, 99, 0, 19), Point(3, 4), Point(3, 4)},
    {2, 2, Rect(0, 99, 0, 19), Point(3, 4), Point(103, 54)},
    // Without a box centring happens on the anchor, which must then carry the origin.
    {1, 1, Rect(0, -1, 0, -1), Point(3, 4), Point(103, 54)},
    {1, 0, Rect(5, 4, 0, 19), Point(3, 4), Point(103, 54)},
  };
  for (const auto& c : cases)
  {
    MemoryDrawContext context("Aligned");
    context.SetSize(Size(240, 100));
    context.SetOrigin(origin);
    auto expected = CopyOf(context);
    context.DrawTextAligned(*m_font, c.box, c.anchor, "OK", 0xFFFFFF, 255, c.hAlign, c.vAlign);
    // The box moves with the origin in every case. An empty one stays empty, since both of its
    // edges move equally.
    Rect moved = c.box;
    moved.Offset(origin.x, origin.y);
    m_font->DrawString(c.expectedAnchor, "OK", 0xFFFFFFFF, 255, Rect(0, 239, 0, 99), *expected, c.hAlign, c.vAlign,
                       moved);
    EXPECT_EQ(Pixels(*expected), Pixels(*context.GetDIBSection()))
      << c.hAlign << "/" << c.vAlign << " " << c.box.ToString().c_str();
  }
}

class RedrawOverlayTest : public DrawTextTest
{
protected:
  // Debug mode, painting flag and hooks are shared by the whole process. Resetting them here also
  // covers a test that stopped at a failed assertion.
  void TearDown() override
  {
    UI::RedrawDebug::SetMode(0);
    UI::RedrawDebug::SetPaintingFlag(false);
    UI::DrawingPlatformHooks::Install(UI::DrawingPlatformHooks());
  }

  // Draws "x" at (1, 1); true when the overlay painted the line box the font covered.
  bool OverlayPainted(MemoryDrawContext& context)
  {
    // The same context is used again and again, and a painted overlay leaves its clip narrowed.
    // Setting the size widens the clip, and the zero origin lets the black rectangle cover the
    // whole surface.
    context.SetSize(Size(40, 40));
    context.SetOrigin(Point(0, 0));
    context.DrawRect(Rect(0, 39, 0, 39), 1, 0, 255);
    context.SetOrigin(Point(1, 1));
    context.DrawText(*m_font, Point(0, 0), "x", 0xFFFFFF, 255);
    const Rect covered = UI::FreeTypeFont::AlignLineBox(m_font->MeasureString("x"), m_font->m_nLineHeight,
                                                        Point(1, 1), 0, 0, Rect(0, -1, 0, -1));
    const auto surface = context.GetDIBSection();
    const uint32 pixel = surface->GetPixels()[covered.top * surface->GetStride() + covered.left];
    const uint32 red = (pixel >> 16) & 0xFF;
    // The overlay is recognised by a pure red corner: alpha 255, no green or blue, and red of at
    // least 50. White glyph pixels would bring in green and blue.
    if ((pixel & 0xFF00FFFFu) != 0xFF000000u || red < 50)
      return false;
    // These are EXPECT checks because ASSERT can only be used in functions that return void.
    EXPECT_LE(red, 254u);
    EXPECT_EQ(pixel, surface->GetPixels()[covered.bottom * surface->GetStride() + covered.right]);
    EXPECT_EQ(0xFF000000u, surface->GetPixels()[covered.bottom * surface->GetStride() + covered.right + 1]);
    EXPECT_EQ(covered, context.GetClipRect()) << "the clip stays on the covered rectangle";
    EXPECT_EQ(Point(0, 0), context.GetOrigin());
    return true;
  }
};

TEST_F(RedrawOverlayTest, ModesAndTheirConditions)
{
  MemoryDrawContext context("Overlay");
  EXPECT_FALSE(OverlayPainted(context)) << "mode 0";
  UI::RedrawDebug::SetMode(3);
  EXPECT_FALSE(OverlayPainted(context)) << "not painting";
  // Stays set for the rest of the test, so the later results depend on the mode and the hooks
  // alone.
  UI::RedrawDebug::SetPaintingFlag(true);
  EXPECT_TRUE(OverlayPainted(context));

  UI::RedrawDebug::SetMode(1);
  EXPECT_FALSE(OverlayPainted(context)) << "Caps Lock reads off without a platform";
  UI::DrawingPlatformHooks hooks;
  hooks.m_fnIsCapsLockOn = []() { return true; };
  UI::DrawingPlatformHooks::Install(hooks);
  EXPECT_TRUE(OverlayPainted(context));

  UI::RedrawDebug::SetMode(2);
  EXPECT_FALSE(OverlayPainted(context)) << "the mouse has no position without a platform";
  hooks.m_fnGetCursorPosition = []() { return Point(19, 0); };
  // Installed again after each change, so the test does not depend on whether Install copies the
  // hooks.
  UI::DrawingPlatformHooks::Install(hooks);
  EXPECT_TRUE(OverlayPainted(context));
  hooks.m_fnGetCursorPosition = []() { return Point(20, 5); };
  UI::DrawingPlatformHooks::Install(hooks);
  EXPECT_FALSE(OverlayPainted(context));

  // Nothing drawn (an empty text) covers nothing, so the overlay never paints.
  UI::RedrawDebug::SetMode(3);
  // The new size resets the clip to the full 10 by 10. A painted overlay would have narrowed it,
  // so the full clip afterwards shows that none ran.
  context.SetSize(Size(10, 10));
  context.DrawTextAligned(*m_font, Rect(), Point(0, 0), "", 0xFFFFFF, 255, 0, 0);
  EXPECT_EQ(Rect(0, 9, 0, 9), context.GetClipRect());
}

} // namespace
