/*
 * Keeps a key event on the open-event stack; the destructor pops the innermost, so scopes must
 * nest.
 */
#include "TestAutomation/KeyEventScope.h"

#include "TestAutomation/TestAutomation.h"

namespace TestAutomation {

KeyEventScope::KeyEventScope(UI::KeyEventType type, unsigned int key)
{
  BeginKeyEvent(type, key);
}

KeyEventScope::~KeyEventScope()
{
  EndKeyEvent();
}

} // namespace TestAutomation
