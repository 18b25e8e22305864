#include "UI/Drawing/Blit.h"

namespace UI {
void ClipBlitRects(Rect&, Rect&, int, int, const Size&, const checked_value<Rect>&) {}
void BlitPixels(bool, const uint32*, int, const Rect&, uint32*, int, const Point&, uint8) {}
void MergePixels(bool, const uint32*, int, const Rect&, uint32*, int, const Point&, uint8) {}
void BlitPixelsDithered(bool, const uint32*, int, const Rect&, uint32*, int, const Point&, uint8) {}
void CompositePixels(const uint32*, int, const Rect&, uint32*, int, const Point&) {}
void BlitDIBits(const DIBits&, Native::DIBSection&, const Rect&, const Point&, uint8, const checked_value<Rect>&) {}
void BlitDIBits(const boost::shared_ptr<DIBits>&, const boost::shared_ptr<Native::DIBSection>&, const Rect&,
                const Point&, uint8, const checked_value<Rect>&) {}
void BlitDIBitsToDIBits(const DIBits&, DIBits&, const Rect&, const Point&, uint8, const checked_value<Rect>&) {}
void BlitSurface(const Native::DIBSection&, Native::DIBSection&, const Point&, const Size&, const Point&, bool, uint8,
                 const checked_value<Rect>&) {}
void MergeSurface(const Native::DIBSection&, Native::DIBSection&, const Point&, const Size&, const Point&, bool, uint8,
                  const checked_value<Rect>&) {}
void BlitSurfaceToDIBits(const Native::DIBSection&, DIBits&, const Rect&, const Point&, bool, uint8,
                         const checked_value<Rect>&) {}
void BlitDIBitsDithered(const DIBits&, Native::DIBSection&, const Rect&, const Point&, uint8,
                        const checked_value<Rect>&) {}
} // namespace UI
