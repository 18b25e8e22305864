/*
 * Keeps a mouse event on the stack shared with key events; the destructor pops whichever is
 * innermost, so scopes must nest.
 */
#include "TestAutomation/MouseEventScope.h"

#include "TestAutomation/TestAutomation.h"

namespace TestAutomation {

MouseEventScope::MouseEventScope(UI::MouseEventType type, const UI::Point& point, unsigned int flags, UI::Frame* frame)
{
  BeginMouseEvent(type, point, flags, frame);
}

MouseEventScope::~MouseEventScope()
{
  EndMouseEvent();
}

} // namespace TestAutomation
