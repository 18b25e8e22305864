#pragma once

#include "UI/KeyEventType.h"
#include "UI/MouseEventType.h"
#include "Util/Point.h"
#include "Util/String.h"

namespace UI {
class ApplicationMainWindow;
class Canvas;
class Frame;
class Window;
} // namespace UI

// The bridge to the loadable test-automation library. While the library is not installed (or was
// refused) no bridge runs and every entry point returns at once; the framework calls them unconditionally.
namespace TestAutomation {

class MainPluginWindow;

void Start(const String& serverName);
void Stop();
void Idle();
// Whether a bridge runs.
bool IsRunning();
UI::Canvas* SetCanvas(UI::Canvas* canvas);
UI::ApplicationMainWindow* SetApplicationMainWindow(UI::ApplicationMainWindow* window);
MainPluginWindow* SetMainPluginWindow(MainPluginWindow* window);

// Records of what the user does and what the application shows.
//
// A record of input is made after the application handled it. An event whose handler runs a nested
// loop (an inline editor, a box) is bracketed by BeginMouseEvent and EndMouseEvent, or BeginKeyEvent and
// EndKeyEvent: input recorded inside that loop is preceded by the event's own record, which is then not
// made again, so the records keep the order in which the user acted, one record for each.
void BeginMouseEvent(UI::MouseEventType type, const UI::Point& point, unsigned int flags, UI::Frame* frame);
void EndMouseEvent();
void BeginKeyEvent(UI::KeyEventType type, unsigned int key);
void EndKeyEvent();
void RecordMouseEvent(UI::MouseEventType type, const UI::Point& point, unsigned int flags, bool handled,
                      UI::Frame* frame);
void RecordKeyboardEvent(UI::KeyEventType type, unsigned int key, char character, unsigned int flags,
                         bool handled);
// Input that a native text field (the toolkit's own editor, which the frames never see) took: the text a
// key typed (capitals as typed), or a key that typed nothing (BackSpace, Return, the arrows), by its
// key code. Keys with Ctrl, Alt or Super held are shortcuts and not recorded.
void RecordTypedText(const char* text);
void RecordTypedKey(unsigned int key);
void RecordEvent(const char* name, const char* detail, int value = 0);
void RecordEvent(const String& name, const char* detail, int value = 0);
void RecordEvent(const String& name, const String& detail, int value = 0);
void RecordDialog(const String& title, const String& message);
void Notify(const char* event, const String& title, const String& objectName);
void NotifyWindow(const char* event, UI::Window* window);
void ReportTextValue(const String& text, unsigned int value);

// The detail of a mouse record: "LeftDown(110,221)"; empty for a type that is not recorded.
String MouseEventDetail(UI::MouseEventType type, const UI::Point& point, UI::Frame* frame);

} // namespace TestAutomation
