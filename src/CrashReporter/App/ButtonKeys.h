#pragma once

#include <initializer_list>

namespace UI {

class Frame;
class SimplePushButton;

// Space and Return press the one of the buttons that has the frame's keyboard focus, as the activate
// key does; other keys, and a focus elsewhere, are left to the caller. The button's slot may delete the
// window that owns the buttons: the caller touches nothing of it after a true answer.
bool PressFocusedButton(Frame* frame, std::initializer_list<SimplePushButton*> buttons, unsigned int key, bool repeat);

} // namespace UI
