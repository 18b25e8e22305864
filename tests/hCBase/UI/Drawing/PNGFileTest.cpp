/*
 * Checks PNG reading, writing and optimising, mostly with expected pixels computed as 0xAARRGGBB
 * words from their coordinates. MakeBitmap turns such words into float planes and WriteFile puts
 * them in the temp folder. The result comes back through hand-parsed chunks, gdk-pixbuf, libpng,
 * or ReadFile with PixelOf. The tests rely on four return codes: 0 for success, 1 for a file that
 * cannot be opened or created, 2 for bad data or settings, 3 for a cancelled write. Some tests
 * write one path several times, so a result has to be checked before the next write replaces it.
 */
#include "PngFixtures.h"
#include "TestEnvironment.h"

#include "UI/Drawing/PNGBitmap.h"
#include "UI/Drawing/PNGFile.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <png.h>

#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <new>

namespace {

using UI::PNG::Bitmap;
using UI::PNG::WriteOptions;

// The chunks of a PNG file, read by hand.
struct PngChunks
{
  // Colour type starts at -1 because 0 is a real PNG colour type (greyscale); a file without an
  // IHDR chunk cannot then pass for a grey one.
  int width = 0, height = 0, bitDepth = 0, colorType = -1;
  std::vector<png_color> palette;
  std::string trns;
  // Becomes true only when an IEND chunk was reached, so a file cut off earlier leaves it false
  // even if the other fields are filled.
  bool ok = false;
};

// Steps from chunk to chunk by their length fields. Checksums are not verified and image data is
// skipped, so ok says that the chunk chain reaches IEND, not that the pixels decode.
PngChunks ReadChunks(const std::string& path)
{
  PngChunks result;
  const std::string bytes = hc::test::ReadFileBytes(path);
  if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
    return result;
  // PNG integers are big-endian. Each byte goes through unsigned char first, because a plain char
  // may be signed and a byte such as 0x89 would then spread ones over the higher bits.
  auto be32 = [&bytes](size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<unsigned char>(bytes[at + 3]);
  };
  // The first chunk follows the 8-byte signature. Twelve bytes is the smallest chunk (length, type
  // and checksum without data), so the bound still admits an empty IEND at the very end.
  for (size_t at = 8; at + 12 <= bytes.size();)
  {
    const uint32_t length = be32(at);
    const std::string type = bytes.substr(at + 4, 4);
    // substr clips at the end of the file, so data can be shorter than length says when the file
    // is cut inside a chunk.
    const std::string data = bytes.substr(at + 8, length);
    if (type == "IHDR")
    {
      // The data starts 8 bytes into the chunk: width in bytes 0 to 3, height in 4 to 7, then bit
      // depth in byte 8 and colour type in byte 9.
      result.width = static_cast<int>(be32(at + 8));
      result.height = static_cast<int>(be32(at + 12));
      result.bitDepth = static_cast<unsigned char>(data[8]);
      result.colorType = static_cast<unsigned char>(data[9]);
    }
    else if (type == "PLTE")
    {
      // Three bytes make one entry; the i + 2 bound drops an incomplete triple at the end instead
      // of reading past it.
      for (size_t i = 0; i + 2 < data.size(); i += 3)
        result.palette.push_back(png_color{static_cast<png_byte>(data[i]), static_cast<png_byte>(data[i + 1]),
                                           static_cast<png_byte>(data[i + 2])});
    }
    else if (type == "tRNS")
    {
      result.trns = data;
    }
    else if (type == "IEND")
    {
      result.ok = true;
    }
    // The length field counts only the data, so the 12 bytes of framing are added. An IHDR of 13
    // bytes at offset 8 puts the next chunk at 8 + 25 = 33.
    at += 12 + length;
  }
  return result;
}

// Reads a file with gdk-pixbuf, which decodes without our code: 0xAARRGGBB per pixel.
std::vector<uint32_t> ReadWithPixbuf(const std::string& path, int& width, int& height)
{
  // On failure the result is empty and width and height stay as the caller set them, so callers
  // check the size of the vector before indexing it with y * width + x.
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
  std::vector<uint32_t> pixels;
  if (pixbuf == nullptr)
  {
    g_clear_error(&error);
    return pixels;
  }
  width = gdk_pixbuf_get_width(pixbuf);
  height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* bytes = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
    {
      // Rows may be padded, so a row starts at y * stride bytes and not at y * width * channels.
      const guchar* p = bytes + y * stride + x * channels;
      // Three channels mean that the file has no alpha; such pixels count as opaque, which lets
      // callers compare whole words.
      const uint32_t alpha = channels == 4 ? p[3] : 255;
      pixels.push_back(alpha << 24 | p[0] << 16 | p[1] << 8 | p[2]);
    }
  // The pixels were copied out above, since dropping the last reference frees the pixbuf's buffer
  // along with it.
  g_object_unref(pixbuf);
  return pixels;
}

// A bitmap whose pixel (x, y) comes from a function of 0xAARRGGBB (alpha used when withAlpha).
Bitmap MakeBitmap(int width, int height, bool withAlpha, const std::function<uint32_t(int, int)>& pixel)
{
  // The constructor gives a bitmap without alpha, so Resize has to add the alpha plane before the
  // loop writes through m_alphaRows.
  Bitmap bitmap(width, height);
  bitmap.Resize(width, height, withAlpha);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
    {
      const uint32_t p = pixel(x, y);
      // The planes hold channel values on a scale of 0 to 255, not 0 to 1: 0x80 is stored as
      // 128.0.
      bitmap.m_redRows[y][x] = static_cast<float>((p >> 16) & 0xFF);
      bitmap.m_greenRows[y][x] = static_cast<float>((p >> 8) & 0xFF);
      bitmap.m_blueRows[y][x] = static_cast<float>(p & 0xFF);
      if (withAlpha)
        bitmap.m_alphaRows[y][x] = static_cast<float>(p >> 24);
    }
  return bitmap;
}

// Undoes MakeBitmap for whole values from 0 to 255. The casts cut off fractions, and a bitmap
// without an alpha plane reads as opaque.
uint32_t PixelOf(const Bitmap& bitmap, int x, int y)
{
  const uint32_t alpha = bitmap.HasAlpha() ? static_cast<uint32_t>(bitmap.m_alphaRows[y][x]) : 255;
  return alpha << 24 | static_cast<uint32_t>(bitmap.m_redRows[y][x]) << 16 |
         static_cast<uint32_t>(bitmap.m_greenRows[y][x]) << 8 | static_cast<uint32_t>(bitmap.m_blueRows[y][x]);
}

// Keeps the compression settings the same throughout, so that the tests differ only in the two
// palette switches. FailedTrialsNeverWin changes memLevel afterwards.
WriteOptions Options(bool usePalette, bool sortPalette)
{
  WriteOptions options;
  options.filter = 5;
  options.strategy = 0;
  options.tooFar = 4096;
  options.memLevel = 9;
  options.usePalette = usePalette;
  options.sortPalette = sortPalette;
  return options;
}

std::string TempFile(const std::string& name)
{
  return hc::test::TempDir() + "/" + name;
}

TEST(PNGBitmapTest, ResizeKeepsEmptiesAndSizesInSixtyFourBits)
{
  Bitmap bitmap(3, 2);
  EXPECT_FALSE(bitmap.HasAlpha());
  EXPECT_EQ(6u, bitmap.m_red.size());
  EXPECT_EQ(0.0f, bitmap.m_redRows[1][2]);
  // The marker in the last pixel shows that a Resize to the unchanged size keeps the contents
  // instead of clearing the planes.
  bitmap.m_redRows[1][2] = 7.0f;
  bitmap.Resize(3, 2, false);
  EXPECT_EQ(7.0f, bitmap.m_redRows[1][2]);
  bitmap.Resize(3, 2, true);
  EXPECT_TRUE(bitmap.HasAlpha());
  EXPECT_EQ(2u, bitmap.m_alphaRows.size());
  // Row pointers lead into one contiguous plane without padding: row 1 of a bitmap 3 wide starts 3
  // floats in.
  EXPECT_EQ(bitmap.m_alpha.data() + 3, bitmap.m_alphaRows[1]);
  bitmap.Resize(3, 2, false);
  EXPECT_FALSE(bitmap.HasAlpha());
  EXPECT_TRUE(bitmap.m_alpha.empty());
  // With a width of 0 the row tables must be empty too, rather than hold five pointers into planes
  // that have no elements.
  bitmap.Resize(0, 5, true);
  for (auto* rows : {&bitmap.m_redRows, &bitmap.m_greenRows, &bitmap.m_blueRows, &bitmap.m_alphaRows})
    EXPECT_TRUE(rows->empty());
  for (auto* plane : {&bitmap.m_red, &bitmap.m_green, &bitmap.m_blue, &bitmap.m_alpha})
    EXPECT_TRUE(plane->empty());
  // A 32-bit product would wrap to 1 and leave rows pointing far past their planes.
  EXPECT_THROW(bitmap.Resize(UINT_MAX, UINT_MAX, false), std::bad_alloc);
  // The failed Resize must not leave its huge width behind, or later loops would run over planes
  // that were never allocated.
  EXPECT_EQ(0u, bitmap.m_uWidth);
  // A negative size gives empty planes; taken as unsigned, -3 would be a width of about four
  // billion.
  Bitmap negative(-3, 4);
  EXPECT_TRUE(negative.m_red.empty());
}

// A file that cannot be opened gives 1, and one that opens but does not start as a PNG gives 2.
// The lenient flag does not soften the signature check, as short.bin shows.
TEST(PNGReadTest, SignatureAndMissingFiles)
{
  Bitmap bitmap(1, 1);
  EXPECT_EQ(1, UI::PNG::ReadFile(fixture::Path("no such file.png").c_str(), bitmap, false));
  EXPECT_EQ(2, UI::PNG::ReadFile(fixture::Path("not_png.bin").c_str(), bitmap, false));
  EXPECT_EQ(2, UI::PNG::ReadFile(fixture::Path("short.bin").c_str(), bitmap, true));
  const std::string notPng = fixture::Bytes("not_png.bin");
  EXPECT_EQ(2, UI::PNG::ReadMemory(notPng.data(), static_cast<int>(notPng.size()), bitmap));
  const std::string whole = fixture::Bytes("rgb8.png");
  // These are prefixes of a valid file, all shorter than the 8-byte signature, so only the length
  // can be the reason for the refusal.
  for (int length : {0, 1, 7})
    EXPECT_EQ(2, UI::PNG::ReadMemory(whole.data(), length, bitmap)) << length;
  EXPECT_EQ(2, UI::PNG::ReadMemory(nullptr, 100, bitmap));
}

TEST(PNGReadTest, EveryColourTypeFromFileAndMemory)
{
  using fixture::Alpha;
  using fixture::Grey;
  using fixture::Rgb;
  // Grey values are multiplied by 0x010101 to copy one byte into three channels: 0x42 becomes
  // 0x424242. In rgb_trns.png one colour, that of pixel (1, 1), is declared transparent, so each
  // pixel with that colour is expected with alpha 0 while it keeps its RGB.
  const struct
  {
    const char* name;
    int width, height;
    bool fileAlpha;
    std::function<uint32_t(int, int)> pixel; // as the file reader sees it
  } cases[] = {
    {"rgb8.png", 5, 4, false, [](int x, int y) { return 0xFF000000u | Rgb(x, y); }},
    {"rgba8.png", 5, 4, true, [](int x, int y) { return Alpha(x, y) << 24 | Rgb(x, y); }},
    {"grey8.png", 5, 4, false, [](int x, int y) { return 0xFF000000u | Grey(x, y) * 0x010101u; }},
    {"greyalpha8.png", 5, 4, true, [](int x, int y) { return Alpha(x, y) << 24 | Grey(x, y) * 0x010101u; }},
    {"grey1.png", 9, 3, false, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u; }},
    {"palette_trns.png", 7, 3, true,
     [](int x, int y) { return fixture::Palette(x, y).alpha << 24 | fixture::Palette(x, y).rgb; }},
    {"palette8.png", 7, 3, false, [](int x, int y) { return 0xFF000000u | fixture::Palette(x, y).rgb; }},
    {"rgb_trns.png", 5, 4, true, [](int x, int y) { return (Rgb(x, y) == Rgb(1, 1) ? 0u : 0xFF000000u) | Rgb(x, y); }},
    {"rgb16.png", 5, 4, false, [](int x, int y) { return 0xFF000000u | Rgb(x, y); }},
    {"rgba16.png", 5, 4, true, [](int x, int y) { return Alpha(x, y) << 24 | Rgb(x, y); }},
    {"grey16.png", 5, 4, false, [](int x, int y) { return 0xFF000000u | Grey(x, y) * 0x010101u; }},
    {"interlaced.png", 11, 9, false, [](int x, int y) { return 0xFF000000u | Rgb(x, y); }},
  };
  for (const auto& c : cases)
  {
    // Both bitmaps start as 1 x 1, so each read also has to resize its target to the image.
    Bitmap file(1, 1), memory(1, 1);
    ASSERT_EQ(0, UI::PNG::ReadFile(fixture::Path(c.name).c_str(), file, false)) << c.name;
    const std::string bytes = fixture::Bytes(c.name);
    ASSERT_EQ(0, UI::PNG::ReadMemory(bytes.data(), static_cast<int>(bytes.size()), memory)) << c.name;
    EXPECT_EQ(c.fileAlpha, file.HasAlpha()) << c.name;
    // The memory reader drops alpha even for images that have it, while the file reader keeps it.
    EXPECT_FALSE(memory.HasAlpha()) << c.name;
    ASSERT_EQ(static_cast<unsigned>(c.width), file.m_uWidth);
    ASSERT_EQ(static_cast<unsigned>(c.height), memory.m_uHeight);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
      {
        const uint32_t expected = c.pixel(x, y);
        ASSERT_EQ(c.fileAlpha ? expected : (expected | 0xFF000000u), PixelOf(file, x, y)) << c.name << " " << x << "," << y;
        // Alpha is forced to 255, but the colour must match exactly: dropping alpha neither blends
        // nor blanks the RGB, not even under fully clear pixels.
        ASSERT_EQ(expected | 0xFF000000u, PixelOf(memory, x, y)) << c.name << " " << x << "," << y;
      }
  }
}

