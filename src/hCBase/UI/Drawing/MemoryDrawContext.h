#pragma once

#include "UI/Drawing/DrawContext.h"

namespace UI {

namespace Native {
class DIBSection;
}

// The draw context of a frame's back buffer and of pre-rendered captions: it draws into a surface of
// its own, made by the first SetSize. Without a surface every drawing operation does nothing.
class MemoryDrawContext : public DrawContext
{
public:
  explicit MemoryDrawContext(const String& name);
  ~MemoryDrawContext() override;

  // A new size makes a new surface filled with opaque black; the same size keeps the pixels. The clip
  // becomes the whole surface.
  void SetSize(const Size& size) override;
  // Presents each rectangle, then forgets the size: until the next SetSize the clip can only be empty.
  void PresentRects(const std::vector<Rect>& rects, void* nativeView, void* nativeValue) override;
  void PresentRect(const Rect& rect, void* nativeView, void* nativeValue) override;
  // Every pixel becomes 0x00000000.
  void Clear() override;
  Point GetViewOffset() const override { return m_viewOffset; }
  void SetViewOffset(const Point& offset) override { m_viewOffset = offset; }
  Rect GetClipRect() const override { return m_clipRect; }
  // The rectangle cut to the recorded size.
  void SetClipRect(const Rect& clip) override;
  Rect GetPresentBounds() const override { return m_presentBounds; }
  void SetPresentBounds(const Rect& bounds) override { m_presentBounds = bounds; }
  Point GetOrigin() const override { return m_origin; }
  void SetOrigin(const Point& origin) override { m_origin = origin; }

  void DrawRect(const Rect& rect, int style, uint32 rgb, uint8 alpha) override;
  void DrawRoundRect(const Rect& rect, int radius, int style, uint32 rgb, uint8 alpha) override;
  void DrawRoundFrame(const Rect& rect, int radius, int thickness, uint32 rgb, uint8 alpha) override;
  void DrawLine(const Point& from, const Point& to, uint32 rgb, bool antialiased, uint8 alpha) override;
  void DrawDottedLine(bool vertical, int position, int from, int to, uint32 rgb, uint8 alpha) override;
  void BlendPixel(const Point& point, uint32 rgb, uint8 alpha) override;
  void DrawText(Font& font, const Point& topLeft, const String& text, uint32 rgb, uint8 alpha) override;
  void DrawTextAligned(Font& font, const Rect& box, const Point& anchor, const String& text, uint32 rgb, uint8 alpha,
                       int hAlign, int vAlign) override;
  void DrawDIBits(const DIBits& image, const Rect& sourceRect, const Point& destTopLeft, uint8 alpha) override;
  void DrawDIBSection(const boost::shared_ptr<Native::DIBSection>& source, const Rect& sourceRect,
                      const Point& destTopLeft, bool useSourceAlpha, uint8 alpha) override;
  void DrawMemoryContext(const MemoryDrawContext& source, const Rect& sourceRect, const Point& destTopLeft,
                         bool useSourceAlpha, uint8 alpha) override;
  void MergeMemoryContext(const MemoryDrawContext& source, const Rect& sourceRect, const Point& destTopLeft,
                          bool useSourceAlpha, uint8 alpha) override;
  void DrawDIBitsDithered(const DIBits& image, const Rect& sourceRect, const Point& destTopLeft,
                          uint8 alpha) override;

  // Null before the first SetSize.
  boost::shared_ptr<Native::DIBSection> GetDIBSection() const { return m_pSurface; }
  // A copy of the surface with stride = width; the empty image before the first SetSize.
  boost::shared_ptr<DIBits> CopyToDIBits() const;

  // The size given to the last SetSize, (-1, -1) before it and after PresentRects.
  const Size& GetRecordedSize() const { return m_size; }

private:
  void MarkTextArea(const Rect& covered);

  boost::shared_ptr<Native::DIBSection> m_pSurface;
  Size m_size;
  Rect m_clipRect;
  Rect m_presentBounds;
  Point m_origin;
  Point m_viewOffset;
};

} // namespace UI
