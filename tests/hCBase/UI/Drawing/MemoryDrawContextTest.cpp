/*
 * Exercises a drawing context that renders into its own memory surface, from sizing and drawing to
 * copying and presenting. A typical test sets a size, which creates an opaque black surface, then
 * sets origin and clip, draws, and reads pixels back. The origin shifts what is drawn, while the
 * clip is given in surface coordinates. SetSize resets the clip to the whole surface, so it has to
 * come before SetClipRect. Expected results are literal values or the output of the drawing
 * primitives called directly.
 */
#include "ReferencePixels.h"

#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/DrawingPlatformHooks.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Drawing/RedrawDebug.h"
#include "UI/Drawing/Shapes.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using UI::DIBits;
using UI::MemoryDrawContext;
using UI::Point;
using UI::Rect;
using UI::Size;

// Takes surface coordinates, without the origin. The context must have a surface, since the
// pointer is null before the first SetSize and is not checked here.
uint32 PixelAt(const MemoryDrawContext& context, int x, int y)
{
  const auto surface = context.GetDIBSection();
  return surface->GetPixels()[y * surface->GetStride() + x];
}

// Columns come out in ascending order, so tests can compare the result with a plain list. A pixel
// counts as set when it differs from the background in any byte.
std::vector<int> SetColumns(const MemoryDrawContext& context, int row, uint32 background)
{
  std::vector<int> columns;
  for (int x = 0; x < context.GetDIBSection()->GetWidth(); ++x)
    if (PixelAt(context, x, row) != background)
      columns.push_back(x);
  return columns;
}

TEST(MemoryDrawContextTest, SetSizeKeepsOrRefills)
{
  MemoryDrawContext context("Test Memory DrawContext");
  EXPECT_EQ(String("Test Memory DrawContext"), context.GetName());
  EXPECT_FALSE(context.GetDIBSection());
  context.SetSize(Size(20, 5));
  // Holding this pointer keeps the first surface alive, so the surface made for the new size
  // cannot turn up at the same address and defeat the comparison below.
  const auto first = context.GetDIBSection();
  ASSERT_TRUE(first);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(0xFF000000u, PixelAt(context, x, y));
  EXPECT_EQ(Rect(0, 19, 0, 4), context.GetClipRect());
  context.DrawRect(Rect(1, 1, 1, 1), 1, 0x123456u, 255);
  // The same size again keeps the surface and its pixels but still widens the clip back to the
  // whole surface. Only the change to 21 columns brings a new, black surface.
  context.SetClipRect(Rect(0, 3, 0, 3));
  context.SetSize(Size(20, 5));
  EXPECT_EQ(first, context.GetDIBSection());
  EXPECT_EQ(0xFF123456u, PixelAt(context, 1, 1));
  EXPECT_EQ(Rect(0, 19, 0, 4), context.GetClipRect());
  context.SetSize(Size(21, 5));
  EXPECT_NE(first, context.GetDIBSection());
  EXPECT_EQ(0xFF000000u, PixelAt(context, 1, 1));
}

