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

// The screenshot keys save through a file chooser and copy to the clipboard, both native services; the
// native layer installs the two commands. Without them the keys only show their readout texts.
struct DesignerScreenshotCommands
{
  std::function<void(Frame* frame)> m_fnSaveToFile;
  std::function<void(Frame* frame)> m_fnCopyToClipboard;
};
void SetDesignerScreenshotCommands(DesignerScreenshotCommands commands);
const DesignerScreenshotCommands& GetDesignerScreenshotCommands();

} // namespace UI
