#pragma once

namespace UI {

class Canvas;
class SimplePushButton;

// The reporter's button colours on the canvas palette, replacing earlier values.
void RegisterButtonColors(Canvas* canvas);

// The reporter's buttons take their on-fill, off-fill, outline and text colours from the canvas
// palette ("ButtonOnFillColor", "ButtonOffFillColor", "ButtonOutlineColor", "ButtonTextColor").
void ApplyButtonColors(SimplePushButton* button);

} // namespace UI
