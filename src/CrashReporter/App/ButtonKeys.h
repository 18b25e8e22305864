#pragma once

#include <initializer_list>

namespace UI {

class Frame;
class Hyperlink;
class SimplePushButton;

// Space and Return press the one of the buttons that has the frame's keyboard focus, as the activate
// key does; other keys, and a focus elsewhere, are left to the caller. The button's slot may delete the
// window that owns the buttons: the caller touches nothing of it after a true answer.
bool PressFocusedButton(Frame* frame, std::initializer_list<SimplePushButton*> buttons, unsigned int key, bool repeat);

// Presses the button as the activate key does, when it is shown and enabled. The same warning holds.
bool PressButton(SimplePushButton* button, bool repeat);

// Space and Return open the link when it has the frame's keyboard focus. A held key opens it once: each
// repeat would start the browser again.
bool OpenFocusedLink(Frame* frame, Hyperlink* link, unsigned int key, bool repeat);

} // namespace UI