TEST(MemoryDrawContextTest, PresentRectsHandsEachRectangleOnAndForgetsTheSize)
{
  struct Call
  {
    void* view;
    void* value;
    Point viewOffset;
    Rect destination;
    Point source;
    Rect bounds;
  };
  // Static, so that the hook below can reach it without capturing anything. It outlives the test,
  // hence the clear before use when tests are repeated in one process.
  static std::vector<Call> calls;
  calls.clear();
  UI::DrawingPlatformHooks hooks;
  hooks.m_fnPresentBits = [](UI::Native::DIBSection&, void* view, void* value, const Point& offset, const Rect& destination,
                             const Point& source, const Rect& bounds) {
    calls.push_back(Call{view, value, offset, destination, source, bounds});
  };
  UI::DrawingPlatformHooks::Install(hooks);

  MemoryDrawContext context("Frame");
  int view = 0, value = 0;
  context.PresentRects({Rect(0, 1, 0, 1)}, &view, &value);
  EXPECT_TRUE(calls.empty()) << "no surface, nothing to present";
  context.SetSize(Size(30, 30));
  context.SetViewOffset(Point(3, 4));
  context.SetPresentBounds(Rect(0, 29, 0, 29));
  context.PresentRects({Rect(2, 5, 6, 9), Rect(10, 12, 1, 1)}, &view, &value);
  // The default hooks go back before the first ASSERT, which would leave the function on failure
  // and let this hook reach later tests.
  UI::DrawingPlatformHooks::Install(UI::DrawingPlatformHooks());
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(&view, calls[0].view);
  EXPECT_EQ(&value, calls[0].value);
  EXPECT_EQ(Point(3, 4), calls[0].viewOffset);
  EXPECT_EQ(Rect(2, 5, 6, 9), calls[0].destination);
  // The source point is the top left corner of the destination. Rect takes left, right, top,
  // bottom, so Rect(2, 5, 6, 9) starts at (2, 6).
  EXPECT_EQ(Point(2, 6), calls[0].source);
  EXPECT_EQ(Rect(0, 29, 0, 29), calls[0].bounds);
  EXPECT_EQ(Point(10, 1), calls[1].source);

  // After presenting, the recorded size is back at (-1, -1), and a clip set now comes out empty
  // because it is cut to that size. Drawing the next frame therefore needs SetSize first, even
  // when the size has not changed.
  EXPECT_EQ(Size(-1, -1), context.GetRecordedSize());
  context.SetClipRect(Rect(0, 10, 0, 10));
  EXPECT_TRUE(context.GetClipRect().IsEmpty());
  context.SetSize(Size(30, 30));
  // The clip is cut to the 30 by 30 surface: left -5 becomes 0 and bottom 40 becomes 29, while the
  // edges already inside stay.
  context.SetClipRect(Rect(-5, 10, 20, 40));
  EXPECT_EQ(Rect(0, 10, 20, 29), context.GetClipRect());
}

TEST(MemoryDrawContextTest, DrawStylesOriginAndColorAlphaByte)
{
  MemoryDrawContext context("Draw");
  context.SetSize(Size(16, 16));
  context.SetOrigin(Point(2, 3));
  // The origin moves the rectangle to columns 2 to 4 and rows 3 to 4, so (4, 4) is its last pixel
  // and (5, 4) the first one outside.
  context.DrawRect(Rect(0, 2, 0, 1), 1, 0x00FF0000u, 255);
  EXPECT_EQ(0xFFFF0000u, PixelAt(context, 2, 3)) << "the colour's own alpha byte has no effect";
  EXPECT_EQ(0xFFFF0000u, PixelAt(context, 4, 4));
  EXPECT_EQ(0xFF000000u, PixelAt(context, 5, 4));
  context.DrawRect(Rect(0, 9, 0, 9), 2, 0xFFFFFFu, 255);
  // Here the radius comes before the style, so this is radius 2 with the unknown style 5. Both
  // rectangles would cover (8, 8) if they were drawn.
  context.DrawRoundRect(Rect(0, 9, 0, 9), 2, 5, 0xFFFFFFu, 255);
  EXPECT_EQ(0xFF000000u, PixelAt(context, 8, 8)) << "unknown styles draw nothing";

  MemoryDrawContext clear("Clear");
  clear.SetSize(Size(4, 1));
  // Clear writes zero in every byte, alpha included, unlike the opaque black that SetSize fills
  // in.
  clear.Clear();
  EXPECT_EQ(0u, PixelAt(clear, 0, 0));
  clear.DrawRect(Rect(0, 3, 0, 0), 1, 0xFFFFFFu, 0);
  EXPECT_EQ(0xFF000000u, PixelAt(clear, 0, 0)) << "alpha 0 keeps the colours and sets alpha 255";

  MemoryDrawContext outline("Outline");
  outline.SetSize(Size(8, 8));
  outline.SetOrigin(Point(1, 1));
  outline.DrawRect(Rect(0, 3, 0, 3), 0, 0xFFFFFFu, 255);
  // The origin puts the outline on columns and rows 1 to 4. Row 1 is its solid top edge, and row 2
  // holds just the two sides.
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), SetColumns(outline, 1, 0xFF000000u));
  EXPECT_EQ((std::vector<int>{1, 4}), SetColumns(outline, 2, 0xFF000000u));

  // Rounded shapes and lines go through the primitives with the origin added.
  MemoryDrawContext shapes("Shapes");
  shapes.SetSize(Size(32, 32));
  shapes.SetOrigin(Point(4, 5));
  shapes.DrawRoundRect(Rect(0, 20, 0, 20), 5, 1, 0x808080u, 255);
  shapes.DrawRoundFrame(Rect(0, 20, 0, 20), 5, 2, 0xFFFFFFu, 255);
  shapes.DrawLine(Point(0, 22), Point(20, 22), 0xFF00FFu, false, 255);
  shapes.DrawLine(Point(0, 24), Point(20, 26), 0x00FF00u, true, 255);
  UI::Native::DIBSection expected(Size(32, 32));
  std::fill(expected.GetPixels(), expected.GetPixels() + 32 * 32, 0xFF000000u);
  const Rect whole(0, 31, 0, 31);
  // The expected calls carry the origin (4, 5) already added, turning 0 to 20 into 4 to 24 and 5
  // to 25, and give the colour an alpha byte of 255. The horizontal line at y 22 becomes a filled
  // rectangle one row high at 27.
  UI::RoundRectPixels(expected.GetPixels(), 32, whole, Rect(4, 24, 5, 25), 5, true, 0xFF808080u, 255);
  UI::RoundFramePixels(expected.GetPixels(), 32, whole, Rect(4, 24, 5, 25), 5, 2, 0xFFFFFFFFu, 255);
  UI::FillRectPixels(expected.GetPixels(), 32, whole, Rect(4, 24, 27, 27), 0xFFFF00FFu, 255);
  ref::Image image(32, 32, 0);
  image.pixels.assign(expected.GetPixels(), expected.GetPixels() + 32 * 32);
  // The antialiased line runs from row 29 to row 31 and also touches the row on either side. Row
  // 32 is off the surface, which leaves rows 28 to 31 to blank on both sides.
  for (int x = 4; x <= 24; ++x)
    for (int y = 28; y <= 31; ++y)
      image.at(x, y) = 0; // the antialiased line, checked elsewhere
  auto surface = shapes.GetDIBSection();
  for (int x = 4; x <= 24; ++x)
    for (int y = 28; y <= 31; ++y)
      surface->GetPixels()[y * 32 + x] = 0; // masked out of the comparison
  EXPECT_TRUE(ref::SamePixels(surface->GetPixels(), 32, image));
}