TEST(PNGReadTest, BrokenFilesAndTheLenientRead)
{
  for (const char* name : {"truncated.png", "truncated_tall.png", "bad_crc.png", "corrupt_zlib.png", "huge_header.png"})
  {
    Bitmap bitmap(1, 1);
    // Without the lenient flag a defect in the header, in a checksum or in the compressed data
    // gives the same code 2, from a file and from memory alike.
    EXPECT_EQ(2, UI::PNG::ReadFile(fixture::Path(name).c_str(), bitmap, false)) << name;
    const std::string bytes = fixture::Bytes(name);
    EXPECT_EQ(2, UI::PNG::ReadMemory(bytes.data(), static_cast<int>(bytes.size()), bitmap)) << name;
  }
  // Lenient: the rows that arrived are kept, the rest read as 0.
  Bitmap bitmap(1, 1);
  ASSERT_EQ(0, UI::PNG::ReadFile(fixture::Path("truncated_tall.png").c_str(), bitmap, true));
  ASSERT_EQ(8u, bitmap.m_uWidth);
  ASSERT_EQ(64u, bitmap.m_uHeight);
  int complete = 0;
  // Counts the leading rows that arrived whole, judging each by its last pixel, x = 7 of a width
  // of 8.
  while (complete < 64 && PixelOf(bitmap, 7, complete) == (0xFF000000u | fixture::Rgb(7, complete)))
    ++complete;
  // More than 10 rows shows that the decoded part was kept; fewer than 64 shows that the fixture
  // really is cut short.
  EXPECT_GT(complete, 10);
  EXPECT_LT(complete, 64);
  // Starts one row late because row number complete may have arrived in part. The rows after it
  // are 0 in the planes, and PixelOf adds the opaque alpha.
  for (int y = complete + 1; y < 64; ++y)
    ASSERT_EQ(0xFF000000u, PixelOf(bitmap, 3, y)) << y;
  // A header that cannot be had is not lenient material.
  EXPECT_EQ(2, UI::PNG::ReadFile(fixture::Path("huge_header.png").c_str(), bitmap, true));
  EXPECT_EQ(2, UI::PNG::ReadFile(fixture::Path("short.bin").c_str(), bitmap, true));
}

