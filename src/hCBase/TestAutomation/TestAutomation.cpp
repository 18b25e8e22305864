#include "TestAutomation/TestAutomation.h"

#include "TestAutomation/TestAutomationCore.h"
#include "UI/Frame.h"
#include "UI/Window.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace TestAutomation {

namespace {

std::shared_ptr<TestAutomationCore>& Core()
{
  static std::shared_ptr<TestAutomationCore> core;
  return core;
}

const char* Text(const String& text)
{
  return text.IsNull() ? "" : text.c_str();
}

const char* const kMouseEventNames[] = { "LeftDown",  "LeftUp",      "LeftDblClk", "RightDown",
                                         "RightUp",   "RightDblClk", "Move",       "Wheel" };

} // namespace

void Start(const String& serverName)
{
  if (!Core())
    Core() = std::make_shared<TestAutomationCore>();
  if (!Core()->Initialize(serverName))
    Core().reset();
}

void Stop()
{
  if (!Core())
    return;
  Core()->Shutdown();
  Core().reset();
}

void Idle()
{
  // A handler may stop the bridge; the core stays alive until its call returns.
  if (std::shared_ptr<TestAutomationCore> core = Core())
    core->ProcessRequests();
}

bool IsRunning()
{
  return Core() != nullptr;
}

UI::Canvas* SetCanvas(UI::Canvas* canvas)
{
  if (Core())
    Core()->SetCanvas(canvas);
  return canvas;
}

UI::ApplicationMainWindow* SetApplicationMainWindow(UI::ApplicationMainWindow* window)
{
  if (Core())
    Core()->SetApplicationMainWindow(window);
  return window;
}

MainPluginWindow* SetMainPluginWindow(MainPluginWindow* window)
{
  if (Core())
    Core()->SetMainPluginWindow(window);
  return window;
}

namespace {

// Fills detail with "LeftDown(110,221)"; false for a type that is not recorded. Every handled mouse
// move passes here, so the text is made without allocating.
bool FormatMouseDetail(UI::MouseEventType type, const UI::Point& point, UI::Frame* frame, char (&detail)[64])
{
  if (type < UI::kMouseLeftDown || type > UI::kMouseWheel)
    return false;
  int x = 0;
  int y = 0;
  if (frame && frame->GetHostWindow())
  {
    // One below the client point: outside tools read the records with that offset.
    const UI::Point origin = frame->GetScreenOrigin();
    x = point.x + origin.x;
    y = point.y + origin.y + 1;
  }
  std::snprintf(detail, sizeof detail, "%s(%d,%d)", kMouseEventNames[type], x, y);
  return true;
}

// A mouse event a frame is handling, with its record as it reads when the handling began.
struct OpenMouseEvent
{
  UI::MouseEventType m_type;
  UI::Point m_point;
  const UI::Frame* m_pFrame;
  int m_nValue;
  bool m_bRecordable;
  bool m_bRecorded;
  char m_detail[64];
};

std::vector<OpenMouseEvent>& OpenMouseEvents()
{
  static std::vector<OpenMouseEvent> events;
  return events;
}

// Records the first count open events that are not recorded yet, outermost first.
void RecordOpenMouseEvents(size_t count)
{
  std::vector<OpenMouseEvent>& events = OpenMouseEvents();
  for (size_t i = 0; i < count && i < events.size(); ++i)
  {
    OpenMouseEvent& event = events[i];
    if (event.m_bRecordable && !event.m_bRecorded)
    {
      event.m_bRecorded = true;
      Core()->RecordEvent("MouseEvent", event.m_detail, event.m_nValue);
    }
  }
}

} // namespace

void BeginMouseEvent(UI::MouseEventType type, const UI::Point& point, unsigned int flags, UI::Frame* frame)
{
  OpenMouseEvent event{ type, point, frame, static_cast<int>(flags), false, false, {} };
  event.m_bRecordable = Core() && FormatMouseDetail(type, point, frame, event.m_detail);
  OpenMouseEvents().push_back(event);
}

void EndMouseEvent()
{
  if (!OpenMouseEvents().empty())
    OpenMouseEvents().pop_back();
}

String MouseEventDetail(UI::MouseEventType type, const UI::Point& point, UI::Frame* frame)
{
  char detail[64];
  return FormatMouseDetail(type, point, frame, detail) ? String(detail) : String();
}

void RecordMouseEvent(UI::MouseEventType type, const UI::Point& point, unsigned int flags, bool handled,
                      UI::Frame* frame)
{
  char detail[64];
  if (!Core() || !handled || !FormatMouseDetail(type, point, frame, detail))
    return;
  std::vector<OpenMouseEvent>& open = OpenMouseEvents();
  size_t outer = open.size();
  if (!open.empty() && open.back().m_type == type && open.back().m_point == point && open.back().m_pFrame == frame)
  {
    // The event's own bracket: recorded already when input inside its loop was.
    if (open.back().m_bRecorded)
      return;
    open.back().m_bRecorded = true;
    --outer;
  }
  RecordOpenMouseEvents(outer);
  Core()->RecordEvent("MouseEvent", detail, static_cast<int>(flags));
}

void RecordKeyboardEvent(UI::KeyEventType type, unsigned int key, char, unsigned int, bool handled)
{
  if (!Core() || !handled || (type != UI::kKeyEventPress && type != UI::kKeyEventRelease))
    return;
  RecordOpenMouseEvents(OpenMouseEvents().size());
  if (type == UI::kKeyEventPress)
    Core()->RecordEvent("KeyboardEvent", "KeyPress", static_cast<int>(key));
  else if (type == UI::kKeyEventRelease)
    Core()->RecordEvent("KeyboardEvent", "KeyRelease", static_cast<int>(key));
}

void RecordTypedText(const char* text)
{
  if (!Core() || !text || !*text)
    return;
  RecordOpenMouseEvents(OpenMouseEvents().size());
  Core()->RecordEvent("TypedText", text, 0);
}

void RecordTypedKey(unsigned int key)
{
  if (!Core() || key == 0)
    return;
  RecordOpenMouseEvents(OpenMouseEvents().size());
  Core()->RecordEvent("TypedKey", "KeyPress", static_cast<int>(key));
}

void RecordEvent(const char* name, const char* detail, int value)
{
  if (Core())
    Core()->RecordEvent(name ? name : "", detail ? detail : "", value);
}

void RecordEvent(const String& name, const char* detail, int value)
{
  if (Core())
    Core()->RecordEvent(Text(name), detail ? detail : "", value);
}

void RecordEvent(const String& name, const String& detail, int value)
{
  if (Core())
    Core()->RecordEvent(Text(name), Text(detail), value);
}

void RecordDialog(const String& title, const String& message)
{
  if (Core())
    Core()->RecordDialog(Text(title), Text(message));
}

void Notify(const char* event, const String& title, const String& objectName)
{
  if (Core())
    Core()->NotifyWindowEvent(Text(title), Text(objectName), event ? event : "");
}

void NotifyWindow(const char* event, UI::Window* window)
{
  if (!Core() || !window)
    return;
  if (window->GetParent() && window->GetName() != "Preset Popup")
    return;
  Core()->NotifyWindowEvent("TITLE?", Text(window->GetName()), event ? event : "");
}

void ReportTextValue(const String& text, unsigned int value)
{
  if (Core())
    Core()->ReportTextValue(Text(text), value);
}

} // namespace TestAutomation
