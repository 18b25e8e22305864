#pragma once

#include "UI/Drawing/PNGBitmap.h"
#include "Util/String.h"

#include <png.h>

namespace UI {
namespace PNG {

// Compression settings of WriteFile.
struct WriteOptions
{
  // 0 none, 1 sub, 2 up, 3 average, 4 Paeth, 5 all five; any other value is a libpng filter mask.
  int filter = 5;
  // 0 default, 1 filtered, 2 run-length.
  int strategy = 0;
  // Matches of minimum length beyond this distance are dropped (above 32767: never). libpng offers
  // no way to pass it on, so it only steers the optimiser's trials.
  int tooFar = 4096;
  int memLevel = 9;
  // Deflate tuning; only applied when none of the four is -1. Like tooFar, not reachable through libpng.
  int goodLength = -1;
  int maxLazy = -1;
  int niceLength = -1;
  int maxChain = -1;
  bool usePalette = true;
  bool sortPalette = true;
};

// Answers false to cancel.
typedef bool (*ProgressCallback)(float percent, void* data);

// 0 success, 1 the file cannot be opened, 2 not a PNG or a libpng failure. lenient goes on after a
// read error with what was read.
int ReadFile(const char* path, Bitmap& out, bool lenient);
// 0 success, 2 not a PNG or a libpng failure. The result never has alpha.
int ReadMemory(const char* data, int length, Bitmap& out);
// 0 success, 1 the file cannot be created, 2 a libpng failure, 3 cancelled. Chooses the most compact
// form (palette, RGB, RGBA, or 16-bit RGB when asked); with optimise it searches the compression
// settings for the smallest file. The colour planes may be changed by the palette attempt.
int WriteFile(const String& path, Bitmap& bitmap, bool sixteenBit, bool optimise, ProgressCallback progress,
              void* callbackData, WriteOptions options);

// libpng's error handler for these functions: throws the int 1.
void ThrowPngError(png_structp png, png_const_charp message);
// libpng's read callback of ReadMemory.
void ReadMemoryCallback(png_structp png, png_bytep destination, png_size_t count);
// Palette order: ascending luminance 0.299 R + 0.587 G + 0.114 B.
bool CompareLuminance(const png_color& a, const png_color& b);

} // namespace PNG
} // namespace UI
