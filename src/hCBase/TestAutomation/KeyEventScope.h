#pragma once

#include "UI/KeyEventType.h"

namespace TestAutomation {

// Brackets a frame's handling of one key event for the recorder (BeginKeyEvent, EndKeyEvent): input
// recorded while the handler runs a nested loop comes after this key's record.
class KeyEventScope
{
public:
  KeyEventScope(UI::KeyEventType type, unsigned int key);
  ~KeyEventScope();

  KeyEventScope(const KeyEventScope&) = delete;
  KeyEventScope& operator=(const KeyEventScope&) = delete;
};

} // namespace TestAutomation
