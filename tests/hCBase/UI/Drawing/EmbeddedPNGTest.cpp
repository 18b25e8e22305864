/*
 * Decodes PNG fixtures to 32-bit pixels with alpha in the top byte and compares them with formulas
 * for the fixture pictures. Damaged, shortened and missing data must give a null image. The
 * brightness tests check the lookup curve alone and then its effect on decoded colours. The last
 * group goes through the resource loader and its cache, which keeps one entry per name and hands
 * out the same image for as long as somebody holds it.
 */
#include "PngFixtures.h"
#include "ReferencePixels.h"

#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/EmbeddedPNG.h"
#include "UI/Drawing/EmbeddedPNGRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using UI::DIBits;

boost::shared_ptr<DIBits> Decode(const std::string& name, float brightness = 0.0f)
{
  const std::string bytes = fixture::Bytes(name);
  // Reports a missing fixture by name; otherwise it would look like a decoder failure, or like
  // success in the tests that expect no image.
  EXPECT_FALSE(bytes.empty()) << name;
  return UI::DecodePNG(static_cast<int>(bytes.size()), bytes.data(), brightness);
}

TEST(DecodePNGTest, EveryColourTypeAndDepth)
{
  using fixture::Alpha;
  using fixture::Grey;
  using fixture::Rgb;
  const struct
  {
    const char* name;
    int width, height;
    // Depends on more than the file's format: rgba8_opaque.png is expected to come out without the
    // flag.
    bool transparent;
    // Gives the expected pixel. Multiplying by 0x010101 copies a grey into all three channels, and
    // two-bit greys spread to 0, 85, 170 and 255. In the rgb_trns and grey_trns cases the pixels
    // of the key colour get alpha 0 but keep their colour.
    std::function<uint32(int, int)> pixel;
  } cases[] = {
    {"rgb8.png", 5, 4, false, [](int x, int y) { return 0xFF000000u | Rgb(x, y); }},
    {"rgba8.png", 5, 4, true, [](int x, int y) { return Alpha(x, y) << 24 | Rgb(x, y); }},
    {"rgba8_opaque.png", 3, 2, false, [](int x, int y) { return 0xFF000000u | Rgb(x, y); }},
    {"grey8.png", 5, 4, false, [](int x, int y) { return 0xFF000000u | Grey(x, y) * 0x010101u; }},
    {"greyalpha8.png", 5, 4, true, [](int x, int y) { return Alpha(x, y) << 24 | Grey(x, y) * 0x010101u; }},
    {"grey1.png", 9, 3, false, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u; }},
    {"grey2.png", 6, 2, false, [](int x, int y) { return 0xFF000000u | (x % 4) * 85 * 0x010101u; }},
    {"palette_trns.png", 7, 3, true,
     [](int x, int y) { return fixture::Palette(x, y).alpha << 24 | fixture::Palette(x, y).rgb; }},
    {"palette8.png", 7, 3, false, [](int x, int y) { return 0xFF000000u | fixture::Palette(x, y).rgb; }},
    {"rgb_trns.png", 5, 4, true, [](int x, int y) { return (Rgb(x, y) == Rgb(1, 1) ? 0u : 0xFF000000u) | Rgb(x, y); }},
    {"grey_trns.png", 5, 4, true,
     [](int x, int y) { return (Grey(x, y) == Grey(2, 1) ? 0u : 0xFF000000u) | Grey(x, y) * 0x010101u; }},
    {"rgb16.png", 5, 4, false, [](int x, int y) { return 0xFF000000u | Rgb(x, y); }},
    {"rgba16.png", 5, 4, true, [](int x, int y) { return Alpha(x, y) << 24 | Rgb(x, y); }},
    {"grey16.png", 5, 4, false, [](int x, int y) { return 0xFF000000u | Grey(x, y) * 0x010101u; }},
    {"interlaced.png", 11, 9, false, [](int x, int y) { return 0xFF000000u | Rgb(x, y); }},
  };
  for (const auto& c : cases)
  {
    boost::shared_ptr<DIBits> image = Decode(c.name);
    ASSERT_TRUE(image) << c.name;
    EXPECT_EQ(c.width, image->m_nWidth) << c.name;
    EXPECT_EQ(c.height, image->m_nHeight) << c.name;
    // Rows have no padding, which is what later tests rely on when they index m_pPixels by y *
    // width + x.
    EXPECT_EQ(c.width, image->m_nStride) << c.name;
    EXPECT_EQ(c.transparent, image->m_bHasTransparency) << c.name;
    ref::Image expected(c.width, c.height, 0);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        expected.at(x, y) = c.pixel(x, y);
    EXPECT_TRUE(ref::SamePixels(image->GetPixels(), image->m_nStride, expected)) << c.name;
  }
}

