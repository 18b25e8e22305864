/*
 * Paints a push button as a face, a border and a centred caption, and keeps the caption's pixels
 * between paints where that gives the same result. Draw works out the face from the pressed state
 * and fill colours, paints it, and then asks the stored Caption whether it still fits. If not,
 * MakeCaption rebuilds it, rehearsing the face and text in a memory context. The setters only
 * store and invalidate, since a changed input is noticed by the comparison in the next Draw.
 */
#include "UI/Controls/SimplePushButton.h"

#include "UI/Canvas.h"
#include "UI/Controls/Borders.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Drawing/RedrawDebug.h"
#include "UI/Text/Font.h"
#include "UI/Text/FontDescription.h"

#include <algorithm>

namespace UI {
namespace {

// One colour over the whole box, the same whether the face was painted over black or over white: the
// face covered the box without letting anything of the parent through.
bool IsOneColorOverAnyParent(const DIBits& overBlack, const DIBits& overWhite, const Rect& box)
{
  // The top-left pixel of the box is the reference for all others, so the box must be non-empty
  // and lie inside both images.
  const uint32_t first = overBlack.GetPixels()[static_cast<size_t>(box.top) * overBlack.m_nStride + box.left];
  for (int y = box.top; y <= box.bottom; ++y) {
    const uint32_t* black = overBlack.GetPixels() + static_cast<size_t>(y) * overBlack.m_nStride;
    const uint32_t* white = overWhite.GetPixels() + static_cast<size_t>(y) * overWhite.m_nStride;
    for (int x = box.left; x <= box.right; ++x)
      if (black[x] != first || white[x] != first)
        return false;
  }
  return true;
}

// Tells whether the text stayed within its line box. A glyph that overhangs the box would lose
// pixels when the image is cropped to it. Both images must have the same size.
bool ChangedOnlyInside(const DIBits& before, const DIBits& after, const Rect& box)
{
  for (int y = 0; y < before.m_nHeight; ++y) {
    const uint32_t* was = before.GetPixels() + static_cast<size_t>(y) * before.m_nStride;
    const uint32_t* is = after.GetPixels() + static_cast<size_t>(y) * after.m_nStride;
    for (int x = 0; x < before.m_nWidth; ++x)
      if (was[x] != is[x] && (x < box.left || x > box.right || y < box.top || y > box.bottom))
        return false;
  }
  return true;
}

} // namespace

// What decides the caption's pixels, where it goes, and its line box as painted over the face alone.
// The rasteriser weighs its coverage by the pixels under the line, so that image stands in for the text
// only when the face alone made the whole box one colour: then the text meets the same background
// wherever and however clipped the button is painted, and the image holds exactly its pixels.
struct SimplePushButton::Caption
{
  // The font pointer alone is not enough, as the same object may come to report another
  // description. Two descriptions count as equal when neither orders before the other. newFont
  // must not be null; Draw returns before this call when it has no font.
  bool Fits(const Face& newFace, const String& newText, Font* newFont, const Size& newSize,
            const checked_value<uint32>& newOutline, uint32_t newTextColor, uint8_t newAlpha) const
  {
    return newFace.pressed == face.pressed && newFace.color == face.color && newFace.alpha == face.alpha &&
           newFont == font && newSize == size && newOutline == outline && newTextColor == textColor &&
           newAlpha == alpha && newText == text && !FontDescription::FullLess(description, newFont->GetDescription()) &&
           !FontDescription::FullLess(newFont->GetDescription(), description);
  }

