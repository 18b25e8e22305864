#pragma once

#include "UI/Drawing/AGGPolyline.h"
#include "UI/Drawing/Size.h"
#include "Util/CheckedValue.h"
#include "Util/Rect.h"
#include "Util/String.h"
#include "Util/Types.h"

#include <boost/shared_ptr.hpp>

#include <list>
#include <memory>
#include <vector>

namespace UI {

class AGGRenderHelperGrey8;
class DIBits;
class MemoryDrawContext;

// Draws shapes as white coverage into an 8-bit mask that it owns, with the geometry of AGGRenderer,
// and turns the mask into colour afterwards: as a new image, or blended onto an image or a surface.
class AGGGrey8Renderer
{
public:
  AGGGrey8Renderer(const String& name, const Size& size);
  ~AGGGrey8Renderer();
  AGGGrey8Renderer(const AGGGrey8Renderer&) = delete;
  AGGGrey8Renderer& operator=(const AGGGrey8Renderer&) = delete;

  const String& GetName() const { return m_sName; }
  Size GetSize() const;
  // The mask: GetSize().width bytes a row.
  const uint8* GetMask() const;

  void Clear(const Rect& rect);
  void DrawLine(uint8 grey, float x1, float y1, float x2, float y2, float width);
  void FillRect(int x1, int y1, int x2, int y2);
  void FillPolygon(const float* xs, const float* ys, int count);
  void FillPolygons(const std::vector<float>& xs, const std::vector<float>& ys, const std::list<AGGPolyline>& more,
                    Rect area);
  void DrawPolyline(const float* xs, const float* ys, int count, float width, float gamma);
  void DrawDashedPolyline(const float* xs, const float* ys, int count, bool fitDashes, float width, float dash,
                          float gap, float dashStart, float gamma);
  void DrawDashedPolylines(const std::vector<float>& xs, const std::vector<float>& ys,
                           const std::list<AGGPolyline>& more, Rect area, float width, float dash, float gap,
                           float dashStart, float gamma, int fitDashes);
  void DrawCircle(float cx, float cy, float strokeWidth, float radius, float gamma);
  void FillCircle(float cx, float cy, float radius);
  void DrawArc(float cx, float cy, float strokeWidth, float radius, float start, float end, float gamma);
  void FillPie(checked_value<float> apexX, checked_value<float> apexY, float cx, float cy, float radius, float start,
               float end);

  // An image of the mask's size whose pixels inside area are coverage << 24 | rgb; recycle is reused
  // when it has exactly that size, and is left empty.
  boost::shared_ptr<DIBits> MakeImage(uint32 rgb, checked_value<Rect> area, boost::shared_ptr<DIBits>& recycle);
  // Blends the colour by coverage (straight alpha over) onto an image at least the mask's size.
  void BlendOntoImage(uint32 argb, DIBits& image, checked_value<Rect> area);
  // The same onto a surface, with the mask's (0, 0) at the drawing origin; the clip does not apply.
  void BlendOntoDrawContext(MemoryDrawContext* target, uint32 argb);
  // Coverage counted double: from half coverage on the pixel takes the colour.
  void BlendOntoDrawContextDoubled(MemoryDrawContext* target, uint32 rgb);

private:
  void Paint();
  Rect MaskArea(const checked_value<Rect>& area) const;

  String m_sName;
  std::unique_ptr<AGGRenderHelperGrey8> m_pHelper;
};

} // namespace UI
