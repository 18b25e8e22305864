#pragma once

#include "UI/Drawing/AGGPolyline.h"
#include "UI/Drawing/AGGRasterizer.h"
#include "UI/Drawing/Size.h"
#include "Util/Rect.h"

#include <agg_pixfmt_gray.h>
#include <agg_pixfmt_rgba.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace UI {

// Owns the AGG objects of a vector renderer over one pixel format and turns shapes into coverage in its
// rasteriser. Each Rasterize... operation prepares the rasteriser (clip box, fresh cells) and leaves
// the shape there; the front-end then paints it (through the compositing blender or solid). They
// answer false, with the rasteriser empty, when the arguments describe nothing that can be drawn.
template <class PixFmt>
class AGGRenderHelper
{
public:
  typedef PixFmt pixfmt_type;
  typedef typename PixFmt::color_type color_type;
  typedef agg::renderer_base<PixFmt> base_renderer_type;
  typedef agg::renderer_scanline_aa_solid<base_renderer_type> solid_renderer_type;

  virtual ~AGGRenderHelper();
  AGGRenderHelper(const AGGRenderHelper&) = delete;
  AGGRenderHelper& operator=(const AGGRenderHelper&) = delete;

  // Re-points the helper at other pixels (stride in pixels). Only the writable part of the buffer
  // (all of it when none is given) is ever written: a buffer that starts before its surface (a
  // drawing origin left of or above it) keeps its coordinates but not its writes. Gamma and
  // compositing operation stay.
  void Attach(uint8_t* pixels, const Size& size, int stride, const Rect* writable = nullptr);

  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  const Rect& GetClipRect() const { return m_clipRect; }
  void SetClipRect(const Rect& clip) { m_clipRect = clip; }
  // The part of the buffer that writes may reach, inclusive; empty when there is none.
  Rect GetWritableRect() const;
  float GetGamma() const { return m_fGamma; }
  // Rebuilds the gamma table when the exponent differs from the cached one; a gamma that is not
  // finite leaves the table as it is.
  void SetGamma(float gamma);
  int GetCompOp() const { return m_nCompOp; }
  void SetCompOp(int op) { m_nCompOp = op; }

  AGGRasterizer& GetRasterizer() { return m_rasterizer; }
  base_renderer_type& GetBaseRenderer() { return m_baseRenderer; }
  solid_renderer_type& GetSolidRenderer() { return m_solidRenderer; }
  agg::rendering_buffer& GetRenderingBuffer() { return m_buffer; }

  // Drops all cells and sets the clip box from the clip rectangle (intersected with area when given).
  void PrepareRasterizer(const Rect* area = nullptr);

  bool RasterizeLine(float x1, float y1, float x2, float y2, float width);
  bool RasterizePolyline(const float* xs, const float* ys, int count, float width, float gamma);
  bool RasterizeDashedPolyline(const float* xs, const float* ys, int count, bool fitDashes, float width,
                               float dash, float gap, float dashStart, float gamma);
  bool RasterizeDashedPolylines(const std::vector<float>& xs, const std::vector<float>& ys,
                                const std::list<AGGPolyline>& more, const Rect& area, float width, float dash,
                                float gap, float dashStart, float gamma, int fitDashes);
  bool RasterizePolygon(const float* xs, const float* ys, int count);
  bool RasterizePolygons(const std::vector<float>& xs, const std::vector<float>& ys,
                         const std::list<AGGPolyline>& more, const Rect& area);
  bool RasterizeCircle(float cx, float cy, float strokeWidth, float radius, float gamma);
  bool RasterizeDisc(float cx, float cy, float radius);
  bool RasterizeArc(float cx, float cy, float strokeWidth, float radius, float start, float end, float gamma);
  bool RasterizePie(bool hasApex, float apexX, float apexY, float cx, float cy, float radius, float start,
                    float end);

  // Blends the rectangle (corners inclusive, in any order) at full cover through the pixel format's
  // own blender, inside the writable part of the buffer; the clip rectangle does not apply.
  void FillRect(int x1, int y1, int x2, int y2, const color_type& color);
  // Writes colour over the rectangle and one more column and row, inside the writable part; an empty
  // rectangle means the whole buffer. The clip rectangle does not apply.
  void Clear(const Rect& rect, const color_type& color);
  // Paints the rasteriser's coverage with one colour through the solid scanline renderer.
  void RenderSolid(const color_type& color);

  // The step count of the renderers' circles: round(sqrt(radius)) + 32, at most 65536 + 32.
  static unsigned CircleSteps(float radius);
  // The dash and gap stretched so that a whole number of periods fits the polyline.
  static void FitDashes(const float* xs, const float* ys, int count, float& dash, float& gap);

protected:
  AGGRenderHelper();
  // The clip (with area, inside the writable part) grown by what a stroke of width reaches beyond its
  // path: dashes outside it cannot show.
  agg::rect_d DashReach(float width, const Rect* area = nullptr) const;

  int m_nWidth = 0;
  int m_nHeight = 0;
  std::unique_ptr<uint8_t[]> m_pOwnedBytes;
  agg::rendering_buffer m_buffer;
  PixFmt m_pixelFormat;
  base_renderer_type m_baseRenderer;
  solid_renderer_type m_solidRenderer;
  Rect m_clipRect;
  AGGRasterizer m_rasterizer;
  float m_fGamma = 1.0f;
  int m_nCompOp = 3;
};

extern template class AGGRenderHelper<agg::pixfmt_bgra32>;
extern template class AGGRenderHelper<agg::pixfmt_gray8>;

} // namespace UI
