#pragma once

namespace UI {

// A width and a height in pixels. A negative value means that there is no size.
struct Size
{
  int width = 0;
  int height = 0;

  Size() = default;
  Size(int widthValue, int heightValue)
    : width(widthValue)
    , height(heightValue)
  {
  }

  bool operator==(const Size& other) const { return width == other.width && height == other.height; }
  bool operator!=(const Size& other) const { return !(*this == other); }
};

} // namespace UI
