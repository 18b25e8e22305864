#include "TestAutomation/TestAutomation.h"

namespace TestAutomation {

void Start(const String&) {}

void Stop() {}

void Idle() {}

UI::Canvas* SetCanvas(UI::Canvas* canvas)
{
  return canvas;
}

UI::ApplicationMainWindow* SetApplicationMainWindow(UI::ApplicationMainWindow* window)
{
  return window;
}

void RecordMouseEvent(UI::MouseEventType, const UI::Point&, unsigned int, bool, UI::Frame*) {}

void RecordKeyboardEvent(UI::KeyEventType, unsigned int, char, unsigned int, bool) {}

void RecordEvent(const String&, const String&) {}

void RecordDialog(const String&, const String&) {}

void Notify(const char*, const String&, const String&) {}

void ReportTextValue(const String&, unsigned int) {}

} // namespace TestAutomation
