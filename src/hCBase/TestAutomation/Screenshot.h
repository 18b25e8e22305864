#pragma once

#include "UI/Drawing/PNGFile.h"
#include "Util/Rect.h"
#include "Util/String.h"

#include <boost/shared_ptr.hpp>
#include <png.h>

namespace Util {
class FilePath;
}

namespace UI {

class DIBits;
class Frame;

// Pictures of a frame as it looks without the designer's overlay.

// The whole surface of the frame, painted with the overlay hidden and then put back; null when the
// frame paints into no surface of its own.
boost::shared_ptr<DIBits> CaptureFrame(Frame* frame);
// The screenshot area in canvas coordinates: the designer's trim rectangle when the frame has a design,
// otherwise the whole client area; empty when right < left or bottom < top.
Rect GetScreenshotArea(Frame* frame);
// The part of the frame's surface inside rect, opaque. Null when the frame has no surface, rect is empty
// or rect lies wholly off the surface.
boost::shared_ptr<DIBits> CropImage(Frame* frame, const Rect& rect);
// The image's colours through the framework's PNG writer; its result (0 on success).
int WritePNGFile(const boost::shared_ptr<DIBits>& image, const Util::FilePath& path, PNG::ProgressCallback progress,
                 void* callbackData, bool flag);
// Writes the part of the image inside area (cut to the image) as an opaque 8-bit RGBA PNG. The file is
// written beside the target and renamed over it, so a failure leaves the old file whole and no partial
// one; a target name that holds anything but a regular file is left as it is. False when nothing could
// be written, also for an area wholly off the image or such a target.
bool WriteScreenshotPNG(const DIBits& image, const Rect& area, const String& path);

void OnScreenshotPNGWarning(png_structp png, png_const_charp message);
void OnScreenshotPNGError(png_structp png, png_const_charp message);

} // namespace UI
