#include "UI/Designer/Screenshot.h"

namespace UI {

// Screenshots are not made in this build yet; the keys only report.
void CopyScreenshotToClipboard(Frame*) {}

void SaveScreenshotToFile(Frame*) {}

} // namespace UI
