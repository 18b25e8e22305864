/*
 * Makes an image of any requested size out of one source by cutting both into a grid of three by
 * three cells and passing each cell to StretchBlit. The constructor loads the source and builds
 * the first result. SetSize and SetWidth filter out requests that need no work before Rebuild
 * assembles a new image and swaps it in. Reload and SetRGB replace the source first, then bring
 * the result into line with it.
 */
#include "UI/Drawing/StretchableBits.h"

#include "UI/Drawing/EmbeddedPNG.h"
#include "UI/Drawing/StretchBlit.h"

namespace UI {

StretchableBits::StretchableBits(const String& resourceName, int left, int right, int top, int bottom)
  : m_sResourceName(resourceName)
  , m_nLeft(left)
  , m_nRight(right)
  , m_nTop(top)
  , m_nBottom(bottom)
{
  m_pSourceImage = LoadEmbeddedPNG(resourceName, true, 0.0f);
  // Until the first Rebuild the result is the source object itself, so an image smaller than its
  // borders is still available, unstretched. SetRGB has to check for this sharing.
  m_pResultImage = m_pSourceImage;
  if (m_pSourceImage && m_pSourceImage->m_nWidth >= left + right && m_pSourceImage->m_nHeight >= top + bottom)
  {
    m_nWidth = m_pSourceImage->m_nWidth;
    m_nHeight = m_pSourceImage->m_nHeight;
    m_bSized = true;
    Rebuild(m_nWidth, m_nHeight);
  }
}

StretchableBits::~StretchableBits() = default;

void StretchableBits::SetSize(int width, int height)
{
  if (!m_pSourceImage)
    return;
  if (width < m_nLeft + m_nRight || height < m_nTop + m_nBottom)
    return;
  if (m_bSized && width == m_nWidth && height == m_nHeight)
    return;
  m_nWidth = width;
  m_nHeight = height;
  m_bSized = true;
  Rebuild(width, height);
}

void StretchableBits::SetWidth(int width)
{
  if (m_pResultImage)
    SetSize(width, m_pResultImage->m_nHeight);
}

// Calls Rebuild directly, because SetSize would ignore the unchanged size. If loading fails, the
// old result stays in place.
void StretchableBits::Reload(float brightness)
{
  m_pSourceImage = LoadEmbeddedPNG(m_sResourceName, true, brightness);
  if (m_pSourceImage && m_pResultImage)
    Rebuild(m_pResultImage->m_nWidth, m_pResultImage->m_nHeight);
}

// Rect edges are inclusive. With borders of 3, a source 10 wide and a target 20 wide, the middle
// columns 3 to 6 stretch over 3 to 16.
void StretchableBits::Rebuild(int width, int height)
{
  if (!m_pSourceImage)
    return;
  const DIBits* source = m_pSourceImage.get();
  const int sw = source->m_nWidth;
  const int sh = source->m_nHeight;
  const int w = width;
  const int h = height;
  const int L = m_nLeft, R = m_nRight, T = m_nTop, B = m_nBottom;
  // Pieces that a border of 0 skips stay transparent rather than holding stale memory.
  boost::shared_ptr<DIBits> result = DIBits::Create(Size(w, h), 0u);
  DIBits* out = result.get();
  if (L > 0 && T > 0)
    StretchBlit(source, Rect(0, L - 1, 0, T - 1), out, Rect(0, L - 1, 0, T - 1));
  if (R > 0 && T > 0)
    StretchBlit(source, Rect(sw - R, sw - 1, 0, T - 1), out, Rect(w - R, w - 1, 0, T - 1));
  if (L > 0 && B > 0)
    StretchBlit(source, Rect(0, L - 1, sh - B, sh - 1), out, Rect(0, L - 1, h - B, h - 1));
  if (R > 0 && B > 0)
    StretchBlit(source, Rect(sw - R, sw - 1, sh - B, sh - 1), out, Rect(w - R, w - 1, h - B, h - 1));
  if (L > 0)
    StretchBlit(source, Rect(0, L - 1, T, sh - 1 - B), out, Rect(0, L - 1, T, h - 1 - B));
  if (R > 0)
    StretchBlit(source, Rect(sw - R, sw - 1, T, sh - 1 - B), out, Rect(w - R, w - 1, T, h - 1 - B));
  if (T > 0)
    StretchBlit(source, Rect(L, sw - 1 - R, 0, T - 1), out, Rect(L, w - 1 - R, 0, T - 1));
  if (B > 0)
    StretchBlit(source, Rect(L, sw - 1 - R, sh - B, sh - 1), out, Rect(L, w - 1 - R, h - B, h - 1));
  if (!m_bHollow)
    StretchBlit(source, Rect(L, sw - 1 - R, T, sh - 1 - B), out, Rect(L, w - 1 - R, T, h - 1 - B));
  // StretchBlit copies this flag too, but none runs for a hollow image without borders.
  result->m_bHasTransparency = source->m_bHasTransparency;
  m_pResultImage = result;
}

void StretchableBits::SetRGB(uint32 color)
{
  if (!m_pSourceImage)
    return;
  // The source came from the shared cache: tint a copy of our own instead.
  const boost::shared_ptr<DIBits> shared = m_pSourceImage;
  m_pSourceImage = DIBits::Clone(*shared);
  DIBits::SetRGB(m_pSourceImage.get(), color);
  // A result that is still the source takes the tinted copy; one made by Rebuild is tinted in
  // place.
  if (m_pResultImage == shared)
    m_pResultImage = m_pSourceImage;
  else if (m_pResultImage)
    DIBits::SetRGB(m_pResultImage.get(), color);
}

} // namespace UI