TEST(DecodePNGTest, BrokenDataGivesNoImage)
{
  for (const char* name : {"truncated.png", "truncated_tall.png", "bad_crc.png", "corrupt_zlib.png", "huge_header.png",
                           "not_png.bin", "short.bin"})
    EXPECT_FALSE(Decode(name)) << name;
  // Data that claims more bytes than it holds fails in the read callback, not past the buffer.
  const std::string whole = fixture::Bytes("rgb8.png");
  // Losing just the final byte is enough to make the decode fail.
  for (size_t length : {size_t(0), size_t(8), size_t(33), whole.size() - 13, whole.size() - 1})
  {
    // The copy holds exactly length bytes, so reading too far would leave the vector instead of
    // landing on the rest of the file.
    std::vector<char> cut(whole.begin(), whole.begin() + length);
    EXPECT_FALSE(UI::DecodePNG(static_cast<int>(length), cut.data(), 0.0f)) << length;
  }
  EXPECT_FALSE(UI::DecodePNG(-5, whole.data(), 0.0f));
  EXPECT_FALSE(UI::DecodePNG(10, nullptr, 0.0f));
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_bytepp rows = nullptr;
  // A failed call leaves rows null, and the same three variables can be passed in again. After a
  // successful call the caller has to destroy the libpng structures, once it has finished reading
  // the rows.
  EXPECT_FALSE(UI::DecodePNGRows(static_cast<int>(whole.size() - 20), whole.data(), png, info, rows));
  EXPECT_EQ(nullptr, rows);
  ASSERT_TRUE(UI::DecodePNGRows(static_cast<int>(whole.size()), whole.data(), png, info, rows));
  // Rows are still as stored, three bytes per pixel in the order red, green, blue: 5 x 3 = 15
  // bytes, and byte 3 of a row is the red of pixel 1.
  EXPECT_EQ(5u * 3u, png_get_rowbytes(png, info));
  EXPECT_EQ(static_cast<png_byte>(fixture::Red(1, 2)), rows[2][3]);
  png_destroy_read_struct(&png, &info, nullptr);
}

TEST(BrightnessTest, CurveTable)
{
  uint8 table[256];
  UI::MakeBrightnessTable(100.0f, table);
  EXPECT_EQ(169, table[128]);
  EXPECT_EQ(0, table[0]);
  EXPECT_EQ(255, table[255]);
  UI::MakeBrightnessTable(-100.0f, table);
  EXPECT_EQ(97, table[128]);
  EXPECT_EQ(0, table[0]);
  EXPECT_EQ(255, table[255]);
  for (float brightness : {-100.0f, -37.5f, 0.0f, 20.0f, 100.0f})
  {
    UI::MakeBrightnessTable(brightness, table);
    // The exponent falls from 1.4 at -100 to 0.6 at 100 and is 1 at 0, which leaves colours as
    // they are. Entry 128 becomes 169 at the bright end and 97 at the dark end, while 0 and 255
    // stay in place.
    const float exponent = 1.4f - 0.8f * (brightness + 100.0f) / 200.0f;
    for (int i = 0; i < 256; ++i)
    {
      const float v = std::pow(static_cast<float>(i) / 255.0f, exponent) * 255.0f;
      // Adding 0.5 before the cut to an integer rounds to the nearest level.
      ASSERT_EQ(static_cast<int>(v + 0.5f), table[i]) << brightness << " " << i;
    }
  }
}

TEST(BrightnessTest, DecodeMapsColourAndKeepsAlpha)
{
  boost::shared_ptr<DIBits> lighter = Decode("ramp.png", 100.0f);
  boost::shared_ptr<DIBits> darker = Decode("ramp.png", -100.0f);
  ASSERT_TRUE(lighter && darker);
  // The same 169 and 97 as in the curve test, as 0xA9 and 0x61 in each channel.
  EXPECT_EQ(0xFFA9A9A9u, lighter->m_pPixels[128]);
  EXPECT_EQ(0xFF616161u, darker->m_pPixels[128]);
  boost::shared_ptr<DIBits> alpha = Decode("rgba8.png", 50.0f);
  uint8 table[256];
  UI::MakeBrightnessTable(50.0f, table);
  const uint32 original = fixture::Alpha(3, 2) << 24 | fixture::Rgb(3, 2);
  // Each colour byte goes through the table separately and the alpha byte is carried over. The
  // index is row 2, column 3 of a picture 5 wide.
  EXPECT_EQ((original & 0xFF000000u) | table[fixture::Red(3, 2)] << 16 | table[fixture::Green(3, 2)] << 8 |
              table[fixture::Blue(3, 2)],
            alpha->m_pPixels[2 * 5 + 3]);
  // NaN counts as a brightness other than 0; curves far outside the range saturate.
  EXPECT_TRUE(Decode("ramp.png", std::nanf("")));
  // Brightness is not clamped: 1000 makes the exponent -3, and -1000 makes it 5, which presses
  // entry 1 down to 0. Entry 255 stays, as 1 to any power is 1.
  UI::MakeBrightnessTable(1000.0f, table);
  EXPECT_EQ(255, table[0]) << "0 to a negative power is infinite, and saturates";
  EXPECT_EQ(255, table[255]);
  UI::MakeBrightnessTable(-1000.0f, table);
  EXPECT_EQ(0, table[1]);
  EXPECT_EQ(255, table[255]);
}

