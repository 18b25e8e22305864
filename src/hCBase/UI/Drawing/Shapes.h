#pragma once

#include "Util/Rect.h"
#include "Util/Types.h"

namespace UI {

// Rectangles and rounded shapes on 0xAARRGGBB pixels (stride in pixels). Nothing is written outside
// the clip, which must lie inside the pixels.

// alpha 255 stores the colour; otherwise each channel becomes
// min(255, floor(d x m / 255) + floor(c x alpha / 255)) with m = 256 - alpha (255 at alpha 0), alpha 255.
void FillRectPixels(uint32* pixels, int stride, const Rect& clip, const Rect& rect, uint32 color, uint8 alpha);
// Stores the word as it is.
void FillRectOpaque(uint32* pixels, int stride, const Rect& clip, const Rect& rect, uint32 word);
// A one-pixel outline; sides that the clip cuts off are not drawn.
void FrameRectPixels(uint32* pixels, int stride, const Rect& clip, const Rect& rect, uint32 color, uint8 alpha);
// Antialiased rounded corners. Without fill a band as wide as the radius along the inside.
void RoundRectPixels(uint32* pixels, int stride, const Rect& clip, const Rect& rect, int radius, bool fill,
                     uint32 color, uint8 alpha);
// Bands of the given thickness joined by one-pixel antialiased quarter circles.
void RoundFramePixels(uint32* pixels, int stride, const Rect& clip, const Rect& rect, int radius, int thickness,
                      uint32 color, uint8 alpha);

} // namespace UI
