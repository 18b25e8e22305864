/*
 * Checks two buffers of 32-bit 0xAARRGGBB pixels, DIBits and DIBSection, mostly by writing words
 * and reading them back at computed positions. The row length matters throughout: DIBits::Create
 * packs rows tightly, while DIBSection pads them to a multiple of 16 pixels and CopyToDIBits
 * carries that padding over. The cairo images and contexts of a DIBSection work on its own memory,
 * while its pixbuf is a separate copy. An empty DIBits reports -1 for its sizes; a DIBSection
 * without pixels hands out null images.
 */
#include "ReferencePixels.h"

#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/DIBits.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <climits>
#include <new>

namespace {

using UI::DIBits;
using UI::Rect;
using UI::Size;
using UI::Native::DIBSection;

// Each pixel stores its own position, y in the second lowest byte and x in the lowest, so a wrong
// copy shows where it came from: (2, 6) holds 0xFF000602. This works for sizes up to 256.
boost::shared_ptr<DIBits> Numbered(int width, int height)
{
  boost::shared_ptr<DIBits> image = DIBits::Create(Size(width, height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image->m_pPixels[y * width + x] = 0xFF000000u | (y << 8) | x;
  return image;
}

TEST(SizeTest, ComparesFieldByField)
{
  EXPECT_EQ(Size(3, 4), Size(3, 4));
  EXPECT_NE(Size(3, 4), Size(4, 3));
  EXPECT_NE(Size(-1, -1), Size(0, 0));
}

TEST(DIBitsTest, CreateFillsAndKeepsStrideEqualToWidth)
{
  boost::shared_ptr<DIBits> image = DIBits::Create(Size(7, 3), 0x12345678u);
  EXPECT_EQ(7, image->m_nWidth);
  EXPECT_EQ(3, image->m_nHeight);
  EXPECT_EQ(7, image->m_nStride);
  // The flag stays false although the fill colour has an alpha of 0x12: it is not worked out from
  // the pixels.
  EXPECT_FALSE(image->m_bHasTransparency);
  for (int i = 0; i < 21; ++i)
    EXPECT_EQ(0x12345678u, image->m_pPixels[i]);
}

// One negative side is enough to set width, height and stride all to -1, so the valid side of
// Size(5, -1) is not kept.
TEST(DIBitsTest, NegativeSizesGiveTheEmptyImage)
{
  for (const Size& size : {Size(-1, 5), Size(5, -1), Size(-3, -3)})
  {
    boost::shared_ptr<DIBits> image = DIBits::Create(size, 0u);
    EXPECT_EQ(-1, image->m_nWidth);
    EXPECT_EQ(-1, image->m_nHeight);
    EXPECT_EQ(-1, image->m_nStride);
    EXPECT_FALSE(image->m_bHasTransparency);
  }
}

// Width x height is formed in 64 bits: a size whose block cannot exist fails instead of coming out short.
TEST(DIBitsTest, SizeBeyondMemoryThrowsBadAlloc)
{
  EXPECT_THROW(DIBits::Create(Size(INT_MAX, INT_MAX)), std::bad_alloc);
  EXPECT_THROW(DIBSection(Size(INT_MAX, INT_MAX)), std::bad_alloc);
  // Here the stride is the problem: rounded up to a multiple of 16 this width becomes 2^31, one
  // more than an int can hold.
  EXPECT_THROW(DIBSection(Size(INT_MAX - 3, 1)), std::bad_alloc);
}

TEST(DIBitsTest, CopiesAreDeep)
{
  boost::shared_ptr<DIBits> image = Numbered(4, 3);
  image->m_bHasTransparency = true;
  DIBits copy(*image);
  boost::shared_ptr<DIBits> clone = DIBits::Clone(*image);
  // Changes the source after both copies were made; a copy that shared the block would now read 0
  // at index 5, which is pixel (1, 1).
  image->m_pPixels[5] = 0;
  for (const DIBits* other : {&copy, clone.get()})
  {
    EXPECT_NE(image->m_pPixels.get(), other->m_pPixels.get());
    EXPECT_EQ(0xFF000101u, other->m_pPixels[5]);
    EXPECT_TRUE(other->m_bHasTransparency);
    EXPECT_EQ(4, other->m_nStride);
  }
  DIBits empty;
  DIBits emptyCopy(empty);
  EXPECT_FALSE(emptyCopy.m_pPixels);
}

TEST(DIBitsTest, SetPixelsReplacesTheBlockAndSharesNothingElse)
{
  boost::shared_ptr<DIBits> image = DIBits::Create(Size(2, 1), 0u);
  // A second reference keeps the old block alive, so the test can see that SetPixels swaps the
  // block and does not write into it.
  boost::shared_array<uint32> held = image->m_pPixels;
  // Comes from new[] to suit the shared_array, which frees with delete[]. The image takes over
  // this very block, so the test does not free it.
  uint32* block = new uint32[2]{1, 2};
  image->SetPixels(block);
  EXPECT_EQ(block, image->GetPixels());
  EXPECT_EQ(0u, held[0]);
}

// The Rect arguments are left, right, top, bottom, and both ends are included: (2, 4, 6, 6) is 3 x
// 1. Rectangles are clipped to the image, so 8 to 20 leaves columns 8 and 9. A rectangle outside
// the image, or with right before left, gives the empty image.
TEST(DIBitsTest, CropTable)
{
  boost::shared_ptr<DIBits> image = Numbered(10, 10);
  struct Case
  {
    Rect rect;
    int width, height;
    uint32 firstPixel;
  } cases[] = {
    {Rect(-5, 3, -5, 3), 4, 4, 0xFF000000u},
    {Rect(2, 4, 6, 6), 3, 1, 0xFF000602u},
    {Rect(8, 20, 8, 20), 2, 2, 0xFF000808u},
    {Rect(20, 30, 0, 5), -1, -1, 0},
    {Rect(5, 4, 0, 5), -1, -1, 0},
  };
  for (const Case& c : cases)
  {
    DIBits crop = DIBits::Crop(*image, c.rect);
    EXPECT_EQ(c.width, crop.m_nWidth) << c.rect.ToString().c_str();
    EXPECT_EQ(c.height, crop.m_nHeight);
    // An empty crop has no pixels, so only its sizes are compared.
    if (c.width > 0)
    {
      EXPECT_EQ(c.width, crop.m_nStride);
      EXPECT_EQ(c.firstPixel, crop.m_pPixels[0]);
    }
  }
  // The last row of a crop comes from the matching source row.
  DIBits crop = DIBits::Crop(*image, Rect(1, 3, 2, 4));
  // Row 2, column 2 of a crop 3 wide is index 8. With the offset (1, 2) it comes from source pixel
  // (3, 4), hence 0x0403.
  EXPECT_EQ(0xFF000403u, crop.m_pPixels[2 * 3 + 2]);
  image->m_bHasTransparency = true;
  boost::shared_ptr<DIBits> shared = DIBits::Crop(image, Rect(0, 1, 0, 1));
  EXPECT_TRUE(shared->m_bHasTransparency);
  EXPECT_EQ(2, shared->m_nWidth);
}

TEST(DIBitsTest, TintScalesAlphaInSinglePrecisionAndTruncates)
{
  boost::shared_ptr<DIBits> image = DIBits::Create(Size(3, 1));
  image->m_pPixels[0] = 0x80123456u;
  image->m_pPixels[1] = 0xFF000000u;
  image->m_pPixels[2] = 0x00FFFFFFu;
  // The tint's RGB replaces that of the pixel. With true the two alphas are multiplied; with false
  // the tint's own alpha is taken over as well.
  DIBits scaled = DIBits::Tint(*image, 0x80FFFFFFu, true);
  EXPECT_EQ(0x40FFFFFFu, scaled.m_pPixels[0]); // 128 x 128 / 255 = 64.25
  EXPECT_EQ(0x80FFFFFFu, scaled.m_pPixels[1]);
  EXPECT_EQ(0x00FFFFFFu, scaled.m_pPixels[2]);
  DIBits plain = DIBits::Tint(*image, 0x80FFFFFFu, false);
  EXPECT_EQ(0x80FFFFFFu, plain.m_pPixels[0]);
  EXPECT_EQ(0xFFFFFFFFu, plain.m_pPixels[1]);
  EXPECT_EQ(0x80123456u, image->m_pPixels[0]) << "the source stays";
  // Every alpha against the formula.
  boost::shared_ptr<DIBits> ramp = DIBits::Create(Size(256, 1));
  for (uint32 a = 0; a < 256; ++a)
    ramp->m_pPixels[a] = a << 24;
  for (uint32 colorAlpha : {1u, 77u, 200u, 255u})
  {
    DIBits tinted = DIBits::Tint(*ramp, (colorAlpha << 24) | 0x0000FF, true);
    for (uint32 a = 0; a < 256; ++a)
    {
      // The grouping matters: the colour's alpha is scaled first and then multiplied by a. Another
      // order could round differently in single precision and, after truncation, be off by one.
      const uint32 expected = static_cast<uint32>(static_cast<float>(a) * (static_cast<float>(colorAlpha) * ref::Bits(0x3B808081u)));
      ASSERT_EQ((expected << 24) | 0xFF, tinted.m_pPixels[a]) << a << " " << colorAlpha;
    }
  }
}

TEST(DIBitsTest, SetRGBKeepsAlphaAndIgnoresEmptyImages)
{
  boost::shared_ptr<DIBits> image = DIBits::Create(Size(2, 1));
  image->m_pPixels[0] = 0x00000000u;
  image->m_pPixels[1] = 0x7F102030u;
  // The alpha of the colour argument is ignored: 0xFF is passed, yet the first pixel stays at
  // alpha 0.
  DIBits::SetRGB(image.get(), 0xFFAABBCCu);
  EXPECT_EQ(0x00AABBCCu, image->m_pPixels[0]);
  EXPECT_EQ(0x7FAABBCCu, image->m_pPixels[1]);
  // A null pointer, an image of size -1 and one of width 0 must all be accepted without touching a
  // pixel.
  DIBits::SetRGB(nullptr, 0);
  boost::shared_ptr<DIBits> empty = DIBits::Create(Size(-1, 3));
  DIBits::SetRGB(empty.get(), 0);
  boost::shared_ptr<DIBits> flat = DIBits::Create(Size(0, 3));
  DIBits::SetRGB(flat.get(), 0);
  DIBits tinted = DIBits::Tint(*empty, 0xFFFFFFFFu, true);
  EXPECT_EQ(-1, tinted.m_nWidth);
}

TEST(DIBSectionTest, StrideRoundsUpToSixteenPixels)
{
  const struct
  {
    int width, stride;
  } cases[] = {{0, 0}, {1, 16}, {15, 16}, {16, 16}, {17, 32}, {31, 32}, {32, 32}, {100, 112}};
  for (const auto& c : cases)
  {
    DIBSection surface(Size(c.width, 3));
    EXPECT_EQ(c.stride, surface.GetStride()) << c.width;
  }
  // A negative size gives a stride of 0 here, unlike DIBits, which reports -1.
  DIBSection none(Size(-1, 4));
  EXPECT_EQ(0, none.GetStride());
  EXPECT_EQ(nullptr, none.GetPixels());
}

TEST(DIBSectionTest, NewSurfaceIsZeroAndAligned)
{
  // Small surfaces come from the heap, a window's from pages of their own: both start at zero.
  const Size sizes[] = {Size(17, 5), Size(446, 535), Size(1280, 1024)};
  for (const Size& size : sizes)
  {
    DIBSection surface(size);
    ASSERT_NE(nullptr, surface.GetPixels());
    // The low four address bits must be 0, which is a 16-byte alignment.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(surface.GetPixels()) & 15);
    // Counts the padding too: 17 x 5 has a stride of 32 and so 160 words.
    const long words = static_cast<long>(surface.GetStride()) * size.height;
    for (long i = 0; i < words; ++i)
      ASSERT_EQ(0u, surface.GetPixels()[i]) << size.width << " " << i;
    // Writing the very last word and reading it through a copy shows that the block and the copy
    // reach to the end of the padding.
    surface.GetPixels()[words - 1] = 0xFFCDCDCDu;
    EXPECT_EQ(0xFFCDCDCDu, surface.CopyToDIBits()->m_pPixels[words - 1]);
  }
}

TEST(DIBSectionTest, CopyToDIBitsKeepsTheStrideAndAllWords)
{
  DIBSection surface(Size(17, 2));
  // Fills both rows of 32 words, padding included, with values that all differ, so a shifted or
  // shortened copy cannot match.
  for (int i = 0; i < 64; ++i)
    surface.GetPixels()[i] = 0x01000000u * (i % 200) + i;
  boost::shared_ptr<DIBits> copy = surface.CopyToDIBits();
  EXPECT_EQ(17, copy->m_nWidth);
  EXPECT_EQ(2, copy->m_nHeight);
  EXPECT_EQ(32, copy->m_nStride);
  EXPECT_FALSE(copy->m_bHasTransparency);
  for (int i = 0; i < 64; ++i)
    ASSERT_EQ(surface.GetPixels()[i], copy->m_pPixels[i]);
}

TEST(DIBSectionTest, CairoImageSharesMemoryAndIgnoresAlpha)
{
  DIBSection surface(Size(3, 2));
  // Red with alpha 0: it would paint nothing if the image's alpha counted. RGB24 ignores the top
  // byte, so it must come out opaque.
  surface.GetPixels()[1] = 0x00FF0000u;
  cairo_surface_t* image = surface.CreateCGImage();
  ASSERT_NE(nullptr, image);
  EXPECT_EQ(CAIRO_FORMAT_RGB24, cairo_image_surface_get_format(image));
  EXPECT_EQ(reinterpret_cast<unsigned char*>(surface.GetPixels()), cairo_image_surface_get_data(image));
  // Cairo counts the stride in bytes: 16 pixels of 4 bytes for a width of 3.
  EXPECT_EQ(16 * 4, cairo_image_surface_get_stride(image));
  // Painting it onto a transparent ARGB surface shows opaque red.
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 2);
  cairo_t* context = cairo_create(target);
  cairo_set_source_surface(context, image, 0, 0);
  cairo_paint(context);
  // Pending drawing has to reach memory before the data is read directly.
  cairo_surface_flush(target);
  const uint32* painted = reinterpret_cast<const uint32*>(cairo_image_surface_get_data(target));
  EXPECT_EQ(0xFFFF0000u, painted[1]);
  cairo_destroy(context);
  cairo_surface_destroy(target);
  // Releases only the wrapper; the surface keeps its pixels and is drawn on again below.
  cairo_surface_destroy(image);

  cairo_t* bitmap = surface.CreateBitmapContext();
  ASSERT_NE(nullptr, bitmap);
  cairo_set_source_rgb(bitmap, 0, 0, 1);
  cairo_rectangle(bitmap, 2, 1, 1, 1);
  cairo_fill(bitmap);
  cairo_destroy(bitmap);
  // Row 1 starts at word 16, so pixel (2, 1) is word 18. The top byte is masked off because it has
  // no meaning in this format.
  EXPECT_EQ(0x0000FFu, surface.GetPixels()[16 + 2] & 0x00FFFFFFu);
}

TEST(DIBSectionTest, AlphaImageIsAStraightAlphaCopy)
{
  DIBSection surface(Size(2, 2));
  surface.GetPixels()[0] = 0x00FF0000u;
  surface.GetPixels()[1] = 0x80102030u;
  // Pixel (0, 1): even at a width of 2 the second row begins 16 words in.
  surface.GetPixels()[16] = 0xFF0000FFu;
  GdkPixbuf* pixbuf = surface.CreateAlphaCGImage();
  ASSERT_NE(nullptr, pixbuf);
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf));
  const guchar* bytes = gdk_pixbuf_get_pixels(pixbuf);
  const int rowBytes = gdk_pixbuf_get_rowstride(pixbuf);
  EXPECT_EQ(0xFF, bytes[0]);
  EXPECT_EQ(0x00, bytes[3]) << "transparent red stays transparent";
  // Bytes run red, green, blue, alpha. The colour of the half-transparent pixel is not multiplied
  // by its alpha, so 0x10, 0x20, 0x30 come through unchanged.
  EXPECT_EQ((std::vector<int>{0x10, 0x20, 0x30, 0x80}), (std::vector<int>{bytes[4], bytes[5], bytes[6], bytes[7]}));
  EXPECT_EQ(0xFF, bytes[rowBytes + 2]);
  EXPECT_EQ(0xFF, bytes[rowBytes + 3]);
  surface.GetPixels()[0] = 0;
  EXPECT_EQ(0xFF, bytes[0]) << "a copy, not the live surface";
  g_object_unref(pixbuf);
}

// Negative sizes and a zero in either direction are treated alike: each creator returns null, so
// callers have to check before drawing.
TEST(DIBSectionTest, SurfacesWithoutPixelsGiveNoImages)
{
  for (const Size& size : {Size(-1, 3), Size(0, 4), Size(5, 0)})
  {
    DIBSection surface(size);
    EXPECT_EQ(nullptr, surface.CreateCGImage());
    EXPECT_EQ(nullptr, surface.CreateBitmapContext());
    EXPECT_EQ(nullptr, surface.CreateAlphaCGImage());
  }
}

} // namespace
