/*
 * Holds a pixel position that starts at 0, 0 and compares by exact coordinates; distances are
 * computed as float, DistanceTo from SquaredDistanceTo.
 */
#pragma once

namespace UI {

// A position in pixels.
struct Point
{
  int x = 0;
  int y = 0;

  Point() = default;
  Point(int xValue, int yValue)
    : x(xValue)
    , y(yValue)
  {
  }

  float DistanceTo(const Point& other) const;
  float SquaredDistanceTo(const Point& other) const;

  bool operator==(const Point& other) const { return x == other.x && y == other.y; }
  bool operator!=(const Point& other) const { return !(*this == other); }
};

} // namespace UI
