#pragma once

#include "UI/Controls/Button.h"

namespace UI {

// A check box. The framework only tests whether a window is one; the controls layer gives it its behaviour.
class CheckBox : public Button
{
public:
  CheckBox(Frame* frame, Window* parent, const String& name)
    : Button(frame, parent, name)
  {
  }
};

} // namespace UI