  String text;
  Font* font = nullptr;
  FontDescription description;
  Size size;
  Face face;
  checked_value<uint32> outline;
  uint32_t textColor = 0;
  uint8_t alpha = 0;
  // Top-left corner of the text in the button's own coordinates, used for the image and for direct
  // drawing alike.
  Point at;
  // Null when the text has to be drawn directly; the other fields still hold, so the trial is not
  // repeated until one of them changes.
  boost::shared_ptr<DIBits> image;
};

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

// Without a fill colour for the current state the window colour is used, and opacity shows the
// state instead: an alpha of 255 becomes 191 while up, and 230 becomes 255 while pressed, because
// the sum is capped. An alpha of 191 also counts as translucent in MakeCaption, so such a face
// gets no caption image.
SimplePushButton::Face SimplePushButton::GetFace() const
{
  Face face;
  face.pressed = IsPressedLook();
  const int alpha = m_uEffectiveAlpha;
  if (face.pressed) {
    face.alpha = m_onFillColor.IsValid() ? alpha : std::min(255, alpha + 64);
    face.color = m_onFillColor.GetValueOr(m_uColor);
  } else {
    face.alpha = m_offFillColor.IsValid() ? alpha : std::max(0, alpha - 64);
    face.color = m_offFillColor.GetValueOr(m_uColor);
  }
  return face;
}

// Changes the rectangle and type of the shared border painter, so both are set on each call that
// draws a border. MakeCaption also calls this on its memory context.
void SimplePushButton::DrawFace(DrawContext& dc, const Face& face)
{
  const int width = GetWidth();
  const int height = GetHeight();
  // For a 100 by 30 button the face covers 1..96 by 1..26. The pressed border then spans 0..97 by
  // 0..27, while the raised one uses the full 0..99 by 0..29.
  dc.DrawRoundRect(Rect(1, width - 4, 1, height - 4), 2, 1, face.color, static_cast<uint8_t>(face.alpha));
  if (!m_outlineColor.IsValid())
    return;
  if (face.pressed) {
    m_pBorders->SetRect(Rect(0, width - 3, 0, height - 3));
    m_pBorders->SetType(4);
  } else {
    m_pBorders->SetRect(Rect(0, width - 1, 0, height - 1));
    m_pBorders->SetType(5);
  }
  m_pBorders->Draw(dc);
}

std::unique_ptr<SimplePushButton::Caption> SimplePushButton::MakeCaption(const Face& face, const String& text,
                                                                         Font* font)
{
  std::unique_ptr<Caption> caption(new Caption);
  caption->text = text;
  caption->font = font;
  caption->description = font->GetDescription();
  caption->size = Size(GetWidth(), GetHeight());
  caption->face = face;
  // Must be derived as in Draw; otherwise Fits would compare unlike values and the caption would
  // be rebuilt on every paint.
  caption->outline = m_outlineColor.IsValid() ? m_pBorders->GetColor() : checked_value<uint32>();
  caption->textColor = m_textColor.GetValueOr(0xFFFFFFFFu);
  caption->alpha = m_uEffectiveAlpha;
  const int width = caption->size.width;
  const int height = caption->size.height;
  const int textWidth = font->GetStringWidth(text);
  // Centres the text in an area 2 pixels smaller than the button: at width 100, a text 40 wide
  // starts at (98 - 40) / 2 = 29.
  caption->at = Point((width - 2 - textWidth) / 2, (height - 2 - font->GetHeight()) / 2);
  // The box has inclusive edges. If it is empty or reaches outside the button, the caption keeps
  // its position but gets no image.
  const Rect box(caption->at.x, caption->at.x + textWidth - 1, caption->at.y, caption->at.y + font->GetHeight() - 1);
  // A translucent face (a fade, say) lets the parent through: no image to try.
  if (RedrawDebug::IsOverlayActive() || face.alpha < 255 || box.IsEmpty() || box.left < 0 || box.top < 0 ||
      box.right >= width || box.bottom >= height)
    return caption;

  MemoryDrawContext context(String("Caption Face"));
  context.SetSize(caption->size);
  const Rect whole(0, width - 1, 0, height - 1);
  // The face is painted over white and then over black; any pixel that lets the background through
  // differs between the two copies.
  context.DrawRect(whole, 1, 0xFFFFFFFFu, 255);
  DrawFace(context, face);
  const boost::shared_ptr<DIBits> overWhite = context.CopyToDIBits();
  context.DrawRect(whole, 1, 0xFF000000u, 255);
  DrawFace(context, face);
  // The black pass comes last and stays in the context, so this copy is also the "before" picture
  // for the text drawn next.
  const boost::shared_ptr<DIBits> under = context.CopyToDIBits();
  if (!IsOneColorOverAnyParent(*under, *overWhite, box))
    return caption;
  context.DrawText(*font, caption->at, text, caption->textColor, caption->alpha);
  const boost::shared_ptr<DIBits> drawn = context.CopyToDIBits();
  if (!ChangedOnlyInside(*under, *drawn, box))
    return caption;
  caption->image.reset(new DIBits(DIBits::Crop(*drawn, box)));
  // The crop already contains the face behind the glyphs, so there is nothing left to blend.
  caption->image->m_bHasTransparency = false;
  return caption;
}

boost::shared_ptr<DIBits> SimplePushButton::GetCaptionImage() const
{
  return m_pCaption ? m_pCaption->image : boost::shared_ptr<DIBits>();
}

void SimplePushButton::Draw(DrawContext& dc)
{
  const Face face = GetFace();
  DrawFace(dc, face);

  const String text = GetCaptionText();
  Canvas* canvas = GetCanvas();
  Font* font = canvas != nullptr ? canvas->GetFont(checked_value<unsigned int>(0), false) : nullptr;
  // A stored caption is left in place here and is checked again when there is text to draw.
  if (text.IsEmpty() || font == nullptr)
    return;
  const checked_value<uint32> outline = m_outlineColor.IsValid() ? m_pBorders->GetColor() : checked_value<uint32>();
  const uint32_t textColor = m_textColor.GetValueOr(0xFFFFFFFFu);
  if (!m_pCaption || !m_pCaption->Fits(face, text, font, Size(GetWidth(), GetHeight()), outline, textColor,
                                       m_uEffectiveAlpha))
    m_pCaption = MakeCaption(face, text, font);
  // The text's alpha went into the image when it was made, so the image is drawn at 255; applying
  // the alpha again would fade it twice.
  if (m_pCaption->image)
    dc.DrawDIBits(*m_pCaption->image, m_pCaption->image->GetRect(), m_pCaption->at, 255);
  else
    dc.DrawText(*font, m_pCaption->at, text, textColor, m_uEffectiveAlpha);
}

PushButton* NewSimplePushButton(Frame* frame, Window* parent, const String& name, const String& caption,
                                const String& label)
{
  return new SimplePushButton(frame, parent, name, caption, label);
}

} // namespace UI
