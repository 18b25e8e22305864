#pragma once

#include "UI/Controls/Button.h"

namespace UI {

// A button drawn from images. The framework only tests whether a window is one; the controls layer gives it its behaviour.
class PixmapButton : public Button
{
public:
  PixmapButton(Frame* frame, Window* parent, const String& name)
    : Button(frame, parent, name)
  {
  }
};

} // namespace UI
