// Our vector renderer against AGG driven directly (the same truncating rasteriser with AGG's
// compositing adaptor, and AGG's plain solid renderer) and cairo, on the same seeded shapes. Before
// timing, our pixels are checked against the adaptor's: equal for opaque colours, within one level for
// the translucent disc (AGG premultiplies with rounding, the blender truncates).
#include "UI/Drawing/AGGRasterizer.h"
#include "UI/Drawing/AGGRenderHelperRGBA.h"
#include "UI/Drawing/AGGRenderer.h"
#include "UI/Drawing/DIBSection.h"
#include "UI/Drawing/MemoryDrawContext.h"

#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_p.h>
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Width and height of all targets. The shapes sit around 280, half of it, and the widest disc,
// radius 256, spans 24 to 536, so no shape is cut at an edge.
const int kSize = 560;
// Alpha is 0xFF, so the same word holds whether a target reads its pixels as straight or as
// premultiplied.
const uint32_t kBackground = 0xFF204060u;

// One drawing told three ways. Centre, radius, width and colour must stay the same in all of them:
// BM_AggAdaptor compares ours with geometry pixel by pixel, and argb repeats the colour written
// inside ours.
struct Shape
{
  std::string name;
  uint32_t argb;
  // Passed to SetCompOp in BM_Ours. The peers are registered for op 3 alone.
  int op;
  double pixels; // covered area, for the pixel rate
  std::function<void(UI::AGGRenderer&)> ours;
  std::function<void(UI::AGGRasterizer&)> geometry;
  std::function<void(cairo_t*)> cairo;
};

// Filled once by MakeSeededInput and read by the shapes' functions at each draw. They are defined
// above s_registered because its initialiser fills them before main.
std::vector<float> g_polygonX, g_polygonY, g_dashX, g_dashY;

void MakeSeededInput()
{
  // The seed is fixed and the draws come in a fixed order, angle before radius and polygon before
  // line, so changing one draw changes the points after it.
  std::mt19937 random(1234);
  std::uniform_real_distribution<float> angleJitter(-0.05f, 0.05f), radius(150.0f, 260.0f), step(-30.0f, 30.0f);
  for (int i = 0; i < 40; ++i)
  {
    // Neighbours are 1/40 = 0.025 of a turn apart but the jitter reaches 0.05, so points may come
    // out of angular order and the outline may cross itself.
    const float a = (i / 40.0f + angleJitter(random)) * 6.2831853f;
    const float r = radius(random);
    g_polygonX.push_back(280.0f + r * std::cos(a));
    g_polygonY.push_back(280.0f + r * std::sin(a));
  }
  float x = 20.0f, y = 280.0f;
  for (int i = 0; i < 100; ++i)
  {
    g_dashX.push_back(x);
    g_dashY.push_back(y);
    // The last of the 100 points lies at 20 + 99 x 5.2 = 534.8, still inside the target.
    x += 5.2f;
    // The random walk is held within 20 to 540: from 530 a step of +30 gives 560, which becomes
    // 540.
    y = std::min(540.0f, std::max(20.0f, y + step(random)));
  }
}

template <class Source>
void AddTo(UI::AGGRasterizer& ras, Source& source)
{
  ras.add_path(source);
}

// Needs at least one point, and as many ys as xs. No closing edge is added here; that is left to
// the rasteriser.
void AddPolygon(UI::AGGRasterizer& ras, const std::vector<float>& xs, const std::vector<float>& ys)
{
  ras.move_to_d(xs[0], ys[0]);
  for (size_t i = 1; i < xs.size(); ++i)
    ras.line_to_d(xs[i], ys[i]);
}

// Cairo takes straight colour in 0 to 1 and premultiplies it itself: 0x80FF8040 becomes red 1.0,
// green 0.502, blue 0.251, alpha 0.502.
void CairoColour(cairo_t* cr, uint32_t argb)
{
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        (argb >> 24) / 255.0);
}

