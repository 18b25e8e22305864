/*
 * Holds a shared image, fits the window to it while auto-size is on, and draws it centred without
 * scaling. The constructors and both SetImage forms all end in the same pointer, which may be
 * null; fitting and drawing then do nothing. The mouse handlers emit signals and let
 * m_bConsumesClicks decide the result.
 */
#include "UI/Controls/Bitmap.h"

#include "UI/Drawing/DIBits.h"
#include "UI/Drawing/DrawContext.h"
#include "UI/Drawing/EmbeddedPNG.h"

namespace UI {

Bitmap::Bitmap(Frame* frame, Window* parent, const String& name)
  : Window(frame, parent, name)
{
  Init(Point(0, 0), 0);
}

Bitmap::Bitmap(Frame* frame, Window* parent, const String& name, const String& resourceName, const Point& position,
               int layoutMode)
  : Window(frame, parent, name)
  , m_pImage(LoadEmbeddedPNG(resourceName, true, 0.0f))
{
  Init(position, layoutMode);
}

Bitmap::Bitmap(Frame* frame, Window* parent, const String& name, const boost::shared_ptr<DIBits>& image,
               const Point& position, int layoutMode)
  : Window(frame, parent, name)
  , m_pImage(image)
{
  Init(position, layoutMode);
}

Bitmap::~Bitmap() = default;

// The fixed size is applied first and read back from m_rect, so SetRect changes only the position.
// Without an image the window keeps the size it already had.
void Bitmap::Init(const Point& position, int layoutMode)
{
  SetEnabled(false);
  if (m_pImage)
    SetFixedSize(m_pImage->m_nWidth, m_pImage->m_nHeight);
  SetRect(position.x, position.y, m_rect.right - m_rect.left + 1, m_rect.bottom - m_rect.top + 1);
  m_layoutMode = layoutMode;
}

void Bitmap::FitToImage()
{
  if (m_bAutoSize && m_pImage)
    SetFixedSize(m_pImage->m_nWidth, m_pImage->m_nHeight);
}

void Bitmap::SetImage(const String& resourceName)
{
  SetImage(LoadEmbeddedPNG(resourceName, true, 0.0f));
}

void Bitmap::SetImage(const boost::shared_ptr<DIBits>& image)
{
  m_pImage = image;
  FitToImage();
  Invalidate();
}

void Bitmap::SetAutoSize(bool on)
{
  m_bAutoSize = on;
  if (on) {
    FitToImage();
    return;
  }
  // Frees the size for later changes but leaves the current one in place.
  m_bFixedWidth = false;
  m_bFixedHeight = false;
}

void Bitmap::SetImageRGB(uint32_t rgb)
{
  if (!m_pImage)
    return;
  boost::shared_ptr<DIBits> tinted = DIBits::Clone(*m_pImage);
  DIBits::SetRGB(tinted.get(), rgb);
  m_pImage = tinted;
  Invalidate();
}

void Bitmap::Draw(DrawContext& dc)
{
  if (!m_pImage)
    return;
  const DIBits& image = *m_pImage;
  // The product is taken in 64 bits because 65536 by 65536 would wrap to zero in 32.
  if (image.m_nWidth < 0 || image.m_nHeight < 0 ||
      static_cast<long long>(image.m_nWidth) * image.m_nHeight == 0 || !image.m_pPixels)
    return;
  const int width = m_rect.right - m_rect.left + 1;
  const int height = m_rect.bottom - m_rect.top + 1;
  // Each half is truncated separately: a width of 101 and an image of 20 give 50 - 10 = 40. A
  // larger image gets a negative start and overhangs both sides.
  const Point at(width / 2 - image.m_nWidth / 2, height / 2 - image.m_nHeight / 2);
  dc.DrawDIBits(image, Rect(0, image.m_nWidth - 1, 0, image.m_nHeight - 1), at, m_uEffectiveAlpha);
}

bool Bitmap::OnLeftDown(const Point&, unsigned int)
{
  m_clicked.Emit();
  return m_bConsumesClicks;
}

bool Bitmap::OnLeftDblClk(const Point&, unsigned int)
{
  // A listener to single clicks also hears a press that is reported as a double click.
  m_clicked.Emit();
  m_doubleClicked.Emit();
  return m_bConsumesClicks;
}

bool Bitmap::OnRightDown(const Point&, unsigned int)
{
  m_rightClicked.Emit();
  return m_bConsumesClicks;
}

} // namespace UI
