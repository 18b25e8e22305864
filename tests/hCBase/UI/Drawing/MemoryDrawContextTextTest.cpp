// Text goes through UI::Font::DrawString; these tests read what the draw context hands it from the
// recording font.
#include "UI/Drawing/DrawingPlatformHooks.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Drawing/RedrawDebug.h"
#include "UI/Drawing/DIBSection.h"
#include "UI/Text/Font.h"

#include <gtest/gtest.h>

namespace {

using UI::MemoryDrawContext;
using UI::Point;
using UI::Rect;
using UI::Size;

TEST(DrawTextTest, AnchorColourClipAndSurface)
{
  UI::Font font;
  MemoryDrawContext context("Text");
  context.DrawText(font, Point(1, 1), "nothing yet", 0, 255);
  EXPECT_TRUE(font.m_drawStringCalls.empty());
  context.SetSize(Size(50, 40));
  context.SetClipRect(Rect(5, 30, 5, 30));
  context.SetOrigin(Point(10, 20));
  context.DrawText(font, Point(1, 2), "Send", 0x00123456u, 77);
  ASSERT_EQ(1u, font.m_drawStringCalls.size());
  const UI::Font::DrawStringCall& call = font.m_drawStringCalls[0];
  EXPECT_EQ(Point(11, 22), call.anchor);
  EXPECT_EQ(String("Send"), call.text);
  EXPECT_EQ(0xFF123456u, call.rgb);
  EXPECT_EQ(77, call.alpha);
  EXPECT_EQ(Rect(5, 30, 5, 30), call.clip);
  EXPECT_EQ(context.GetDIBSection().get(), call.surface);
  EXPECT_EQ(0, call.hAlign);
  EXPECT_EQ(0, call.vAlign);
  EXPECT_TRUE(call.box.IsEmpty());
}

TEST(DrawTextTest, AlignedTextTakesTheOriginFromTheBoxOnlyWhenCentredInIt)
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
    UI::Font font;
    MemoryDrawContext context("Aligned");
    context.SetSize(Size(10, 10));
    context.SetOrigin(origin);
    context.DrawTextAligned(font, c.box, c.anchor, "OK", 0xFFFFFF, 255, c.hAlign, c.vAlign);
    ASSERT_EQ(1u, font.m_drawStringCalls.size());
    const UI::Font::DrawStringCall& call = font.m_drawStringCalls[0];
    EXPECT_EQ(c.expectedAnchor, call.anchor) << c.hAlign << "/" << c.vAlign << " " << c.box.ToString().c_str();
    Rect moved = c.box;
    moved.Offset(origin.x, origin.y);
    EXPECT_EQ(moved, call.box);
    EXPECT_EQ(c.hAlign, call.hAlign);
    EXPECT_EQ(c.vAlign, call.vAlign);
  }
}

class RedrawOverlayTest : public ::testing::Test
{
protected:
  void TearDown() override
  {
    UI::RedrawDebug::SetMode(0);
    UI::RedrawDebug::SetPaintingFlag(false);
    UI::DrawingPlatformHooks::Install(UI::DrawingPlatformHooks());
  }

  // Draws text whose font reports the covered rectangle {2, 5, 3, 4}; true when the overlay painted it.
  bool OverlayPainted(MemoryDrawContext& context)
  {
    UI::Font font;
    font.m_drawStringResult = Rect(2, 5, 3, 4);
    context.SetSize(Size(10, 10));
    context.SetOrigin(Point(0, 0));
    context.DrawRect(Rect(0, 9, 0, 9), 1, 0, 255);
    context.SetOrigin(Point(1, 1));
    context.DrawText(font, Point(0, 0), "x", 0xFFFFFF, 255);
    const auto surface = context.GetDIBSection();
    const uint32 pixel = surface->GetPixels()[3 * surface->GetStride() + 2];
    if (pixel == 0xFF000000u)
      return false;
    const uint32 red = (pixel >> 16) & 0xFF;
    EXPECT_EQ(0xFF000000u, pixel & 0xFF00FFFFu);
    EXPECT_GE(red, 50u);
    EXPECT_LE(red, 254u);
    EXPECT_EQ(pixel, surface->GetPixels()[4 * surface->GetStride() + 5]);
    EXPECT_EQ(0xFF000000u, surface->GetPixels()[4 * surface->GetStride() + 6]);
    EXPECT_EQ(Rect(2, 5, 3, 4), context.GetClipRect()) << "the clip stays on the covered rectangle";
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
  UI::DrawingPlatformHooks::Install(hooks);
  EXPECT_TRUE(OverlayPainted(context));
  hooks.m_fnGetCursorPosition = []() { return Point(20, 5); };
  UI::DrawingPlatformHooks::Install(hooks);
  EXPECT_FALSE(OverlayPainted(context));

  // An empty covered rectangle never paints.
  UI::RedrawDebug::SetMode(3);
  UI::Font font;
  context.SetSize(Size(10, 10));
  context.DrawTextAligned(font, Rect(), Point(0, 0), "x", 0xFFFFFF, 255, 0, 0);
  EXPECT_EQ(Rect(0, 9, 0, 9), context.GetClipRect());
}

} // namespace
