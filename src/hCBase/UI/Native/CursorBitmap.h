#pragma once

#include "Util/Point.h"

#include <cstdint>
#include <vector>

namespace UI::Native {

// A custom cursor image as a pair of 1-bit planes, rows from the top, width / 8 bytes a row, the most
// significant bit the leftmost pixel. In the first plane a set bit is transparent; in the second a set
// bit is white and a clear bit black. The built-in images of the cursor kinds are drawn here, and the
// plus and minus badges are drawn into the planes, so the whole image is a pure function of the kind,
// the variant and the planes.
class CursorBitmap
{
public:
  CursorBitmap() = default;
  // Copies the planes (width * height / 8 bytes each; null leaves a plane empty: transparent, black).
  CursorBitmap(int width, int height, const uint8_t* firstPlane, const uint8_t* secondPlane);

  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  const std::vector<uint8_t>& GetFirstPlane() const { return m_first; }
  const std::vector<uint8_t>& GetSecondPlane() const { return m_second; }

  // Draws the badge of variant 1 (a white plus of 5 x 5 with a black shadow one pixel right and down)
  // or 2 (a minus with its shadow) with its top left at badge. Variant 0 draws nothing. False, and the
  // planes unchanged, for a badge on a width that is not a multiple of 8.
  bool DrawBadge(int variant, const Point& badge);

  // The pixels as 0xAARRGGBB rows: opaque white, opaque black or fully transparent.
  std::vector<uint32_t> ToARGB() const;

  // The built-in 32 x 32 image of a custom cursor kind (8, 10, 12 to 17, 19, 20) with the badge of the
  // variant drawn at the kind's badge position; hotSpot receives the kind's hot spot. An empty bitmap
  // for any other kind and for variants other than 0, 1 and 2.
  static CursorBitmap BuiltIn(int kind, int variant, Point* hotSpot = nullptr);

  bool IsEmpty() const { return m_width <= 0 || m_height <= 0; }

private:
  bool IsOpaque(int x, int y) const;
  bool IsWhite(int x, int y) const;
  void SetPixel(int x, int y, bool white);

  int m_width = 0;
  int m_height = 0;
  std::vector<uint8_t> m_first;
  std::vector<uint8_t> m_second;
};

} // namespace UI::Native
