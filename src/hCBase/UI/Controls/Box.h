#pragma once

#include "UI/Window.h"
#include "Util/CheckedValue.h"
#include "Util/Rect.h"

namespace UI {

// A rectangle: filled, or outlined, in the window colour at the window's effective alpha.
class Box : public Window
{
public:
  Box(Frame* frame, Window* parent, const String& name, bool outline, int layoutMode,
      checked_value<unsigned int> color = checked_value<unsigned int>(),
      checked_value<Rect> rect = checked_value<Rect>(), checked_value<String> paletteColorKey = checked_value<String>());

  void Draw(DrawContext& dc) override;
  void ApplyPalette() override;

  bool m_bOutline;
  checked_value<String> m_paletteColorKey;
};

} // namespace UI
