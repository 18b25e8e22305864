/*
 * Paints a text field in a fixed order: background, then the base window's drawing clipped to the
 * field, then the border. The setters store a colour or style and invalidate. The border colour
 * and the border style together decide the text inset, so both of their setters recompute it
 * before the next paint.
 */
#include "UI/Controls/SimpleEdit.h"

#include "UI/Controls/Borders.h"
#include "UI/Controls/Text.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Frame.h"

namespace UI {
namespace {

const uint32_t kDefaultBorderColor = 0xFF888888u;
const uint32_t kDefaultTextColor = 0xFFFFFFFFu;

} // namespace

SimpleEdit::SimpleEdit(Frame* frame, Window* parent, const String& name, const String& text)
  : Edit(frame, parent, name, text, false)
  , m_borderColor(kDefaultBorderColor)
  , m_pBorders(new Borders(this, 1, checked_value<uint32>(kDefaultBorderColor),
                           checked_value<Rect>(Rect(0, GetWidth() - 1, 0, GetHeight() - 1))))
{
  if (m_pText != nullptr)
    m_pText->SetColor(kDefaultTextColor);
}

SimpleEdit::~SimpleEdit() = default;

void SimpleEdit::SetTextColor(uint32_t argb)
{
  if (m_pText != nullptr)
    m_pText->SetColor(argb);
  Invalidate();
}

void SimpleEdit::SetBorderColor(checked_value<uint32_t> argb)
{
  m_borderColor = argb;
  // m_borderColor is already assigned here because UpdateTextInset reads it.
  m_pBorders->SetColor(argb);
  UpdateTextInset();
  Invalidate();
}

void SimpleEdit::SetBackgroundColor(uint32_t argb)
{
  m_backgroundColor = argb;
  if (m_pText != nullptr)
    m_pText->SetBackgroundColor(checked_value<unsigned int>(argb), 0);
  Invalidate();
}

void SimpleEdit::SetBorderType(int style)
{
  m_pBorders->SetType(style);
  UpdateTextInset();
  Invalidate();
}

void SimpleEdit::UpdateTextInset()
{
  // Without a border colour the inset is 0 even for style 2.
  m_nTextInset = m_borderColor.IsValid() && m_pBorders->GetType() == 2 ? 2 : 0;
}

bool SimpleEdit::DrawsBorder() const
{
  return m_borderColor.IsValid() && m_pBorders->GetType() != 0;
}

void SimpleEdit::Draw(DrawContext& dc)
{
  const Rect savedClip = dc.GetClipRect();
  // The inline editor covers the field: its pixels would show through the editor's edges.
  if (m_bEditing)
    return;

  const Rect local(0, GetWidth() - 1, 0, GetHeight() - 1);
  // The fill's opacity is the colour's own top byte: 0x80FF0000 is drawn with alpha 128.
  if (m_backgroundColor.IsValid())
    dc.DrawRect(local, 1, m_backgroundColor.GetValue(), static_cast<uint8>(m_backgroundColor.GetValue() >> 24));

  const bool border = DrawsBorder();
  if (border)
  {
    // In surface pixels: the field's canvas rectangle moved by the frame's draw offset.
    const Point offset = m_pFrame != nullptr ? m_pFrame->GetDrawOffset() : Point(0, 0);
    const Rect canvas = GetCanvasRect();
    const int inset = m_nTextInset;
    // With a canvas left edge of 10, an offset of 5 and an inset of 2, the clip starts at 17.
    const Rect inside(canvas.left + offset.x + inset, canvas.right + offset.x - inset, canvas.top + offset.y + inset,
                      canvas.bottom + offset.y - inset);
    // Intersecting keeps the caller's clip in force; the field can only narrow it.
    dc.SetClipRect(Rect::Intersect(savedClip, inside));
  }

  Window::Draw(dc);

  m_pBorders->SetRect(local);
  if (border)
  {
    // The border lies in the strip the inset excludes, so the caller's clip must be back before it
    // is drawn.
    dc.SetClipRect(savedClip);
    m_pBorders->Draw(dc);
  }
}

} // namespace UI
