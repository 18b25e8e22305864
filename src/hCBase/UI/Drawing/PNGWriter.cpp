#include "UI/Drawing/PNGFile.h"

#include "Util/NamedFile.h"

#include <sys/stat.h>

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

namespace UI {
namespace PNG {

namespace {

const int kFilterSets[6] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH,
                            PNG_ALL_FILTERS};
const int kStrategies[3] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE};

void IgnoreWarning(png_structp, png_const_charp)
{
}

int FilterMask(int filter)
{
  return filter >= 0 && filter <= 5 ? kFilterSets[filter] : filter;
}

int Strategy(int strategy)
{
  return strategy >= 0 && strategy <= 2 ? kStrategies[strategy] : strategy;
}

png_byte Sample8(float value)
{
  const float rounded = std::nearbyintf(value);
  if (!(rounded > 0.0f))
    return 0;
  return rounded >= 255.0f ? 255 : static_cast<png_byte>(rounded);
}

unsigned int Sample16(float value)
{
  const float rounded = std::nearbyintf(value * 256.0f);
  if (!(rounded > 0.0f))
    return 0;
  return rounded >= 65535.0f ? 65535u : static_cast<unsigned int>(rounded);
}

// The image as 8-bit samples: RGB per pixel, and alpha per pixel (255 without an alpha plane).
struct Samples8
{
  std::vector<png_color> m_colors;
  std::vector<png_byte> m_alpha;
  bool m_bNeedsAlpha = false;
};

Samples8 MakeSamples(const Bitmap& bitmap)
{
  Samples8 samples;
  const size_t count = static_cast<size_t>(bitmap.m_uWidth) * bitmap.m_uHeight;
  samples.m_colors.resize(count);
  samples.m_alpha.assign(count, 255);
  for (size_t i = 0; i < count; ++i)
  {
    samples.m_colors[i].red = Sample8(bitmap.m_red[i]);
    samples.m_colors[i].green = Sample8(bitmap.m_green[i]);
    samples.m_colors[i].blue = Sample8(bitmap.m_blue[i]);
    if (bitmap.HasAlpha())
    {
      samples.m_alpha[i] = Sample8(bitmap.m_alpha[i]);
      samples.m_bNeedsAlpha = samples.m_bNeedsAlpha || samples.m_alpha[i] != 255;
    }
  }
  return samples;
}

bool SameColor(const png_color& a, const png_color& b)
{
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Indexes pixels against a palette: the left neighbour's entry first (entry 0 for the first pixel of
// a row), then a search from the start; -1 when the colour is missing.
int FindIndex(const std::vector<png_color>& palette, const png_color& color, int leftIndex)
{
  if (leftIndex < static_cast<int>(palette.size()) && SameColor(palette[leftIndex], color))
    return leftIndex;
  for (size_t i = 0; i < palette.size(); ++i)
    if (SameColor(palette[i], color))
      return static_cast<int>(i);
  return -1;
}

struct Palette
{
  std::vector<png_color> m_entries;
  std::vector<png_byte> m_indices;
  int m_nBitDepth = 8;
};

// Builds a palette image when the colours allow one; false when they do not.
bool TryPalette(Bitmap& bitmap, Samples8& samples, bool sortPalette, Palette& result)
{
  const size_t width = bitmap.m_uWidth;
  const size_t count = samples.m_colors.size();
  if (samples.m_bNeedsAlpha)
  {
    for (png_byte alpha : samples.m_alpha)
      if (alpha != 0 && alpha != 255)
        return false;
    // Clear pixels take one visible colour, so they need no entry of their own before the
    // transparent entry is added.
    size_t first = 0;
    while (first < count && samples.m_alpha[first] == 0)
      ++first;
    const png_color fill = first < count ? samples.m_colors[first] : png_color{255, 255, 255};
    for (size_t i = 0; i < count; ++i)
    {
      if (samples.m_alpha[i] != 0)
        continue;
      samples.m_colors[i] = fill;
      bitmap.m_red[i] = first < count ? bitmap.m_red[first] : 255.0f;
      bitmap.m_green[i] = first < count ? bitmap.m_green[first] : 255.0f;
      bitmap.m_blue[i] = first < count ? bitmap.m_blue[first] : 255.0f;
    }
  }

  std::vector<png_color>& palette = result.m_entries;
  std::vector<png_byte>& indices = result.m_indices;
  palette.clear();
  indices.assign(count, 0);
  auto indexAll = [&](bool grow) {
    for (size_t i = 0; i < count; ++i)
    {
      const int left = i % width == 0 ? 0 : indices[i - 1];
      int index = FindIndex(palette, samples.m_colors[i], left);
      if (index < 0)
      {
        if (!grow || palette.size() == 256)
          return false;
        palette.push_back(samples.m_colors[i]);
        index = static_cast<int>(palette.size()) - 1;
      }
      indices[i] = static_cast<png_byte>(index);
    }
    return true;
  };
  if (!indexAll(true))
    return false;

  if (samples.m_bNeedsAlpha)
  {
    int k = 0;
    while (k < 256 && FindIndex(palette, png_color{static_cast<png_byte>(k), 0, 0}, 0) >= 0)
      ++k;
    if (k == 256 || palette.size() >= 256)
      return false;
    const png_color transparent{static_cast<png_byte>(k), 0, 0};
    palette.insert(palette.begin(), transparent);
    for (size_t i = 0; i < count; ++i)
    {
      if (samples.m_alpha[i] == 0)
      {
        indices[i] = 0;
        samples.m_colors[i] = transparent;
      }
      else
      {
        ++indices[i];
      }
    }
  }

  if (sortPalette)
  {
    std::stable_sort(palette.begin() + (samples.m_bNeedsAlpha ? 1 : 0), palette.end(), &CompareLuminance);
    indexAll(false);
  }
  const size_t entries = palette.size();
  result.m_nBitDepth = entries <= 2 ? 1 : entries <= 4 ? 2 : entries <= 16 ? 4 : 8;
  return true;
}

// The file at path, emptied, as a stream; null when it cannot be made or the name holds anything but
// a regular file, which is never opened.
FILE* OpenToWrite(const String& path)
{
  return Util::NamedFile::OpenToWrite(path, Util::NamedFile::Writing::Replace).ReleaseStream("wb");
}

// Everything a trial writes with, and the file it ends as.
int WriteOnce(const String& path, Bitmap& bitmap, bool sixteenBit, const WriteOptions& options)
{
  FILE* file = OpenToWrite(path);
  if (file == nullptr)
    return 1;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &ThrowPngError, &IgnoreWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr)
  {
    png_destroy_write_struct(png ? &png : nullptr, nullptr);
    std::fclose(file);
    return 2;
  }
  const png_uint_32 width = bitmap.m_uWidth;
  const png_uint_32 height = bitmap.m_uHeight;
  std::vector<png_byte> buffer;
  std::vector<png_bytep> rows(height);
  try
  {
    Palette palette;
    int bitDepth = 8;
    int colorType = PNG_COLOR_TYPE_RGB;
    size_t bytesPerPixel = 3;
    if (sixteenBit)
    {
      bitDepth = 16;
      bytesPerPixel = 6;
      buffer.resize(static_cast<size_t>(width) * height * bytesPerPixel);
      for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i)
      {
        const unsigned int values[3] = {Sample16(bitmap.m_red[i]), Sample16(bitmap.m_green[i]),
                                        Sample16(bitmap.m_blue[i])};
        for (int c = 0; c < 3; ++c)
        {
          buffer[6 * i + 2 * c] = static_cast<png_byte>(values[c] >> 8);
          buffer[6 * i + 2 * c + 1] = static_cast<png_byte>(values[c]);
        }
      }
    }
    else
    {
      Samples8 samples = MakeSamples(bitmap);
      if (options.usePalette && TryPalette(bitmap, samples, options.sortPalette, palette))
      {
        colorType = PNG_COLOR_TYPE_PALETTE;
        bitDepth = palette.m_nBitDepth;
        bytesPerPixel = 1;
        buffer.swap(palette.m_indices);
      }
      else
      {
        colorType = samples.m_bNeedsAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
        bytesPerPixel = samples.m_bNeedsAlpha ? 4 : 3;
        buffer.resize(samples.m_colors.size() * bytesPerPixel);
        for (size_t i = 0; i < samples.m_colors.size(); ++i)
        {
          png_byte* out = &buffer[i * bytesPerPixel];
          out[0] = samples.m_colors[i].red;
          out[1] = samples.m_colors[i].green;
          out[2] = samples.m_colors[i].blue;
          if (bytesPerPixel == 4)
            out[3] = samples.m_alpha[i];
        }
      }
      if (colorType == PNG_COLOR_TYPE_PALETTE && samples.m_bNeedsAlpha)
      {
        png_byte transparent = 0;
        png_set_tRNS(png, info, &transparent, 1, nullptr);
      }
    }
    for (png_uint_32 y = 0; y < height; ++y)
      rows[y] = buffer.data() + static_cast<size_t>(y) * width * bytesPerPixel;

    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
      png_set_PLTE(png, info, palette.m_entries.data(), static_cast<int>(palette.m_entries.size()));
    png_set_filter(png, PNG_FILTER_TYPE_BASE, FilterMask(options.filter));
    png_set_compression_strategy(png, Strategy(options.strategy));
    png_set_compression_level(png, 9);
    png_set_compression_mem_level(png, options.memLevel);
    // libpng passes neither the too-far distance nor the deflate tuning on to zlib.
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_PACKING, nullptr);
  }
  catch (int)
  {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return 2;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 ? 0 : 2;
}