TEST(MemoryDrawContextTest, AntialiasedLineLandsAtTheOrigin)
{
  MemoryDrawContext context("Line");
  context.SetSize(Size(16, 16));
  context.SetOrigin(Point(5, 6));
  context.DrawLine(Point(0, 0), Point(0, 0), 0xFFFFFFu, true, 255);
  EXPECT_EQ((std::vector<int>{4, 5, 6}), SetColumns(context, 6, 0xFF000000u));
}

// Dots fall on the start of the line and every second pixel after it, whatever the clip cuts away.
// From 3 to 9 with the clip starting at 4, the first visible dot is 5, not 4. An origin of 1
// shifts the dots to 4, 6, 8 and 10.
TEST(MemoryDrawContextTest, DottedLinesKeepTheirParity)
{
  const struct
  {
    bool vertical;
    int position, from, to;
    Point origin;
    Rect clip;
    std::vector<int> dots;
  } cases[] = {
    {false, 2, 3, 9, Point(0, 0), Rect(4, 15, 0, 15), {5, 7, 9}},
    {false, 2, 3, 9, Point(0, 0), Rect(0, 15, 0, 15), {3, 5, 7, 9}},
    {false, 2, 3, 9, Point(1, 0), Rect(4, 15, 0, 15), {4, 6, 8, 10}},
    {false, 2, 3, 9, Point(-3, 0), Rect(0, 4, 0, 15), {0, 2, 4}},
    {false, 2, 0, 30, Point(0, 0), Rect(0, 15, 0, 15), {0, 2, 4, 6, 8, 10, 12, 14}},
    {false, 2, 3, 9, Point(0, 20), Rect(0, 15, 0, 15), {}},
    {true, 2, 3, 9, Point(0, 1), Rect(0, 15, 5, 15), {6, 8, 10}},
    {true, 2, 3, 9, Point(0, -1), Rect(0, 15, 5, 15), {6, 8}},
  };
  for (const auto& c : cases)
  {
    MemoryDrawContext context("Dots");
    context.SetSize(Size(16, 16));
    context.SetClipRect(c.clip);
    context.SetOrigin(c.origin);
    context.DrawDottedLine(c.vertical, c.position, c.from, c.to, 0xFFFFFF, 255);
    std::vector<int> dots;
    for (int i = 0; i < 16; ++i)
    {
      // The coordinate shared by the whole line, on the surface. With origin y 20 it is 22, off
      // the 16 rows, so the loop stops before reading and the list stays empty.
      const int fixed = c.position + (c.vertical ? c.origin.x : c.origin.y);
      if (fixed < 0 || fixed > 15)
        break;
      if ((c.vertical ? PixelAt(context, fixed, i) : PixelAt(context, i, fixed)) == 0xFFFFFFFFu)
        dots.push_back(i);
    }
    EXPECT_EQ(c.dots, dots) << "from " << c.from << " origin " << c.origin.x << "," << c.origin.y;
  }
  // The clipped version agrees with the plain one of the base class, which blends pixel by pixel.
  for (uint8 alpha : {255, 100, 0})
  {
    MemoryDrawContext memory("Memory"), plain("Plain");
    for (MemoryDrawContext* context : {&memory, &plain})
    {
      context->SetSize(Size(16, 16));
      context->SetOrigin(Point(3, 1));
      context->SetClipRect(Rect(2, 12, 0, 15));
    }
    memory.DrawDottedLine(false, 4, -5, 20, 0xC08040u, alpha);
    // The qualified name calls the base class version directly, even though the object is a
    // MemoryDrawContext. Both contexts have the same size, origin and clip, so only the drawing
    // code differs.
    plain.UI::DrawContext::DrawDottedLine(false, 4, -5, 20, 0xC08040u, alpha);
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(PixelAt(plain, x, 5), PixelAt(memory, x, 5)) << x << " alpha " << int(alpha);
    // The line starts at column -5 + 3 = -2, so the even columns carry dots and column 2 is the
    // first inside the clip. Alpha 0 must leave it black.
    EXPECT_EQ(alpha == 0 ? 0xFF000000u : alpha == 255 ? 0xFFC08040u : ref::Mix(0xFFC08040u, 0xFF000000u, alpha),
              PixelAt(memory, 2, 5));
  }
}

