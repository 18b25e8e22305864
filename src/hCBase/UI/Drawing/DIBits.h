#pragma once

#include "UI/Drawing/Size.h"
#include "Util/CheckedValue.h"
#include "Util/Rect.h"
#include "Util/Types.h"

#include <boost/shared_array.hpp>
#include <boost/shared_ptr.hpp>

namespace UI {

// A 32-bit image: 0xAARRGGBB words with straight colour, rows top first, the stride counted in
// pixels. Held through a boost::shared_ptr wherever it is passed around; a null pointer stands for no
// image. Images are shared, never changed once handed out: whoever needs other pixels makes a copy.
// Copying the object copies the pixels.
//
// The empty image has no block, width and height -1 and stride 0 or -1.
class DIBits
{
public:
  // The empty image.
  DIBits();
  DIBits(const DIBits& other);
  DIBits& operator=(const DIBits& other);
  ~DIBits();

  // A width x height image with stride = width and no transparency; every word is the fill colour
  // when one is given, otherwise undefined (the caller covers every pixel). A negative width or height
  // gives the empty image. A size whose block cannot be allocated throws std::bad_alloc.
  static boost::shared_ptr<DIBits> Create(const Size& size,
                                          checked_value<uint32> fillColor = checked_value<uint32>());
  static boost::shared_ptr<DIBits> Clone(const DIBits& image);

  // Takes over a block made with new[] of at least stride x height words.
  void SetPixels(uint32* block);

  // The part of the image inside rect (clipped to the image), with stride = its width; the empty
  // image when nothing remains.
  static DIBits Crop(const DIBits& image, const Rect& rect);
  static boost::shared_ptr<DIBits> Crop(const boost::shared_ptr<DIBits>& image, const Rect& rect);

  // A copy whose pixels all take the colour's RGB, with alpha trunc(pixelAlpha x f): f = 1 without
  // alpha scaling, colourAlpha / 255 (single precision) with it.
  static DIBits Tint(const DIBits& image, uint32 color, bool scaleAlpha);
  // Gives every pixel the colour's RGB and keeps its alpha. Nothing for a null or empty image.
  static void SetRGB(DIBits* image, uint32 color);

  Size GetSize() const { return Size(m_nWidth, m_nHeight); }
  // {0, width - 1, 0, height - 1}
  Rect GetRect() const { return Rect(0, m_nWidth - 1, 0, m_nHeight - 1); }
  bool IsEmpty() const { return m_nWidth <= 0 || m_nHeight <= 0 || !m_pPixels; }
  uint32* GetPixels() const { return m_pPixels.get(); }

  boost::shared_array<uint32> m_pPixels;
  int m_nStride = 0;
  int m_nWidth = -1;
  int m_nHeight = -1;
  // Some pixel has an alpha below 255: blits then blend per pixel instead of copying.
  bool m_bHasTransparency = false;
};

} // namespace UI
