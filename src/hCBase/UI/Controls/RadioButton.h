#pragma once

#include "UI/Window.h"

namespace UI {

// A radio button. The framework only tests whether a window is one; the controls layer gives it its behaviour.
class RadioButton : public Window
{
public:
  RadioButton(Frame* frame, Window* parent, const String& name)
    : Window(frame, parent, name)
  {
  }
};

} // namespace UI
