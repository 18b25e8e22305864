#include "UI/Drawing/Shapes.h"

namespace UI {
void FillRectPixels(uint32*, int, const Rect&, const Rect&, uint32, uint8) {}
void FillRectOpaque(uint32*, int, const Rect&, const Rect&, uint32) {}
void FrameRectPixels(uint32*, int, const Rect&, const Rect&, uint32, uint8) {}
void RoundRectPixels(uint32*, int, const Rect&, const Rect&, int, bool, uint32, uint8) {}
void RoundFramePixels(uint32*, int, const Rect&, const Rect&, int, int, uint32, uint8) {}
} // namespace UI
