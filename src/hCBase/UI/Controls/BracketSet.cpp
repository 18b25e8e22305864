/*
 * Shows a pair of facing brackets with a caption centred on the top edge. The set paints the
 * brackets itself, from the position, size and alpha of a child window; the bracket animations
 * change only that child and the drawing follows. The caption is a sibling under the set's parent,
 * so visibility, colour and position are passed on by hand. It can be destroyed before the set,
 * which is why the methods reach it through GetCaption.
 */
#include "UI/Controls/BracketSet.h"

#include "UI/AnimationHandler.h"
#include "UI/Controls/BracketSetWindow.h"
#include "UI/Controls/SideLabel.h"
#include "UI/Controls/Text.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Frame.h"

namespace UI {

namespace {

const uint32 kBracketColor = 0xFF808080u;
const int kBarWidth = 6;
const int kSerifLength = 14;

} // namespace

BracketSet::BracketSet(Frame* frame, Window* parent, const String& name, const String& caption)
  : Window(frame, parent, name)
  , m_pBracketWindow(nullptr)
{
  m_layoutMode = 1;
  m_pBracketWindow = new BracketSetWindow(frame, this, String("Bracket Window"), this);
  // Draw does not test the child's visibility, only its rectangle and effective alpha.
  m_pBracketWindow->Hide();
  // The caption gets the set's parent because its upper half lies above the set's own rectangle.
  Text* text = new Text(frame, parent, String("BracketSet %1 Caption Text").Arg(GetName()), caption,
                        checked_value<unsigned int>(1), 4);
  text->SetPreRendered(true);
  m_pCaption = text;
  m_captionAlive = text->GetTrackingToken();
  // Colour and size are set last, so the hooks for them find the caption and the bracket window
  // already in place.
  SetColor(kBracketColor);
  SetRect(m_rect.left, m_rect.top, 100, 100);
}

BracketSet::~BracketSet()
{
  // The caption stands under the set's parent: it goes with the set, unless that parent (or the frame)
  // is being destroyed and deletes it anyway.
  Text* caption = GetCaption();
  // Cleared before the deletion, so a hook that runs meanwhile finds no caption.
  m_pCaption = nullptr;
  SideLabel::DeleteWithControl(*this, caption);
}

Text* BracketSet::GetCaption() const
{
  // The raw pointer alone cannot tell that the caption is gone; the token expires with it.
  if (m_pCaption == nullptr || m_captionAlive.expired())
    return nullptr;
  return m_pCaption;
}

String BracketSet::GetCaptionText() const
{
  Text* caption = GetCaption();
  return caption ? caption->GetText() : String("");
}

void BracketSet::SetCaptionText(const String& text)
{
  if (Text* caption = GetCaption())
    caption->SetText(text);
  // New text can change the caption's width, so it is centred again.
  Layout();
}

void BracketSet::SetCaptionFontIndex(int index)
{
  if (Text* caption = GetCaption())
    caption->SetFont(checked_value<unsigned int>(static_cast<unsigned int>(index)));
}

// --- animations --------------------------------------------------------------------------------------

void BracketSet::AnimateBracketIn(const checked_value<unsigned int>& group, int durationMs,
                                  const checked_value<unsigned int>& afterId)
{
  if (!m_pFrame || !m_pFrame->GetAnimator())
    return;
  const int w = GetWidth();
  const int h = GetHeight();
  // Opens from the middle while fading in: with a size of 100 by 40 the rectangle grows from the
  // single column 50 to the columns 0 to 99, at full height throughout. AnimateBracketOut runs the
  // same two rectangles in reverse.
  m_pFrame->GetAnimator()->AnimateAlphaAndRect(group, m_pBracketWindow, durationMs, 0, 255,
                                               Rect(w / 2, w / 2, 0, h - 1), Rect(0, w - 1, 0, h - 1), afterId);
}

void BracketSet::AnimateBracketOut(const checked_value<unsigned int>& group, int durationMs,
                                   const checked_value<unsigned int>& afterId)
{
  if (!m_pFrame || !m_pFrame->GetAnimator())
    return;
  const int w = GetWidth();
  const int h = GetHeight();
  m_pFrame->GetAnimator()->AnimateAlphaAndRect(group, m_pBracketWindow, durationMs, 255, 0,
                                               Rect(0, w - 1, 0, h - 1), Rect(w / 2, w / 2, 0, h - 1), afterId);
}

void BracketSet::FadeCaptionIn(const checked_value<unsigned int>& group, int durationMs,
                               const checked_value<unsigned int>& afterId)
{
  Text* caption = GetCaption();
  if (caption && m_pFrame && m_pFrame->GetAnimator())
    m_pFrame->GetAnimator()->FadeIn(group, caption, durationMs, afterId);
}

void BracketSet::FadeCaptionOut(const checked_value<unsigned int>& group, int durationMs,
                                const checked_value<unsigned int>& afterId)
{
  Text* caption = GetCaption();
  if (caption && m_pFrame && m_pFrame->GetAnimator())
    m_pFrame->GetAnimator()->FadeOut(group, caption, durationMs, afterId);
}

// --- window hooks ------------------------------------------------------------------------------------

void BracketSet::Layout()
{
  const int w = GetWidth();
  const int h = GetHeight();
  // The child's rectangle is relative to the set, while the caption's below is relative to the
  // shared parent and therefore starts from m_rect.
  if (m_pBracketWindow)
    m_pBracketWindow->SetRect(0, 0, w, h);
  Text* caption = GetCaption();
  if (!caption)
    return;
  const int cw = caption->GetWidth();
  const int ch = caption->GetHeight();
  // Sets the horizontal place first; the next call reads it back and sets the vertical one. A set
  // at left 10, top 50 and width 100 puts a caption of 30 by 16 at left 45 and top 42.
  caption->SetRect(m_rect.left + w / 2 - cw / 2, caption->GetRect().top, cw, ch);
  caption->SetRect(caption->GetRect().left, m_rect.top - ch / 2, cw, ch);
}

void BracketSet::Draw(DrawContext& dc)
{
  const BracketSetWindow* brackets = m_pBracketWindow;
  if (brackets)
  {
    // The difference of canvas positions gives the child's place in the set's own coordinates,
    // even in the middle of an animation.
    const int x0 = brackets->GetCanvasPosition().x - m_canvasPosition.x;
    const int y0 = brackets->GetCanvasPosition().y - m_canvasPosition.y;
    const int x1 = x0 + (brackets->GetRect().right - brackets->GetRect().left);
    const int y1 = y0 + (brackets->GetRect().bottom - brackets->GetRect().top);
    const uint8 a = brackets->GetEffectiveAlpha();
    const int serifStart = kBarWidth;
    const int serifEnd = kBarWidth + kSerifLength - 1;
    // Bars and serifs abut without sharing pixels at full width, as an overlap would show at
    // partial alpha. For x from 0 to 99 the bars cover 0 to 5 and 94 to 99, the serifs 6 to 19 and
    // 80 to 93.
    const Rect parts[] = {
      Rect(x0, x0 + kBarWidth - 1, y0, y1),
      Rect(x1 - (kBarWidth - 1), x1, y0, y1),
      Rect(x0 + serifStart, x0 + serifEnd, y0, y0),
      Rect(x0 + serifStart, x0 + serifEnd, y1, y1),
      Rect(x1 - serifEnd, x1 - serifStart, y0, y0),
      Rect(x1 - serifEnd, x1 - serifStart, y1, y1),
    };
    for (const Rect& part : parts)
      dc.DrawRect(part, 1, m_uColor, a);
  }
  Window::Draw(dc);
}

void BracketSet::OnShow()
{
  // As a sibling, the caption does not follow the set's visibility by itself.
  if (Text* caption = GetCaption())
    caption->Show();
}

void BracketSet::OnHide()
{
  if (Text* caption = GetCaption())
    caption->Hide();
}

void BracketSet::OnRectChanged()
{
  Layout();
}

void BracketSet::OnColorChanged()
{
  if (Text* caption = GetCaption())
    caption->SetColor(m_uColor);
}

void BracketSet::OnAlphaChanged()
{
  // Passes the set's alpha to the child, whose effective alpha Draw uses for the brackets. The
  // caption is not changed here.
  if (m_pBracketWindow)
    m_pBracketWindow->SetOpacity(m_uAlpha);
}

} // namespace UI
