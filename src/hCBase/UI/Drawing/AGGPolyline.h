#pragma once

#include <vector>

namespace UI {

// One more polyline or polygon for the renderers' list operations; used only when both vectors have
// the same length.
struct AGGPolyline
{
  std::vector<float> xs;
  std::vector<float> ys;
};

} // namespace UI
