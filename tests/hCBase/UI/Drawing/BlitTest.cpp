/*
 * Holds the pixel blitters to scalar models of their blend rules. Tables first pin each rule on a
 * single pixel and the clipping of source and destination rects; whole blits are then compared
 * with images that the ref functions build pixel by pixel, over many alignments and alpha values.
 * The wrapper tests follow the same rules through DIBits and DIBSection, where the image's
 * transparency flag chooses between copying and blending. The dither tests replay the noise
 * generator, so they depend on pixels being visited row by row and on each blit starting from the
 * same seed.
 */
#include "ReferencePixels.h"

#include "UI/Drawing/Blit.h"
#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/Shapes.h"

#include <gtest/gtest.h>

namespace {

using UI::DIBits;
using UI::Point;
using UI::Rect;
using UI::Size;
using UI::Native::DIBSection;

// FillBlend and Store go through the same fill call and differ in the alpha they are given: Store
// is the case of alpha 255.
enum class Rule
{
  Mix,
  Copy,
  FillBlend,
  Store,
  FrameMix,
  Over,
  Merge
};

// Runs one pixel through the primitive that applies the rule.
uint32 Apply(Rule rule, uint32 source, uint32 dest, uint8 alpha)
{
  // A DIBSection pads its rows, so even this one-pixel surface has a stride of 16, the value
  // passed to the calls below.
  DIBSection surface(Size(1, 1));
  surface.GetPixels()[0] = dest;
  // Edges are inclusive, so four zeros describe one pixel and not an empty rect.
  const Rect one(0, 0, 0, 0);
  uint32 pixel[1] = {source};
  switch (rule)
  {
  case Rule::Mix:
    UI::BlitPixels(true, pixel, 1, one, surface.GetPixels(), 16, Point(0, 0), alpha);
    break;
  case Rule::Copy:
    // Copy and Merge pass a fixed 255 and Over takes no alpha at all, so the alpha column of the
    // table has no effect on those rules.
    UI::BlitPixels(false, pixel, 1, one, surface.GetPixels(), 16, Point(0, 0), 255);
    break;
  case Rule::FillBlend:
  case Rule::Store:
    UI::FillRectPixels(surface.GetPixels(), 16, one, one, source, alpha);
    break;
  case Rule::FrameMix:
    UI::FrameRectPixels(surface.GetPixels(), 16, one, one, source, alpha);
    break;
  case Rule::Over:
    UI::CompositePixels(pixel, 1, one, surface.GetPixels(), 16, Point(0, 0));
    break;
  case Rule::Merge:
    UI::MergePixels(true, pixel, 1, one, surface.GetPixels(), 16, Point(0, 0), 255);
    break;
  }
  return surface.GetPixels()[0];
}

TEST(BlendRuleTest, Table)
{
  // The rules differ in rounding, and these cases pin it. White filled over white at 128 gives 128
  // + 128 = 256, capped at 255. Filling 0x20 over 0x80 at 254 has m = 2 and gives 1 + 31 = 0x20,
  // while at 1 the source adds floor(32 / 255) = 0 and the pixel stays. Frame mix has weights that
  // add up to 256, so white on white stays 255 where mix drops to 254. Merging alpha 0x40 has
  // weight 128, which puts white on black at 0x80.
  const struct
  {
    Rule rule;
    uint32 source;
    uint32 dest;
    uint8 alpha;
    uint32 expected;
  } cases[] = {
    // mix: (s a + d (255 - a) + 128) >> 8, opaque result (source alpha is the weight at alpha 255)
    {Rule::Mix, 0x80FFFFFFu, 0xFF000000u, 255, 0xFF808080u},
    {Rule::Mix, 0x80FFFFFFu, 0xFFFFFFFFu, 255, 0xFFFEFEFEu}, // 255 over 255 at 128 gives 254
    {Rule::Mix, 0x00FFFFFFu, 0x12345678u, 255, 0x12345678u}, // weight 0 leaves the pixel, alpha included
    {Rule::Mix, 0xFF112233u, 0x00FFFFFFu, 255, 0xFF112233u}, // weight 255 copies
    {Rule::Mix, 0xFFFFFFFFu, 0xFF000000u, 128, 0xFF808080u}, // global alpha: rint(255 k1 128) = 128
    {Rule::Copy, 0x01020304u, 0xFFFFFFFFu, 255, 0x01020304u},
    // fill blend: min(255, floor(d m / 255) + floor(c a / 255)), m = 256 - a (255 at a = 0)
    {Rule::FillBlend, 0xFFFFFFFFu, 0xFF000000u, 128, 0xFF808080u},
    {Rule::FillBlend, 0xFF000000u, 0xFFFFFFFFu, 128, 0xFF808080u},
    {Rule::FillBlend, 0xFFFFFFFFu, 0xFFFFFFFFu, 128, 0xFFFFFFFFu},
    {Rule::FillBlend, 0xFFFFFFFFu, 0x00123456u, 0, 0xFF123456u}, // alpha 0 sets the alpha byte
    {Rule::FillBlend, 0xFF204060u, 0xFF80A0C0u, 1, 0xFF80A0C0u},
    {Rule::FillBlend, 0xFF204060u, 0xFF80A0C0u, 254, 0xFF204060u},
    {Rule::Store, 0xFF123456u, 0x00000000u, 255, 0xFF123456u},
    // frame mix: (s a + d (256 - a) + 128) >> 8
    {Rule::FrameMix, 0xFFFFFFFFu, 0xFFFFFFFFu, 128, 0xFFFFFFFFu},
    {Rule::FrameMix, 0xFFFFFFFFu, 0xFF000000u, 1, 0xFF010101u},
    {Rule::FrameMix, 0xFFFFFFFFu, 0x00000000u, 0, 0x00000000u}, // alpha 0 draws nothing
    // over: onto a clear pixel the colour keeps its coverage as alpha
    {Rule::Over, 0x80FF0000u, 0x00000000u, 255, 0x80FE0000u},
    {Rule::Over, 0x80FF0000u, 0xFF0000FFu, 255, 0xFF80007Fu},
    {Rule::Over, 0xFF00FF00u, 0x00000000u, 255, 0xFF00FF00u},
    {Rule::Over, 0x00FFFFFFu, 0x40404040u, 255, 0x40404040u},
    // merge: alpha max(sA, dA); sA >= 128 takes the colour, below mixes with weight 2 sA
    {Rule::Merge, 0x80102030u, 0x40FFFFFFu, 255, 0x80102030u},
    {Rule::Merge, 0x40FFFFFFu, 0xC0000000u, 255, 0xC0808080u},
    {Rule::Merge, 0x00FFFFFFu, 0x11223344u, 255, 0x11223344u},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, Apply(c.rule, c.source, c.dest, c.alpha))
      << std::hex << "rule " << static_cast<int>(c.rule) << " source " << c.source << " dest " << c.dest
      << " alpha " << std::dec << int(c.alpha);
}

// The over operator against its formula for a spread of coverages and destination alphas.
TEST(BlendRuleTest, OverMatchesItsFormula)
{
  // Coverage runs from 1 to 253; 0 and 255 are left to the table above. The step of 15 takes the
  // destination alpha through both ends, 0 and 255.
  for (uint32 a = 1; a < 255; a += 7)
    for (uint32 dA = 0; dA < 256; dA += 15)
    {
      // The three channels have different values, so a mix-up between channels would show.
      const uint32 source = (a << 24) | 0x00C08040u;
      const uint32 dest = (dA << 24) | 0x00306090u;
      ASSERT_EQ(ref::Over(source, dest, a), Apply(Rule::Over, source, dest, 255)) << a << " " << dA;
    }
}

TEST(ClipBlitRectsTest, Table)
{
  const struct
  {
    Rect source;
    Point dest;
    int sourceWidth, sourceHeight;
    Size destSize;
    // A default-constructed value means there is no clip, and then the source size and the
    // destination size are the limits.
    checked_value<Rect> clip;
    // Both rects must lose the same rows and columns or the picture would shift. Source columns -3
    // to 4 placed at 10 lose three on the left: the source becomes 0 to 4 and the destination 13
    // to 17. In the same way a destination starting at -4 drops four columns and moves the
    // source's left edge from 0 to 4.
    Rect expectSource;
    Rect expectDest;
  } cases[] = {
    {Rect(0, 9, 0, 9), Point(5, 5), 10, 10, Size(20, 20), {}, Rect(0, 9, 0, 9), Rect(5, 14, 5, 14)},
    // reaching outside the source shrinks both sides alike
    {Rect(-3, 4, -2, 1), Point(10, 10), 10, 10, Size(20, 20), {}, Rect(0, 4, 0, 1), Rect(13, 17, 12, 13)},
    {Rect(5, 14, 0, 0), Point(0, 0), 10, 10, Size(20, 20), {}, Rect(5, 9, 0, 0), Rect(0, 4, 0, 0)},
    // the destination's edges and the clip
    {Rect(0, 9, 0, 9), Point(-4, 15), 10, 10, Size(20, 20), {}, Rect(4, 9, 0, 4), Rect(0, 5, 15, 19)},
    {Rect(0, 9, 0, 9), Point(0, 0), 10, 10, Size(20, 20), Rect(3, 5, 7, 30), Rect(3, 5, 7, 9), Rect(3, 5, 7, 9)},
    {Rect(2, 5, 2, 5), Point(10, 0), 10, 10, Size(20, 20), Rect(11, 12, 1, 2), Rect(3, 4, 3, 4), Rect(11, 12, 1, 2)},
  };
  for (const auto& c : cases)
  {
    Rect source = c.source;
    // The destination begins with the size of the unclipped source rect; the pair has to match
    // before the call for the same cuts to fit both.
    Rect dest(c.dest.x, c.dest.x + c.source.Width() - 1, c.dest.y, c.dest.y + c.source.Height() - 1);
    UI::ClipBlitRects(source, dest, c.sourceWidth, c.sourceHeight, c.destSize, c.clip);
    EXPECT_EQ(c.expectSource, source) << source.ToString().c_str();
    EXPECT_EQ(c.expectDest, dest) << dest.ToString().c_str();
  }
  // Entirely outside: the destination comes back empty.
  for (const Point& at : {Point(30, 0), Point(0, -20), Point(-10, -10)})
  {
    Rect source(0, 9, 0, 9);
    // The last point is the tight one: at -10 the ten columns end at -1, just short of the
    // surface. The check is on the destination rect, which is the one that tells a caller there is
    // nothing to draw.
    Rect dest(at.x, at.x + 9, at.y, at.y + 9);
    UI::ClipBlitRects(source, dest, 10, 10, Size(20, 20), checked_value<Rect>());
    EXPECT_TRUE(dest.IsEmpty());
  }
  // Here both rects fit their images and the clip alone, starting at column 15, leaves nothing.
  Rect source(0, 9, 0, 9);
  Rect dest(0, 9, 0, 9);
  UI::ClipBlitRects(source, dest, 10, 10, Size(20, 20), Rect(15, 19, 0, 19));
  EXPECT_TRUE(dest.IsEmpty());
}

// A seeded source with every kind of alpha: opaque and clear runs (the fast paths) and mixed pixels.
std::vector<uint32> MakeSource(int count, uint32 seed)
{
  ref::Noise noise(seed);
  std::vector<uint32> pixels(count);
  for (int i = 0; i < count; ++i)
  {
    const uint32 value = noise.Next();
    // Zones are 16 pixels long and repeat after 64: opaque, clear, then two of random alpha. With
    // rows of 70 pixels the pattern moves by 6 from one row to the next, so a run does not begin
    // at the same column in each row.
    const int zone = (i / 16) % 4;
    const uint32 alpha = zone == 0 ? 255 : zone == 1 ? 0 : (value >> 24);
    // Clear pixels keep a random colour, so a blit that let the colour of a weight 0 pixel through
    // would be caught.
    pixels[i] = (alpha << 24) | (value & 0x00FFFFFF);
  }
  return pixels;
}

// Blits at every destination column 0 to 17 (so every alignment of the 16-pixel path), with and without
// transparency and with global alpha, against the scalar rules.
TEST(BlitPixelsTest, MatchesTheRulesAtEveryAlignment)
{
  // 70 is four groups of 16 and 6 left over, so both the wide path and the remainder are used. At
  // column 17 the row ends at 86, still inside the surface of 100.
  const int width = 70;
  const std::vector<uint32> source = MakeSource(width * 3, 7);
  // Alpha 0, 1 and 254 are the edges of the fade; 255 means no fade and leaves the choice between
  // a copy and the source's own alpha.
  const struct
  {
    bool useSourceAlpha;
    uint8 alpha;
  } modes[] = {{false, 255}, {true, 255}, {false, 128}, {true, 77}, {true, 0}, {false, 254}, {true, 1}};
  for (const auto& mode : modes)
    for (int column = 0; column <= 17; ++column)
      for (int sourceLeft : {0, 3})
      {
        DIBSection surface(Size(100, 4));
        ref::Noise noise(column + 1);
        // The noise goes into the padding columns too, and the expected image starts as a copy
        // with the same stride. Whatever the blit should leave alone therefore has a known value,
        // including row 0 above the target.
        for (int i = 0; i < surface.GetStride() * 4; ++i)
          surface.GetPixels()[i] = noise.Next();
        ref::Image expected(100, 4, 0, surface.GetStride());
        expected.pixels.assign(surface.GetPixels(), surface.GetPixels() + surface.GetStride() * 4);
        const Rect rect(sourceLeft, width - 1, 0, 2);
        for (int y = 0; y <= 2; ++y)
          for (int x = sourceLeft; x < width; ++x)
          {
            // Source columns count from sourceLeft and rows land one lower, matching the
            // Point(column, 1) passed to the blit.
            const uint32 s = source[y * width + x];
            uint32& d = expected.at(column + x - sourceLeft, y + 1);
            // The flag matters at alpha 255 alone. Under a global alpha the source alpha is always
            // part of the weight, so the modes {false, 128} and {false, 254} expect a faded blend
            // and not a constant weight.
            if (mode.alpha == 255 && !mode.useSourceAlpha)
              d = s;
            else if (mode.alpha == 255)
              d = ref::Blend(s, d, s >> 24);
            else
              d = ref::Blend(s, d, ref::Faded(s >> 24, mode.alpha));
          }
        UI::BlitPixels(mode.useSourceAlpha, source.data(), width, rect, surface.GetPixels(), surface.GetStride(),
                       Point(column, 1), mode.alpha);
        ASSERT_TRUE(ref::SamePixels(surface.GetPixels(), surface.GetStride(), expected))
          << "column " << column << " source left " << sourceLeft << " alpha " << int(mode.alpha) << " source alpha "
          << mode.useSourceAlpha;
      }
}

// The 16-pixel path forms sA x alpha first, the scalar path multiplies sA by k1 first; for every pair
// the two agree, so a pixel never depends on where its row starts.
TEST(BlitPixelsTest, BothOrdersOfTheFadeAgreeForEveryPair)
{
  // One pixel for each source alpha, all white, so a single blit of 256 pixels covers a whole row
  // of pairs for one global alpha.
  std::vector<uint32> source(256);
  for (uint32 a = 0; a < 256; ++a)
    source[a] = (a << 24) | 0x00FFFFFFu;
  // Stops at 254 because 255 is not a fade and takes the route without the multiplication.
  for (uint32 alpha = 0; alpha < 255; ++alpha)
  {
    DIBSection surface(Size(256, 1));
    UI::BlitPixels(true, source.data(), 256, Rect(0, 255, 0, 0), surface.GetPixels(), 256, Point(0, 0),
                   static_cast<uint8>(alpha));
    for (uint32 sA = 0; sA < 256; ++sA)
    {
      // The product is formed in whole numbers and scaled once, as the wide path does; ref::Faded
      // stands for the scalar order. The first check compares the two weights, the second the
      // pixel really drawn onto the new surface, which starts out as zeros.
      const uint32 product = sA * alpha;
      const uint32 vectorWeight = static_cast<uint32>(ref::Rint(static_cast<float>(product) * ref::K1()));
      ASSERT_EQ(ref::Faded(sA, alpha), vectorWeight) << sA << " " << alpha;
      ASSERT_EQ(ref::Blend(source[sA], 0, vectorWeight), surface.GetPixels()[sA]) << sA << " " << alpha;
    }
  }
}

TEST(BlitWrapperTest, ImagesBlendByTheirTransparencyFlag)
{
  boost::shared_ptr<DIBits> image = DIBits::Create(Size(3, 1));
  image->m_pPixels[0] = 0x00FF0000u;
  image->m_pPixels[1] = 0xFF00FF00u;
  image->m_pPixels[2] = 0x800000FFu;
  DIBSection surface(Size(3, 1));
  std::fill(surface.GetPixels(), surface.GetPixels() + 3, 0xFF000000u);
  // An image starts with the transparency flag off, so its alpha bytes are plain data here and
  // even the clear red pixel overwrites the black.
  UI::BlitDIBits(*image, surface, image->GetRect(), Point(0, 0), 255, checked_value<Rect>());
  EXPECT_EQ(0x00FF0000u, surface.GetPixels()[0]) << "without transparency the alpha bytes are copied";
  EXPECT_EQ(0x800000FFu, surface.GetPixels()[2]);
  image->m_bHasTransparency = true;
  std::fill(surface.GetPixels(), surface.GetPixels() + 3, 0xFF000000u);
  UI::BlitDIBits(*image, surface, image->GetRect(), Point(0, 0), 255, checked_value<Rect>());
  EXPECT_EQ(0xFF000000u, surface.GetPixels()[0]);
  EXPECT_EQ(0xFF00FF00u, surface.GetPixels()[1]);
  // Blue 255 at weight 0x80 over black is (255 x 128 + 128) >> 8 = 0x80, and the result is opaque.
  EXPECT_EQ(0xFF000080u, surface.GetPixels()[2]);
}

TEST(BlitWrapperTest, ClipsToSourceDestinationAndClip)
{
  boost::shared_ptr<DIBits> image = DIBits::Create(Size(4, 4), 0xFF112233u);
  DIBSection surface(Size(8, 8));
  // Source rect partly outside the image, destination partly outside the surface, and a clip.
  UI::BlitDIBits(*image, surface, Rect(-2, 3, 0, 3), Point(5, -1), 255, Rect(0, 6, 0, 7));
  // Source columns 0..3 land at 7..10, the clip ends at 6: nothing.
  ref::Image expected(8, 8, 0);
  EXPECT_TRUE(ref::SamePixels(surface.GetPixels(), surface.GetStride(), expected));
  // Moved two to the left, source columns 0 to 3 land at 5 to 8 and the clip keeps 5 and 6. Rows 0
  // to 3 start at -1, so row 0 is lost and the others fill rows 0 to 2.
  UI::BlitDIBits(*image, surface, Rect(-2, 3, 0, 3), Point(3, -1), 255, Rect(0, 6, 0, 7));
  for (int y = 0; y <= 2; ++y)
    for (int x = 5; x <= 6; ++x)
      expected.at(x, y) = 0xFF112233u;
  EXPECT_TRUE(ref::SamePixels(surface.GetPixels(), surface.GetStride(), expected));
  // Nothing lands entirely outside; an empty or missing image draws nothing.
  UI::BlitDIBits(*image, surface, image->GetRect(), Point(20, 20), 255, checked_value<Rect>());
  DIBits empty;
  UI::BlitDIBits(empty, surface, Rect(0, 3, 0, 3), Point(0, 0), 255, checked_value<Rect>());
  // Both pointers are null, which the shared_ptr overload must accept.
  UI::BlitDIBits(boost::shared_ptr<DIBits>(), boost::shared_ptr<DIBSection>(), Rect(0, 3, 0, 3), Point(0, 0), 255,
                 checked_value<Rect>());
  EXPECT_TRUE(ref::SamePixels(surface.GetPixels(), surface.GetStride(), expected));
}

TEST(BlitWrapperTest, SurfacesAndImagesInEveryDirection)
{
  DIBSection source(Size(4, 2));
  // The low byte numbers the column, 0x00 to 0x30, so each check below shows which source column
  // arrived.
  for (int i = 0; i < 4; ++i)
    source.GetPixels()[i] = 0x80000000u | (i * 0x10);
  DIBSection dest(Size(4, 2));
  UI::BlitSurface(source, dest, Point(1, 0), Size(2, 1), Point(0, 1), false, 255, checked_value<Rect>());
  // Index 16 is the start of row 1, since the four-pixel rows are padded to 16. Column 2 at index
  // 18 is past the two-pixel size and stays zero.
  EXPECT_EQ(0x80000010u, dest.GetPixels()[16]);
  EXPECT_EQ(0x80000020u, dest.GetPixels()[17]);
  EXPECT_EQ(0u, dest.GetPixels()[18]);
  // Row 0 of the destination is still clear, and a source alpha of 0x80 is enough for a merge to
  // take the colour whole.
  UI::MergeSurface(source, dest, Point(0, 0), Size(4, 1), Point(0, 0), true, 255, checked_value<Rect>());
  EXPECT_EQ(0x80000030u, dest.GetPixels()[3]);
  boost::shared_ptr<DIBits> image = DIBits::Create(Size(2, 2), 0u);
  UI::BlitSurfaceToDIBits(source, *image, Rect(2, 3, 0, 0), Point(0, 1), false, 255, checked_value<Rect>());
  // A DIBits has no row padding: with a width of 2, row 1 starts at index 2.
  EXPECT_EQ(0x80000020u, image->m_pPixels[2]);
  EXPECT_EQ(0x80000030u, image->m_pPixels[3]);
  boost::shared_ptr<DIBits> target = DIBits::Create(Size(2, 1), 0xFF000000u);
  // Set for the next blit, which should now mix instead of copy: 0x20 at weight 0x80 over black
  // gives 0x10.
  image->m_bHasTransparency = true;
  UI::BlitDIBitsToDIBits(*image, *target, Rect(0, 1, 1, 1), Point(0, 0), 255, checked_value<Rect>());
  EXPECT_EQ(ref::Mix(0x80000020u, 0xFF000000u, 0x80), target->m_pPixels[0]);
}

// The dithered blend draws two numbers per translucent pixel from a generator seeded with 1.
ref::Image DitherReference(const std::vector<uint32>& source, int width, int height, uint32 background)
{
  ref::Image expected(width, height, background);
  uint32_t state = 1;
  // One step of the generator, giving 15 bits, 0 to 32767. The unsigned 32-bit state wraps around
  // on purpose.
  auto next = [&state]() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
    {
      const uint32 s = source[y * width + x];
      const uint32 sA = s >> 24;
      uint32& d = expected.at(x, y);
      // Opaque and clear pixels must not draw numbers: the noise of a pixel depends on how many
      // translucent ones came before it in row order.
      if (sA == 255)
        d = s;
      else if (sA != 0)
      {
        // Two statements fix which number is drawn first; inside one expression C++ would leave
        // the order open, and the sign of the noise with it.
        const int r1 = next();
        const int r2 = next();
        // The difference is scaled to -128 to 128 and narrowed to a signed byte, where 128 wraps
        // to -128. So n + 128 lies between 0 and 255 and the sum below cannot go negative.
        const int n = static_cast<int8_t>(static_cast<uint8_t>(ref::Rint(static_cast<float>(r1 - r2) * 128.0f * (1.0f / 32767.0f))));
        // All three colour channels share the same n, so the noise changes brightness and not hue
        // by channel.
        d = ref::PerChannel(s, d, 255, [sA, n](uint32 sc, uint32 dc) {
          return static_cast<uint32>((static_cast<int>(sc * sA + dc * (255 - sA)) + n + 128) >> 8);
        });
      }
    }
  return expected;
}

TEST(DitherTest, NoiseValuesAndRepeatability)
{
  const int width = 20, height = 6;
  std::vector<uint32> pixels = MakeSource(width * height, 11);
  boost::shared_ptr<DIBits> image = DIBits::Create(Size(width, height));
  std::copy(pixels.begin(), pixels.end(), image->GetPixels());
  image->m_bHasTransparency = true;
  const ref::Image expected = DitherReference(pixels, width, height, 0xFF406080u);
  // The second round must equal the first, which holds because the generator is seeded anew for
  // each blit; state carried over would change the noise.
  for (int round = 0; round < 2; ++round)
  {
    DIBSection surface(Size(width, height));
    for (int i = 0; i < surface.GetStride() * height; ++i)
      surface.GetPixels()[i] = 0xFF406080u;
    UI::BlitDIBitsDithered(*image, surface, image->GetRect(), Point(0, 0), 0, checked_value<Rect>());
    ASSERT_TRUE(ref::SamePixels(surface.GetPixels(), surface.GetStride(), expected)) << "round " << round;
    // The noise stays within half a level of the plain blend.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
      {
        const uint32 plain = ref::Blend(pixels[y * width + x], 0xFF406080u, pixels[y * width + x] >> 24);
        for (int c = 0; c < 3; ++c)
          ASSERT_LE(std::abs(static_cast<int>(ref::Channel(plain, c)) -
                             static_cast<int>(ref::Channel(surface.GetPixels()[y * surface.GetStride() + x], c))),
                    1);
      }
  }
}

TEST(DitherTest, OpaqueImagesAndGlobalAlphaNeedNoNoise)
{
  boost::shared_ptr<DIBits> image = DIBits::Create(Size(2, 1));
  image->m_pPixels[0] = 0x40FFFFFFu;
  image->m_pPixels[1] = 0xFF00FF00u;
  DIBSection surface(Size(2, 1));
  // An alpha argument of 0 asks for no global fade. The image is not flagged as transparent, so
  // the pixels are copied with their alpha bytes.
  UI::BlitDIBitsDithered(*image, surface, image->GetRect(), Point(0, 0), 0, checked_value<Rect>());
  EXPECT_EQ(0x40FFFFFFu, surface.GetPixels()[0]) << "no transparency: copied";
  surface.GetPixels()[0] = 0xFF000000u;
  surface.GetPixels()[1] = 0xFF000000u;
  UI::BlitDIBitsDithered(*image, surface, image->GetRect(), Point(0, 0), 200, checked_value<Rect>());
  // With a global alpha of 200 the source alpha counts although the flag is still off: 0x40 fades
  // to a weight of 50. The result is the plain blend, without noise.
  EXPECT_EQ(ref::Blend(0x40FFFFFFu, 0xFF000000u, ref::Faded(0x40, 200)), surface.GetPixels()[0]);
  EXPECT_EQ(ref::Blend(0xFF00FF00u, 0xFF000000u, ref::Faded(0xFF, 200)), surface.GetPixels()[1]);
}

} // namespace
