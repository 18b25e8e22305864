#pragma once

namespace UI {

class SimplePushButton;

// The reporter's buttons take their on-fill, off-fill, outline and text colours from the canvas
// palette ("ButtonOnFillColor", "ButtonOffFillColor", "ButtonOutlineColor", "ButtonTextColor").
void ApplyButtonColors(SimplePushButton* button);

} // namespace UI