long long FileSize(const String& path)
{
  struct stat status;
  if (stat(path.c_str(), &status) != 0)
    return 1000000000;
  return static_cast<long long>(status.st_size);
}

long long TrialSize(const String& path, Bitmap& bitmap, bool sixteenBit, const WriteOptions& options)
{
  // A trial that failed must not win with whatever part of a file it left.
  if (WriteOnce(path, bitmap, sixteenBit, options) != 0)
    return 1000000000;
  return FileSize(path);
}

// Searches filters, strategies, the palette switches and the memory level for the smallest file, then
// writes it. The progress runs through n x 100 / 37 for 38 steps and never reaches 100.
int WriteOptimised(const String& path, Bitmap& bitmap, bool sixteenBit, ProgressCallback progress, void* callbackData,
                   const WriteOptions& options)
{
  FILE* file = OpenToWrite(path);
  if (file == nullptr)
    return 1;
  std::fclose(file);
  auto report = [&](int step) {
    return progress == nullptr || progress(static_cast<float>(step * 100) / 37.0f, callbackData);
  };

  long long best = LLONG_MAX;
  long long sizes[6][3];
  int bestFilter = 0;
  int bestStrategy = 0;
  for (int i = 0; i < 18; ++i)
  {
    if (!report(i))
      return 3;
    WriteOptions trial = options;
    trial.filter = i % 6;
    trial.strategy = i / 6;
    const long long size = TrialSize(path, bitmap, sixteenBit, trial);
    sizes[i % 6][i / 6] = size;
    if (size < best)
    {
      best = size;
      bestFilter = i % 6;
      bestStrategy = i / 6;
    }
  }
  WriteOptions current = options;
  current.filter = bestFilter;
  current.strategy = bestStrategy;

  // Writes a trial; true, with its size kept as the best, when the file came out smaller than all before.
  auto smaller = [&](const WriteOptions& trial) {
    const long long size = TrialSize(path, bitmap, sixteenBit, trial);
    if (!(size < best))
      return false;
    best = size;
    return true;
  };

  {
    WriteOptions trial = current;
    trial.usePalette = false;
    current.usePalette = !smaller(trial);
  }
  if (!report(18))
    return 3;

  if (bestFilter >= 1 && bestFilter <= 4)
  {
    int second = -1;
    for (int j = 1; j <= 4; ++j)
      if (j != bestFilter && (second < 0 || sizes[j][bestStrategy] < sizes[second][bestStrategy]))
        second = j;
    const int mask = second < 0 ? PNG_ALL_FILTERS : (kFilterSets[bestFilter] | kFilterSets[second]);
    WriteOptions trial = current;
    trial.filter = mask;
    if (smaller(trial))
      current.filter = mask;
  }
  if (!report(19))
    return 3;

  {
    WriteOptions trial = current;
    trial.sortPalette = !options.sortPalette;
    if (smaller(trial))
      current.sortPalette = trial.sortPalette;
  }

  static const int kTooFar[7] = {4096, 5783, 8192, 11585, 16384, 23170, 32767};
  const int distanceStrategy = current.strategy == 1 ? 0 : current.strategy;
  bool distanceTried = false;
  for (int i = 0; i < 7; ++i)
  {
    if (!report(20 + i))
      return 3;
    // Only the strategy of these trials reaches the compressor: one trial answers for all of them.
    if (distanceStrategy == current.strategy || distanceTried)
      continue;
    distanceTried = true;
    WriteOptions trial = current;
    trial.tooFar = kTooFar[i];
    trial.strategy = distanceStrategy;
    if (smaller(trial))
    {
      current.tooFar = trial.tooFar;
      current.strategy = distanceStrategy;
    }
  }

  for (int level = 1; level <= 9; ++level)
  {
    if (!report(27 + level - 1))
      return 3;
    if (level == options.memLevel)
      continue;
    WriteOptions trial = current;
    trial.memLevel = level;
    if (smaller(trial))
      current.memLevel = level;
  }

  // The tuning trial differs from the best only in settings that libpng does not pass on, so it
  // cannot come out smaller and the final write goes without tuning.
  if (!report(35))
    return 3;
  if (!report(35))
    return 3;
  current.goodLength = current.maxLazy = current.niceLength = current.maxChain = -1;
  return WriteOnce(path, bitmap, sixteenBit, current);
}

} // namespace

int WriteFile(const String& path, Bitmap& bitmap, bool sixteenBit, bool optimise, ProgressCallback progress,
              void* callbackData, WriteOptions options)
{
  if (!optimise)
    return WriteOnce(path, bitmap, sixteenBit, options);
  return WriteOptimised(path, bitmap, sixteenBit, progress, callbackData, options);
}

} // namespace PNG
} // namespace UI
