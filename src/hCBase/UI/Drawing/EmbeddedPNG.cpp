#include "UI/Drawing/EmbeddedPNG.h"

#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/EmbeddedPNGRows.h"

namespace UI {
boost::shared_ptr<DIBits> LoadEmbeddedPNG(const String&, bool, float) { return boost::shared_ptr<DIBits>(); }
boost::shared_ptr<DIBits> DecodePNG(int, const char*, float) { return boost::shared_ptr<DIBits>(); }
void CacheEmbeddedPNG(const String&, const boost::shared_ptr<DIBits>&, float) {}
void MakeBrightnessTable(float, uint8 table[256]) { for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8>(i); }
bool DecodePNGRows(int, const char*, png_structp&, png_infop&, png_bytepp&) { return false; }
void pngReadFunction(png_structp, png_bytep, png_size_t) {}
void PNGWarning(png_structp, png_const_charp) {}
} // namespace UI
