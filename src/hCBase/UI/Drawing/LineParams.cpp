#include "UI/Drawing/LineParams.h"

namespace UI {
void RasterizeLine(const LineParams&) {}
void LinePixels(uint32*, int, const Rect&, const Point&, const Point&, uint32, uint8) {}
void AntialiasedLinePixels(uint32*, int, const Rect&, const Point&, const Point&, uint32, uint8) {}
void GreyLinePixels(uint32*, int, const Rect&, const Point&, const Point&, uint8) {}
} // namespace UI
