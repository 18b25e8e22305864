#pragma once

#include "UI/KeyEventType.h"
#include "UI/MouseEventType.h"
#include "Util/Point.h"
#include "Util/String.h"

namespace UI {
class ApplicationMainWindow;
class Canvas;
class Frame;
} // namespace UI

// The bridge to an external test-automation server. No such server exists on this platform, so no
// bridge ever runs and every entry point does nothing; the framework calls them unconditionally.
namespace TestAutomation {

void Start(const String& serverName);
void Stop();
void Idle();
UI::Canvas* SetCanvas(UI::Canvas* canvas);
UI::ApplicationMainWindow* SetApplicationMainWindow(UI::ApplicationMainWindow* window);

void RecordMouseEvent(UI::MouseEventType type, const UI::Point& point, unsigned int flags, bool handled,
                      UI::Frame* frame);
void RecordKeyboardEvent(UI::KeyEventType type, unsigned int key, char character, unsigned int flags,
                         bool handled);
void RecordEvent(const String& name, const String& detail);
void RecordDialog(const String& title, const String& message);
void Notify(const char* event, const String& title, const String& objectName);
void ReportTextValue(const String& text, unsigned int value);

} // namespace TestAutomation
