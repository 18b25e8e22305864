#include "UI/Drawing/PNGFile.h"

namespace UI {
namespace PNG {
int ReadFile(const char*, Bitmap&, bool) { return 2; }
int ReadMemory(const char*, int, Bitmap&) { return 2; }
int WriteFile(const String&, Bitmap&, bool, bool, ProgressCallback, void*, WriteOptions) { return 2; }
void ThrowPngError(png_structp, png_const_charp) { throw 1; }
void ReadMemoryCallback(png_structp, png_bytep, png_size_t) {}
bool CompareLuminance(const png_color&, const png_color&) { return false; }
} // namespace PNG
} // namespace UI
