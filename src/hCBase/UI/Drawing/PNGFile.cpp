/*
 * Reads a PNG from a file or from memory through libpng into the float planes of a Bitmap. Both
 * readers check the 8 signature bytes themselves, compare the header with the input size, set
 * transforms that give 8-bit samples, let RowReader collect the rows and then spread the bytes
 * over the channels. A libpng error arrives as an int thrown by ThrowPngError and is caught in the
 * reader. The result is 0 for success, 1 when the file does not open and 2 when its content cannot
 * be used.
 */
#include "UI/Drawing/PNGFile.h"

#include "Util/NamedFile.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace UI {
namespace PNG {

namespace {

struct MemoryReader
{
  const char* m_pData;
  png_size_t m_uLength;
  png_size_t m_uConsumed;
};

// The largest picture file ReadFile takes: a bitmap it describes is bounded by its data too, and the
// skins and pictures this program shows are far smaller.
const unsigned long long kMostFileBytes = 64ull * 1024 * 1024;

// A file being read, and how many of its bytes may still be read.
struct FileReader
{
  Util::NamedFile* m_pFile;
  unsigned long long m_uLeft;
};

void ReadFileCallback(png_structp png, png_bytep destination, png_size_t count)
{
  // The budget is tested before Read is called. png_error does not return, so the subtraction
  // below cannot go under zero.
  FileReader* reader = static_cast<FileReader*>(png_get_io_ptr(png));
  if (count > reader->m_uLeft || !reader->m_pFile->Read(destination, count))
    png_error(png, "read past the end of the file");
  reader->m_uLeft -= count;
}

// Without a callback of its own libpng would print warnings to stderr.
void IgnoreWarning(png_structp, png_const_charp)
{
}

// Deflate cannot expand data by more than 1032 to 1: a header that claims more filtered bytes than
// the input could hold is an error before any row is allocated.
void CheckHeaderAgainstInput(png_structp png, png_infop info, unsigned long long inputBytes)
{
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const unsigned long long bitsPerPixel =
    static_cast<unsigned long long>(png_get_channels(png, info)) * png_get_bit_depth(png, info);
  // Each row is its pixel bits rounded up to bytes plus one filter byte: 100 x 50 RGB at 8 bits
  // makes 301 bytes a row and 15050 in all. 15050 / 1032 is 14, so an input of fewer than 13 bytes
  // is refused.
  const unsigned long long filtered = ((width * bitsPerPixel + 7) / 8 + 1) * height;
  if (filtered / 1032 > inputBytes + 1)
    png_error(png, "image larger than its data");
}

// The rows of an image being read, and how many of them hold finished pixels.
struct RowReader
{
  std::vector<std::vector<png_byte>> m_rows;
  png_uint_32 m_uRowsDone = 0;
  bool m_bHeaderReady = false;
  png_uint_32 m_uWidth = 0;
  png_uint_32 m_uHeight = 0;
  int m_nColorType = 0;
  int m_nChannels = 0;

