#include "UI/Controls/SimplePushButton.h"

#include "UI/Canvas.h"
#include "UI/Controls/Borders.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Text/Font.h"

#include <algorithm>

namespace UI {

SimplePushButton::SimplePushButton(Frame* frame, Window* parent, const String& name, const String& caption,
                                   const String& label)
  : PushButton(frame, parent, name, checked_value<String>(caption), checked_value<String>(label))
  , m_pBorders(new Borders(this, 5, checked_value<uint32>(0xFFFFFFFFu)))
  , m_outlineColor(0xFFFFFFFFu)
  , m_textColor(0xFFFFFFFFu)
{
  SetColor(0xFF888888u);
}

SimplePushButton::~SimplePushButton() = default;

void SimplePushButton::SetTextColor(uint32_t argb)
{
  m_textColor = argb;
  Invalidate();
}

void SimplePushButton::SetOnFillColor(uint32_t argb)
{
  m_onFillColor = argb;
  Invalidate();
}

void SimplePushButton::SetOffFillColor(uint32_t argb)
{
  m_offFillColor = argb;
  Invalidate();
}

void SimplePushButton::SetOutlineColor(uint32_t argb)
{
  m_outlineColor = argb;
  m_pBorders->SetColor(checked_value<uint32>(argb));
  Invalidate();
}

bool SimplePushButton::IsPressedLook() const
{
  return m_bDown || HoldsCapture();
}

void SimplePushButton::Draw(DrawContext& dc)
{
  const int width = GetWidth();
  const int height = GetHeight();
  const bool pressed = IsPressedLook();
  const int alpha = m_uEffectiveAlpha;

  uint32_t face = m_uColor;
  int faceAlpha = 0;
  if (pressed) {
    faceAlpha = m_onFillColor.IsValid() ? alpha : std::min(255, alpha + 64);
    face = m_onFillColor.GetValueOr(m_uColor);
  } else {
    faceAlpha = m_offFillColor.IsValid() ? alpha : std::max(0, alpha - 64);
    face = m_offFillColor.GetValueOr(m_uColor);
  }
  dc.DrawRoundRect(Rect(1, width - 4, 1, height - 4), 2, 1, face, static_cast<uint8_t>(faceAlpha));

  if (m_outlineColor.IsValid()) {
    if (pressed) {
      m_pBorders->SetRect(Rect(0, width - 3, 0, height - 3));
      m_pBorders->SetType(4);
    } else {
      m_pBorders->SetRect(Rect(0, width - 1, 0, height - 1));
      m_pBorders->SetType(5);
    }
    m_pBorders->Draw(dc);
  }

  const String caption = GetCaptionText();
  Canvas* canvas = GetCanvas();
  Font* font = canvas != nullptr ? canvas->GetFont(checked_value<unsigned int>(0), false) : nullptr;
  if (caption.IsEmpty() || font == nullptr)
    return;
  const Point at((width - 2 - font->GetStringWidth(caption)) / 2, (height - 2 - font->GetHeight()) / 2);
  dc.DrawText(*font, at, caption, m_textColor.GetValueOr(0xFFFFFFFFu), m_uEffectiveAlpha);
}

PushButton* NewSimplePushButton(Frame* frame, Window* parent, const String& name, const String& caption,
                                const String& label)
{
  return new SimplePushButton(frame, parent, name, caption, label);
}

} // namespace UI
