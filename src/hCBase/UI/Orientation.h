#pragma once

namespace UI {

// The orientation of scroll bars, sliders and splitters: 0 horizontal, 1 vertical.
typedef int Orientation;

} // namespace UI
