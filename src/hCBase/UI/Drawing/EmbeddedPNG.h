#pragma once

#include "Util/String.h"
#include "Util/Types.h"

#include <boost/shared_ptr.hpp>

namespace UI {

class DIBits;

// PNG images of the embedded resource container as shared 32-bit images. A process-wide cache hands
// every caller the same image for the same name and brightness while someone still holds it; it never
// keeps an image alive by itself. User-interface thread only.

// Null when there is no such resource or it cannot be decoded.
boost::shared_ptr<DIBits> LoadEmbeddedPNG(const String& name, bool reportMissing, float brightness);
// Decodes PNG bytes (no cache). Brightness 0 keeps the colours; -100 darkens, 100 lightens. Null when
// the data cannot be decoded.
boost::shared_ptr<DIBits> DecodePNG(int length, const char* data, float brightness);
// Enters the image under the name unless the name has an entry.
void CacheEmbeddedPNG(const String& name, const boost::shared_ptr<DIBits>& image, float brightness);

// The brightness curve: table[i] = round(255 x (i / 255)^e), e = 1.4 - 0.8 x (brightness + 100) / 200.
void MakeBrightnessTable(float brightness, uint8 table[256]);

} // namespace UI
