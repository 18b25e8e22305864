/*
 * Sizes a tooltip box to its lines of text and paints it; both steps must use the same inset, gap
 * and line height, or the text no longer fits the box.
 */
#include "UI/Controls/SimpleToolTip.h"

#include "UI/Drawing/DrawContext.h"
#include "UI/Text/Font.h"

namespace UI {

namespace {

const uint32 kOutlineColor = 0xff000000u;
const uint32 kFillColor = 0xffffffe0u;
const uint32 kTextColor = 0xff202020u;
// Between the box and the text, and between lines.
const int kTextInsetX = 4;
const int kLineGap = 2;

} // namespace

SimpleToolTip::SimpleToolTip(Frame* frame)
  : ToolTip(frame, nullptr)
{
}

void SimpleToolTip::FitToText()
{
  const int lines = static_cast<int>(m_lines.size());
  // Each line brings one gap and a last gap closes the box: three lines of height 12 give (12 + 2)
  // * 3 + 2 = 44.
  SetFixedSize(GetWidestLineWidth() + 2 * kTextInsetX, (LineHeight() + kLineGap) * lines + kLineGap);
}

void SimpleToolTip::Draw(DrawContext& dc)
{
  const int w = GetWidth();
  const int h = GetHeight();
  const uint8 a = m_uEffectiveAlpha;
  dc.DrawRect(Rect(0, w - 1, 0, h - 1), 0, kOutlineColor, a);
  // One pixel smaller on each side, so the outline drawn before stays visible.
  dc.DrawRect(Rect(1, w - 2, 1, h - 2), 1, kFillColor, a);
  Font* font = GetToolTipFont();
  if (m_text.IsEmpty() || !font)
    return;
  const int lineHeight = LineHeight();
  for (size_t i = 0; i < m_lines.size(); ++i)
    dc.DrawText(*font, Point(kTextInsetX, kLineGap + static_cast<int>(i) * (lineHeight + kLineGap)), m_lines[i],
                kTextColor, a);
}

ToolTip* NewSimpleToolTip(Frame* frame, Window*)
{
  return new SimpleToolTip(frame);
}

} // namespace UI
