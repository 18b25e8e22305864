// The grey mask renderer: shapes as coverage, and the four ways the mask becomes colour.
#include "VectorTestSupport.h"

#include "UI/Drawing/AGGGrey8Renderer.h"
#include "UI/Drawing/DIBits.h"

#include <gtest/gtest.h>

namespace {

using VectorTest::Surface;

// Columns 0..3 fully covered, column 4 half covered (128), the rest empty.
std::unique_ptr<UI::AGGGrey8Renderer> HalfMask()
{
  std::unique_ptr<UI::AGGGrey8Renderer> mask(new UI::AGGGrey8Renderer("Mask", UI::Size(8, 2)));
  mask->FillRect(0, 0, 3, 1);
  const float xs[] = {4, 4.5f, 4.5f, 4};
  const float ys[] = {0, 0, 2, 2};
  mask->FillPolygon(xs, ys, 4);
  return mask;
}

TEST(AGGGrey8Renderer, ShapesAreWhiteCoverage)
{
  const auto mask = HalfMask();
  EXPECT_EQ(UI::Size(8, 2), mask->GetSize());
  const uint8 expected[] = {255, 255, 255, 255, 128, 0, 0, 0};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(expected[x], mask->GetMask()[y * 8 + x]) << x;

  UI::AGGGrey8Renderer lines("Lines", UI::Size(6, 6));
  lines.DrawLine(100, 0, 3, 6, 3, 2);
  EXPECT_EQ(100, lines.GetMask()[2 * 6 + 3]);
  EXPECT_EQ(0, lines.GetMask()[4 * 6 + 3]);
  lines.Clear(UI::Rect(0, 2, 0, 1)); // one more column and row
  EXPECT_EQ(0, lines.GetMask()[2 * 6 + 3]);
  EXPECT_EQ(100, lines.GetMask()[2 * 6 + 4]);
  lines.FillCircle(3, 3, 10);
  lines.Clear(UI::Rect(0, -1, 0, -1));
  for (int i = 0; i < 36; ++i)
    ASSERT_EQ(0, lines.GetMask()[i]);
}

TEST(AGGGrey8Renderer, MakeImage)
{
  const auto mask = HalfMask();
  boost::shared_ptr<UI::DIBits> recycle;
  const boost::shared_ptr<UI::DIBits> image = mask->MakeImage(0xAA123456u, checked_value<UI::Rect>(), recycle);
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->m_bHasTransparency);
  EXPECT_EQ(0xFF123456u, image->GetPixels()[0]);
  EXPECT_EQ(0x80123456u, image->GetPixels()[4]);
  EXPECT_EQ(0x00123456u, image->GetPixels()[8 + 6]);

  // A recycled image of the same size is reused; pixels outside the area keep their content.
  boost::shared_ptr<UI::DIBits> again = UI::DIBits::Create(UI::Size(8, 2), checked_value<uint32>(0x01020304u));
  UI::DIBits* const reused = again.get();
  const boost::shared_ptr<UI::DIBits> second = mask->MakeImage(0x00FFFFFFu, UI::Rect(3, 20, 1, 1), again);
  EXPECT_EQ(reused, second.get());
  EXPECT_FALSE(again);
  EXPECT_EQ(0x01020304u, second->GetPixels()[3]);
  EXPECT_EQ(0xFFFFFFFFu, second->GetPixels()[8 + 3]);
  EXPECT_EQ(0x80FFFFFFu, second->GetPixels()[8 + 4]);
  EXPECT_EQ(0x00FFFFFFu, second->GetPixels()[8 + 7]);
  EXPECT_EQ(0x01020304u, second->GetPixels()[2]);

