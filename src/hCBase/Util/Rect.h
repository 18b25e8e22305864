#pragma once

#include "Util/Point.h"
#include "Util/String.h"

#include <cstdint>

namespace UI {

// The platform's 16-bit rectangle: right and bottom exclusive.
struct QDRect
{
  int16_t top = 0;
  int16_t left = 0;
  int16_t bottom = 0;
  int16_t right = 0;
};

// A rectangle of pixels. Right and bottom are inclusive, so width = right - left + 1; it is empty when
// right < left or bottom < top, and {0, -1, 0, -1} is the usual empty rectangle.
struct Rect
{
  int left = 0;
  int right = -1;
  int top = 0;
  int bottom = -1;

  Rect() = default;
  Rect(int leftValue, int rightValue, int topValue, int bottomValue)
    : left(leftValue)
    , right(rightValue)
    , top(topValue)
    , bottom(bottomValue)
  {
  }
  explicit Rect(const QDRect& rect);

  QDRect ToQDRect() const;

  // Widths and heights wrap instead of overflowing at the ends of the coordinate range.
  int Width() const { return static_cast<int>(static_cast<uint32_t>(right) - static_cast<uint32_t>(left) + 1u); }
  int Height() const { return static_cast<int>(static_cast<uint32_t>(bottom) - static_cast<uint32_t>(top) + 1u); }
  bool IsEmpty() const { return right < left || bottom < top; }
  bool Contains(const Point& point) const
  {
    return point.x >= left && point.x <= right && point.y >= top && point.y <= bottom;
  }
  void Offset(int dx, int dy)
  {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }

  // The common part; a pair that does not overlap gives an empty rectangle of width or height 0
  // anchored at the larger left or top.
  Rect Intersect(const Rect& other) const { return Intersect(*this, other); }
  static Rect Intersect(const Rect& a, const Rect& b);
  // The smallest rectangle holding both; an empty operand is ignored (two empty ones give the second).
  Rect Union(const Rect& other) const { return Union(*this, other); }
  static Rect Union(const Rect& a, const Rect& b);

  // "[(left,top)-(right,bottom) widthxheight]"
  String ToString() const;
  static String ToString(const Rect& rect) { return rect.ToString(); }
  // Reads the text form back. Succeeds only when all six numbers are there, each fits an int, and the
  // size agrees with the corners; otherwise gives {0, -1, 0, -1}. ok (when given) tells which.
  static Rect FromString(const String& text, bool* ok = nullptr);

  bool operator==(const Rect& other) const
  {
    return left == other.left && right == other.right && top == other.top && bottom == other.bottom;
  }
  bool operator!=(const Rect& other) const { return !(*this == other); }
};

} // namespace UI
