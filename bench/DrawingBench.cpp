// The raster primitives against pixman on the same seeded pixels. Where both follow the same rule (opaque
// fills and copies) the results are compared pixel for pixel first; pixman blends premultiplied colour,
// so the translucent cases compare throughput only. Items are pixels.
#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/EmbeddedPNG.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Drawing/StretchBlit.h"
#include "UI/Drawing/StretchableBits.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <random>

namespace {

using UI::DIBits;
using UI::MemoryDrawContext;
using UI::Point;
using UI::Rect;
using UI::Size;

// Opaque ARGB with red 0x33, green 0x66 and blue 0xCC; the three differ, so a swapped channel
// would show in the pixel comparison.
const uint32 kColor = 0xFF3366CCu;

// The standard fixes the sequence mt19937 gives for a seed, so each run and both sides work on
// identical pixels. The flat index fills the first width * height words, which is the whole image
// as long as its rows carry no padding.
boost::shared_ptr<DIBits> SeededImage(int width, int height, bool translucent, unsigned seed)
{
  std::mt19937 random(seed);
  boost::shared_ptr<DIBits> image = DIBits::Create(Size(width, height));
  for (int i = 0; i < width * height; ++i)
  {
    const uint32 value = static_cast<uint32>(random());
    // The top byte is alpha: 0x12345678 stays as it is in a translucent image and becomes
    // 0xFF345678 in an opaque one.
    image->m_pPixels[i] = translucent ? value : (value | 0xFF000000u);
  }
  image->m_bHasTransparency = translucent;
  return image;
}

// A pixman image over a memory context's surface, so both sides write the same kind of buffer.
struct PixmanSurface
{
  // pixman uses the context's pixels in place and does not own them, so the context has to outlive
  // the image. The destructor body drops the image before the members are destroyed, which keeps
  // that order.
  MemoryDrawContext context{"Bench"};
  pixman_image_t* image = nullptr;
  explicit PixmanSurface(int width, int height)
  {
    // The size comes first because the pixel pointer and stride below are taken from the section
    // the context has afterwards.
    context.SetSize(Size(width, height));
    auto surface = context.GetDIBSection();
    // Our stride counts 32-bit words and pixman's counts bytes, hence the factor of 4.
    image = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, surface->GetPixels(), surface->GetStride() * 4);
  }
  ~PixmanSurface() { pixman_image_unref(image); }
  uint32* Pixels() { return context.GetDIBSection()->GetPixels(); }
  size_t Words() { return static_cast<size_t>(context.GetDIBSection()->GetStride()) * context.GetDIBSection()->GetHeight(); }
};

// The result borrows the pixels of bits, which must stay alive until the caller has released the
// image with pixman_image_unref.
pixman_image_t* PixmanImage(const DIBits& bits)
{
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, bits.m_nWidth, bits.m_nHeight, bits.GetPixels(), bits.m_nStride * 4);
}

pixman_color_t PixmanColor(uint32 argb)
{
  // pixman's colour channels have 16 bits. Multiplying by 0x101 repeats the byte, so 0xFF becomes
  // 0xFFFF and 0x80 becomes 0x8080, and full intensity stays full.
  auto widen = [](uint32 byte) { return static_cast<uint16_t>(byte * 0x101); };
  return pixman_color_t{widen((argb >> 16) & 0xFF), widen((argb >> 8) & 0xFF), widen(argb & 0xFF), widen(argb >> 24)};
}

// Both surfaces must have the same size, since only a's length is used. The comparison takes in
// the whole buffer, row padding included, so a write outside the intended rectangle counts as a
// difference too.
bool SameWords(PixmanSurface& a, PixmanSurface& b)
{
  return std::memcmp(a.Pixels(), b.Pixels(), a.Words() * 4) == 0;
}

// Fills: ours through the draw context, pixman's solid fill.
void FillOurs(PixmanSurface& surface, const Rect& rect, uint8 alpha)
{
  surface.context.DrawRect(rect, 1, kColor, alpha);
}

void FillPixman(PixmanSurface& surface, const Rect& rect, pixman_op_t op, uint8 alpha)
{
  // The requested alpha replaces the colour's own top byte: 128 gives 0x803366CC.
  const pixman_color_t color = PixmanColor((kColor & 0x00FFFFFFu) | static_cast<uint32>(alpha) << 24);
  // pixman wants a corner and a size in 16-bit fields, so the rectangle has to fit them; the
  // largest surface here is 1926 wide.
  const pixman_rectangle16_t box{static_cast<int16_t>(rect.left), static_cast<int16_t>(rect.top),
                                 static_cast<uint16_t>(rect.Width()), static_cast<uint16_t>(rect.Height())};
  pixman_image_fill_rectangles(op, surface.image, &color, 1, &box);
}