// The palette gets the smallest bit depth that can index its colours: 2 fit in 1 bit, 3 need 2, 5
// need 4 and 17 need 8. With 257 colours no palette is possible, and the file becomes 8-bit RGB,
// colour type 2.
TEST(PNGWriteTest, PaletteChoices)
{
  const struct
  {
    int colors;
    int colorType, bitDepth;
  } cases[] = {{1, 3, 1}, {2, 3, 1}, {3, 3, 2}, {4, 3, 2}, {5, 3, 4}, {16, 3, 4}, {17, 3, 8}, {256, 3, 8}, {257, 2, 8}};
  for (const auto& c : cases)
  {
    const int width = 40;
    // Rounds up to whole rows and adds one, so that each colour occurs: 257 colours give 296 / 40
    // = 7, plus 1 is 8 rows or 320 pixels.
    const int height = (c.colors + width - 1) / width + 1;
    auto pixel = [&](int x, int y) {
      const uint32_t n = static_cast<uint32_t>((y * width + x) % c.colors);
      // Gives each n its own colour. As 97 is odd, n * 97 % 256 takes 256 different values for n
      // from 0 to 255; n = 256 has the red and blue of n = 0 but a green of 1.
      return 0xFF000000u | (n * 97 % 256) << 16 | (n / 256) << 8 | (n * 31 % 256);
    };
    Bitmap bitmap = MakeBitmap(width, height, false, pixel);
    const std::string path = TempFile("palette.png");
    ASSERT_EQ(0, UI::PNG::WriteFile(path.c_str(), bitmap, false, false, nullptr, nullptr, Options(true, true)));
    const PngChunks chunks = ReadChunks(path);
    ASSERT_TRUE(chunks.ok);
    EXPECT_EQ(c.colorType, chunks.colorType) << c.colors << " colours";
    EXPECT_EQ(c.bitDepth, chunks.bitDepth) << c.colors << " colours";
    EXPECT_TRUE(chunks.trns.empty());
    int w = 0, h = 0;
    const std::vector<uint32_t> read = ReadWithPixbuf(path, w, h);
    ASSERT_EQ(static_cast<size_t>(width * height), read.size());
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(pixel(x, y), read[y * width + x]) << c.colors << " " << x << "," << y;
  }
}

