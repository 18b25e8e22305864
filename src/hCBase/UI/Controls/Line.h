#pragma once

#include "UI/Window.h"
#include "Util/CheckedValue.h"
#include "Util/Rect.h"

namespace UI {

// A line window; it is disabled so that it never takes input.
class Line : public Window
{
public:
  Line(Frame* frame, Window* parent, const String& name, int layoutMode,
       checked_value<Rect> rect = checked_value<Rect>(), checked_value<unsigned int> color = checked_value<unsigned int>(),
       checked_value<String> paletteColorKey = checked_value<String>());
};

} // namespace UI
