#pragma once

#include "UI/Designer/DesignerMessages.h"
#include "Util/Point.h"

namespace UI {

class Frame;

// The designer's screenshot commands and a read of one screen pixel.

// Asks for a file (in the folder of the last screenshot, its name proposed) and saves the frame's
// screenshot area there as an opaque RGBA PNG; says so in a box when the file cannot be written. The
// dialogs run nested loops: when the frame goes meanwhile, nothing more is done.
ScreenshotSaveResult SaveScreenshotToFile(Frame* frame);
// Puts the picture of the whole frame (opaque) on the clipboard when the screenshot area is not empty;
// whether the clipboard took it.
bool CopyScreenshotToClipboard(Frame* frame);
// 0xFFRRGGBB of the screen pixel; 0xff000000 off the screen.
unsigned int GetScreenPixelColour(const Point& screenPoint);

} // namespace UI
