#pragma once

namespace UI {

// The key events of a frame: a key going down or up (with a key code), or a typed character.
enum KeyEventType : int
{
  kKeyEventPress = 0,
  kKeyEventRelease = 1,
  kKeyEventChar = 2
};

} // namespace UI
