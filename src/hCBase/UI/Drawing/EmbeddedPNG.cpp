/*
 * Turns PNG data from the resource container into 32-bit images and shares them through a cache of
 * weak pointers. LoadEmbeddedPNG tries the cache first, then fetches the bytes and hands them to
 * DecodePNG. There DecodePNGRows runs libpng over the memory block, ConvertRow packs each row into
 * words, the libpng structures are destroyed and the brightness curve is applied last. A libpng
 * error jumps from QuietError to the setjmp in DecodePNGRows and comes out as a plain false, which
 * DecodePNG turns into a null image.
 */
#include "UI/Drawing/EmbeddedPNG.h"

#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/EmbeddedPNGRows.h"
#include "Util/ResourceManager.h"

#include <boost/weak_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace UI {

namespace {

// The ends of the scale that MakeBrightnessTable maps to exponents 1.4 and 0.6. Values outside
// them are not clamped here.
const float kBrightnessLow = -100.0f;
const float kBrightnessHigh = 100.0f;

// The map key is the name alone, so one name holds one brightness at a time. The weak pointer is
// why a found entry may no longer have an image.
struct CacheEntry
{
  boost::weak_ptr<DIBits> m_pImage;
  float m_fBrightness = 0.0f;
};

std::map<String, CacheEntry>& Cache()
{
  static std::map<String, CacheEntry> cache;
  return cache;
}

// The read position in the PNG bytes, which it does not own. m_uConsumed never exceeds m_uLength;
// pngReadFunction relies on that when it subtracts them.
struct ReaderState
{
  const char* m_pData;
  png_size_t m_uLength;
  png_size_t m_uConsumed;
};

// Deflate cannot expand data by more than 1032 to 1, so a header that claims more filtered bytes than
// the data could hold is refused before anything is allocated for it.
bool HeaderFitsData(png_structp png, png_infop info, int length)
{
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // Both sizes must fit an int, because DecodePNG casts them to int for the image.
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
    return false;
  const unsigned long long bitsPerPixel =
    static_cast<unsigned long long>(png_get_channels(png, info)) * png_get_bit_depth(png, info);
  // Bits are rounded up to whole bytes, plus the filter byte that PNG puts before each row: 10
  // pixels of 1 bit take 2 + 1 = 3 bytes.
  const unsigned long long rowBytes = (width * bitsPerPixel + 7) / 8 + 1;
  const unsigned long long filtered = rowBytes * height;
  // The added 1 makes up for the division rounding down. With 100 bytes of data the quotient may
  // reach 101, so up to 105263 filtered bytes pass.
  return filtered / 1032 <= static_cast<unsigned long long>(length) + 1;
}

// libpng's own error path without its message on the standard error: there is no log.
void QuietError(png_structp png, png_const_charp)
{
  png_longjmp(png, 1);
}

// One row of 8-bit samples after the expansions into pixel words; true when some alpha is below 255.
bool ConvertRow(int colorType, const png_byte* in, uint32* out, int width)
{
  // The AND of all alphas stays 0xFF only if every one is 0xFF, so one test after the loop finds
  // any translucent pixel. Types without alpha never touch it and report opaque.
  uint32 alphaAnd = 0xFF;
  switch (colorType)
  {
  case PNG_COLOR_TYPE_RGB:
    for (int x = 0; x < width; ++x, in += 3)
      out[x] = 0xFF000000u | static_cast<uint32>(in[0]) << 16 | static_cast<uint32>(in[1]) << 8 | in[2];
    break;
  case PNG_COLOR_TYPE_RGB_ALPHA:
    for (int x = 0; x < width; ++x, in += 4)
    {
      out[x] = static_cast<uint32>(in[3]) << 24 | static_cast<uint32>(in[0]) << 16 | static_cast<uint32>(in[1]) << 8 | in[2];
      alphaAnd &= in[3];
    }
    break;
  case PNG_COLOR_TYPE_GRAY_ALPHA:
    for (int x = 0; x < width; ++x, in += 2)
    {
      // Multiplying by 0x010101 repeats the grey byte in all three colours: 0x80 becomes 0x808080.
      out[x] = static_cast<uint32>(in[1]) << 24 | in[0] * 0x010101u;
      alphaAnd &= in[1];
    }
    break;
  case PNG_COLOR_TYPE_GRAY:
    for (int x = 0; x < width; ++x)
      out[x] = 0xFF000000u | in[x] * 0x010101u;
    break;
  default:
    std::fill_n(out, width, 0xFF000000u);
    break;
  }
  return alphaAnd != 0xFF;
}

} // namespace

