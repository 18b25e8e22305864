/*
 * Keeps the redraw overlay's mode and painting flag in file-level variables and decides from both
 * whether the overlay shows.
 */
#include "UI/Drawing/RedrawDebug.h"

#include "UI/Drawing/DrawingPlatformHooks.h"
#include "Util/Random.h"

namespace UI {

namespace {

int g_nMode = 0;
bool g_bPainting = false;

} // namespace

int RedrawDebug::GetMode()
{
  return g_nMode;
}

void RedrawDebug::SetMode(int mode)
{
  g_nMode = mode;
}

bool RedrawDebug::GetPaintingFlag()
{
  return g_bPainting;
}

void RedrawDebug::SetPaintingFlag(bool painting)
{
  g_bPainting = painting;
}

bool RedrawDebug::IsOverlayActive()
{
  switch (g_nMode)
  {
  case 1:
    return g_bPainting && DrawingPlatformHooks::IsCapsLockOn();
  case 2:
  {
    if (!g_bPainting)
      return false;
    const Point mouse = DrawingPlatformHooks::GetCursorPosition();
    // Both bounds are needed: coordinates can be negative on a monitor left of or above the
    // primary one.
    return mouse.x >= 0 && mouse.x <= 19 && mouse.y >= 0 && mouse.y <= 19;
  }
  case 3:
    return g_bPainting;
  default:
    return false;
  }
}

uint32_t RedrawDebug::NextOverlayColor()
{
  static Util::Random random;
  // A remainder of 204 gives red 254, so the word is 0xFFFE0000; the sum never carries into alpha.
  return 0xFF000000u | ((50u + random.Next() % 205u) << 16);
}

} // namespace UI
