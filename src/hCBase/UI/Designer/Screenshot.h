#pragma once

namespace UI {

class Frame;

// The designer's screenshot keys: the frame's trimmed client area to the clipboard or to a file.
void CopyScreenshotToClipboard(Frame* frame);
void SaveScreenshotToFile(Frame* frame);

} // namespace UI
