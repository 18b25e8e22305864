#include "UI/Drawing/StretchBlit.h"

#include "UI/Drawing/DIBits.h"

namespace UI {
void StretchBlit(const uint32*, int, const Rect&, uint32*, int, const Rect&) {}
void StretchBlit(const DIBits*, const Rect&, DIBits*, const Rect&) {}
void StretchBlit(const boost::shared_ptr<DIBits>&, const Rect&, const boost::shared_ptr<DIBits>&, const Rect&) {}
} // namespace UI
