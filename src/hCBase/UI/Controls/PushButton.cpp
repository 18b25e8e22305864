/*
 * Draws a filled, outlined button with a centred caption and picture, and keeps an optional text
 * label above it. Caption, label text and their offsets live in named properties; a change to one
 * runs OnPropertyChanged, which redraws the button or rebuilds, fits and places the label. The
 * label is a separate window under the button's parent, so moving, showing, hiding and disabling
 * the button are passed on to it by hand. The caption can be drawn from a cached bitmap, which
 * Draw builds when it is missing and which must be dropped whenever its text, font or colour
 * changes.
 */
#include "UI/Controls/PushButton.h"

#include "UI/Canvas.h"
#include "UI/Controls/MultiText.h"
#include "UI/Controls/SideLabel.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/MemoryDrawContext.h"
#include "UI/Frame.h"
#include "UI/Text/Font.h"

namespace UI {
namespace {

const char* const kCaptionText = "Caption Text";
const char* const kLabelText = "Label Text";
const char* const kCaptionOffset = "Caption Offset";
const char* const kLabelOffset = "Label Offset";
const char* const kPrerenderCaption = "Enable Pre-rendered Caption Text";

} // namespace

PushButton::PushButton(Frame* frame, Window* parent, const String& name, checked_value<String> caption,
                       checked_value<String> label, checked_value<uint32_t> outlineColor,
                       checked_value<uint32_t> fillColor)
  : Button(frame, parent, name, Push)
  , m_uOutlineColor(outlineColor.GetValueOr(0xFFFFFFFFu))
  , m_uFillColor(fillColor.GetValueOr(0xFF000000u))
{
  m_bEmitPressRelease = true;
  const char* const names[] = { kCaptionText, kLabelText, kCaptionOffset, kLabelOffset, kPrerenderCaption };
  AddProperty<String>(String(kCaptionText), caption.IsValid() ? caption.GetValue() : String(""));
  AddProperty<String>(String(kLabelText), label.IsValid() ? label.GetValue() : String(""));
  AddProperty<Point>(String(kCaptionOffset), Point(0, 0));
  AddProperty<Point>(String(kLabelOffset), Point(0, 0));
  AddProperty<bool>(String(kPrerenderCaption), false);
  if (caption.IsValid())
    MarkSetProgrammatically(String(kCaptionText));
  if (label.IsValid())
    MarkSetProgrammatically(String(kLabelText));
  // The handlers are connected once the properties hold their starting values, so those values do
  // not reach OnPropertyChanged. That is why a label given here is created directly below.
  for (const char* propertyName : names) {
    const String key(propertyName);
    if (Util::PropertyHolder::PropertyValue* property = FindProperty(key))
      property->changed->Connect([this, key]() { OnPropertyChanged(key); });
  }
  m_released.Connect(this, &PushButton::OnReleased);
  if (label.IsValid() && !label.GetValue().IsEmpty())
    CreateLabel(label.GetValue());
  SetRect(m_rect.left, m_rect.top, 100, 20);
}

PushButton::~PushButton()
{
  // The label stands under the button's parent. It goes with the button, unless the parent (or the
  // frame) is being destroyed and deletes it anyway.
  MultiText* label = GetLabel();
  if (label == nullptr)
    return;
  SideLabel::DeleteWithControl(*this, label);
  m_pLabel = nullptr;
}

MultiText* PushButton::GetLabel() const
{
  // The parent can delete the label before the button goes. The tracking token expires then, and
  // the raw pointer must not be used any more, so other methods reach the label through this
  // getter.
  if (m_pLabel == nullptr || m_labelAlive.expired())
    return nullptr;
  return m_pLabel;
}

String PushButton::GetCaptionText() const
{
  return GetProperty<String>(String(kCaptionText)).GetValueOr(String(""));
}

String PushButton::GetLabelText() const
{
  return GetProperty<String>(String(kLabelText)).GetValueOr(String(""));
}

Point PushButton::GetCaptionOffset() const
{
  return GetProperty<Point>(String(kCaptionOffset)).GetValueOr(Point(0, 0));
}

Point PushButton::GetLabelOffset() const
{
  return GetProperty<Point>(String(kLabelOffset)).GetValueOr(Point(0, 0));
}

bool PushButton::IsPrerenderedCaptionEnabled() const
{
  return GetProperty<bool>(String(kPrerenderCaption)).GetValueOr(false);
}

void PushButton::OnPropertyChanged(const String& name)
{
  // The cached bitmap holds the caption's pixels but not its place, so a new text or mode drops it
  // while a new offset below needs only a redraw.
  if (name == kCaptionText || name == kPrerenderCaption) {
    m_pPrerenderedCaption.reset();
    Invalidate();
  } else if (name == kCaptionOffset) {
    Invalidate();
  } else if (name == kLabelOffset) {
    PlaceLabel();
  } else if (name == kLabelText) {
    const String text = GetLabelText();
    MultiText* label = GetLabel();
    // No label window is made for an empty text. One that already exists is kept and takes the
    // empty text instead.
    if (label == nullptr && text.IsEmpty()) {
      PlaceLabel();
      return;
    }
    // CreateLabel sets no colour, so the palette is applied to a new label here.
    if (label == nullptr) {
      CreateLabel(text);
      ApplyPalette();
    } else {
      label->SetText(text);
    }
    FitLabel();
    PlaceLabel();
  }
}

void PushButton::OnReleased()
{
  if (!m_statusText.IsEmpty())
    m_statusTextChanged.Emit(m_statusText);
}

void PushButton::CreateLabel(const String& text)
{
  // The button's parent is also the label's parent, because the label stands outside the button's
  // own rectangle.
  MultiText* label = new MultiText(m_pFrame, m_pParent, String("%1 Label Text").Arg(GetName()), text,
                                   checked_value<unsigned int>(), false, 0, 0, checked_value<unsigned int>(), false);
  label->SetAlignment(m_nLabelAlignment);
  label->m_layoutMode = 4;
  m_pLabel = label;
  m_labelAlive = label->GetTrackingToken();
  // A label made while the button is hidden or disabled follows the button's state at once.
  if (!m_bVisible)
    label->Hide();
  if (!m_bEnabled)
    label->SetAlpha(150);
}

void PushButton::FitLabel()
{
  if (MultiText* label = GetLabel()) {
    label->FitWidthToLines();
    label->FitHeightToLines();
  }
}

void PushButton::PlaceLabel()
{
  MultiText* label = GetLabel();
  if (label == nullptr)
    return;
  const Point offset = GetLabelOffset();
  const int height = label->GetHeight();
  // The label ends three pixels above the button: with the button's top at 50, no offset and a
  // height of 14, it starts at 50 - 14 - 3 = 33 and fills rows 33 to 46. Since its height enters
  // the sum, it must be fitted before it is placed.
  label->SetRect(m_rect.left + offset.x + 1, m_rect.top + offset.y - height - 3, label->GetWidth(), height);
}

void PushButton::SetFont(unsigned int fontIndex)
{
  Canvas* canvas = GetCanvas();
  // The index is checked against the canvas's fonts, so without a canvas the old font stays.
  if (fontIndex == m_uFontIndex || canvas == nullptr || fontIndex >= canvas->GetFontCount())
    return;
  m_uFontIndex = fontIndex;
  m_pPrerenderedCaption.reset();
  Invalidate();
}

void PushButton::SetImage(const boost::shared_ptr<DIBits>& image)
{
  m_pNormalImage = image;
  Invalidate();
}

void PushButton::SetImages(const boost::shared_ptr<DIBits>& normal, const boost::shared_ptr<DIBits>& pressed,
                           const Point& normalOffset, const Point& pressedOffset)
{
  m_pNormalImage = normal;
  m_pPressedImage = pressed;
  m_normalImageOffset = normalOffset;
  m_pressedImageOffset = pressedOffset;
}

void PushButton::SetImageOffset(const Point& offset)
{
  m_normalImageOffset = offset;
  m_pressedImageOffset = offset;
  Invalidate();
}

void PushButton::SetLabelAlignment(int alignment)
{
  m_nLabelAlignment = alignment;
  if (MultiText* label = GetLabel())
    label->SetAlignment(alignment);
}

void PushButton::SetLabelFont(unsigned int fontIndex)
{
  if (MultiText* label = GetLabel())
    label->SetFont(checked_value<unsigned int>(fontIndex));
}

int PushButton::GetLabelWidth() const
{
  MultiText* label = GetLabel();
  return label != nullptr ? label->GetWidth() : 0;
}

void PushButton::UpdatePrerenderedCaption()
{
  // An existing bitmap is reused as it is, so whatever changes its look has to reset it first.
  if (!IsPrerenderedCaptionEnabled() || m_pPrerenderedCaption)
    return;
  const String caption = GetCaptionText();
  Canvas* canvas = GetCanvas();
  Font* font = canvas != nullptr ? canvas->GetFont(checked_value<unsigned int>(m_uFontIndex), false) : nullptr;
  const int width = font != nullptr ? font->GetStringWidth(caption) : 0;
  // Without text or a measurable font there is nothing to render. The pointer stays null and the
  // next draw tries again.
  if (caption.IsEmpty() || font == nullptr || width <= 0 || font->GetHeight() <= 0) {
    m_pPrerenderedCaption.reset();
    return;
  }
  MemoryDrawContext context(String("Pre-rendered Caption"));
  context.SetSize(Size(width, font->GetHeight()));
  // White text on opaque black turns each pixel's brightness into the glyph's coverage, which the
  // loop below reads back as alpha.
  context.DrawRect(Rect(0, width - 1, 0, font->GetHeight() - 1), 1, 0xFF000000u, 255);
  context.DrawText(*font, Point(0, 0), caption, 0xFFFFFFFFu, 255);
  boost::shared_ptr<DIBits> image = context.CopyToDIBits();
  if (!image || image->IsEmpty())
    return;
  image->m_bHasTransparency = true;
  const uint32_t rgb = m_uCaptionColor & 0x00FFFFFFu;
  for (int y = 0; y < image->m_nHeight; ++y) {
    // The stride counts pixels, not bytes, since it is added to a 32-bit pointer. It is used for
    // the row start because it may differ from the width.
    uint32_t* row = image->GetPixels() + static_cast<size_t>(y) * image->m_nStride;
    for (int x = 0; x < image->m_nWidth; ++x)
      row[x] = ((row[x] & 0x00FF0000u) << 8) | rgb;
  }
  m_pPrerenderedCaption = image;
}

void PushButton::Draw(DrawContext& dc)
{
  UpdatePrerenderedCaption();
  // The edges are inclusive and ordered left, right, top, bottom: a 100 by 20 button gives 0, 99,
  // 0, 19.
  const Rect whole(0, GetWidth() - 1, 0, GetHeight() - 1);
  dc.DrawRect(whole, 1, m_uFillColor, static_cast<uint8_t>(m_uFillColor >> 24));
  // The outline comes after the fill, which would otherwise cover it.
  dc.DrawRect(whole, 0, m_uOutlineColor, static_cast<uint8_t>(m_uOutlineColor >> 24));
  DrawCaption(dc);
  DrawImage(dc);
  Window::Draw(dc);
}

void PushButton::DrawCaption(DrawContext& dc)
{
  const String caption = GetCaptionText();
  if (caption.IsEmpty())
    return;
  Canvas* canvas = GetCanvas();
  Font* font = canvas != nullptr ? canvas->GetFont(checked_value<unsigned int>(m_uFontIndex), false) : nullptr;
  if (font == nullptr)
    return;
  const Point offset = GetCaptionOffset();
  // The free space is halved, then the offset added: a text 40 wide in a button 100 wide starts at
  // 30. Text wider than the button gives a negative start and runs over both sides.
  const Point at((GetWidth() - font->GetStringWidth(caption)) / 2 + offset.x,
                 (GetHeight() - font->GetHeight()) / 2 + offset.y);
  // The bitmap already carries the caption colour, so only the window's alpha is passed. When none
  // could be built, the text is drawn directly.
  if (m_pPrerenderedCaption)
    dc.DrawDIBits(*m_pPrerenderedCaption, m_pPrerenderedCaption->GetRect(), at, m_uEffectiveAlpha);
  else
    dc.DrawText(*font, at, caption, m_uCaptionColor, m_uEffectiveAlpha);
}

void PushButton::DrawImage(DrawContext& dc)
{
  // A highlighted button looks pressed too. Without a normal image the pressed one serves in every
  // state, with its own offset; the reverse does not hold, so a pressed button without a pressed
  // image shows none.
  const bool pressed = m_bDown || m_bHighlighted || !m_pNormalImage;
  const boost::shared_ptr<DIBits>& image = pressed ? m_pPressedImage : m_pNormalImage;
  const Point& offset = pressed ? m_pressedImageOffset : m_normalImageOffset;
  if (!image)
    return;
  const Point at((GetWidth() - image->m_nWidth) / 2 + offset.x, (GetHeight() - image->m_nHeight) / 2 + offset.y);
  dc.DrawDIBits(*image, image->GetRect(), at, GetImageAlpha());
}

uint8_t PushButton::GetImageAlpha()
{
  return m_uEffectiveAlpha;
}

String PushButton::GetWindowType()
{
  return String("PushButton");
}

bool PushButton::HasAccessibleChildren()
{
  return false;
}

void PushButton::OnShow()
{
  if (MultiText* label = GetLabel())
    label->Show();
}

void PushButton::OnHide()
{
  if (MultiText* label = GetLabel())
    label->Hide();
}

void PushButton::OnEnabledChanged(bool enabled)
{
  // The dimmed value matches the one CreateLabel gives a label made while the button is disabled;
  // change both together.
  if (MultiText* label = GetLabel())
    label->SetAlpha(enabled ? 255 : 150);
}

void PushButton::OnRectChanged()
{
  PlaceLabel();
}

void PushButton::ApplyPalette()
{
  // The caption colour is baked into the bitmap, so a palette change has to rebuild it.
  m_pPrerenderedCaption.reset();
  Invalidate();
  if (MultiText* label = GetLabel())
    label->SetColor(m_uLabelColor);
}

} // namespace UI