  // A new image (the recycled one has another size) starts transparent outside the area.
  boost::shared_ptr<UI::DIBits> wrongSize = UI::DIBits::Create(UI::Size(4, 2), checked_value<uint32>(7u));
  const boost::shared_ptr<UI::DIBits> fresh = mask->MakeImage(0x00FFFFFFu, UI::Rect(0, 0, 0, 0), wrongSize);
  EXPECT_NE(wrongSize.get(), fresh.get());
  EXPECT_FALSE(wrongSize);
  EXPECT_EQ(0xFFFFFFFFu, fresh->GetPixels()[0]);
  for (int i = 1; i < 16; ++i)
    EXPECT_EQ(0u, fresh->GetPixels()[i]) << i;
}

TEST(AGGGrey8Renderer, BlendOntoImageAndSurface)
{
  const auto mask = HalfMask();
  const boost::shared_ptr<UI::DIBits> image = UI::DIBits::Create(UI::Size(9, 3), checked_value<uint32>(0xFFFFFFFFu));
  mask->BlendOntoImage(0xFF00FF00u, *image, checked_value<UI::Rect>());
  EXPECT_TRUE(image->m_bHasTransparency);
  EXPECT_EQ(0xFF00FF00u, image->GetPixels()[0]);
  // u = 128 over opaque white: weights 128 and 127 of 256.
  EXPECT_EQ(0xFF7FFE7Fu, image->GetPixels()[4]);
  EXPECT_EQ(0xFFFFFFFFu, image->GetPixels()[5]);
  EXPECT_EQ(0xFFFFFFFFu, image->GetPixels()[8]);

  // A translucent colour weighs coverage x alpha / 255; the area limits the blend.
  const boost::shared_ptr<UI::DIBits> faded = UI::DIBits::Create(UI::Size(8, 2), checked_value<uint32>(0xFF000000u));
  mask->BlendOntoImage(0x80FFFFFFu, *faded, UI::Rect(1, 4, 0, 0));
  EXPECT_EQ(0xFF000000u, faded->GetPixels()[0]);
  EXPECT_EQ(0xFF808080u, faded->GetPixels()[1]);
  EXPECT_EQ(0xFF404040u, faded->GetPixels()[4]);
  EXPECT_EQ(0xFF000000u, faded->GetPixels()[8 + 1]);

  // Onto a surface at the drawing origin, cut at the surface's edge, whatever the clip.
  Surface surface(7, 3, 0xFF000000u);
  surface.context.SetOrigin(UI::Point(4, 1));
  surface.context.SetClipRect(UI::Rect(0, 0, 0, 0));
  mask->BlendOntoDrawContext(&surface.context, 0xFFFF0000u);
  EXPECT_EQ(0xFFFF0000u, surface.Pixel(4, 1));
  EXPECT_EQ(0xFFFF0000u, surface.Pixel(6, 2));
  EXPECT_EQ(0xFF000000u, surface.Pixel(3, 1));
  EXPECT_EQ(0xFF000000u, surface.Pixel(4, 0));
}

TEST(AGGGrey8Renderer, BlendOntoDrawContextDoubled)
{
  UI::AGGGrey8Renderer mask("Mask", UI::Size(4, 1));
  const float xs[] = {0, 1.25f, 1.25f, 0};
  const float ys[] = {0, 0, 1, 1};
  mask.FillPolygon(xs, ys, 4); // coverage 255, 64
  const float xs2[] = {2, 2.5f, 2.5f, 2};
  mask.FillPolygon(xs2, ys, 4); // coverage 128
  ASSERT_EQ(64, mask.GetMask()[1]);
  ASSERT_EQ(128, mask.GetMask()[2]);

  Surface surface(4, 1, 0x20000000u);
  surface.Pixel(1, 0) = 0xC0FFFFFFu;
  mask.BlendOntoDrawContextDoubled(&surface.context, 0xFF0000FFu);
  EXPECT_EQ(0xFF0000FFu, surface.Pixel(0, 0));
  // E = 128: each channel (128 x colour + 127 x pixel + 128) >> 8; alpha the larger.
  EXPECT_EQ(0xC07F7FFEu, surface.Pixel(1, 0));
  EXPECT_EQ(0x800000FFu, surface.Pixel(2, 0));
  EXPECT_EQ(0x20000000u, surface.Pixel(3, 0));
}

} // namespace