void BM_FillOpaque(benchmark::State& state, bool ours, int width, int height, int surfaceWidth, int surfaceHeight)
{
  // Rect takes left, right, top, bottom with inclusive edges. For 1920 x 1080 this is columns 3 to
  // 1922 and rows 2 to 1081, which leaves a margin of 3 columns and 2 rows on each side of the
  // 1926 x 1084 surface.
  const Rect rect(3, 3 + width - 1, 2, 2 + height - 1);
  {
    // The check runs untimed on surfaces of its own, released before the measurement. If it fails,
    // the timed loop below runs no iterations.
    PixmanSurface a(surfaceWidth, surfaceHeight), b(surfaceWidth, surfaceHeight);
    FillOurs(a, rect, 255);
    FillPixman(b, rect, PIXMAN_OP_SRC, 255);
    if (!SameWords(a, b))
      state.SkipWithError("the two fills differ");
  }
  PixmanSurface surface(surfaceWidth, surfaceHeight);
  for (auto _ : state)
  {
    if (ours)
      FillOurs(surface, rect, 255);
    else
      FillPixman(surface, rect, PIXMAN_OP_SRC, 255);
    // Makes the compiler treat the written pixels as observed, so it cannot drop fills that repeat
    // the same result.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK_CAPTURE(BM_FillOpaque, ours_1920x1080, true, 1920, 1080, 1926, 1084);
BENCHMARK_CAPTURE(BM_FillOpaque, pixman_1920x1080, false, 1920, 1080, 1926, 1084);
// A fill here is only 256 pixels, so the fixed cost of a call weighs far more than in the
// 2,073,600-pixel case.
BENCHMARK_CAPTURE(BM_FillOpaque, ours_16x16, true, 16, 16, 64, 64);
BENCHMARK_CAPTURE(BM_FillOpaque, pixman_16x16, false, 16, 16, 64, 64);

void BM_FillAlpha128(benchmark::State& state, bool ours)
{
  const Rect rect(0, 1919, 0, 1079);
  PixmanSurface surface(1920, 1080);
  // The surface is not reset between iterations: each pass blends over the result of the one
  // before.
  for (auto _ : state)
  {
    if (ours)
      FillOurs(surface, rect, 128);
    else
      FillPixman(surface, rect, PIXMAN_OP_OVER, 128);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK_CAPTURE(BM_FillAlpha128, ours, true);
BENCHMARK_CAPTURE(BM_FillAlpha128, pixman, false);

// Image blits of 256 x 256 pixels onto a 512 x 300 surface.
enum class BlitKind
{
  Opaque,
  PerPixelAlpha,
  GlobalAlpha
};

void BlitOurs(PixmanSurface& surface, const DIBits& image, int x, uint8 alpha)
{
  surface.context.DrawDIBits(image, image.GetRect(), Point(x, 7), alpha);
}

void BlitPixman(PixmanSurface& surface, pixman_image_t* image, pixman_image_t* mask, int x, pixman_op_t op)
{
  // The zeros are the source and mask offsets. A null mask means the source is composited
  // unmasked.
  pixman_image_composite32(op, image, mask, surface.image, 0, 0, 0, 0, x, 7, 256, 256);
}

// x moves the destination's left edge: at 3 each row starts 12 bytes into the surface's row, so
// the two opaque pairs differ only in alignment.
void BM_Blit(benchmark::State& state, bool ours, BlitKind kind, int x)
{
  const boost::shared_ptr<DIBits> image = SeededImage(256, 256, kind == BlitKind::PerPixelAlpha, 5);
  pixman_image_t* source = PixmanImage(*image);
  // Only the alpha of this colour matters, as it serves as a mask: 0x80 scales the source by
  // 128/255, matching the alpha of 128 given to our side.
  const pixman_color_t half = PixmanColor(0x80000000u);
  pixman_image_t* mask = kind == BlitKind::GlobalAlpha ? pixman_image_create_solid_fill(&half) : nullptr;
  const pixman_op_t op = kind == BlitKind::Opaque ? PIXMAN_OP_SRC : PIXMAN_OP_OVER;
  const uint8 alpha = kind == BlitKind::GlobalAlpha ? 128 : 255;
  if (kind == BlitKind::Opaque)
  {
    PixmanSurface a(512, 300), b(512, 300);
    BlitOurs(a, *image, x, alpha);
    BlitPixman(b, source, mask, x, op);
    if (!SameWords(a, b))
      state.SkipWithError("the two copies differ");
  }
  PixmanSurface surface(512, 300);
  for (auto _ : state)
  {
    if (ours)
      BlitOurs(surface, *image, x, alpha);
    else
      BlitPixman(surface, source, mask, x, op);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 256 * 256);
  // Only the GlobalAlpha case made a mask, and pixman_image_unref must not be given null.
  if (mask)
    pixman_image_unref(mask);
  pixman_image_unref(source);
}
BENCHMARK_CAPTURE(BM_Blit, ours_opaque_x0, true, BlitKind::Opaque, 0);
BENCHMARK_CAPTURE(BM_Blit, pixman_src_x0, false, BlitKind::Opaque, 0);
BENCHMARK_CAPTURE(BM_Blit, ours_opaque_x3, true, BlitKind::Opaque, 3);
BENCHMARK_CAPTURE(BM_Blit, pixman_src_x3, false, BlitKind::Opaque, 3);
BENCHMARK_CAPTURE(BM_Blit, ours_per_pixel_alpha, true, BlitKind::PerPixelAlpha, 3);
BENCHMARK_CAPTURE(BM_Blit, pixman_over_8888, false, BlitKind::PerPixelAlpha, 3);
BENCHMARK_CAPTURE(BM_Blit, ours_global_alpha_128, true, BlitKind::GlobalAlpha, 3);
BENCHMARK_CAPTURE(BM_Blit, pixman_over_solid_mask, false, BlitKind::GlobalAlpha, 3);

// The nine-patch: 40 x 40 with borders of 8, rebuilt at 400 x 300. pixman scales the same nine pieces
// with nearest sampling (which is what enlarging by the box rule amounts to).
void BM_NinePatch(benchmark::State& state, bool ours)
{
  const boost::shared_ptr<DIBits> source = SeededImage(40, 40, true, 9);
  // The image is cached under the name before StretchableBits is constructed with that same name.
  UI::CacheEmbeddedPNG("bench nine-patch", source, 0.0f);
  UI::StretchableBits bits("bench nine-patch", 8, 8, 8, 8);
  pixman_image_t* from = PixmanImage(*source);
  boost::shared_ptr<DIBits> result = DIBits::Create(Size(400, 300), 0u);
  pixman_image_t* to = PixmanImage(*result);
  pixman_image_set_filter(from, PIXMAN_FILTER_NEAREST, nullptr, 0);
  struct Piece
  {
    int sx, sy, sw, sh, dx, dy, dw, dh;
  };
  // Corners, left and right edges, top and bottom edges, then the centre. With borders of 8 the
  // middle is 40 - 16 = 24 in the source and 384 x 284 in the result; the far borders start at 32
  // in the source and at 392 and 292 in the result.
  const Piece pieces[9] = {{0, 0, 8, 8, 0, 0, 8, 8},         {32, 0, 8, 8, 392, 0, 8, 8},
                           {0, 32, 8, 8, 0, 292, 8, 8},       {32, 32, 8, 8, 392, 292, 8, 8},
                           {0, 8, 8, 24, 0, 8, 8, 284},       {32, 8, 8, 24, 392, 8, 8, 284},
                           {8, 0, 24, 8, 8, 0, 384, 8},       {8, 32, 24, 8, 8, 292, 384, 8},
                           {8, 8, 24, 24, 8, 8, 384, 284}};
  for (auto _ : state)
  {
    if (ours)
    {
      bits.Rebuild(400, 300);
      benchmark::DoNotOptimize(bits.GetBits());
      continue;
    }
    for (const Piece& p : pieces)
    {
      pixman_transform_t transform;
      // A pixman transform maps destination to source, so the scale is source over destination: 24
      // / 384 = 0.0625 across the centre, and 1 for the corners.
      pixman_transform_init_scale(&transform, pixman_double_to_fixed(double(p.sw) / p.dw),
                                  pixman_double_to_fixed(double(p.sh) / p.dh));
      pixman_transform_translate(nullptr, &transform, pixman_int_to_fixed(p.sx), pixman_int_to_fixed(p.sy));
      pixman_image_set_transform(from, &transform);
      pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, p.dx, p.dy, p.dw, p.dh);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 400 * 300);
  pixman_image_unref(to);
  pixman_image_unref(from);
}
BENCHMARK_CAPTURE(BM_NinePatch, ours_rebuild, true);
BENCHMARK_CAPTURE(BM_NinePatch, pixman_nearest_pieces, false);

// Halving 800 x 600 with the box filter; pixman with its separable box convolution.
void BM_Shrink(benchmark::State& state, bool ours)
{
  const boost::shared_ptr<DIBits> source = SeededImage(800, 600, false, 13);
  boost::shared_ptr<DIBits> dest = DIBits::Create(Size(400, 300), 0u);
  pixman_image_t* from = PixmanImage(*source);
  pixman_image_t* to = PixmanImage(*dest);
  int count = 0;
  // Returns a malloc'd table and stores its length in count. The scale of 2 makes the box cover
  // two source pixels along each axis.
  pixman_fixed_t* params = pixman_filter_create_separable_convolution(
    &count, pixman_double_to_fixed(2.0), pixman_double_to_fixed(2.0), PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX,
    PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 1, 1);
  pixman_image_set_filter(from, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
  pixman_transform_t transform;
  // Destination to source again, so halving is a scale of 2: destination column 10 covers source
  // columns 20 and 21.
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(2.0), pixman_double_to_fixed(2.0));
  pixman_image_set_transform(from, &transform);
  for (auto _ : state)
  {
    if (ours)
      UI::StretchBlit(source, source->GetRect(), dest, dest->GetRect());
    else
      pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, 400, 300);
    benchmark::ClobberMemory();
  }
  // Items are destination pixels, 120,000 per iteration, not the 480,000 source pixels read.
  state.SetItemsProcessed(state.iterations() * 400 * 300);
  // pixman_image_set_filter took its own copy of the table, so this one is still ours to free.
  free(params);
  pixman_image_unref(to);
  pixman_image_unref(from);
}
BENCHMARK_CAPTURE(BM_Shrink, ours_box, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Shrink, pixman_separable_box, false)->Unit(benchmark::kMicrosecond);

} // namespace
