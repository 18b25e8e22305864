#pragma once

#include "Util/Point.h"
#include "Util/Rect.h"
#include "Util/Types.h"

namespace UI {

// One line for the rasteriser. mode 0 aliased, 1 antialiased, 2 grey (dark line, light surroundings).
// Both ends are drawn. The clip is inclusive and must lie inside the pixels.
struct LineParams
{
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  int mode = 0;
  uint32 colour = 0;
  const uint8* pattern = nullptr;
  uint8 alpha = 255;
  uint32* pixels = nullptr;
  int stride = 0;
  int clipLeft = 0;
  int clipTop = 0;
  int clipRight = -1;
  int clipBottom = -1;
};

void RasterizeLine(const LineParams& params);

// Entry points for the three modes.
void LinePixels(uint32* pixels, int stride, const Rect& clip, const Point& from, const Point& to, uint32 color,
                uint8 alpha);
void AntialiasedLinePixels(uint32* pixels, int stride, const Rect& clip, const Point& from, const Point& to,
                           uint32 color, uint8 alpha);
void GreyLinePixels(uint32* pixels, int stride, const Rect& clip, const Point& from, const Point& to, uint8 alpha);

} // namespace UI
