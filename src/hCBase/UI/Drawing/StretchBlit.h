#pragma once

#include "Util/Rect.h"
#include "Util/Types.h"

#include <boost/shared_ptr.hpp>

namespace UI {

class DIBits;

// Scales a rectangle of pixels into another: a box filter when shrinking (each byte averaged, alpha
// included, colour not weighted by alpha), pixel repetition when enlarging, a plain copy at equal size.

// Rectangles must lie inside their buffers.
void StretchBlit(const uint32* source, int sourceStride, const Rect& sourceRect, uint32* dest, int destStride,
                 const Rect& destRect);
// Cuts each rectangle to its image; the destination takes the source's transparency flag. Nothing
// without both images.
void StretchBlit(const DIBits* source, const Rect& sourceRect, DIBits* dest, const Rect& destRect);
void StretchBlit(const boost::shared_ptr<DIBits>& source, const Rect& sourceRect, const boost::shared_ptr<DIBits>& dest,
                 const Rect& destRect);

} // namespace UI