TEST(PNGWriteTest, TransparentEntryAndSorting)
{
  // Black is taken, so the transparent entry is (1, 0, 0); clear pixels first take the first visible colour.
  auto pixel = [](int x, int y) -> uint32_t {
    if ((x + y) % 3 == 0)
      return 0x00ABCDEFu;
    const uint32_t colors[4] = {0xFFFFFFFFu, 0xFF000000u, 0xFF808080u, 0xFFFF0000u};
    return colors[(x * 7 + y) % 4];
  };
  for (bool sort : {true, false})
  {
    // Built anew in each pass, because WriteFile changes the colours of the clear pixels in the
    // bitmap it is given.
    Bitmap bitmap = MakeBitmap(9, 5, true, pixel);
    const std::string path = TempFile("transparent.png");
    ASSERT_EQ(0, UI::PNG::WriteFile(path.c_str(), bitmap, false, false, nullptr, nullptr, Options(true, sort)));
    const PngChunks chunks = ReadChunks(path);
    ASSERT_EQ(3, chunks.colorType);
    // One byte is enough: the transparent entry is number 0, and palette entries beyond the end of
    // tRNS count as opaque.
    ASSERT_EQ(std::string(1, '\0'), chunks.trns);
    // The four visible colours and the transparent entry.
    ASSERT_EQ(5u, chunks.palette.size());
    EXPECT_EQ(1, chunks.palette[0].red);
    EXPECT_EQ(0, chunks.palette[0].green);
    if (sort)
    {
      // Starts at 2 because entry 0 is the transparent one, which stays in front and takes no part
      // in the sorting. Asking whether the later entry comes before the earlier one lets equal
      // luminances pass.
      for (size_t i = 2; i < chunks.palette.size(); ++i)
        EXPECT_FALSE(UI::PNG::CompareLuminance(chunks.palette[i], chunks.palette[i - 1])) << i;
      // In luminance order black comes right after the transparent entry and white is last.
      EXPECT_EQ(0, chunks.palette[1].red);
      EXPECT_EQ(255, chunks.palette[4].blue);
    }
    else
    {
      // First appearance: (0, 0) is clear, (1, 0) is colour 7 mod 4 = 3, red.
      EXPECT_EQ(0xFF, chunks.palette[1].red);
      EXPECT_EQ(0x00, chunks.palette[1].blue);
    }
    int w = 0, h = 0;
    const std::vector<uint32_t> read = ReadWithPixbuf(path, w, h);
    ASSERT_EQ(45u, read.size());
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 9; ++x)
      {
        const uint32_t expected = pixel(x, y);
        // For clear pixels only the alpha can be compared: 0xABCDEF is not in the palette, and
        // they read back with the colour of entry 0.
        if (expected >> 24 == 0)
          ASSERT_EQ(0u, read[y * 9 + x] >> 24);
        else
          ASSERT_EQ(expected, read[y * 9 + x]);
      }
    // The clear pixels of the bitmap's planes took the first visible colour (red at (1, 0)).
    EXPECT_EQ(255.0f, bitmap.m_redRows[0][0]);
    EXPECT_EQ(0.0f, bitmap.m_blueRows[0][0]);
  }
}

