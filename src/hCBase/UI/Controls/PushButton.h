#pragma once

#include "UI/Controls/Button.h"

namespace UI {

// A push button. The framework only tests whether a window is one; the controls layer gives it its behaviour.
class PushButton : public Button
{
public:
  PushButton(Frame* frame, Window* parent, const String& name)
    : Button(frame, parent, name)
  {
  }
};

} // namespace UI
