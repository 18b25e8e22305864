#pragma once

#include "UI/Drawing/AGGRasterizer.h"
#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/MemoryDrawContext.h"

#include <agg_pixfmt_rgba.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_p.h>

#include <cstdint>
#include <vector>

namespace VectorTest {

// A memory draw context of a given size, filled with one colour.
struct Surface
{
  UI::MemoryDrawContext context{String("Vector test")};

  Surface(int width, int height, uint32_t fill)
  {
    context.SetSize(UI::Size(width, height));
    Fill(fill);
  }
  void Fill(uint32_t fill)
  {
    for (int y = 0; y < Height(); ++y)
      for (int x = 0; x < Width(); ++x)
        Pixel(x, y) = fill;
  }
  int Width() const { return context.GetDIBSection()->GetWidth(); }
  int Height() const { return context.GetDIBSection()->GetHeight(); }
  uint32_t& Pixel(int x, int y) const
  {
    const auto& surface = *context.GetDIBSection();
    return surface.GetPixels()[y * surface.GetStride() + x];
  }
  std::vector<uint32_t> Pixels() const
  {
    std::vector<uint32_t> all;
    for (int y = 0; y < Height(); ++y)
      for (int x = 0; x < Width(); ++x)
        all.push_back(Pixel(x, y));
    return all;
  }
};

// Renders a vertex source the way the renderers are meant to, but straight with AGG: vertices truncated
// to 24.8 by hand and fed to AGG's own integer rasteriser, painted source-over through AGG's
// compositing adaptor. The colour is opaque, so AGG's premultiplication matches (c x 255) >> 8.
template <class VertexSource>
std::vector<uint32_t> RenderDirect(VertexSource& source, int width, int height, uint32_t background, uint32_t argb,
                                   double gamma = 1.0)
{
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, background);
  agg::rendering_buffer buffer(reinterpret_cast<agg::int8u*>(pixels.data()), width, height, width * 4);
  typedef agg::pixfmt_custom_blend_rgba<agg::comp_op_adaptor_rgba<agg::rgba8, agg::order_bgra>, agg::rendering_buffer>
    PixFmt;
  PixFmt format(buffer, agg::comp_op_src_over);
  agg::renderer_base<PixFmt> base(format);
  agg::renderer_scanline_aa_solid<agg::renderer_base<PixFmt>> solid(base);
  auto premultiplied = [](uint32_t c) { return static_cast<agg::int8u>((c & 0xFF) * 255 >> 8); };
  solid.color(agg::rgba8(premultiplied(argb >> 16), premultiplied(argb >> 8), premultiplied(argb), 255));

  agg::rasterizer_scanline_aa<> rasterizer;
  if (gamma != 1.0)
    rasterizer.gamma(agg::gamma_power(gamma));
  rasterizer.clip_box(0, 0, width, height);
  source.rewind(0);
  double x, y;
  unsigned cmd;
  while (!agg::is_stop(cmd = source.vertex(&x, &y)))
  {
    if (agg::is_move_to(cmd))
      rasterizer.move_to(static_cast<int>(x * 256), static_cast<int>(y * 256));
    else if (agg::is_vertex(cmd))
      rasterizer.line_to(static_cast<int>(x * 256), static_cast<int>(y * 256));
    else if (agg::is_end_poly(cmd))
      rasterizer.close_polygon();
  }
  agg::scanline_p8 scanline;
  agg::render_scanlines(rasterizer, scanline, solid);
  return pixels;
}

} // namespace VectorTest
