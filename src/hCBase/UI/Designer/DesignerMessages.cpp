/*
 * Holds one message handler and one set of screenshot commands for the whole process, each in a
 * function-local static that is built on first use. Setting either replaces the earlier value, and
 * setting an empty handler brings back the printed line.
 */
#include "UI/Designer/DesignerMessages.h"

#include "Util/ShownName.h"

namespace UI {

namespace {

DesignerMessageHandler& Handler()
{
  static DesignerMessageHandler handler;
  return handler;
}

DesignerScreenshotCommands& ScreenshotCommands()
{
  static DesignerScreenshotCommands commands;
  return commands;
}

} // namespace

void SetDesignerScreenshotCommands(DesignerScreenshotCommands commands)
{
  ScreenshotCommands() = std::move(commands);
}

const DesignerScreenshotCommands& GetDesignerScreenshotCommands()
{
  return ScreenshotCommands();
}

void SetDesignerMessageHandler(DesignerMessageHandler handler)
{
  Handler() = std::move(handler);
}

void ShowDesignerMessage(Frame* frame, const String& caption, const String& text)
{
  if (Handler())
    Handler()(frame, caption, text);
  else
    Util::SayLine("%s: %s", caption.c_str(), text.c_str());
}

} // namespace UI