TEST(MemoryDrawContextTest, BlendPixelHonoursClipOriginAndAlpha)
{
  MemoryDrawContext context("Pixels");
  context.SetSize(Size(8, 8));
  context.SetClipRect(Rect(2, 5, 2, 5));
  context.SetOrigin(Point(1, 1));
  // The origin adds one to each coordinate: (0, 0) lands on (1, 1), outside the clip, while (1, 1)
  // lands on its first pixel, (2, 2).
  context.BlendPixel(Point(0, 0), 0xFFFFFF, 255);
  context.BlendPixel(Point(1, 1), 0xFFFFFF, 255);
  context.BlendPixel(Point(2, 2), 0xFFFFFF, 128);
  context.BlendPixel(Point(3, 3), 0xFFFFFF, 0);
  EXPECT_EQ(0xFF000000u, PixelAt(context, 1, 1));
  EXPECT_EQ(0xFFFFFFFFu, PixelAt(context, 2, 2));
  EXPECT_EQ(0xFF808080u, PixelAt(context, 3, 3));
  EXPECT_EQ(0xFF000000u, PixelAt(context, 4, 4));
}

TEST(MemoryDrawContextTest, ImagesAndOtherContexts)
{
  boost::shared_ptr<DIBits> image = DIBits::Create(Size(2, 2), 0x80FFFFFFu);
  image->m_bHasTransparency = true;
  MemoryDrawContext context("Images");
  context.SetSize(Size(8, 8));
  context.SetOrigin(Point(1, 2));
  // The image covers columns 1 and 2 once the origin is added, so this clip cuts it down the
  // middle.
  context.SetClipRect(Rect(0, 1, 0, 7));
  context.DrawDIBits(*image, image->GetRect(), Point(0, 0), 255);
  EXPECT_EQ(0xFF808080u, PixelAt(context, 1, 2));
  EXPECT_EQ(0xFF000000u, PixelAt(context, 2, 2)) << "clipped";
  context.SetClipRect(Rect(0, 7, 0, 7));
  context.DrawDIBitsDithered(*image, image->GetRect(), Point(4, 0), 255);
  EXPECT_EQ(0xFF808080u, PixelAt(context, 5, 2));

  MemoryDrawContext source("Source");
  source.SetSize(Size(4, 4));
  // Leaves the source fully clear except for one green pixel at (1, 1), so a plain copy and a
  // merge that respects alpha give different results.
  source.Clear();
  source.DrawRect(Rect(1, 1, 1, 1), 1, 0x00FF00u, 255);
  context.SetOrigin(Point(0, 0));
  context.DrawMemoryContext(source, Rect(0, 1, 0, 1), Point(6, 6), false, 255);
  EXPECT_EQ(0u, PixelAt(context, 6, 6)) << "copied with its alpha byte";
  EXPECT_EQ(0xFF00FF00u, PixelAt(context, 7, 7));
  context.DrawDIBSection(source.GetDIBSection(), Rect(1, 1, 1, 1), Point(0, 7), false, 255);
  EXPECT_EQ(0xFF00FF00u, PixelAt(context, 0, 7));
  // A null surface must be accepted. Nothing is checked here beyond the call returning.
  context.DrawDIBSection(boost::shared_ptr<UI::Native::DIBSection>(), Rect(1, 1, 1, 1), Point(0, 0), false, 255);
  // Puts white under the spot where the clear source pixel (1, 0) will merge, so that an overwrite
  // would show.
  context.DrawRect(Rect(6, 6, 0, 0), 1, 0xFFFFFF, 255);
  context.MergeMemoryContext(source, Rect(0, 1, 0, 1), Point(5, 0), true, 255);
  EXPECT_EQ(0xFFFFFFFFu, PixelAt(context, 6, 0)) << "a clear source pixel leaves the destination";
  EXPECT_EQ(0xFF00FF00u, PixelAt(context, 6, 1));
}