// One pixel with alpha 0x80 is enough to rule out the palette, although Options asks for one and
// there are only three different pixel values. The file must then be RGBA, colour type 6.
TEST(PNGWriteTest, TranslucentAlphaNeverGivesAPalette)
{
  Bitmap bitmap = MakeBitmap(4, 2, true, [](int x, int y) { return x == 1 && y == 1 ? 0x80FF0000u : (x ? 0xFF00FF00u : 0u); });
  const std::string path = TempFile("rgba.png");
  ASSERT_EQ(0, UI::PNG::WriteFile(path.c_str(), bitmap, false, false, nullptr, nullptr, Options(true, true)));
  EXPECT_EQ(6, ReadChunks(path).colorType);
  Bitmap back(1, 1);
  ASSERT_EQ(0, UI::PNG::ReadFile(path.c_str(), back, false));
  EXPECT_EQ(0x80FF0000u, PixelOf(back, 1, 1));
  EXPECT_EQ(0xFF00FF00u, PixelOf(back, 2, 0));
  // An alpha plane that is opaque everywhere needs no alpha.
  Bitmap opaque = MakeBitmap(4, 2, true, [](int x, int) { return 0xFF000000u | x * 0x102030u; });
  ASSERT_EQ(0, UI::PNG::WriteFile(path.c_str(), opaque, false, false, nullptr, nullptr, Options(false, true)));
  EXPECT_EQ(2, ReadChunks(path).colorType);
}

