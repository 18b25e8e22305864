#pragma once

#include "UI/Window.h"

namespace UI {

// A list box. The framework only tests whether a window is one; the controls layer gives it its behaviour.
class ListBox : public Window
{
public:
  ListBox(Frame* frame, Window* parent, const String& name)
    : Window(frame, parent, name)
  {
  }
};

} // namespace UI