TEST(MemoryDrawContextTest, CopyToDIBits)
{
  MemoryDrawContext context("Copy");
  boost::shared_ptr<DIBits> none = context.CopyToDIBits();
  ASSERT_TRUE(none);
  EXPECT_EQ(-1, none->m_nWidth) << "before the first SetSize the copy is the empty image";
  context.SetSize(Size(17, 3));
  context.DrawRect(Rect(16, 16, 2, 2), 1, 0xABCDEF, 255);
  boost::shared_ptr<DIBits> copy = context.CopyToDIBits();
  EXPECT_EQ(17, copy->m_nWidth);
  EXPECT_EQ(17, copy->m_nStride);
  EXPECT_FALSE(copy->m_bHasTransparency);
  // The rows of the copy are packed, with a stride equal to the width of 17, so the last pixel has
  // index 2 * 17 + 16 = 50.
  EXPECT_EQ(0xFFABCDEFu, copy->m_pPixels[2 * 17 + 16]);
  EXPECT_EQ(0xFF000000u, copy->m_pPixels[0]);
}

TEST(MemoryDrawContextTest, NothingHappensWithoutPixels)
{
  boost::shared_ptr<DIBits> image = DIBits::Create(Size(2, 2), 0xFFFFFFFFu);
  for (const Size& size : {Size(-1, -1), Size(-5, 3)})
  {
    MemoryDrawContext context("Empty");
    // The first pass draws before any SetSize. The size is set at the end of the pass, so the
    // second one draws after a negative size. Neither may give the context any pixels, and the
    // copy stays the empty image.
    for (int pass = 0; pass < 2; ++pass)
    {
      context.DrawRect(Rect(0, 5, 0, 5), 1, 0, 255);
      context.DrawRoundRect(Rect(0, 5, 0, 5), 2, 1, 0, 255);
      context.DrawRoundFrame(Rect(0, 5, 0, 5), 2, 1, 0, 255);
      context.DrawLine(Point(0, 0), Point(5, 5), 0, true, 255);
      context.DrawDottedLine(false, 0, 0, 5, 0, 255);
      context.BlendPixel(Point(0, 0), 0, 255);
      context.DrawDIBits(*image, image->GetRect(), Point(0, 0), 255);
      context.DrawDIBitsDithered(*image, image->GetRect(), Point(0, 0), 0);
      context.Clear();
      context.PresentRects({Rect(0, 1, 0, 1)}, nullptr, nullptr);
      context.SetSize(size);
    }
    EXPECT_EQ(-1, context.CopyToDIBits()->m_nWidth);
  }
}

} // namespace

