#pragma once

#include "Util/Types.h"

namespace UI {
namespace TextBlend {

// The pixel arithmetic of the text rasteriser, in straight (not premultiplied) alpha.

// Blends the colour rgb (its alpha byte ignored) with opacity a (1..254) over the word dest.
uint32 BlendOver(uint32 dest, uint32 rgb, uint8 a);

// The background estimate of the pixels of a rectangle: the sum of B + 3G + 2R over width x height
// pixels divided by 6 x width x height; 0 becomes 64.
unsigned int EstimateBackground(const uint32* pixels, int stride, int left, int top, int width, int height);

// The coverage exponent: below 1 for bright text on a dark background, above 1 for dark on bright.
float Exponent(uint32 rgb, unsigned int background);

// v = rint(pow(((g - m) x blend + m) / 255, p) x 255): the coverage of a pixel from its grey value g
// and its monochrome value m (0 or 255).
int Coverage(int grey, int mono, float blendFactor, float exponent);

// rint(value x alpha / 255) as a byte.
uint8 ScaleAlpha(int value, uint8 alpha);

} // namespace TextBlend
} // namespace UI
