#pragma once

#include "UI/Window.h"

namespace UI {

// A drawn slider group. The framework only tests whether a window is one; the controls layer gives it its behaviour.
class SimpleSliderGroup : public Window
{
public:
  SimpleSliderGroup(Frame* frame, Window* parent, const String& name)
    : Window(frame, parent, name)
  {
  }
};

} // namespace UI