// Must run only once: a second MakeSeededInput would append to the point vectors, while the
// functions below pass fixed counts of 40 and 100.
std::vector<Shape> MakeShapes()
{
  MakeSeededInput();
  std::vector<Shape> shapes;
  // The functions made here capture by value, since they outlive the parameters of this call.
  auto disc = [](const char* name, uint32_t argb, int op, float r) {
    Shape s;
    s.name = name;
    s.argb = argb;
    s.op = op;
    s.pixels = 3.14159 * r * r;
    s.ours = [=](UI::AGGRenderer& renderer) { renderer.FillCircle(argb, 280.0f, 280.0f, r); };
    s.geometry = [=](UI::AGGRasterizer& ras) {
      // The circle is drawn as a polygon, so the step count comes from our own helper; another
      // count would move the vertices and could break the pixel check along the edge.
      agg::ellipse e(280.0f, 280.0f, r, r, UI::AGGRenderHelperRGBA::CircleSteps(r));
      AddTo(ras, e);
    };
    s.cairo = [=](cairo_t* cr) {
      cairo_arc(cr, 280.0, 280.0, r, 0, 2 * M_PI);
      cairo_fill(cr);
    };
    return s;
  };
  shapes.push_back(disc("TranslucentDisc400_op3", 0x80FF8040u, 3, 200.0f));
  shapes.push_back(disc("TranslucentDisc400_op26", 0x80FF8040u, 26, 200.0f));
  shapes.push_back(disc("FillCircle_r8", 0xFFFF8040u, 3, 8.0f));
  shapes.push_back(disc("FillCircle_r32", 0xFFFF8040u, 3, 32.0f));
  shapes.push_back(disc("FillCircle_r256", 0xFFFF8040u, 3, 256.0f));

  Shape ring;
  ring.name = "DrawCircle_r100_w1.5";
  ring.argb = 0xFF40FF80u;
  ring.op = 3;
  // Circumference times line width, about 942 pixels.
  ring.pixels = 2 * 3.14159 * 100 * 1.5;
  // The centre is off the pixel grid, which gives the edge many different partial coverages to
  // compare.
  ring.ours = [](UI::AGGRenderer& renderer) { renderer.DrawCircle(0xFF40FF80u, 280.3f, 279.6f, 1.5f, 100.0f, 1.0f); };
  ring.geometry = [](UI::AGGRasterizer& ras) {
    agg::ellipse e(280.3f, 279.6f, 100.0f, 100.0f, UI::AGGRenderHelperRGBA::CircleSteps(100.0f));
    agg::conv_stroke<agg::ellipse> stroke(e);
    stroke.width(1.5f);
    AddTo(ras, stroke);
  };
  ring.cairo = [](cairo_t* cr) {
    cairo_arc(cr, 280.3, 279.6, 100.0, 0, 2 * M_PI);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
  };
  shapes.push_back(ring);

  Shape polygon;
  polygon.name = "FillPolygon_40";
  polygon.argb = 0xFF8040FFu;
  polygon.op = 3;
  // An estimate from the mean radius, (150 + 260) / 2 = 205. It scales all renderers' rates for
  // this shape alike, so their ratio doesn't depend on it.
  polygon.pixels = 3.14159 * 205 * 205;
  polygon.ours = [](UI::AGGRenderer& renderer) {
    renderer.FillPolygon(g_polygonX.data(), g_polygonY.data(), 40, 0xFF8040FFu);
  };
  polygon.geometry = [](UI::AGGRasterizer& ras) { AddPolygon(ras, g_polygonX, g_polygonY); };
  polygon.cairo = [](cairo_t* cr) {
    cairo_move_to(cr, g_polygonX[0], g_polygonY[0]);
    for (size_t i = 1; i < g_polygonX.size(); ++i)
      cairo_line_to(cr, g_polygonX[i], g_polygonY[i]);
    cairo_fill(cr);
  };
  shapes.push_back(polygon);

  Shape dashed;
  dashed.name = "DrawDashedPolyline_100";
  dashed.argb = 0xFFFFFFFFu;
  dashed.op = 3;
  // 100 segments taken as 20 long and 2 wide, of which the dashes cover 6 / (6 + 4) = 0.6: 2400
  // pixels.
  dashed.pixels = 100 * 20 * 2 * 0.6;
  dashed.ours = [](UI::AGGRenderer& renderer) {
    renderer.DrawDashedPolyline(g_dashX.data(), g_dashY.data(), 100, 0xFFFFFFFFu, false, 2.0f, 6.0f, 4.0f, 0.0f, 1.0f);
  };
  dashed.geometry = [](UI::AGGRasterizer& ras) {
    agg::path_storage path;
    path.move_to(g_dashX[0], g_dashY[0]);
    for (size_t i = 1; i < g_dashX.size(); ++i)
      path.line_to(g_dashX[i], g_dashY[i]);
    // The path is cut into dashes first and each dash is then outlined. Each adaptor refers to the
    // one before it, so all three must live until AddTo returns.
    agg::conv_dash<agg::path_storage> dash(path);
    dash.add_dash(6.0f, 4.0f);
    dash.dash_start(0.0f);
    agg::conv_stroke<agg::conv_dash<agg::path_storage>> stroke(dash);
    stroke.width(2.0f);
    // Set here and in the cairo version, as both libraries join with a mitre by default.
    stroke.line_join(agg::bevel_join);
    AddTo(ras, stroke);
  };
  dashed.cairo = [](cairo_t* cr) {
    const double pattern[] = {6.0, 4.0};
    // Dash, width and join stay set on the context. That harms no other shape because BM_Cairo
    // makes a context for each run.
    cairo_set_dash(cr, pattern, 2, 0.0);
    cairo_set_line_width(cr, 2.0);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
    cairo_move_to(cr, g_dashX[0], g_dashY[0]);
    for (size_t i = 1; i < g_dashX.size(); ++i)
      cairo_line_to(cr, g_dashX[i], g_dashY[i]);
    cairo_stroke(cr);
  };
  shapes.push_back(dashed);
  return shapes;
}