TEST(PNGWriteTest, RoundTripsRoundAndClamp)
{
  Bitmap bitmap(23, 11);
  bitmap.Resize(23, 11, true);
  uint32_t state = 9;
  // The seed is fixed and the unsigned arithmetic wraps, so each run tests the same values.
  auto next = [&state]() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8 & 0xFFFF) / 200.0f - 30.0f; // -30 to 297.7, fractions included
  };
  for (auto* plane : {&bitmap.m_red, &bitmap.m_green, &bitmap.m_blue, &bitmap.m_alpha})
    for (float& v : *plane)
      v = next();
  const std::string path = TempFile("roundtrip.png");
  // With the palette off and varied alpha, the samples go out as RGBA, and back can be compared
  // plane by plane.
  ASSERT_EQ(0, UI::PNG::WriteFile(path.c_str(), bitmap, false, false, nullptr, nullptr, Options(false, false)));
  Bitmap back(1, 1);
  ASSERT_EQ(0, UI::PNG::ReadFile(path.c_str(), back, false));
  ASSERT_TRUE(back.HasAlpha());
  // Expected sample: round to the nearest whole number, ties to even in the default rounding mode,
  // then clamp. So 2.5 gives 2, -30 gives 0 and 297.6 gives 255.
  auto expect8 = [](float v) { return std::min(255.0f, std::max(0.0f, std::nearbyintf(v))); };
  for (size_t i = 0; i < bitmap.m_red.size(); ++i)
  {
    ASSERT_EQ(expect8(bitmap.m_red[i]), back.m_red[i]) << i;
    ASSERT_EQ(expect8(bitmap.m_alpha[i]), back.m_alpha[i]) << i;
  }
}

