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

// A mouse or key event a frame is handling, with its record as it reads when the handling began.
struct OpenEvent
{
  bool m_bKey;
  UI::MouseEventType m_mouseType;
  UI::Point m_point;
  const UI::Frame* m_pFrame;
  UI::KeyEventType m_keyType;
  unsigned int m_uKey;
  int m_nValue;
  bool m_bRecordable;
  bool m_bRecorded;
  char m_detail[64];
};

std::vector<OpenEvent>& OpenEvents()
{
  static std::vector<OpenEvent> events;
  return events;
}

// Records the first count open events that are not recorded yet, outermost first.
void RecordOpenEvents(size_t count)
{
  std::vector<OpenEvent>& events = OpenEvents();
  for (size_t i = 0; i < count && i < events.size(); ++i)
  {
    OpenEvent& event = events[i];
    if (event.m_bRecordable && !event.m_bRecorded)
    {
      event.m_bRecorded = true;
      Core()->RecordEvent(event.m_bKey ? "KeyboardEvent" : "MouseEvent", event.m_detail, event.m_nValue);
    }
  }
}

// Records an event once, after the open events around it: when it is the innermost open event (its own
// bracket), it is not recorded again if input inside its loop recorded it already. False when it was.
bool RecordInOrder(bool ownBracket)
{
  std::vector<OpenEvent>& open = OpenEvents();
  size_t outer = open.size();
  if (ownBracket)
  {
    if (open.back().m_bRecorded)
      return false;
    open.back().m_bRecorded = true;
    --outer;
  }
  RecordOpenEvents(outer);
  return true;
}

void CloseOpenEvent()
{
  if (!OpenEvents().empty())
    OpenEvents().pop_back();
}

const char* KeyDetail(UI::KeyEventType type)
{
  return type == UI::kKeyEventPress ? "KeyPress" : "KeyRelease";
}

} // namespace

void BeginMouseEvent(UI::MouseEventType type, const UI::Point& point, unsigned int flags, UI::Frame* frame)
{
  OpenEvent event{ false, type, point, frame, UI::kKeyEventPress, 0, static_cast<int>(flags), false, false, {} };
  event.m_bRecordable = Core() && FormatMouseDetail(type, point, frame, event.m_detail);
  OpenEvents().push_back(event);
}

void EndMouseEvent()
{
  CloseOpenEvent();
}

void BeginKeyEvent(UI::KeyEventType type, unsigned int key)
{
  // A key's record carries its code alone, as RecordKeyboardEvent makes it.
  OpenEvent event{ true, UI::kMouseMove, UI::Point(0, 0), nullptr, type, key, static_cast<int>(key),
                   false, false, {} };
  event.m_bRecordable = Core() && (type == UI::kKeyEventPress || type == UI::kKeyEventRelease);
  std::snprintf(event.m_detail, sizeof event.m_detail, "%s", KeyDetail(type));
  OpenEvents().push_back(event);
}

void EndKeyEvent()
{
  CloseOpenEvent();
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
  const std::vector<OpenEvent>& open = OpenEvents();
  const bool ownBracket = !open.empty() && !open.back().m_bKey && open.back().m_mouseType == type &&
                          open.back().m_point == point && open.back().m_pFrame == frame;
  if (RecordInOrder(ownBracket))
    Core()->RecordEvent("MouseEvent", detail, static_cast<int>(flags));
}

void RecordKeyboardEvent(UI::KeyEventType type, unsigned int key, char, unsigned int, bool handled)
{
  if (!Core() || !handled || (type != UI::kKeyEventPress && type != UI::kKeyEventRelease))
    return;
  const std::vector<OpenEvent>& open = OpenEvents();
  const bool ownBracket = !open.empty() && open.back().m_bKey && open.back().m_keyType == type &&
                          open.back().m_uKey == key;
  if (RecordInOrder(ownBracket))
    Core()->RecordEvent("KeyboardEvent", KeyDetail(type), static_cast<int>(key));
}

void RecordTypedText(const char* text)
{
  if (!Core() || !text || !*text)
    return;
  RecordOpenEvents(OpenEvents().size());
  Core()->RecordEvent("TypedText", text, 0);
}

void RecordTypedKey(unsigned int key)
{
  if (!Core() || key == 0)
    return;
  RecordOpenEvents(OpenEvents().size());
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
