#include "UI/Drawing/PNGBitmap.h"

namespace UI {
namespace PNG {
Bitmap::Bitmap(int, int) {}
Bitmap::~Bitmap() = default;
void Bitmap::Resize(unsigned int, unsigned int, bool) {}
void Bitmap::PointRows() {}
} // namespace PNG
} // namespace UI
