#pragma once

#include "UI/Drawing/Size.h"
#include "Util/Noncopyable.h"
#include "Util/Point.h"
#include "Util/Rect.h"
#include "Util/String.h"
#include "Util/Types.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace UI {

class DIBits;
class Font;
class MemoryDrawContext;

namespace Native {
class DIBSection;
}

// What a window draws with: rectangles, rounded shapes, lines, pixels, text and images, inside a clip
// rectangle (surface pixels) and moved by an origin. Colours are 0xAARRGGBB words whose alpha byte is
// ignored; the opacity comes separately (255 opaque).
class DrawContext : private noncopyable
{
public:
  explicit DrawContext(const String& name);

  virtual void SetSize(const Size& size) = 0;
  // nativeView and nativeValue belong to the platform layer and are handed on untouched.
  virtual void PresentRects(const std::vector<Rect>& rects, void* nativeView, void* nativeValue) = 0;
  virtual void PresentRect(const Rect& rect, void* nativeView, void* nativeValue) = 0;
  virtual void Clear() = 0;
  virtual Point GetViewOffset() const = 0;
  virtual void SetViewOffset(const Point& offset) = 0;
  virtual Rect GetClipRect() const = 0;
  virtual void SetClipRect(const Rect& clip) = 0;
  virtual Rect GetPresentBounds() const = 0;
  virtual void SetPresentBounds(const Rect& bounds) = 0;
  virtual Point GetOrigin() const = 0;
  virtual void SetOrigin(const Point& origin) = 0;

  // style 0 outlines, 1 fills; other styles draw nothing.
  virtual void DrawRect(const Rect& rect, int style, uint32 rgb, uint8 alpha) = 0;
  // style 0 draws a band as wide as the radius along the inside, 1 fills.
  virtual void DrawRoundRect(const Rect& rect, int radius, int style, uint32 rgb, uint8 alpha) = 0;
  virtual void DrawRoundFrame(const Rect& rect, int radius, int thickness, uint32 rgb, uint8 alpha) = 0;
  // Both ends included.
  virtual void DrawLine(const Point& from, const Point& to, uint32 rgb, bool antialiased, uint8 alpha) = 0;
  // Every second pixel from..to of row (or, vertical, column) position.
  virtual void DrawDottedLine(bool vertical, int position, int from, int to, uint32 rgb, uint8 alpha);
  virtual void BlendPixel(const Point& point, uint32 rgb, uint8 alpha) = 0;
  virtual void DrawText(Font& font, const Point& topLeft, const String& text, uint32 rgb, uint8 alpha) = 0;
  // hAlign / vAlign: 0 the line starts at the anchor, 1 centred in the box (or on the anchor when the
  // box is empty), 2 the line ends at the anchor.
  virtual void DrawTextAligned(Font& font, const Rect& box, const Point& anchor, const String& text, uint32 rgb,
                               uint8 alpha, int hAlign, int vAlign) = 0;
  virtual void DrawDIBits(const DIBits& image, const Rect& sourceRect, const Point& destTopLeft, uint8 alpha) = 0;
  virtual void DrawDIBSection(const boost::shared_ptr<Native::DIBSection>& source, const Rect& sourceRect,
                              const Point& destTopLeft, bool useSourceAlpha, uint8 alpha) = 0;
  virtual void DrawMemoryContext(const MemoryDrawContext& source, const Rect& sourceRect, const Point& destTopLeft,
                                 bool useSourceAlpha, uint8 alpha) = 0;
  // As DrawMemoryContext; where both are translucent the result keeps the larger alpha.
  virtual void MergeMemoryContext(const MemoryDrawContext& source, const Rect& sourceRect, const Point& destTopLeft,
                                  bool useSourceAlpha, uint8 alpha) = 0;
  // alpha 0: no fading; translucent images are blended with a repeatable dither noise.
  virtual void DrawDIBitsDithered(const DIBits& image, const Rect& sourceRect, const Point& destTopLeft,
                                  uint8 alpha) = 0;

  virtual ~DrawContext();

  const String& GetName() const { return m_sName; }

private:
  String m_sName;
};

} // namespace UI