class EmbeddedPNGTest : public ::testing::Test
{
protected:
  void SetUp() override { fixture::UseAsResources(); }
};

TEST_F(EmbeddedPNGTest, CacheSharesImagesWhileTheyAreHeld)
{
  boost::shared_ptr<DIBits> first = UI::LoadEmbeddedPNG("rgb8.png", true, 0.0f);
  ASSERT_TRUE(first);
  // Marks the shared pixels. Seeing the mark through the second pointer shows there is one image
  // and not two equal ones.
  first->m_pPixels[0] = 0x12345678u;
  boost::shared_ptr<DIBits> second = UI::LoadEmbeddedPNG("rgb8.png", true, 0.0f);
  EXPECT_EQ(first, second);
  EXPECT_EQ(0x12345678u, second->m_pPixels[0]);
  // Both holders must let go: the cache does not keep an image alive by itself, and the third load
  // comes back without the mark.
  first.reset();
  second.reset();
  boost::shared_ptr<DIBits> third = UI::LoadEmbeddedPNG("rgb8.png", true, 0.0f);
  ASSERT_TRUE(third);
  EXPECT_EQ(0xFF000000u | fixture::Rgb(0, 0), third->m_pPixels[0]) << "released images are decoded again";
}

TEST_F(EmbeddedPNGTest, AnotherBrightnessReplacesTheEntry)
{
  boost::shared_ptr<DIBits> plain = UI::LoadEmbeddedPNG("grey8.png", false, 0.0f);
  // An entry remembers one brightness, so this load displaces the plain image even though it is
  // still held. Asking for 0 again therefore decodes afresh, without the mark set on the old
  // image.
  boost::shared_ptr<DIBits> bright = UI::LoadEmbeddedPNG("grey8.png", false, 20.0f);
  ASSERT_TRUE(plain && bright);
  EXPECT_NE(plain, bright);
  plain->m_pPixels[0] = 0x01010101u;
  boost::shared_ptr<DIBits> again = UI::LoadEmbeddedPNG("grey8.png", false, 0.0f);
  ASSERT_TRUE(again);
  EXPECT_NE(plain, again);
  EXPECT_EQ(0xFF000000u, again->m_pPixels[0]);
  EXPECT_EQ(again, UI::LoadEmbeddedPNG("grey8.png", false, 0.0f));
}

TEST_F(EmbeddedPNGTest, MissingBrokenAndEnteredImages)
{
  EXPECT_FALSE(UI::LoadEmbeddedPNG("no such image.png", true, 0.0f));
  EXPECT_FALSE(UI::LoadEmbeddedPNG("no such image.png", false, 0.0f));
  EXPECT_FALSE(UI::LoadEmbeddedPNG("truncated.png", true, 0.0f));
  // The repeat makes sure the first failure left nothing in the cache that a second call would
  // return.
  EXPECT_FALSE(UI::LoadEmbeddedPNG("truncated.png", true, 0.0f));

  boost::shared_ptr<DIBits> custom = DIBits::Create(UI::Size(1, 1), 0xFF00FF00u);
  UI::CacheEmbeddedPNG("entered by hand", custom, 0.0f);
  // The first image entered under a name stays; the 2 by 2 image is dropped.
  UI::CacheEmbeddedPNG("entered by hand", DIBits::Create(UI::Size(2, 2), 0u), 0.0f);
  EXPECT_EQ(custom, UI::LoadEmbeddedPNG("entered by hand", true, 0.0f));
  // Holding the image keeps its entry in use, so entering another one under this name has no
  // effect.
  boost::shared_ptr<DIBits> held = UI::LoadEmbeddedPNG("palette8.png", true, 0.0f);
  UI::CacheEmbeddedPNG("palette8.png", custom, 0.0f);
  EXPECT_EQ(held, UI::LoadEmbeddedPNG("palette8.png", true, 0.0f)) << "a name with an entry keeps it";
}

} // namespace
