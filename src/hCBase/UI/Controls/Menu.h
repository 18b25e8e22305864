#pragma once

#include "UI/Window.h"

namespace UI {

// The menu widget. The framework only tests whether a window is one; the controls layer gives it its behaviour.
class Menu : public Window
{
public:
  Menu(Frame* frame, Window* parent, const String& name)
    : Window(frame, parent, name)
  {
  }
};

} // namespace UI
