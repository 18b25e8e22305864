#pragma once

#include "Util/String.h"

#include <functional>

namespace UI {

class Frame;

// The designer's error boxes. The framework cannot show a native message box itself; the native layer
// installs the handler, tests install their own. Without one the message goes to stderr.
using DesignerMessageHandler = std::function<void(Frame* frame, const String& caption, const String& text)>;
void SetDesignerMessageHandler(DesignerMessageHandler handler);
void ShowDesignerMessage(Frame* frame, const String& caption, const String& text);

// What became of a request to save a screenshot to a file.
enum class ScreenshotSaveResult
{
  // Cancelled or declined, or the frame went while a dialog was up: nothing to report.
  kNotSaved,
  kSaved,
  // Nothing or not all was written (no picture to take, or the file could not be written).
  kFailed
};

// The screenshot keys save through a file chooser and copy to the clipboard, both native services; the
// native layer installs the two commands. Without them the save key saves nothing and says nothing; the
// copy key says that nothing was copied.
struct DesignerScreenshotCommands
{
  // The file chooser and the questions run nested loops, in which the frame may go.
  std::function<ScreenshotSaveResult(Frame* frame)> m_fnSaveToFile;
  // Whether the picture is on the clipboard now.
  std::function<bool(Frame* frame)> m_fnCopyToClipboard;
};
void SetDesignerScreenshotCommands(DesignerScreenshotCommands commands);
const DesignerScreenshotCommands& GetDesignerScreenshotCommands();

} // namespace UI
