#pragma once

#include "UI/Window.h"

namespace UI {

// A tab control. The framework only tests whether a window is one; the controls layer gives it its behaviour.
class Tab : public Window
{
public:
  Tab(Frame* frame, Window* parent, const String& name)
    : Window(frame, parent, name)
  {
  }
};

} // namespace UI
