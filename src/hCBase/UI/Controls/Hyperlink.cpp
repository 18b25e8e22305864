/*
 * Shows one string or picture at its natural size and turns a click or key press into m_clicked
 * followed by the opening of m_url. A left press takes the mouse capture; the release leads to
 * Activate only if it lands inside while the capture is still held. Changes of text or picture run
 * through FitSize before the repaint, and the colour comes from the palette when a colour key is
 * set.
 */
#include "UI/Controls/Hyperlink.h"

#include "UI/Canvas.h"
#include "UI/Cursor.h"
#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Frame.h"
#include "UI/Text/Font.h"
#include "Util/URL.h"

namespace UI {
namespace {

const unsigned int kActivateKey = 4096;
const unsigned int kReturnKey = 13;

} // namespace

// A missing font index becomes 0. Text and index are set before the body because FitSize measures
// with them.
Hyperlink::Hyperlink(Frame* frame, Window* parent, const String& name, const String& text, const String& url,
                     const String& colorKey, checked_value<unsigned int> fontIndex, int layoutMode, bool rightAligned)
  : Window(frame, parent, name)
  , m_text(text)
  , m_url(url)
  , m_colorKey(colorKey)
  , m_fontIndex(fontIndex.IsValid() ? static_cast<int>(fontIndex.GetValue()) : 0)
  , m_bRightAligned(rightAligned)
{
  m_layoutMode = layoutMode;
  SetCursor(Cursor(Cursor::kPointingHand));
  ApplyPalette();
  FitSize();
}

Hyperlink::~Hyperlink() = default;

// A negative index selects the canvas's own font; without a canvas the result is null, which
// FitSize and Draw both check.
Font* Hyperlink::GetFont() const
{
  Canvas* canvas = GetCanvas();
  if (canvas == nullptr || m_fontIndex < 0)
    return canvas != nullptr ? canvas->GetFont() : nullptr;
  return canvas->GetFont(static_cast<unsigned int>(m_fontIndex), false);
}

void Hyperlink::FitSize()
{
  // The picture outranks the text for the size.
  if (m_pImage) {
    SetFixedSize(m_pImage->m_nWidth, m_pImage->m_nHeight);
    return;
  }
  Font* font = GetFont();
  if (font == nullptr)
    return;
  SetFixedSize(font->GetStringWidth(m_text), font->m_nLineHeight);
}

void Hyperlink::SetText(const String& text)
{
  m_text = text;
  FitSize();
  Invalidate();
}

void Hyperlink::SetImage(const boost::shared_ptr<DIBits>& image)
{
  m_pImage = image;
  FitSize();
  Invalidate();
}

void Hyperlink::SetTextColor(uint32_t argb)
{
  m_uTextColor = argb;
  Invalidate();
}

void Hyperlink::Draw(DrawContext& dc)
{
  Window::Draw(dc);
  if (m_pImage)
    dc.DrawDIBits(*m_pImage, Rect(0, m_pImage->m_nWidth - 1, 0, m_pImage->m_nHeight - 1), Point(0, 0),
                  m_uEffectiveAlpha);
  Font* font = GetFont();
  if (font == nullptr)
    return;
  int x = 0;
  // With a width of 100 and text 60 wide, x is 40; text wider than the link gets a negative x and
  // runs out on the left.
  if (m_bRightAligned)
    x = (m_rect.right - m_rect.left + 1) - font->GetStringWidth(m_text);
  dc.DrawText(*font, Point(x, 0), m_text, m_uTextColor, m_uEffectiveAlpha);
}

void Hyperlink::ApplyPalette()
{
  if (m_colorKey.IsEmpty())
    return;
  m_uTextColor = GetPaletteColor(m_colorKey).m_val;
  Invalidate();
}

void Hyperlink::OnTimer(int)
{
  if (m_pFrame == nullptr || m_pFrame->GetNativeView() == nullptr)
    return;
  if (GetCanvasRect().Contains(m_pFrame->GetMousePosition()))
    Cursor(Cursor::kPointingHand).Set();
}

bool Hyperlink::OnLeftDown(const Point&, unsigned int)
{
  m_pFrame->SetMouseCapture(this);
  return true;
}

bool Hyperlink::OnLeftUp(const Point& local, unsigned int)
{
  if (m_pFrame == nullptr)
    return false;
  // Another window taking the capture is no click.
  const bool captureLost = m_pFrame->GetWindowLosingCapture() == this;
  if (m_pFrame->GetMouseCapture() != this && !captureLost)
    return false;
  // The capture goes before Activate, so slots run without it held.
  if (m_pFrame->GetMouseCapture() == this)
    m_pFrame->ReleaseMouseCapture();
  const Rect localRect(0, m_rect.right - m_rect.left, 0, m_rect.bottom - m_rect.top);
  if (captureLost || !localRect.Contains(local))
    return true;
  Activate();
  return true;
}

bool Hyperlink::OnKeyPress(unsigned int key, unsigned int, bool)
{
  if (key != kActivateKey && !(m_bReturnActivates && key == kReturnKey))
    return false;
  Activate();
  return true;
}

bool Hyperlink::OnChar(unsigned int, unsigned int, bool)
{
  return false;
}

bool Hyperlink::HasAccessibleChildren()
{
  return false;
}

void Hyperlink::Activate()
{
  // A slot may destroy the link.
  const auto alive = m_life.Watch();
  m_clicked.Emit();
  if (!*alive)
    return;
  // m_url is read after the signal, so a slot can still change or clear the address.
  if (!m_url.IsEmpty())
    Util::System::OpenURL(m_url, false);
}

} // namespace UI
