/*
 * Picks the display a rectangle overlaps most and fits the rectangle onto it. The displays come
 * from a replaceable lister that is asked anew on each call, so changes in the setup are picked up
 * without any cache.
 */
#include "UI/DisplayGeometry.h"

#include <cstdint>

namespace UI {
namespace Native {

namespace {

DisplayLister& CurrentLister()
{
  static DisplayLister lister;
  return lister;
}

int64_t Area(const Rect& rect)
{
  if (rect.IsEmpty())
    return 0;
  // Edges are inclusive: 0 to 99 is 100 wide. The cast comes before the product, which is
  // therefore computed in 64 bits.
  return static_cast<int64_t>(rect.right - rect.left + 1) * (rect.bottom - rect.top + 1);
}

} // namespace

void SetDisplayLister(DisplayLister lister)
{
  CurrentLister() = std::move(lister);
}

Rect GetDisplayRectForRect(const Rect& rect)
{
  std::vector<Rect> displays;
  const DisplayLister& lister = CurrentLister();
  if (!lister || !lister(displays) || displays.empty())
    return rect;

  size_t best = 0;
  int64_t bestScore = Area(Rect::Intersect(displays[0], rect));
  for (size_t i = 1; i < displays.size(); ++i)
  {
    int64_t score = Area(Rect::Intersect(displays[i], rect));
    if (score > bestScore)
    {
      best = i;
      bestScore = score;
    }
  }
  return displays[best];
}

Rect ConstrainRectToDisplay(const Rect& rect)
{
  Rect display = GetDisplayRectForRect(rect);
  if (display.IsEmpty())
    return rect;

  Rect result = rect;
  // Shrinking comes first, so that one move per axis is enough below.
  if (result.right - result.left > display.right - display.left)
    result.right = result.left + (display.right - display.left);
  if (result.bottom - result.top > display.bottom - display.top)
    result.bottom = result.top + (display.bottom - display.top);
  if (Rect::Union(display, result) == display)
    return result;

  // On a display spanning 0 to 999, a rectangle from 950 to 1049 moves by -50 to 900 to 999.
  if (result.left < display.left)
    result.Offset(display.left - result.left, 0);
  else if (result.right > display.right)
    result.Offset(display.right - result.right, 0);
  if (result.top < display.top)
    result.Offset(0, display.top - result.top);
  else if (result.bottom > display.bottom)
    result.Offset(0, display.bottom - result.bottom);
  return result;
}

} // namespace Native
} // namespace UI
