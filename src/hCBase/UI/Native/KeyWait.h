#pragma once

namespace UI {

class Frame;

namespace Native {

// Waits in a nested loop for the next key press on the frame's window and answers its key code and
// modifiers; a press of the left or right mouse button ends the wait with false and is then handled as
// usual. The GTK platform object's WaitForKeyPress slot runs it.
class KeyWait
{
public:
  // Control is the Super key, Option Alt, Command Ctrl. A key without a character does not end the
  // wait; one whose character has no key code writes the flags and code 0 and the wait goes on. False at
  // once when the frame has no view, and when the view goes away meanwhile.
  static bool Run(Frame* frame, void* reserved, bool* control, bool* shift, bool* option, bool* command, int* key,
                  void* reserved2, bool reservedFlag);
};

} // namespace Native
} // namespace UI
