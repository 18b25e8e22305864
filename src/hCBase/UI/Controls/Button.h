#pragma once

#include "UI/Window.h"

namespace UI {

// A clickable control; push buttons, check boxes and pixmap buttons derive from it. The framework only tests whether a window is one; the controls layer gives it its behaviour.
class Button : public Window
{
public:
  Button(Frame* frame, Window* parent, const String& name)
    : Window(frame, parent, name)
  {
  }
};

} // namespace UI
