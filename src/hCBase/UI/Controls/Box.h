#pragma once

#include "UI/Window.h"
#include "Util/CheckedValue.h"
#include "Util/Rect.h"

namespace UI {

// A rectangle, filled or outlined, in the window colour at the window's effective alpha; its colour
// may come from a named palette colour.
class Box : public Window
{
public:
  Box(Frame* frame, Window* parent, const String& name, bool outline, int layoutMode,
      checked_value<unsigned int> color = checked_value<unsigned int>(),
      checked_value<Rect> rect = checked_value<Rect>(), checked_value<String> colorKey = checked_value<String>());
  ~Box() override;

  void SetFilled(bool filled) { m_bFilled = filled; }
  bool IsFilled() const { return m_bFilled; }

  void Draw(DrawContext& dc) override;
  void ApplyPalette() override;

  bool m_bFilled;
  checked_value<String> m_colorKey;
};

} // namespace UI
