#pragma once

#include "UI/Window.h"
#include "Util/CheckedValue.h"
#include "Util/Rect.h"

namespace UI {

// One straight line from the window's top-left to its bottom-right corner, in the window colour at the
// window's effective alpha. Disabled, so it never takes input.
class Line : public Window
{
public:
  Line(Frame* frame, Window* parent, const String& name, int layoutMode,
       checked_value<Rect> rect = checked_value<Rect>(), checked_value<unsigned int> color = checked_value<unsigned int>(),
       checked_value<String> colorKey = checked_value<String>());
  ~Line() override;

  void Draw(DrawContext& dc) override;
  void ApplyPalette() override;
  virtual bool IsLineQuery();

  checked_value<String> m_colorKey;
};

} // namespace UI
