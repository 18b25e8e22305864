/*
 * Strokes a frame around a rectangle, in a pattern chosen by type, after splitting the colour's
 * top byte off as alpha. That alpha is combined with the owner's and, for the graded types, with a
 * weight for each line. The colour can come from the constructor, SetColor or a palette lookup,
 * and the last one to supply it wins. The owner is a borrowed pointer that must outlive the
 * painter.
 */
#include "UI/Controls/Borders.h"

#include "UI/Drawing/DrawContext.h"
#include "UI/Window.h"

#include <cmath>

namespace UI {
namespace {


uint8 Nearest(float value)
{
  // lrintf uses the current rounding mode, by default ties to even: 2.5 gives 2 and 3.5 gives 4.
  const long rounded = std::lrintf(value);
  return static_cast<uint8>(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
}

} // namespace

Borders::Borders(Window* owner, int type, checked_value<uint32> color, checked_value<Rect> rect,
                 checked_value<String> colorKey)
  : m_pOwner(owner)
  , m_rect(0, 99, 0, 99)
  , m_color(color)
  , m_type(type)
  , m_colorKey(colorKey)
{
  // Runs after the members are set, so a known palette key overrides the colour argument. Being
  // called from a constructor, it does not reach an override in a derived class.
  ApplyPalette();
  if (rect.IsValid())
    m_rect = rect.GetValue();
}

Borders::~Borders() = default;

void Borders::ApplyPalette()
{
  if (!m_colorKey.IsValid() || m_pOwner == nullptr)
    return;
  const checked_value<unsigned int> color = m_pOwner->GetPaletteColor(m_colorKey.GetValue());
  if (color.IsValid())
    m_color = color.GetValue();
}

uint8 Borders::FullAlpha(uint8 ownerAlpha, uint8 colorAlpha)
{
  return Nearest(static_cast<float>(ownerAlpha) * static_cast<float>(colorAlpha) / 255.0f);
}

uint8 Borders::GradedAlpha(uint8 ownerAlpha, uint8 colorAlpha, int k)
{
  // Rounds twice, once for the weight and once for the owner. With all three at 128, 64.25 becomes
  // 64 and then 32.125 becomes 32.
  const float weighted = static_cast<float>(colorAlpha) * static_cast<float>(k) / 255.0f;
  const uint8 a = static_cast<uint8>(static_cast<int>(weighted + 0.5f) & 0xFF);
  return Nearest(static_cast<float>(ownerAlpha) * static_cast<float>(a) / 255.0f);
}

void Borders::Draw(DrawContext& dc)
{
  if (!m_color.IsValid() || m_pOwner == nullptr)
    return;
  const uint32 color = m_color.GetValue();
  const uint8 colorAlpha = static_cast<uint8>(color >> 24);
  const uint8 ownerAlpha = m_pOwner->m_uEffectiveAlpha;
  const int L = m_rect.left, R = m_rect.right, T = m_rect.top, B = m_rect.bottom;
  auto line = [&](int x0, int y0, int x1, int y1, uint32 rgb, uint8 alpha) {
    dc.DrawLine(Point(x0, y0), Point(x1, y1), rgb, false, alpha);
  };
  auto graded = [&](int x0, int y0, int x1, int y1, int k) {
    line(x0, y0, x1, y1, color, GradedAlpha(ownerAlpha, colorAlpha, k));
  };

  switch (m_type) {
  case 1:
    dc.DrawRect(m_rect, 0, color, FullAlpha(ownerAlpha, colorAlpha));
    break;
  case 2:
    // The second row carries the full colour and the rows around it fade. Horizontal and vertical
    // strokes both cover the corner pixels.
    graded(L, T, R, T, 220);
    line(L, T + 1, R, T + 1, color, FullAlpha(ownerAlpha, colorAlpha));
    graded(L, T + 2, R, T + 2, 117);
    graded(L, T + 3, R, T + 3, 29);
    graded(L, B, R, B, 91);
    graded(L, B - 1, R, B - 1, 26);
    graded(L, T, L, B, 170);
    graded(L + 1, T, L + 1, B, 56);
    graded(R, T, R, B, 170);
    graded(R - 1, T, R - 1, B, 56);
    break;
  case 3:
    // Each inner line starts one pixel further in, so the top and left shades meet along a
    // diagonal.
    graded(L + 1, T, R, T, 128);
    graded(L + 2, T + 1, R, T + 1, 64);
    graded(L + 3, T + 2, R, T + 2, 21);
    graded(L, B, R - 1, B, 21);
    graded(L, T, L, B, 128);
    graded(L + 1, T + 1, L + 1, B, 64);
    graded(L + 2, T + 2, L + 2, B, 21);
    graded(R, T, R, B, 21);
    break;
  case 4:
    dc.DrawRoundFrame(m_rect, 2, 1, color, FullAlpha(ownerAlpha, colorAlpha));
    break;
  case 5: {
    // The frame gives up two pixels on the right and bottom, which keeps the shadow inside m_rect.
    dc.DrawRoundFrame(Rect(L, R - 2, T, B - 2), 2, 1, color, FullAlpha(ownerAlpha, colorAlpha));
    // 12 and 39 equal the top bytes 0x0C and 0x27 of the shadow colours below. The shadow follows
    // the owner's alpha but not the border colour's: an owner at 128 turns 39 into 20.
    const uint8 faint = FullAlpha(ownerAlpha, 12);
    const uint8 dark = FullAlpha(ownerAlpha, 39);
    line(L + 4, B, R - 4, B, 0x0C000000u, faint);
    line(L + 3, B - 1, R - 3, B - 1, 0x27000000u, dark);
    line(R, T + 4, R, B - 3, 0x0C000000u, faint);
    line(R - 1, T + 3, R - 1, B - 3, 0x27000000u, dark);
    line(R - 2, B - 2, R - 2, B - 2, 0x27000000u, dark);
    break;
  }
  default:
    break;
  }
}

} // namespace UI
