#pragma once

#include "UI/Drawing/Size.h"
#include "Util/CheckedValue.h"
#include "Util/Point.h"
#include "Util/Rect.h"
#include "Util/Types.h"

#include <boost/shared_ptr.hpp>

namespace UI {

class DIBits;

namespace Native {
class DIBSection;
}

// Copying and blending rectangles of 0xAARRGGBB pixels. Blends round with + 128 and a shift by 8 and
// leave the destination opaque. The optional clip is in destination pixels; without it only the
// buffers' own bounds clip.

// Cuts the source rectangle to the source, moves it to the destination rectangle's position, cuts it
// to the destination and the clip, and moves the result back: both rectangles come back cut alike.
// The caller tests the destination rectangle for emptiness.
void ClipBlitRects(Rect& sourceRect, Rect& destRect, int sourceWidth, int sourceHeight, const Size& destSize,
                   const checked_value<Rect>& clip);

// The core blits on rectangles already clipped. At alpha 255 without source alpha the pixels are copied
// (alpha bytes included); with source alpha each pixel is mixed by its own alpha; below 255 the pixel's
// alpha is scaled by the global alpha first.
void BlitPixels(bool useSourceAlpha, const uint32* source, int sourceStride, const Rect& sourceRect, uint32* dest,
                int destStride, const Point& destPoint, uint8 alpha);
// As BlitPixels, but at alpha 255 with source alpha the result keeps the larger of the two alphas, and
// pixels of alpha 128 or more replace the colour.
void MergePixels(bool useSourceAlpha, const uint32* source, int sourceStride, const Rect& sourceRect, uint32* dest,
                 int destStride, const Point& destPoint, uint8 alpha);
// alpha 0 means no fading: opaque sources are copied, translucent ones blended with a triangular noise
// of half a level, the same on every call.
void BlitPixelsDithered(bool useSourceAlpha, const uint32* source, int sourceStride, const Rect& sourceRect,
                        uint32* dest, int destStride, const Point& destPoint, uint8 alpha);
// Composites with the over operator, so translucent destinations stay translucent.
void CompositePixels(const uint32* source, int sourceStride, const Rect& sourceRect, uint32* dest, int destStride,
                     const Point& destPoint);

// Wrappers: clip, then blit. An image's transparency flag decides whether its alpha takes part.
void BlitDIBits(const DIBits& source, Native::DIBSection& dest, const Rect& sourceRect, const Point& destPoint,
                uint8 alpha, const checked_value<Rect>& clip);
void BlitDIBits(const boost::shared_ptr<DIBits>& source, const boost::shared_ptr<Native::DIBSection>& dest,
                const Rect& sourceRect, const Point& destPoint, uint8 alpha, const checked_value<Rect>& clip);
void BlitDIBitsToDIBits(const DIBits& source, DIBits& dest, const Rect& sourceRect, const Point& destPoint,
                        uint8 alpha, const checked_value<Rect>& clip);
void BlitSurface(const Native::DIBSection& source, Native::DIBSection& dest, const Point& sourcePosition,
                 const Size& sourceSize, const Point& destPoint, bool useSourceAlpha, uint8 alpha,
                 const checked_value<Rect>& clip);
void MergeSurface(const Native::DIBSection& source, Native::DIBSection& dest, const Point& sourcePosition,
                  const Size& sourceSize, const Point& destPoint, bool useSourceAlpha, uint8 alpha,
                  const checked_value<Rect>& clip);
void BlitSurfaceToDIBits(const Native::DIBSection& source, DIBits& dest, const Rect& sourceRect,
                         const Point& destPoint, bool useSourceAlpha, uint8 alpha, const checked_value<Rect>& clip);
void BlitDIBitsDithered(const DIBits& source, Native::DIBSection& dest, const Rect& sourceRect,
                        const Point& destPoint, uint8 alpha, const checked_value<Rect>& clip);

} // namespace UI