// The vector is built on the first call and never changed, so the element addresses given to the
// registered benchmarks stay valid.
const std::vector<Shape>& Shapes()
{
  static const std::vector<Shape> shapes = MakeShapes();
  return shapes;
}

struct OurTarget
{
  UI::MemoryDrawContext context{String("Bench")};
  OurTarget()
  {
    // The size must be set before Reset, which writes kSize rows of kSize pixels.
    context.SetSize(UI::Size(kSize, kSize));
    Reset();
  }
  void Reset()
  {
    const auto& surface = *context.GetDIBSection();
    // This stride counts pixels, not bytes, and may exceed kSize, so rows are addressed one by
    // one.
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        surface.GetPixels()[y * surface.GetStride() + x] = kBackground;
  }
  // Copies the rows without padding, so index y x 560 + x means the same pixel here as in
  // AdaptorTarget::pixels.
  std::vector<uint32_t> Pixels() const
  {
    std::vector<uint32_t> out;
    const auto& surface = *context.GetDIBSection();
    for (int y = 0; y < kSize; ++y)
      out.insert(out.end(), surface.GetPixels() + y * surface.GetStride(),
                 surface.GetPixels() + y * surface.GetStride() + kSize);
    return out;
  }
};

// Blue comes first in memory because a 0xAARRGGBB word is stored lowest byte first on a
// little-endian machine.
typedef agg::pixfmt_custom_blend_rgba<agg::comp_op_adaptor_rgba<agg::rgba8, agg::order_bgra>, agg::rendering_buffer>
  AdaptorFormat;

// AGG with the compositing adaptor: the colour goes in as AGG expects it, straight, and AGG
// premultiplies. For opaque colours that equals the blender's (c x 255) >> 8 when the channels are
// given already so reduced.
struct AdaptorTarget
{
  // The order of these members matters: each one below refers to the one before, down from this
  // storage to solid. Resizing the vector or copying the struct would leave the chain pointing at
  // the wrong memory.
  std::vector<uint32_t> pixels = std::vector<uint32_t>(kSize * kSize, kBackground);
  agg::rendering_buffer buffer{reinterpret_cast<agg::int8u*>(pixels.data()), kSize, kSize, kSize * 4};
  AdaptorFormat format{buffer, agg::comp_op_src_over};
  agg::renderer_base<AdaptorFormat> base{format};
  agg::renderer_scanline_aa_solid<agg::renderer_base<AdaptorFormat>> solid{base};
  UI::AGGRasterizer rasterizer;
  agg::scanline_p8 scanline;

  explicit AdaptorTarget(const Shape& shape)
  {
    // The mask drops the higher channels that the shifts leave in. An opaque 0x80 becomes 128 x
    // 255 >> 8 = 127 and 255 becomes 254; translucent channels pass unchanged.
    auto channel = [&](unsigned c) {
      c &= 0xFF;
      return static_cast<agg::int8u>((shape.argb >> 24) == 255 ? c * 255 >> 8 : c);
    };
    solid.color(agg::rgba8(channel(shape.argb >> 16), channel(shape.argb >> 8), channel(shape.argb),
                           shape.argb >> 24));
    rasterizer.clip_box(0, 0, kSize, kSize);
  }
  void Draw(const Shape& shape)
  {
    // Without the reset the outline of the previous iteration would still be in the rasteriser and
    // be drawn again.
    rasterizer.reset();
    shape.geometry(rasterizer);
    agg::render_scanlines(rasterizer, scanline, solid);
  }
};

