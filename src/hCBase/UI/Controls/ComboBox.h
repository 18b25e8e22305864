#pragma once

#include "UI/Window.h"

namespace UI {

// A combo box. The framework only tests whether a window is one; the controls layer gives it its behaviour.
class ComboBox : public Window
{
public:
  ComboBox(Frame* frame, Window* parent, const String& name)
    : Window(frame, parent, name)
  {
  }
};

} // namespace UI
