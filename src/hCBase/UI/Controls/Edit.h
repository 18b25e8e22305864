#pragma once

#include "UI/Window.h"

namespace UI {

// A single-line edit field. The framework only tests whether a window is one; the controls layer gives it its behaviour.
class Edit : public Window
{
public:
  Edit(Frame* frame, Window* parent, const String& name)
    : Window(frame, parent, name)
  {
  }
};

} // namespace UI