// The same chain as AdaptorTarget with AGG's fixed blender. The colour goes in unreduced, and its
// pixels are not compared with ours.
struct SolidTarget
{
  std::vector<uint32_t> pixels = std::vector<uint32_t>(kSize * kSize, kBackground);
  agg::rendering_buffer buffer{reinterpret_cast<agg::int8u*>(pixels.data()), kSize, kSize, kSize * 4};
  agg::pixfmt_bgra32 format{buffer};
  agg::renderer_base<agg::pixfmt_bgra32> base{format};
  agg::renderer_scanline_aa_solid<agg::renderer_base<agg::pixfmt_bgra32>> solid{base};
  UI::AGGRasterizer rasterizer;
  agg::scanline_p8 scanline;

  explicit SolidTarget(const Shape& shape)
  {
    solid.color(agg::rgba8((shape.argb >> 16) & 0xFF, (shape.argb >> 8) & 0xFF, shape.argb & 0xFF, shape.argb >> 24));
    rasterizer.clip_box(0, 0, kSize, kSize);
  }
  void Draw(const Shape& shape)
  {
    rasterizer.reset();
    shape.geometry(rasterizer);
    agg::render_scanlines(rasterizer, scanline, solid);
  }
};

// Call it after the timing loop, when iterations() holds the full count. One item is one covered
// pixel, so the report shows pixels per second.
void Rate(benchmark::State& state, const Shape& shape)
{
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * shape.pixels));
}

void BM_Ours(benchmark::State& state, const Shape* shape)
{
  OurTarget target;
  UI::AGGRenderer renderer("Bench renderer", &target.context);
  renderer.SetCompOp(shape->op);
  for (auto _ : state)
  {
    // The surface isn't cleared between iterations, which keeps clearing out of the time; a
    // translucent shape therefore blends over its own earlier result.
    shape->ours(renderer);
    benchmark::ClobberMemory();
  }
  Rate(state, *shape);
}

// The check draws once on targets of its own, before timing, so the timed target starts from a
// plain background.
void BM_AggAdaptor(benchmark::State& state, const Shape* shape)
{
  OurTarget ours;
  {
    UI::AGGRenderer renderer("Bench renderer", &ours.context);
    shape->ours(renderer);
  }
  AdaptorTarget check(*shape);
  check.Draw(*shape);
  const std::vector<uint32_t> mine = ours.Pixels();
  const int tolerance = (shape->argb >> 24) == 255 ? 0 : 1;
  // All four channels are compared, alpha too, as signed ints because an unsigned difference would
  // wrap. 0x7F against 0x80 passes for a translucent shape and fails for an opaque one.
  for (size_t i = 0; i < mine.size(); ++i)
    for (int shift = 0; shift < 32; shift += 8)
      if (std::abs(static_cast<int>((mine[i] >> shift) & 0xFF) - static_cast<int>((check.pixels[i] >> shift) & 0xFF)) >
          tolerance)
      {
        state.SkipWithError(("pixels differ at " + std::to_string(i)).c_str());
        return;
      }

  AdaptorTarget target(*shape);
  for (auto _ : state)
  {
    target.Draw(*shape);
    benchmark::ClobberMemory();
  }
  Rate(state, *shape);
}

void BM_AggSolid(benchmark::State& state, const Shape* shape)
{
  SolidTarget target(*shape);
  for (auto _ : state)
  {
    target.Draw(*shape);
    benchmark::ClobberMemory();
  }
  Rate(state, *shape);
}

void BM_Cairo(benchmark::State& state, const Shape* shape)
{
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
  cairo_t* cr = cairo_create(surface);
  // The background is painted before the shape's colour is set. That colour then stays the source
  // for all iterations.
  CairoColour(cr, kBackground);
  cairo_paint(cr);
  CairoColour(cr, shape->argb);
  for (auto _ : state)
  {
    // Filling or stroking also empties cairo's path, so each iteration starts a new one.
    shape->cairo(cr);
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  Rate(state, *shape);
}

// Runs while the program's statics are initialised, so the benchmarks are known before main. Op 26
// gets only our renderer.
const bool s_registered = [] {
  for (const Shape& shape : Shapes())
  {
    benchmark::RegisterBenchmark(("Vector/" + shape.name + "/ours").c_str(), BM_Ours, &shape);
    if (shape.op == 3)
      benchmark::RegisterBenchmark(("Vector/" + shape.name + "/agg_adaptor").c_str(), BM_AggAdaptor, &shape);
    if (shape.op == 3)
      benchmark::RegisterBenchmark(("Vector/" + shape.name + "/agg_solid").c_str(), BM_AggSolid, &shape);
    if (shape.op == 3)
      benchmark::RegisterBenchmark(("Vector/" + shape.name + "/cairo").c_str(), BM_Cairo, &shape);
  }
  return true;
}();

} // namespace
