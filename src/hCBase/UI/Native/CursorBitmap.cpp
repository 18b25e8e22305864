/*
 * Draws cursor images into two bit planes and converts them to ARGB pixels. BuiltIn looks a kind
 * up in kKinds, starts from a transparent bitmap, paints the kind's drawing by Paint or SetPixel,
 * and lays the variant's badge on top. ToARGB then reads both planes back through IsOpaque and
 * IsWhite. All of them share one addressing rule, so a change to the row layout must be made in
 * each.
 */
#include "UI/Native/CursorBitmap.h"

#include <cstddef>

namespace UI::Native {

namespace {

// A multiple of 8, so that each row is made of whole bytes and DrawBadge accepts the image.
constexpr int kSize = 32;

// The drawings: 'X' black, 'o' white, anything else transparent; rows shorter than 32 are padded.
const char* const kMagnifierPlus[] = {
  "...XXXXX",
  ".XXoooooXX",
  ".XooooooooX",
  "XooooXooooX",
  "XooooXooooX",
  "XoXXXXXXXoX",
  "XooooXooooX",
  "XooooXooooX",
  ".XooooooooXX",
  ".XXoooooXXoXX",
  "...XXXXX.XXooX",
  "..........XXooX",
  "...........XXooX",
  "............XXoX",
  ".............XX",
  nullptr,
};

// The same outline as kMagnifierPlus, without the upright stroke in the middle.
const char* const kMagnifierMinus[] = {
  "...XXXXX",
  ".XXoooooXX",
  ".XooooooooX",
  "XoooooooooX",
  "XoooooooooX",
  "XoXXXXXXXoX",
  "XoooooooooX",
  "XoooooooooX",
  ".XooooooooXX",
  ".XXoooooXXoXX",
  "...XXXXX.XXooX",
  "..........XXooX",
  "...........XXooX",
  "............XXoX",
  ".............XX",
  nullptr,
};

// 15 wide and 7 high, so the hot spot (7, 3) given in kKinds is its centre.
const char* const kBarBetweenStrokes[] = {
  "X.............X",
  "X.............X",
  "X.............X",
  "XXXXXXXXXXXXXXX",
  "X.............X",
  "X.............X",
  "X.............X",
  nullptr,
};

const char* const kHand[] = {
  ".......XX",
  "......XooX",
  "......XooX",
  "......XooX",
  "......XooXXX",
  "......XooXooXX",
  "...XX.XooXooXoXX",
  "..XooXXooXooXooX",
  "..XoooXooooooooX",
  "...XooXoooooooooX",
  "....XoooooooooooX",
  "....XoooooooooooX",
  ".....XooooooooooX",
  ".....XoooooooooX",
  "......XooooooooX",
  "......XooooooooX",
  "......XXXXXXXXXX",
  nullptr,
};

// An arrow trailing a curved stroke; 19 x 23.
const char* const kArrowCurve[] = {
  "X",
  "XX",
  "XoX",
  "XooX",
  "XoooX",
  "XooooX",
  "XoooooX",
  "XooooooX",
  "XoooooooX",
  "XooooooooX",
  "XoooooXXXXX",
  "XooXooX",
  "XoX.XooX",
  "XX..XooX",
  "X....XooX",
  ".....XooX......XX",
  "......XX......XooX",
  "..............XoX",
  ".............XooX",
  "...........XXooX",
  "........XXXoooXX",
  "......XXoooooX",
  "......XXXXXXX",
  nullptr,
};

// A pen, the nib at the lower left; 19 x 18.
const char* const kPen[] = {
  "...............XXX",
  "..............XoooX",
  ".............XoooooX",
  "............XoooooX",
  "...........XoooooX",
  "..........XoooooX",
  ".........XoooooX",
  "........XoooooX",
  ".......XoooooX",
  "......XoooooX",
  ".....XoooooX",
  "....XoooooX",
  "...XXooooX",
  "...XoXooX",
  "..XoooXX",
  "..XooXX",
  ".XXXX",
  ".XX",
  nullptr,
};

// One record per kind, with positions counted from the top left pixel. A kind without a record has
// no image.
struct KindArt
{
  int kind;
  Point hotSpot;
  Point badge; // where variants 1 and 2 draw their badge
  bool bTakesVariants;
};

const KindArt kKinds[] = {
  {8, Point(0, 0), Point(), false},   {10, Point(8, 3), Point(), false},
  {12, Point(5, 5), Point(), false},  {13, Point(5, 5), Point(), false},
  {14, Point(4, 7), Point(8, 8), true}, {15, Point(7, 3), Point(10, 10), true},
  {16, Point(6, 7), Point(10, 10), true}, {17, Point(8, 3), Point(), false},
  {19, Point(0, 0), Point(1, 19), true}, {20, Point(7, 6), Point(0, 13), true},
};

// Sets only the pixels that are drawn, so the target must start out transparent. The null row and
// the end of each string stop the loops, which lets rows differ in length.
void Paint(const char* const* rows, int width, std::vector<uint8_t>& first, std::vector<uint8_t>& second)
{
  for (int y = 0; rows[y] && y < kSize; ++y)
    for (int x = 0; rows[y][x] && x < width; ++x)
    {
      const char c = rows[y][x];
      if (c != 'X' && c != 'o')
        continue;
      // At width 32, pixel (10, 3) lies in byte 3 * 4 + 1 = 13, under bit 0x80 >> 2 = 0x20.
      const size_t index = static_cast<size_t>(y * (width / 8) + x / 8);
      const uint8_t bit = static_cast<uint8_t>(0x80u >> (x % 8));
      first[index] = static_cast<uint8_t>(first[index] & ~bit);
      if (c == 'o')
        second[index] |= bit;
      else
        second[index] = static_cast<uint8_t>(second[index] & ~bit);
    }
}

} // namespace

CursorBitmap::CursorBitmap(int width, int height, const uint8_t* firstPlane, const uint8_t* secondPlane)
  : m_width(width > 0 ? width : 0)
  , m_height(height > 0 ? height : 0)
{
  // With fewer than 8 pixels a row holds no whole byte and the planes stay empty.
  const size_t bytes = static_cast<size_t>(m_width / 8) * static_cast<size_t>(m_height);
  // These values, transparent and black, remain wherever a plane is passed as null.
  m_first.assign(bytes, 0xFF);
  m_second.assign(bytes, 0x00);
  if (firstPlane)
    m_first.assign(firstPlane, firstPlane + bytes);
  if (secondPlane)
    m_second.assign(secondPlane, secondPlane + bytes);
}

// The index test guards only the end of the plane. At width 32, x = 32 in row 0 would read the
// first pixel of row 1, so callers must keep x and y within the image.
bool CursorBitmap::IsOpaque(int x, int y) const
{
  const size_t index = static_cast<size_t>(y * (m_width / 8) + x / 8);
  return index < m_first.size() && !(m_first[index] & (0x80u >> (x % 8)));
}

bool CursorBitmap::IsWhite(int x, int y) const
{
  const size_t index = static_cast<size_t>(y * (m_width / 8) + x / 8);
  return index < m_second.size() && (m_second[index] & (0x80u >> (x % 8)));
}

// Makes the pixel opaque as well as coloured. Both coordinates are checked, so a shape that hangs
// over an edge is clipped instead of running into the next row.
void CursorBitmap::SetPixel(int x, int y, bool white)
{
  if (x < 0 || y < 0 || x >= (m_width / 8) * 8 || y >= m_height)
    return;
  const size_t index = static_cast<size_t>(y * (m_width / 8) + x / 8);
  const uint8_t bit = static_cast<uint8_t>(0x80u >> (x % 8));
  m_first[index] = static_cast<uint8_t>(m_first[index] & ~bit);
  if (white)
    m_second[index] |= bit;
  else
    m_second[index] = static_cast<uint8_t>(m_second[index] & ~bit);
}

bool CursorBitmap::DrawBadge(int variant, const Point& badge)
{
  // Tested before the width, so a call that has nothing to draw succeeds on a bitmap of any width.
  if (variant != 1 && variant != 2)
    return true;
  if (m_width % 8 != 0)
    return false;
  const int bx = badge.x;
  const int by = badge.y;
  // The box is 6 x 6: five pixels for the sign and one more to the right and below for its shadow.
  for (int y = by; y <= by + 5; ++y)
    for (int x = bx; x <= bx + 5; ++x)
    {
      if (variant == 1)
      {
        // With the badge at (8, 8), white fills column 10 and row 10 from 8 to 12. The shadow
        // fills column 11 and row 11 from 9 to 13, leaving out the pixels where it would cross the
        // white.
        const bool bWhite = x <= bx + 4 && y <= by + 4 && (x == bx + 2 || y == by + 2);
        const bool bShadow = x >= bx + 1 && y >= by + 1 && (x == bx + 3 || y == by + 3) &&
                             !(x == bx + 2 || y == by + 2);
        if (bWhite)
          SetPixel(x, y, true);
        else if (bShadow)
          SetPixel(x, y, false);
      }
      else
      {
        if (y == by + 2 && x <= bx + 4)
          SetPixel(x, y, true);
        else if (y == by + 3 && x >= bx + 1)
          SetPixel(x, y, false);
      }
    }
  return true;
}

std::vector<uint32_t> CursorBitmap::ToARGB() const
{
  // Everything starts transparent, and columns beyond the last whole byte stay so: at width 20
  // these are columns 16 to 19.
  std::vector<uint32_t> pixels(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0u);
  for (int y = 0; y < m_height; ++y)
    for (int x = 0; x < (m_width / 8) * 8; ++x)
      if (IsOpaque(x, y))
        pixels[static_cast<size_t>(y * m_width + x)] = IsWhite(x, y) ? 0xFFFFFFFFu : 0xFF000000u;
  return pixels;
}

CursorBitmap CursorBitmap::BuiltIn(int kind, int variant, Point* hotSpot)
{
  const KindArt* pArt = nullptr;
  for (const KindArt& art : kKinds)
    if (art.kind == kind)
      pArt = &art;
  // A kind that takes no badge refuses variants 1 and 2 instead of ignoring them: kind 12 with
  // variant 1 gives an empty bitmap. On this way out hotSpot is not written.
  if (!pArt || variant < 0 || variant > 2 || (variant != 0 && !pArt->bTakesVariants))
    return CursorBitmap();

  // Null planes give a full-size transparent image, which is why kinds 8 and 10 are not empty
  // although nothing is painted for them.
  CursorBitmap bitmap(kSize, kSize, nullptr, nullptr);
  switch (kind)
  {
  case 12:
    Paint(kMagnifierPlus, kSize, bitmap.m_first, bitmap.m_second);
    break;
  case 13:
    Paint(kMagnifierMinus, kSize, bitmap.m_first, bitmap.m_second);
    break;
  case 14:
    // Serifs at the top and bottom, a one-pixel stem between them: 15 pixels high.
    for (int x = 0; x <= 8; ++x)
    {
      bitmap.SetPixel(x, 0, false);
      bitmap.SetPixel(x, 14, false);
    }
    for (int y = 1; y <= 13; ++y)
      bitmap.SetPixel(4, y, false);
    break;
  case 15:
    Paint(kBarBetweenStrokes, kSize, bitmap.m_first, bitmap.m_second);
    break;
  case 16:
    // A white cross of 13 x 13 whose shadow falls one pixel right and below.
    for (int i = 0; i < 13; ++i)
    {
      bitmap.SetPixel(7, i + 1, false);
      bitmap.SetPixel(i + 1, 7, false);
    }
    // Drawn after the shadow, so that white wins at (7, 6) and (6, 7), where the two crosses
    // overlap.
    for (int i = 0; i < 13; ++i)
    {
      bitmap.SetPixel(6, i, true);
      bitmap.SetPixel(i, 6, true);
    }
    break;
  case 17:
    Paint(kHand, kSize, bitmap.m_first, bitmap.m_second);
    break;
  case 19:
    Paint(kArrowCurve, kSize, bitmap.m_first, bitmap.m_second);
    break;
  case 20:
    Paint(kPen, kSize, bitmap.m_first, bitmap.m_second);
    break;
  default: // 8 and 10 are fully transparent
    break;
  }
  // Variant 0 comes through here too and draws nothing. The result can be ignored, since a width
  // of 32 is never refused.
  if (pArt->bTakesVariants)
    bitmap.DrawBadge(variant, pArt->badge);
  if (hotSpot)
    *hotSpot = pArt->hotSpot;
  return bitmap;
}

} // namespace UI::Native
