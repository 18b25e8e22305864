#pragma once

#include "UI/Drawing/AGGRenderHelper.h"
#include "UI/Drawing/Size.h"

namespace UI {

// The render helper over 32-bit BGRA surfaces that it does not own. Its shapes end in the compositing
// blender: the rasterised coverage is combined with one colour through one of 28 operations.
class AGGRenderHelperRGBA : public AGGRenderHelper<agg::pixfmt_bgra32>
{
public:
  // Rows start at pixels + y x stride (stride in pixels). writable, when given, is the part of the
  // buffer that lies on the surface.
  AGGRenderHelperRGBA(uint32_t* pixels, const Size& size, int stride, const Rect& clip,
                      const Rect* writable = nullptr);
  AGGRenderHelperRGBA();

  // Combines one pixel (bytes blue, green, red, alpha) with a straight colour under an operation:
  // 0 to 25 AGG's functions on the premultiplied colour, 26 straight-alpha source-over, 27 boosted
  // source-over; any other operation changes nothing.
  static void CompositePixel(int operation, uint8_t* pixel, unsigned r, unsigned g, unsigned b, unsigned alpha,
                             unsigned cover);
  // Combines the rasteriser's coverage with the colour (red in byte 0 up to alpha in byte 3) under the
  // helper's operation, inside the writable part of the buffer.
  void Composite(uint32_t colour);
  // The straight-alpha over of operation 26 for 0 < u < 255 onto a pixel of alpha Da > 0, also used by
  // the mask blends: channels of the colour and the pixel are given in the pixel's byte order.
  static void BlendStraightOver(uint8_t* pixel, unsigned c0, unsigned c1, unsigned c2, unsigned u);
  // Sets every byte of the rows and columns of rect (clipped to the writable part) to value.
  void FillBytes(const Rect& rect, uint8_t value);
};

} // namespace UI
