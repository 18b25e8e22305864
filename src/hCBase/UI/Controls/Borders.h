#pragma once

#include "Util/CheckedValue.h"
#include "Util/Rect.h"
#include "Util/String.h"
#include "Util/Types.h"

namespace UI {

class DrawContext;
class Window;

// A painter (not a window) that a window owns to frame a rectangle of itself: 1 a plain outline,
// 2 a raised frame and 3 a sunken bevel of graded lines, 4 a rounded frame, 5 a rounded frame with a
// soft drop shadow. Every stroke is faded by the owner's effective alpha; without a colour nothing is
// drawn. Setters only store: the owner invalidates.
class Borders
{
public:
  Borders(Window* owner, int type, checked_value<uint32> color,
          checked_value<Rect> rect = checked_value<Rect>(),
          checked_value<String> colorKey = checked_value<String>());
  virtual ~Borders();

  virtual void Draw(DrawContext& dc);
  // The palette colour of the key, when the owner's palette knows it, becomes the colour.
  virtual void ApplyPalette();

  void SetRect(const Rect& rect) { m_rect = rect; }
  void SetType(int type) { m_type = type; }
  void SetColor(checked_value<uint32> color) { m_color = color; }
  const Rect& GetRect() const { return m_rect; }
  int GetType() const { return m_type; }
  const checked_value<uint32>& GetColor() const { return m_color; }

  // nearest(ownerAlpha x colourAlpha / 255), in single precision, ties to even.
  static uint8 FullAlpha(uint8 ownerAlpha, uint8 colorAlpha);
  // The colour alpha weighted by k / 255 (halves away from zero), then faded by the owner.
  static uint8 GradedAlpha(uint8 ownerAlpha, uint8 colorAlpha, int k);

  Window* m_pOwner;
  Rect m_rect;
  checked_value<uint32> m_color;
  int m_type;
  checked_value<String> m_colorKey;
};

} // namespace UI
