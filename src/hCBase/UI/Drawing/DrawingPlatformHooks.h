#pragma once

#include "Util/Point.h"
#include "Util/Rect.h"

namespace UI {

namespace Native {
class DIBSection;
}

// The few platform services that drawing needs, owned by the layers above it. The graphics library
// must not depend on them, so it calls them through these replaceable functions; the platform layer
// installs its own when it starts. Until then (and in tests) presenting does nothing, Caps Lock is off
// and the mouse has no position.
struct DrawingPlatformHooks
{
  // Copies a rectangle of a surface to a native view: the surface, the view and the platform's drawing
  // value, the view offset, the destination rectangle, the source point and the present bounds.
  typedef void (*PresentBitsFunction)(Native::DIBSection& surface, void* view, void* nativeValue,
                                      const Point& viewOffset, const Rect& destination, const Point& source,
                                      const Rect& presentBounds);
  typedef bool (*IsCapsLockOnFunction)();
  // The mouse in top-down screen coordinates.
  typedef Point (*GetCursorPositionFunction)();

  // Null members fall back to the defaults above.
  PresentBitsFunction m_fnPresentBits = nullptr;
  IsCapsLockOnFunction m_fnIsCapsLockOn = nullptr;
  GetCursorPositionFunction m_fnGetCursorPosition = nullptr;

  // Replaces the installed set; Install(DrawingPlatformHooks()) restores the defaults.
  static void Install(const DrawingPlatformHooks& hooks);
  static const DrawingPlatformHooks& Installed();

  static void PresentBits(Native::DIBSection& surface, void* view, void* nativeValue, const Point& viewOffset,
                          const Rect& destination, const Point& source, const Rect& presentBounds);
  static bool IsCapsLockOn();
  // (-1, -1) when no platform answers, which lies outside every screen.
  static Point GetCursorPosition();
};

} // namespace UI