void pngReadFunction(png_structp png, png_bytep destination, png_size_t count)
{
  ReaderState* state = static_cast<ReaderState*>(png_get_io_ptr(png));
  // Comparing with the bytes left, rather than adding count to the position, cannot overflow.
  // png_error does not return, so the copy below runs only when enough data remains.
  if (count > state->m_uLength - state->m_uConsumed)
    png_error(png, "pngReadFunction: Too many bytes requested");
  std::memcpy(destination, state->m_pData + state->m_uConsumed, count);
  state->m_uConsumed += count;
}

void PNGWarning(png_structp, png_const_charp message)
{
  String text("libpng warning: ");
  text += message;
  (void)text;
}

// On success the caller owns png and info and must destroy them; that frees the rows too, so they
// must be used before. On failure all three are null and nothing is left to release.
bool DecodePNGRows(int length, const char* data, png_structp& png, png_infop& info, png_bytepp& rows)
{
  png = nullptr;
  info = nullptr;
  rows = nullptr;
  if (data == nullptr || length <= 0)
    return false;
  png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &QuietError, &PNGWarning);
  if (png == nullptr)
    return false;
  // These expansions turn palette, low-depth grey, tRNS and 16-bit input into 8-bit samples, so
  // that ConvertRow needs only four colour types.
  png_set_palette_to_rgb(png);
  png_set_expand_gray_1_2_4_to_8(png);
  png_set_tRNS_to_alpha(png);
  png_set_strip_16(png);
  info = png_create_info_struct(png);
  if (info == nullptr)
  {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // Nothing with a destructor lives in this function: libpng's errors jump back here.
  ReaderState state{data, static_cast<png_size_t>(length), 0};
  if (setjmp(png_jmpbuf(png)))
  {
    png_destroy_read_struct(&png, &info, nullptr);
    rows = nullptr;
    return false;
  }
  png_set_read_fn(png, &state, &pngReadFunction);
  png_read_info(png, info);
  // This must precede png_read_update_info, while info still describes the samples as stored in
  // the file.
  if (!HeaderFitsData(png, info, length))
    png_error(png, "image larger than its data");
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // The row size is valid only after the update: a palette image 10 pixels wide, 8 bits each and
  // without tRNS, has 10 bytes a row in the file but 30 once expanded to RGB.
  const png_size_t rowBytes = png_get_rowbytes(png, info);
  // The rows belong to the info structure, so destroying it frees them (also after an error).
  png_bytepp table = static_cast<png_bytepp>(png_calloc(png, static_cast<png_alloc_size_t>(height) * sizeof(png_bytep)));
  png_set_rows(png, info, table);
  png_data_freer(png, info, PNG_DESTROY_WILL_FREE_DATA, PNG_FREE_ROWS);
  // png_malloc reports failure through png_error and so jumps to the cleanup above. The table was
  // zeroed, so rows not yet allocated are null and freeing them does nothing.
  for (png_uint_32 y = 0; y < height; ++y)
    table[y] = static_cast<png_bytep>(png_malloc(png, rowBytes));
  png_read_image(png, table);
  // Reading on to the end chunk means that data cut off after the last row still fails as a whole.
  png_read_end(png, info);
  rows = png_get_rows(png, info);
  if (rows == nullptr)
  {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  return true;
}

boost::shared_ptr<DIBits> DecodePNG(int length, const char* data, float brightness)
{
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_bytepp rows = nullptr;
  if (!DecodePNGRows(length, data, png, info, rows))
  {
    const String message = String("Can't decode PNG (%1 bytes)").Arg(length);
    (void)message;
    return boost::shared_ptr<DIBits>();
  }
  const int width = static_cast<int>(png_get_image_width(png, info));
  const int height = static_cast<int>(png_get_image_height(png, info));
  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  boost::shared_ptr<DIBits> image;
  try
  {
    // Every pixel is written below when the samples are 8-bit, which the expansions guarantee; any
    // other depth leaves the image opaque black.
    image = bitDepth == 8 ? DIBits::Create(Size(width, height)) : DIBits::Create(Size(width, height), 0xFF000000u);
  }
  catch (...)
  {
    // The image allocation can throw while libpng still holds its memory, so that is released
    // before the exception goes on.
    png_destroy_read_struct(&png, &info, nullptr);
    throw;
  }
  bool transparent = false;
  if (bitDepth == 8)
  {
    for (int y = 0; y < height; ++y)
    {
      uint32* out = image->GetPixels() + static_cast<size_t>(y) * image->m_nStride;
      // ConvertRow stands on the left of the || so that it runs for every row; the other way
      // round, conversion would stop after the first translucent row.
      transparent = ConvertRow(colorType, rows[y], out, width) || transparent;
    }
  }
  image->m_bHasTransparency = transparent;
  png_destroy_read_struct(&png, &info, nullptr);

  if (brightness != 0.0f)
  {
    uint8 table[256];
    MakeBrightnessTable(brightness, table);
    uint32* pixels = image->GetPixels();
    // Walking the block as one run is right because Create makes the stride equal to the width.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i)
    {
      const uint32 p = pixels[i];
      pixels[i] = (p & 0xFF000000u) | (static_cast<uint32>(table[(p >> 16) & 0xFF]) << 16) |
                  (static_cast<uint32>(table[(p >> 8) & 0xFF]) << 8) | table[p & 0xFF];
    }
  }
  return image;
}

void MakeBrightnessTable(float brightness, uint8 table[256])
{
  // Brightness -100 gives exponent 1.4, 0 gives 1.0 and 100 gives 0.6. Level 128 then becomes 97,
  // 128 or 169, while 0 and 255 stay put.
  const float m = kBrightnessHigh != kBrightnessLow
                    ? (brightness - kBrightnessLow) / (kBrightnessHigh - kBrightnessLow) * 0.8f
                    : 0.0f;
  const float exponent = 1.4f - m;
  for (int i = 0; i < 256; ++i)
  {
    const float v = std::pow(static_cast<float>(i) / 255.0f, exponent) * 255.0f;
    const float rounded = v >= 0.0f ? v + 0.5f : v - 0.5f;
    // Curves far outside the range can leave the byte range; they saturate instead of wrapping.
    const float clamped = std::isnan(rounded) ? 0.0f : std::min(255.0f, std::max(0.0f, std::trunc(rounded)));
    table[i] = static_cast<uint8>(clamped);
  }
}

boost::shared_ptr<DIBits> LoadEmbeddedPNG(const String& name, bool reportMissing, float brightness)
{
  std::map<String, CacheEntry>& cache = Cache();
  auto found = cache.find(name);
  if (found != cache.end() && found->second.m_fBrightness == brightness)
  {
    if (boost::shared_ptr<DIBits> image = found->second.m_pImage.lock())
      return image;
    // The image has expired or was made with another brightness. Holders of the old image keep it,
    // but later calls no longer find it, so alternating two brightness values for one name decodes
    // each time.
    cache.erase(found);
  }
  const char* data = nullptr;
  uint32_t size = 0;
  Util::ResourceManager::Instance().Get(name, data, size);
  if (data == nullptr)
  {
    if (reportMissing)
    {
      const String message = String("Can't find embedded file %1").Arg(name);
      (void)message;
    }
    return boost::shared_ptr<DIBits>();
  }
  const int length = size > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(size);
  boost::shared_ptr<DIBits> image = DecodePNG(length, data, brightness);
  // A failed decode is entered too, with a null pointer; the next call cannot lock it and decodes
  // again.
  CacheEntry& entry = cache[name];
  entry.m_pImage = image;
  entry.m_fBrightness = brightness;
  return image;
}

void CacheEmbeddedPNG(const String& name, const boost::shared_ptr<DIBits>& image, float brightness)
{
  std::map<String, CacheEntry>& cache = Cache();
  // An entry whose image has expired still counts and is left alone. As the cache holds only a
  // weak pointer, the caller must keep the image for it to be found later.
  if (cache.find(name) != cache.end())
    return;
  CacheEntry& entry = cache[name];
  entry.m_pImage = image;
  entry.m_fBrightness = brightness;
}

} // namespace UI
