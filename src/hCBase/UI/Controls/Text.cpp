/*
 * Shows one string in a window, optionally sized to fit it, with a shadow and a fading background.
 * Setters that affect the size go through AutoSize, and those that change what the cached image
 * holds also drop it. Draw rebuilds that image when pre-rendering is on, then paints background,
 * shadow and text in that order. The font is looked up through the canvas each time, so without
 * one the text measures zero and is not drawn.
 */
#include "UI/Controls/Text.h"

#include "UI/Canvas.h"
#include "UI/Controls/TextFitting.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Frame.h"
#include "UI/Text/Font.h"

#include <cstdlib>

namespace UI {
namespace {

int RoundHalfAway(float value)
{
  return static_cast<int>(value < 0.0f ? value - 0.5f : value + 0.5f);
}

} // namespace

Text::Text(Frame* frame, Window* parent, const String& name, const String& text,
           checked_value<unsigned int> fontIndex, int layoutMode, checked_value<Point> position,
           checked_value<unsigned int> color, checked_value<String> paletteColorKey, bool autoSize)
  : Window(frame, parent, name)
  , m_text(text)
  , m_fontIndex(fontIndex)
  , m_paletteColorKey(paletteColorKey)
  , m_bAutoSize(autoSize)
{
  m_layoutMode = layoutMode;
  SetEnabled(false);
  if (color.IsValid()) {
    SetColor(color.GetValue());
    SetAlpha(static_cast<uint8_t>(color.GetValue() >> 24));
  } else {
    // Without a frame to ask, the text is opaque white.
    SetColor(frame != nullptr ? frame->GetDefaultColor(1) : 0xFFFFFFFFu);
  }
  // Runs after the explicit colour, so a valid palette key overrides it.
  ApplyPalette();
  // Must come before the placement below, which passes on the width and height set here.
  AutoSize();
  if (position.IsValid())
    SetRect(position.GetValue().x, position.GetValue().y, GetWidth(), GetHeight());
}

// Delegates with an invalid position, so the window is not moved after sizing.
Text::Text(Frame* frame, Window* parent, const String& name, const String& text,
           checked_value<unsigned int> fontIndex, int layoutMode, checked_value<unsigned int> color,
           checked_value<unsigned int>, checked_value<String> paletteColorKey, bool autoSize)
  : Text(frame, parent, name, text, fontIndex, layoutMode, checked_value<Point>(), color, paletteColorKey, autoSize)
{
}

Text::~Text() = default;

// Null when there is no canvas; callers test the result before using it.
Font* Text::GetFont() const
{
  Canvas* canvas = GetCanvas();
  return canvas != nullptr ? canvas->GetFont(m_fontIndex, false) : nullptr;
}

int Text::GetTextWidth(const String& text) const
{
  Font* font = GetFont();
  return font != nullptr ? font->GetStringWidth(text) : 0;
}

Size Text::MeasureText(Canvas* canvas, const String& text, checked_value<unsigned int> fontIndex)
{
  Font* font = canvas != nullptr ? canvas->GetFont(fontIndex, false) : nullptr;
  if (font == nullptr)
    return Size(0, 0);
  return Size(font->GetStringWidth(text), font->m_nLineHeight);
}

// Fits the window to the text plus the room its shadow needs. Empty text has width 0 but keeps the
// line height. A 40-pixel text with line height 12 and shadow offset (-2, 1) gives 42 by 13.
void Text::AutoSize()
{
  if (!m_bAutoSize)
    return;
  Font* font = GetFont();
  if (font == nullptr)
    return;
  int width = m_text.IsEmpty() ? 0 : m_measuredWidth.GetValueOr(0);
  if (!m_text.IsEmpty() && !m_measuredWidth.IsValid())
    width = font->GetStringWidth(m_text);
  // A width supplied by the caller serves one sizing only; kept longer, it would be applied to a
  // different text or font.
  m_measuredWidth.Reset();
  int height = font->m_nLineHeight;
  if (m_bShadow) {
    if (!m_text.IsEmpty())
      width += std::abs(m_shadowOffset.x);
    height += std::abs(m_shadowOffset.y);
  }
  SetFixedSize(width, height);
}

void Text::SetText(const String& text)
{
  if (text == m_text)
    return;
  m_text = text;
  AutoSize();
  // The new text may have the same size as the old, which the size check in Draw would not notice.
  DropImage();
  Invalidate();
}

// Lets a caller that already knows the width spare AutoSize the measuring.
void Text::SetMeasuredText(const String& text, int width)
{
  m_measuredWidth = width;
  SetText(text);
  // SetText may return early, or AutoSize may stop before using the width, so it is cleared here
  // as well.
  m_measuredWidth.Reset();
}

void Text::SetFont(checked_value<unsigned int> fontIndex)
{
  if (fontIndex == m_fontIndex)
    return;
  m_fontIndex = fontIndex;
  AutoSize();
  DropImage();
  Invalidate();
}

void Text::SetAutoSize(bool autoSize)
{
  if (autoSize == m_bAutoSize)
    return;
  m_bAutoSize = autoSize;
  // Switching off leaves the window at its current size, because AutoSize then returns at once.
  AutoSize();
}

void Text::SetPreRendered(bool preRendered)
{
  if (preRendered == m_bPreRendered)
    return;
  m_bPreRendered = preRendered;
  // Only drops the image; the next Draw builds one if the flag is on.
  DropImage();
}

void Text::SetShadow(checked_value<unsigned int> color, const Point& offset)
{
  // The stored colour counts only while m_bShadow is set; an invalid colour switches the shadow
  // off.
  m_uShadowColor = color.m_val;
  m_bShadow = color.IsValid();
  m_shadowOffset = offset;
  AutoSize();
  DropImage();
  Invalidate();
}

void Text::SetBackgroundColor(checked_value<unsigned int> color, unsigned int fade)
{
  m_nBackgroundFade = fade;
  m_uBackgroundColor = color.m_val;
  m_bBackground = color.IsValid();
  // The background is painted separately from the cached image and adds no size, so a repaint is
  // enough.
  Invalidate();
}

checked_value<unsigned int> Text::GetCharIndexAtX(int x) const
{
  return TextFitting::CharIndexAtX([this](const String& s) { return GetTextWidth(s); }, m_text, x);
}

String Text::FitTextWithEllipsis(const Text& textWindow, const String& text, int maxWidth, int mode)
{
  // Measures with the font of textWindow, so the result fits text shown in that window's font.
  return TextFitting::FitWithEllipsis([&textWindow](const String& s) { return textWindow.GetTextWidth(s); }, text,
                                      maxWidth, mode);
}

// A negative shadow offset pushes the text inwards so that the shadow still starts inside the
// window. With offset (-2, 1) the text starts at (2, 0) and the shadow at (0, 1).
Point Text::TextOrigin() const
{
  if (!m_bShadow)
    return Point(0, 0);
  return Point(std::max(0, -m_shadowOffset.x), std::max(0, -m_shadowOffset.y));
}

// Draws the text white on black off screen, then turns its brightness into alpha. Any case that
// yields no image clears the old one, and Draw then paints the text directly.
void Text::BuildPreRenderedImage()
{
  const int width = GetWidth();
  const int height = GetHeight();
  if (!m_bPreRendered || m_text.IsEmpty() || width <= 0 || height <= 0) {
    DropImage();
    return;
  }
  MemoryDrawContext context(String("Pre-rendered Text"));
  context.SetSize(Size(width, height));
  context.DrawRect(Rect(0, width - 1, 0, height - 1), 1, 0xFF000000u, 255);
  if (Font* font = GetFont())
    context.DrawText(*font, TextOrigin(), m_text, 0xFFFFFFFFu, 255);
  boost::shared_ptr<DIBits> image = context.CopyToDIBits();
  if (!image || image->IsEmpty()) {
    DropImage();
    return;
  }
  image->m_bHasTransparency = true;
  // The white text's coverage becomes the alpha of the window colour.
  const uint32_t rgb = m_uColor & 0x00FFFFFFu;
  for (int y = 0; y < image->m_nHeight; ++y) {
    // The stride counts pixels, not bytes, since it is added to a 32-bit pointer.
    uint32_t* row = image->GetPixels() + static_cast<size_t>(y) * image->m_nStride;
    // Red stands for coverage, as the drawing is grey, and moves up into the alpha byte:
    // 0xFF808080 with text colour 0xAFAFAF becomes 0x80AFAFAF.
    for (int x = 0; x < image->m_nWidth; ++x)
      row[x] = ((row[x] & 0x00FF0000u) << 8) | rgb;
  }
  m_pPreRendered = image;
}

// Paints nested rectangles, each one pixel further in and more opaque, then the interior at full
// background alpha. With alpha 200 and a fade of 4 the rings get 25, 75, 125 and 175. A fade of 0
// leaves just the interior, covering the whole window.
void Text::DrawBackground(DrawContext& dc, int width, int height)
{
  const int fade = static_cast<int>(m_nBackgroundFade);
  const uint8_t alpha = static_cast<uint8_t>(m_uBackgroundColor >> 24);
  for (int i = 0; i < fade; ++i) {
    const int ringAlpha = RoundHalfAway(static_cast<float>(alpha) * (static_cast<float>(i) + 0.5f) /
                                        static_cast<float>(fade));
    dc.DrawRect(Rect(i, width - 1 - i, i, height - 1 - i), 0, m_uBackgroundColor, static_cast<uint8_t>(ringAlpha));
  }
  dc.DrawRect(Rect(fade, width - 1 - fade, fade, height - 1 - fade), 1, m_uBackgroundColor, alpha);
}

void Text::Draw(DrawContext& dc)
{
  const int width = GetWidth();
  const int height = GetHeight();
  // An image of another size than the window would paint stale pixels.
  if (m_pPreRendered && (m_pPreRendered->m_nWidth != width || m_pPreRendered->m_nHeight != height))
    DropImage();
  // Comes after the size check, so an image dropped there is rebuilt in the same pass.
  if (m_bPreRendered && !m_pPreRendered)
    BuildPreRenderedImage();
  if (m_bBackground)
    DrawBackground(dc, width, height);

  Font* font = GetFont();
  const bool hasText = !m_text.IsEmpty() && font != nullptr;
  const Point origin = TextOrigin();
  // The image holds the text alone; a shadow is drawn under it as it would be without the image.
  if (hasText && m_bShadow)
    dc.DrawText(*font, Point(origin.x + m_shadowOffset.x, origin.y + m_shadowOffset.y), m_text, m_uShadowColor,
                static_cast<uint8_t>((m_uEffectiveAlpha * 3) / 4));
  if (m_pPreRendered) {
    // The image carries colour and coverage only; the window's effective alpha is applied here.
    dc.DrawDIBits(*m_pPreRendered, m_pPreRendered->GetRect(), Point(0, 0), m_uEffectiveAlpha);
    return;
  }
  if (hasText)
    dc.DrawText(*font, origin, m_text, m_uColor, m_uEffectiveAlpha);
}

bool Text::HasAccessibleChildren()
{
  return false;
}

void Text::OnColorChanged()
{
  // The colour is baked into the image's pixels, so a new one needs a new image.
  DropImage();
  Invalidate();
}

void Text::OnAlphaChanged()
{
  DropImage();
  Invalidate();
}

void Text::ApplyPalette()
{
  if (!m_paletteColorKey.IsValid())
    return;
  const unsigned int color = GetPaletteColor(m_paletteColorKey.GetValue()).m_val;
  SetColor(color);
  SetAlpha(static_cast<uint8_t>(color >> 24));
}

bool Text::OnLeftDown(const Point&, unsigned int)
{
  m_clicked.Emit();
  return true;
}

bool Text::OnLeftDblClk(const Point&, unsigned int)
{
  m_doubleClicked.Emit();
  return true;
}

bool Text::OnRightDown(const Point& local, unsigned int)
{
  // Listeners get the point in canvas coordinates, not relative to this window.
  const Point canvasPoint(local.x + m_canvasPosition.x, local.y + m_canvasPosition.y);
  m_rightClicked.Emit(canvasPoint);
  return true;
}

} // namespace UI
