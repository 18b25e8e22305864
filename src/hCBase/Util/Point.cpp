#include "Util/Point.h"

#include <cmath>
#include <cstdint>

namespace UI {

float Point::SquaredDistanceTo(const Point& other) const
{
  // Differences in 64 bits: the far corners of the coordinate range must not overflow.
  float dx = static_cast<float>(static_cast<int64_t>(other.x) - x);
  float dy = static_cast<float>(static_cast<int64_t>(other.y) - y);
  return dx * dx + dy * dy;
}

float Point::DistanceTo(const Point& other) const
{
  return std::sqrt(SquaredDistanceTo(other));
}

} // namespace UI