  // Reads after the transforms are set; throws (through ThrowPngError) on a libpng error.
  void Read(png_structp png, png_infop info, png_infop endInfo)
  {
    // Has to come before png_read_update_info, so that info describes the rows as they will be
    // delivered. It returns 7 for an interlaced image and 1 otherwise.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    m_uWidth = png_get_image_width(png, info);
    m_uHeight = png_get_image_height(png, info);
    m_nColorType = png_get_color_type(png, info);
    m_nChannels = png_get_channels(png, info);
    const png_size_t rowBytes = png_get_rowbytes(png, info);
    // Set once the fields above are final. If an error follows, a lenient ReadFile can still size
    // the bitmap from them.
    m_bHeaderReady = true;
    m_rows.assign(m_uHeight, std::vector<png_byte>(rowBytes, 0));
    for (int pass = 0; pass < passes; ++pass)
    {
      for (png_uint_32 y = 0; y < m_uHeight; ++y)
      {
        png_read_row(png, m_rows[y].data(), nullptr);
        // Interlaced passes fill in the same row buffers bit by bit, so a row is finished only in
        // the last pass. An interlaced image that breaks off earlier has no finished row.
        if (pass == passes - 1)
          m_uRowsDone = y + 1;
      }
    }
    png_read_end(png, endInfo);
  }
};

void ClearRow(Bitmap& out, unsigned int y)
{
  // An image without alpha has no alpha rows, which the test skips. With alpha, a cleared row is
  // fully transparent.
  for (std::vector<float*>* rows : {&out.m_redRows, &out.m_greenRows, &out.m_blueRows, &out.m_alphaRows})
    if (!rows->empty())
      std::memset((*rows)[y], 0, sizeof(float) * out.m_uWidth);
}

} // namespace

// libpng's error callback must not return. The int unwinds through libpng's own frames to the
// catch (int) of the reader.
void ThrowPngError(png_structp, png_const_charp)
{
  throw 1;
}

void ReadMemoryCallback(png_structp png, png_bytep destination, png_size_t count)
{
  MemoryReader* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  // Written as a subtraction because m_uConsumed + count could wrap. m_uConsumed never passes
  // m_uLength, so the difference is valid.
  if (count > reader->m_uLength - reader->m_uConsumed)
    png_error(png, "read past the end of the data");
  std::memcpy(destination, reader->m_pData + reader->m_uConsumed, count);
  reader->m_uConsumed += count;
}

bool CompareLuminance(const png_color& a, const png_color& b)
{
  // Green weighs most: full red gives about 76 and full green about 150, so red sorts before
  // green. Colours of equal luminance compare false both ways, as a sort needs.
  const float la = 0.299f * a.red + 0.587f * a.green + 0.114f * a.blue;
  const float lb = 0.299f * b.red + 0.587f * b.green + 0.114f * b.blue;
  return la < lb;
}

// On 1 or 2 the bitmap is untouched, because Resize comes after the last failure. A lenient read
// also returns 0 for an image that breaks off, with its unfinished rows cleared.
int ReadFile(const char* path, Bitmap& out, bool lenient)
{
  Util::NamedFile file = Util::NamedFile::OpenToRead(String(path), kMostFileBytes);
  if (!file.IsOpen())
    return 1;
  // Never more than the size the file had when it was judged, however it grows meanwhile.
  FileReader input{&file, file.GetSize()};
  png_byte signature[8];
  if (input.m_uLeft < 8 || !file.Read(signature, 8) || png_sig_cmp(signature, 0, 8) != 0)
    return 2;
  // The signature was read directly, not through ReadFileCallback, so its bytes are taken off the
  // budget here.
  input.m_uLeft -= 8;
  const unsigned long long fileBytes = file.GetSize();

  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &ThrowPngError, &IgnoreWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  png_infop endInfo = info ? png_create_info_struct(png) : nullptr;
  // Each creation depends on the one before, so this single test covers all three; the call below
  // passes null for what was not made.
  if (endInfo == nullptr)
  {
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    return 2;
  }
  RowReader reader;
  try
  {
    png_set_read_fn(png, &input, &ReadFileCallback);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    CheckHeaderAgainstInput(png, info, fileBytes);
    // After these two, palettes are RGB, low-depth grey has 8 bits and transparency is an alpha
    // channel, which leaves the four colour types of the switch below.
    png_set_strip_16(png);
    png_set_expand(png);
    reader.Read(png, info, endInfo);
  }
  catch (int)
  {
    // A lenient read keeps what was read, but only once the header after the transforms is known.
    if (!lenient || !reader.m_bHeaderReady)
    {
      png_destroy_read_struct(&png, &info, &endInfo);
      return 2;
    }
  }

  const int type = reader.m_nColorType;
  out.Resize(reader.m_uWidth, reader.m_uHeight, type == PNG_COLOR_TYPE_GRAY_ALPHA || type == PNG_COLOR_TYPE_RGB_ALPHA);
  for (png_uint_32 y = 0; y < reader.m_uHeight; ++y)
  {
    if (y >= reader.m_uRowsDone)
    {
      // Resize may have kept values of an earlier image, so unfinished rows must be cleared, not
      // skipped.
      ClearRow(out, y);
      continue;
    }
    const png_byte* in = reader.m_rows[y].data();
    for (png_uint_32 x = 0; x < reader.m_uWidth; ++x)
    {
      switch (type)
      {
      case PNG_COLOR_TYPE_GRAY:
        out.m_redRows[y][x] = out.m_greenRows[y][x] = out.m_blueRows[y][x] = in[x];
        break;
      case PNG_COLOR_TYPE_RGB:
        out.m_redRows[y][x] = in[3 * x];
        out.m_greenRows[y][x] = in[3 * x + 1];
        out.m_blueRows[y][x] = in[3 * x + 2];
        break;
      case PNG_COLOR_TYPE_GRAY_ALPHA:
        out.m_redRows[y][x] = out.m_greenRows[y][x] = out.m_blueRows[y][x] = in[2 * x];
        out.m_alphaRows[y][x] = in[2 * x + 1];
        break;
      case PNG_COLOR_TYPE_RGB_ALPHA:
        out.m_redRows[y][x] = in[4 * x];
        out.m_greenRows[y][x] = in[4 * x + 1];
        out.m_blueRows[y][x] = in[4 * x + 2];
        out.m_alphaRows[y][x] = in[4 * x + 3];
        break;
      default:
        break;
      }
    }
  }
  png_destroy_read_struct(&png, &info, &endInfo);
  return 0;
}

int ReadMemory(const char* data, int length, Bitmap& out)
{
  // The length test comes first because png_sig_cmp reads 8 bytes.
  if (data == nullptr || length < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(data), 0, 8) != 0)
    return 2;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &ThrowPngError, &IgnoreWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr)
  {
    png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
    return 2;
  }
  // Starts at 8, past the signature, to match png_set_sig_bytes below.
  MemoryReader memory{data, static_cast<png_size_t>(length), 8};
  RowReader reader;
  try
  {
    png_set_read_fn(png, &memory, &ReadMemoryCallback);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    CheckHeaderAgainstInput(png, info, static_cast<unsigned long long>(length));
    png_set_strip_16(png);
    // Dropping alpha leaves one byte per pixel for grey and three for colour, as the copy loop
    // expects.
    png_set_strip_alpha(png);
    png_set_expand(png);
    reader.Read(png, info, nullptr);
  }
  catch (int)
  {
    // There is no lenient mode here: an error even in the chunks after the pixels, which Read also
    // goes through, gives 2 and leaves the bitmap alone.
    png_destroy_read_struct(&png, &info, nullptr);
    return 2;
  }
  out.Resize(reader.m_uWidth, reader.m_uHeight, false);
  const bool grey = reader.m_nChannels == 1;
  for (png_uint_32 y = 0; y < reader.m_uHeight; ++y)
  {
    const png_byte* in = reader.m_rows[y].data();
    for (png_uint_32 x = 0; x < reader.m_uWidth; ++x)
    {
      if (grey)
      {
        out.m_redRows[y][x] = out.m_greenRows[y][x] = out.m_blueRows[y][x] = in[x];
      }
      else if (reader.m_nChannels >= 3)
      {
        out.m_redRows[y][x] = in[3 * x];
        out.m_greenRows[y][x] = in[3 * x + 1];
        out.m_blueRows[y][x] = in[3 * x + 2];
      }
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return 0;
}

} // namespace PNG
} // namespace UI
