#pragma once

#include "UI/Drawing/Size.h"
#include "Util/Noncopyable.h"
#include "Util/Types.h"

#include <boost/shared_ptr.hpp>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _GdkPixbuf GdkPixbuf;

namespace UI {

class DIBits;

namespace Native {

// The drawing surface of a memory draw context: zero-filled 0xAARRGGBB pixels whose stride is the
// width rounded up to a multiple of 16 pixels, so that every row of the block starts 16-byte aligned
// for the 16-pixel blend paths. Colours are sRGB.
class DIBSection : private noncopyable
{
public:
  // A negative width or height gives a surface without pixels (stride 0). A size whose block cannot be
  // allocated throws std::bad_alloc.
  explicit DIBSection(const Size& size);
  ~DIBSection();

  static int RoundStride(int width);

  // A cairo context drawing straight into the surface (RGB24: the alpha byte is left to cairo). The
  // caller destroys it. Null for a surface without pixels.
  cairo_t* CreateBitmapContext() const;
  // A copy of all stride x height words, with the surface's stride; no transparency.
  boost::shared_ptr<DIBits> CopyToDIBits() const;
  // An opaque (RGB24) cairo surface over the surface's own memory, without a copy: it must be drawn or
  // copied before this surface is written to again, resized or destroyed. The caller destroys it.
  // Null for a surface without pixels.
  cairo_surface_t* CreateCGImage() const;
  // A new pixbuf holding a straight-alpha copy of the pixels (no cairo format keeps straight alpha).
  // The caller unrefs it. Null for a surface without pixels.
  GdkPixbuf* CreateAlphaCGImage() const;

  const Size& GetSize() const { return m_size; }
  int GetWidth() const { return m_size.width; }
  int GetHeight() const { return m_size.height; }
  int GetStride() const { return m_nStride; }
  uint32* GetPixels() const { return m_pPixels; }

  Size m_size;
  uint32* m_pPixels = nullptr;
  int m_nStride = 0;

private:
  // The length of the pixels' own mapping; 0 when they come from the heap.
  size_t m_uMappedBytes = 0;
};

} // namespace Native
} // namespace UI
