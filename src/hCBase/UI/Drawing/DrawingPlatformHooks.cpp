/*
 * Keeps one process-wide set of platform functions and forwards calls to it. Install replaces the
 * set, and the other calls look it up each time, so a new set takes effect at once.
 */
#include "UI/Drawing/DrawingPlatformHooks.h"

namespace UI {

namespace {

DrawingPlatformHooks& Current()
{
  // Being built on first use, the set can be installed even during static initialisation.
  static DrawingPlatformHooks hooks;
  return hooks;
}

} // namespace

void DrawingPlatformHooks::Install(const DrawingPlatformHooks& hooks)
{
  // The whole set is overwritten: a member left null does not keep the function installed before.
  Current() = hooks;
}

const DrawingPlatformHooks& DrawingPlatformHooks::Installed()
{
  return Current();
}

void DrawingPlatformHooks::PresentBits(Native::DIBSection& surface, void* view, void* nativeValue,
                                       const Point& viewOffset, const Rect& destination, const Point& source,
                                       const Rect& presentBounds)
{
  if (Current().m_fnPresentBits != nullptr)
    Current().m_fnPresentBits(surface, view, nativeValue, viewOffset, destination, source, presentBounds);
}

bool DrawingPlatformHooks::IsCapsLockOn()
{
  return Current().m_fnIsCapsLockOn != nullptr && Current().m_fnIsCapsLockOn();
}

Point DrawingPlatformHooks::GetCursorPosition()
{
  if (Current().m_fnGetCursorPosition != nullptr)
    return Current().m_fnGetCursorPosition();
  return Point(-1, -1);
}

} // namespace UI