// Reads the 16-bit samples of a file with libpng directly.
std::vector<unsigned> Read16(const std::string& path, int& colorType, int& bitDepth)
{
  std::vector<unsigned> samples;
  FILE* file = std::fopen(path.c_str(), "rb");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // The default libpng error handler jumps back here with a nonzero value, which skips the reading
  // and goes on to the cleanup; the samples are then empty.
  if (setjmp(png_jmpbuf(png)) == 0)
  {
    png_init_io(png, file);
    // The identity transform leaves the samples as stored, so the 16-bit values are not reduced or
    // converted on the way.
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    colorType = png_get_color_type(png, info);
    bitDepth = png_get_bit_depth(png, info);
    png_bytepp rows = png_get_rows(png, info);
    // PNG stores the high byte of a 16-bit sample first. The rows belong to the info struct, so
    // they are copied before it is destroyed below.
    for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y)
      for (png_size_t i = 0; i + 1 < png_get_rowbytes(png, info); i += 2)
        samples.push_back(rows[y][i] << 8 | rows[y][i + 1]);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return samples;
}

TEST(PNGWriteTest, SixteenBitSamplesAreTheValueTimes256)
{
  Bitmap bitmap(4, 1);
  bitmap.Resize(4, 1, true);
  // Times 256 these are 65280, 384, a negative that clamps to 0, and 76800 that clamps to 65535.
  // So 255.0 does not become the largest 16-bit sample.
  const float values[4] = {255.0f, 1.5f, -2.0f, 300.0f};
  for (int x = 0; x < 4; ++x)
  {
    bitmap.m_red[x] = values[x];
    bitmap.m_green[x] = 0.001953125f * (x + 1); // x 256: 0.5, 1, 1.5, 2 (ties go to even)
    bitmap.m_blue[x] = 100.0f;
    // Alpha is 0 everywhere, yet the colours must survive: a 16-bit file has no alpha and its
    // clear pixels are not recoloured.
    bitmap.m_alpha[x] = 0.0f;
  }
  const std::string path = TempFile("sixteen.png");
  // The palette options are on but have no effect here, since the file comes out as 16-bit RGB.
  ASSERT_EQ(0, UI::PNG::WriteFile(path.c_str(), bitmap, true, false, nullptr, nullptr, Options(true, true)));
  int colorType = -1, bitDepth = 0;
  const std::vector<unsigned> samples = Read16(path, colorType, bitDepth);
  EXPECT_EQ(PNG_COLOR_TYPE_RGB, colorType) << "alpha is dropped";
  EXPECT_EQ(16, bitDepth);
  ASSERT_EQ(12u, samples.size());
  // Red, green, blue for each pixel. The greens 0.5, 1, 1.5 and 2 round to 0, 1, 2 and 2, and blue
  // is 100 x 256 = 25600.
  EXPECT_EQ((std::vector<unsigned>{65280, 0, 25600, 384, 1, 25600, 0, 2, 25600, 65535, 2, 25600}), samples);
}

TEST(PNGWriteTest, FilesThatCannotBeCreated)
{
  Bitmap bitmap = MakeBitmap(2, 2, false, [](int, int) { return 0xFF000000u; });
  // The folder does not exist, so creating the file fails, with the optimiser and without it.
  const std::string path = hc::test::TempDir() + "/no such folder/out.png";
  EXPECT_EQ(1, UI::PNG::WriteFile(path.c_str(), bitmap, false, false, nullptr, nullptr, Options(true, true)));
  EXPECT_EQ(1, UI::PNG::WriteFile(path.c_str(), bitmap, false, true, nullptr, nullptr, Options(true, true)));
}

// Progress callback that notes each percentage and can cancel at a chosen report. With cancelAt at
// -1 no index matches and the write runs to its end.
struct ProgressLog
{
  std::vector<float> values;
  int cancelAt = -1;
  static bool Record(float percent, void* data)
  {
    ProgressLog* log = static_cast<ProgressLog*>(data);
    log->values.push_back(percent);
    // Returning true means carry on. The size after the push, less one, is the index of this
    // report, so cancelAt = 0 stops at the first.
    return static_cast<int>(log->values.size()) - 1 != log->cancelAt;
  }
};

