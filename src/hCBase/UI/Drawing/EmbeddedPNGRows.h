#pragma once

#include <png.h>

namespace UI {

// The libpng side of DecodePNG: reads the whole image from memory, expanding palettes and grey below
// 8 bits to 8 bits, transparency to alpha and 16-bit samples to 8. On success the caller owns the
// structures (png_destroy_read_struct frees the rows too).
bool DecodePNGRows(int length, const char* data, png_structp& png, png_infop& info, png_bytepp& rows);

// libpng's read callback over the in-memory bytes; a request past the end is a libpng error.
void pngReadFunction(png_structp png, png_bytep destination, png_size_t count);
// libpng's warning callback: the text is formed and dropped.
void PNGWarning(png_structp png, png_const_charp message);

} // namespace UI
