// PNG decoding and writing against libpng's own interfaces on the same seeded image. The decoders must
// produce the same pixels; the writers use the same filters and compression level. The optimiser's
// time is only reported.
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/EmbeddedPNG.h"
#include "UI/Drawing/PNGBitmap.h"
#include "UI/Drawing/PNGFile.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Measures a PNG decoder and writer against libpng on one 512 x 512 picture, identical in each run
// because its generator has a constant seed. The ours flag selects the side inside a shared body,
// so both sides get the same set-up. Decoding is checked for equal pixels before timing starts.
// Writing goes to a temporary file that each benchmark overwrites on every iteration and removes
// at the end.
const int kSize = 512;

// A smooth picture with noise and a translucent band: compressible like a screenshot, not trivially.
std::vector<uint8_t> SeededRGBA()
{
  std::mt19937 random(21);
  std::vector<uint8_t> rgba(kSize * kSize * 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
    {
      uint8_t* p = &rgba[(y * kSize + x) * 4];
      // Sums above 255 wrap in the cast: at x = 511 the ramp gives 255, and noise of 7 makes 262,
      // stored as 6. Blue has no noise and ends at 1022 / 4 = 255. Alpha lies in 128 .. 191 on
      // rows 201 to 259 and is 255 elsewhere.
      p[0] = static_cast<uint8_t>(x / 2 + random() % 8);
      p[1] = static_cast<uint8_t>(y / 2 + random() % 8);
      p[2] = static_cast<uint8_t>((x + y) / 4);
      p[3] = static_cast<uint8_t>(y > 200 && y < 260 ? 128 + random() % 64 : 255);
    }
  return rgba;
}

const std::string& EncodedPNG()
{
  // Encoded on the first call only, so the cost stays out of the timed loops and both decoders
  // read the same bytes.
  static const std::string bytes = [] {
    const std::vector<uint8_t> rgba = SeededRGBA();
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = kSize;
    image.height = kSize;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the size needed. The second call fills a string of
    // that size, and the resize trims it to the bytes written.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&image, &out[0], &size, 0, rgba.data(), 0, nullptr);
    out.resize(size);
    return out;
  }();
  return bytes;
}

bool DecodeWithLibpng(const std::string& bytes, std::vector<uint32_t>& pixels)
{
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    return false;
  // Has to follow the begin call, which fills in the file's own format, and precede
  // PNG_IMAGE_SIZE, which depends on it. BGRA bytes read as little-endian 32-bit words are
  // 0xAARRGGBB.
  image.format = PNG_FORMAT_BGRA;
  pixels.resize(PNG_IMAGE_SIZE(image) / 4);
  return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

void BM_DecodePNG(benchmark::State& state, bool ours)
{
  const std::string& bytes = EncodedPNG();
  {
    boost::shared_ptr<UI::DIBits> image = UI::DecodePNG(static_cast<int>(bytes.size()), bytes.data(), 0.0f);
    std::vector<uint32_t> peer;
    if (!image || !DecodeWithLibpng(bytes, peer) || peer.size() != static_cast<size_t>(kSize * kSize) ||
        std::memcmp(peer.data(), image->GetPixels(), peer.size() * 4) != 0)
      state.SkipWithError("the two decoders differ");
  }
  // After SkipWithError the loop below runs no iterations, so the failed check needs no early
  // return.
  std::vector<uint32_t> peer;
  for (auto _ : state)
  {
    if (ours)
      benchmark::DoNotOptimize(UI::DecodePNG(static_cast<int>(bytes.size()), bytes.data(), 0.0f));
    else
      benchmark::DoNotOptimize(DecodeWithLibpng(bytes, peer));
  }
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK_CAPTURE(BM_DecodePNG, ours, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodePNG, libpng_simplified_bgra, false)->Unit(benchmark::kMicrosecond);

// Splits the interleaved bytes into one plane per channel. Entry 513, the pixel at (1, 1), takes
// bytes 2052 to 2055.
UI::PNG::Bitmap SeededBitmap()
{
  const std::vector<uint8_t> rgba = SeededRGBA();
  UI::PNG::Bitmap bitmap(kSize, kSize);
  bitmap.Resize(kSize, kSize, true);
  for (size_t i = 0; i < static_cast<size_t>(kSize * kSize); ++i)
  {
    bitmap.m_red[i] = rgba[i * 4];
    bitmap.m_green[i] = rgba[i * 4 + 1];
    bitmap.m_blue[i] = rgba[i * 4 + 2];
    bitmap.m_alpha[i] = rgba[i * 4 + 3];
  }
  return bitmap;
}

// libpng's writer with the settings ours uses: all five filters, level 9, memory level 9, RGBA rows.
bool WriteWithLibpng(const std::string& path, const std::vector<uint8_t>& rgba)
{
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(kSize);
  for (int y = 0; y < kSize; ++y)
    rows[y] = const_cast<png_bytep>(&rgba[y * kSize * 4]);
  // libpng reports errors from the calls below by jumping back here. The row vector is built
  // before this point, so a jump skips no constructor or destructor, and both the write struct and
  // the file are released before returning false.
  if (setjmp(png_jmpbuf(png)))
  {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, kSize, kSize, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_set_compression_level(png, 9);
  png_set_compression_mem_level(png, 9);
  // png_write_png takes its rows from info, so they must be set first. They point into rgba, 2048
  // bytes apart, and nothing is copied here.
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return true;
}

// The process id keeps benchmark runs going on at the same time from writing to each other's
// files.
std::string BenchPath(const char* name)
{
  return std::string(P_tmpdir) + "/hc_bench_" + std::to_string(getpid()) + "_" + name;
}

// Opening, writing and closing the file all fall inside the timed loop for the libpng side, as
// WriteWithLibpng does the three itself.
void BM_WritePNG(benchmark::State& state, bool ours)
{
  UI::PNG::Bitmap bitmap = SeededBitmap();
  const std::vector<uint8_t> rgba = SeededRGBA();
  const std::string path = BenchPath(ours ? "ours.png" : "libpng.png");
  UI::PNG::WriteOptions options;
  options.usePalette = false;
  for (auto _ : state)
  {
    if (ours)
      benchmark::DoNotOptimize(UI::PNG::WriteFile(path.c_str(), bitmap, false, false, nullptr, nullptr, options));
    else
      benchmark::DoNotOptimize(WriteWithLibpng(path, rgba));
  }
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
  std::remove(path.c_str());
}
BENCHMARK_CAPTURE(BM_WritePNG, ours, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WritePNG, libpng, false)->Unit(benchmark::kMillisecond);

void BM_WritePNGOptimised(benchmark::State& state)
{
  UI::PNG::Bitmap bitmap = SeededBitmap();
  bitmap.Resize(kSize, kSize, false);
  const std::string path = BenchPath("optimised.png");
  for (auto _ : state)
    benchmark::DoNotOptimize(UI::PNG::WriteFile(path.c_str(), bitmap, false, true, nullptr, nullptr, UI::PNG::WriteOptions()));
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
  std::remove(path.c_str());
}
// The fixed count keeps the library from repeating the run to fill its minimum time.
BENCHMARK(BM_WritePNGOptimised)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
