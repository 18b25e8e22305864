/*
 * Sizes the float planes of an image and keeps row pointers into them, so a sample is reached as
 * rows[y][x]. PointRows has to follow each change of the planes, because a vector that reallocates
 * leaves the old pointers dangling.
 */
#include "UI/Drawing/PNGBitmap.h"

#include <cstddef>
#include <new>

namespace UI {
namespace PNG {

Bitmap::Bitmap(int width, int height)
{
  Resize(width > 0 ? static_cast<unsigned int>(width) : 0u, height > 0 ? static_cast<unsigned int>(height) : 0u,
         false);
}

Bitmap::~Bitmap() = default;

void Bitmap::Resize(unsigned int width, unsigned int height, bool withAlpha)
{
  if (width == m_uWidth && height == m_uHeight && withAlpha == HasAlpha() && (width == 0 || !m_redRows.empty()))
    return;
  if (width == 0 || height == 0)
  {
    m_uWidth = width;
    m_uHeight = height;
    for (std::vector<float*>* rows : {&m_redRows, &m_greenRows, &m_blueRows, &m_alphaRows})
      rows->clear();
    for (std::vector<float>* plane : {&m_red, &m_green, &m_blue, &m_alpha})
      plane->clear();
    return;
  }
  // Planes are sized in 64 bits: a product that does not fit cannot be allocated, and must not wrap
  // into a small plane under large row pointers.
  const unsigned long long count = static_cast<unsigned long long>(width) * height;
  // In 32 bits 65536 x 65536 would be 0. The test comes before the first member changes, so this
  // throw leaves the image as it was.
  if (count > m_red.max_size() || height > m_redRows.max_size())
    throw std::bad_alloc();
  m_uWidth = width;
  m_uHeight = height;
  // Only added values become 0. Old ones keep their index, not their row and column, so after a
  // change of size the caller has to write every row.
  m_red.resize(count);
  m_green.resize(count);
  m_blue.resize(count);
  if (withAlpha)
    m_alpha.resize(count);
  else
    m_alpha.clear();
  PointRows();
}

void Bitmap::PointRows()
{
  const bool withAlpha = !m_alpha.empty();
  m_redRows.resize(m_uHeight);
  m_greenRows.resize(m_uHeight);
  m_blueRows.resize(m_uHeight);
  m_alphaRows.resize(withAlpha ? m_uHeight : 0);
  for (unsigned int y = 0; y < m_uHeight; ++y)
  {
    const size_t start = static_cast<size_t>(y) * m_uWidth;
    m_redRows[y] = m_red.data() + start;
    m_greenRows[y] = m_green.data() + start;
    m_blueRows[y] = m_blue.data() + start;
    if (withAlpha)
      m_alphaRows[y] = m_alpha.data() + start;
  }
}

} // namespace PNG
} // namespace UI
