#pragma once

#include "UI/Drawing/AGGPolyline.h"
#include "UI/Drawing/Size.h"
#include "Util/CheckedValue.h"
#include "Util/Rect.h"
#include "Util/String.h"
#include "Util/Types.h"

#include <list>
#include <memory>
#include <vector>

namespace UI {

class AGGRenderHelperRGBA;
class DIBits;
class DrawContext;
class SVGImage;

// A short-lived, named vector renderer over a memory draw context (or an image): antialiased lines,
// polylines, polygons, rectangles, circles, arcs, pies and SVG images, composited through a selectable
// operation (3, source-over, unless set). Colours are 0xAARRGGBB; coordinates are float pixels from the
// context's drawing origin. Over any other context it has no helper and draws nothing.
class AGGRenderer
{
public:
  AGGRenderer();
  AGGRenderer(const String& name, DrawContext* target);
  // Over the image's pixels from area's top-left corner on; the area must lie inside the image.
  explicit AGGRenderer(const DIBits& image, checked_value<Rect> area = checked_value<Rect>());
  ~AGGRenderer();
  AGGRenderer(const AGGRenderer&) = delete;
  AGGRenderer& operator=(const AGGRenderer&) = delete;

  void SetDrawContext(DrawContext* target);

  const String& GetName() const { return m_sName; }
  // (-1, -1) without a helper.
  Size GetSize() const;
  int GetCompOp() const;
  void SetCompOp(int op);
  // Null over anything but a memory draw context or an image.
  AGGRenderHelperRGBA* GetHelper() const { return m_pHelper.get(); }

  void Clear(const Rect& rect);
  void DrawLine(uint32 argb, float x1, float y1, float x2, float y2, float width);
  void DrawPolyline(const float* xs, const float* ys, int count, uint32 argb, float width, float gamma);
  void DrawDashedPolyline(const float* xs, const float* ys, int count, uint32 argb, bool fitDashes, float width,
                          float dash, float gap, float dashStart, float gamma);
  void DrawDashedPolylines(const std::vector<float>& xs, const std::vector<float>& ys,
                           const std::list<AGGPolyline>& more, Rect area, float width, float dash, float gap,
                           float dashStart, float gamma, uint32 argb, int fitDashes);
  void FillPolygon(const float* xs, const float* ys, int count, uint32 argb);
  void FillPolygons(const std::vector<float>& xs, const std::vector<float>& ys, const std::list<AGGPolyline>& more,
                    Rect area, uint32 argb);
  void FillRect(int x1, int y1, int x2, int y2, uint32 argb);
  void DrawCircle(uint32 argb, float cx, float cy, float strokeWidth, float radius, float gamma);
  void FillCircle(uint32 argb, float cx, float cy, float radius);
  void DrawArc(uint32 argb, float cx, float cy, float strokeWidth, float radius, float start, float end, float gamma);
  void FillPie(uint32 argb, checked_value<float> apexX, checked_value<float> apexY, float cx, float cy, float radius,
               float start, float end);
  // Paints the image's area white inside the clip and draws the image over it; the rectangle is not used.
  void RenderSVG(const SVGImage& image, Rect rect);

  // 0xAARRGGBB to the blender's byte order: red in byte 0, blue in byte 2.
  static uint32 SwapRedBlue(uint32 argb)
  {
    return ((argb >> 16) & 0xFF) | (argb & 0xFF00FF00u) | ((argb << 16) & 0xFF0000u);
  }

private:
  void Attach(uint32* pixels, int surfaceWidth, int surfaceHeight, int stride, const Point& origin,
              const Rect& clip);

  String m_sName;
  std::unique_ptr<AGGRenderHelperRGBA> m_pHelper;
};

} // namespace UI
