#pragma once

#include "UI/MouseEventType.h"
#include "Util/Point.h"

namespace UI {
class Frame;
}

namespace TestAutomation {

// Brackets a frame's handling of one mouse event for the recorder (BeginMouseEvent, EndMouseEvent): input
// recorded while the handler runs a nested loop comes after this event's record.
class MouseEventScope
{
public:
  MouseEventScope(UI::MouseEventType type, const UI::Point& point, unsigned int flags, UI::Frame* frame);
  ~MouseEventScope();

  MouseEventScope(const MouseEventScope&) = delete;
  MouseEventScope& operator=(const MouseEventScope&) = delete;
};

} // namespace TestAutomation