namespace {

// Coordinates at the ends of the int range, with origins that push them further: nothing wraps, nothing
// lands outside the clip, and everything finishes at once.
TEST(MemoryDrawContextTest, CoordinatesAtTheEndsOfTheRange)
{
  const Point origins[] = {Point(0, 0), Point(INT_MAX, INT_MAX), Point(INT_MIN, INT_MIN), Point(-5, 7)};
  // In order: the whole int range, a sliver in one corner of it, a rectangle somewhat larger than
  // the surface, and one whose left edge lies beyond its right.
  const Rect rects[] = {Rect(INT_MIN, INT_MAX, INT_MIN, INT_MAX), Rect(INT_MAX - 3, INT_MAX, INT_MIN, INT_MIN + 2),
                        Rect(-10, 40, -10, 40), Rect(INT_MAX, INT_MIN, 0, 5)};
  boost::shared_ptr<DIBits> image = DIBits::Create(Size(4, 4), 0x80FFFFFFu);
  image->m_bHasTransparency = true;
  for (const Point& origin : origins)
    for (const Rect& rect : rects)
    {
      MemoryDrawContext context("Extremes");
      context.SetSize(Size(24, 24));
      context.SetClipRect(Rect(4, 19, 4, 19));
      context.SetOrigin(origin);
      context.DrawRect(rect, 0, 0xFFFFFF, 200);
      context.DrawRect(rect, 1, 0xFFFFFF, 100);
      context.DrawRoundRect(rect, 6, 0, 0xFFFFFF, 255);
      context.DrawRoundRect(Rect(-10, 40, -10, 40), INT_MAX, 1, 0xFFFFFF, 255);
      context.DrawRoundFrame(rect, 5, INT_MAX, 0xFFFFFF, 255);
      context.DrawRoundFrame(Rect(-10, 40, -10, 40), INT_MAX, INT_MAX, 0xFFFFFF, 255);
      context.DrawRoundRect(rect, INT_MAX, 0, 0xFFFFFF, 128);
      context.DrawRoundFrame(rect, INT_MAX, 3, 0xFFFFFF, 255);
      context.DrawLine(Point(rect.left, rect.top), Point(rect.right, rect.bottom), 0xFFFFFF, false, 255);
      context.DrawLine(Point(rect.right, rect.top), Point(rect.left, rect.bottom), 0xFFFFFF, true, 255);
      context.DrawDottedLine(false, 10, INT_MIN, INT_MAX, 0xFFFFFF, 255);
      context.DrawDottedLine(true, INT_MAX, INT_MIN, INT_MAX, 0xFFFFFF, 255);
      context.BlendPixel(Point(INT_MAX, INT_MIN), 0xFFFFFF, 255);
      context.DrawDIBits(*image, Rect(INT_MIN, INT_MAX, INT_MIN, INT_MAX), Point(rect.left, rect.top), 255);
      context.DrawDIBits(*image, image->GetRect(), Point(INT_MAX, INT_MAX), 128);
      context.DrawDIBitsDithered(*image, image->GetRect(), Point(INT_MIN, INT_MAX), 0);
      // The context is its own source here, so source and destination may overlap.
      context.DrawMemoryContext(context, Rect(INT_MIN, INT_MAX, INT_MIN, INT_MAX), Point(rect.left, 0), true, 255);
      context.MergeMemoryContext(context, Rect(0, 3, 0, 3), Point(INT_MAX, INT_MIN), true, 255);
      // Only the border of four pixels around the clip is checked; it must still hold the black
      // from SetSize. What the calls draw inside the clip is left open.
      for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
        {
          if (x < 4 || x > 19 || y < 4 || y > 19)
          {
            ASSERT_EQ(0xFF000000u, PixelAt(context, x, y)) << x << "," << y;
          }
        }
    }
}

} // namespace