TEST(PNGOptimiserTest, ProgressRunsThroughItsStepsAndNeverReaches100)
{
  Bitmap bitmap = MakeBitmap(30, 20, false, [](int x, int y) { return 0xFF000000u | ((x / 5 + y / 4) % 3) * 0x405060u; });
  const std::string path = TempFile("optimised.png");
  ProgressLog log;
  ASSERT_EQ(0, UI::PNG::WriteFile(path.c_str(), bitmap, false, true, &ProgressLog::Record, &log, Options(false, true)));
  // 38 reports are expected: 0 to 17, then 18 to 35, then 35 twice more. The highest is 35 x 100 /
  // 37, about 94.6 percent.
  std::vector<int> steps;
  for (int n = 0; n <= 17; ++n)
    steps.push_back(n);
  for (int n : {18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 35, 35})
    steps.push_back(n);
  ASSERT_EQ(steps.size(), log.values.size());
  for (size_t i = 0; i < steps.size(); ++i)
    EXPECT_FLOAT_EQ(steps[i] * 100.0f / 37.0f, log.values[i]) << i;
  EXPECT_LT(*std::max_element(log.values.begin(), log.values.end()), 100.0f);
  // The caller asked for no palette, but from the third step on the palette is on (the trial without
  // it was not smaller), so the file is a palette image.
  const PngChunks chunks = ReadChunks(path);
  EXPECT_EQ(3, chunks.colorType);
  int w = 0, h = 0;
  const std::vector<uint32_t> read = ReadWithPixbuf(path, w, h);
  ASSERT_EQ(600u, read.size());
  // Index 599 is the last pixel, (29, 19): 29 / 5 = 5 and 19 / 4 = 4 add up to 9, which is 0
  // modulo 3, so black is expected.
  EXPECT_EQ(0xFF000000u | ((29 / 5 + 19 / 4) % 3) * 0x405060u, read[599]);
}

TEST(PNGOptimiserTest, CancelLeavesWithThree)
{
  Bitmap bitmap = MakeBitmap(8, 8, false, [](int x, int y) { return 0xFF000000u | (x * 30) << 8 | y * 30; });
  const std::string path = TempFile("cancelled.png");
  ProgressLog first;
  first.cancelAt = 0;
  EXPECT_EQ(3, UI::PNG::WriteFile(path.c_str(), bitmap, false, true, &ProgressLog::Record, &first, Options(true, true)));
  EXPECT_EQ(1u, first.values.size());
  EXPECT_EQ(std::string(), hc::test::ReadFileBytes(path)) << "created empty";
  // Different points of the run, up to 37, the index of the last of the 38 reports; even there a
  // cancel must give 3 and not success.
  for (int at : {18, 19, 25, 37})
  {
    ProgressLog later;
    later.cancelAt = at;
    EXPECT_EQ(3, UI::PNG::WriteFile(path.c_str(), bitmap, false, true, &ProgressLog::Record, &later, Options(true, true)))
      << at;
    // No report may follow the one that returned false.
    EXPECT_EQ(static_cast<size_t>(at + 1), later.values.size());
  }
  // Without a callback the optimiser simply runs.
  EXPECT_EQ(0, UI::PNG::WriteFile(path.c_str(), bitmap, false, true, nullptr, nullptr, Options(true, true)));
  Bitmap back(1, 1);
  ASSERT_EQ(0, UI::PNG::ReadFile(path.c_str(), back, false));
  EXPECT_EQ(0xFF000000u | (7 * 30) << 8 | 5 * 30, PixelOf(back, 7, 5));
}

// A trial that fails must not win with the scrap of a file it left: with an invalid memory level from
// the caller every early trial fails, the level trials succeed, and the final write uses their level.
TEST(PNGOptimiserTest, FailedTrialsNeverWin)
{
  Bitmap bitmap = MakeBitmap(16, 16, false, [](int x, int y) { return 0xFF000000u | (x * 16) << 16 | y * 16; });
  const std::string path = TempFile("failing trials.png");
  WriteOptions options = Options(false, false);
  options.memLevel = 0;
  // The plain write shows that this memory level really is refused (zlib accepts 1 to 9), so the
  // success of the optimiser below cannot come from the caller's own settings.
  EXPECT_EQ(2, UI::PNG::WriteFile(path.c_str(), bitmap, false, false, nullptr, nullptr, options));
  ASSERT_EQ(0, UI::PNG::WriteFile(path.c_str(), bitmap, false, true, nullptr, nullptr, options));
  Bitmap back(1, 1);
  ASSERT_EQ(0, UI::PNG::ReadFile(path.c_str(), back, false));
  EXPECT_EQ(0xFF000000u | (15 * 16) << 16 | 3 * 16, PixelOf(back, 15, 3));
}

} // namespace
