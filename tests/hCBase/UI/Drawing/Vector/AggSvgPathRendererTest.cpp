// The SVG path renderer: measuring, the attribute stack, and rendering through the solid renderer into
// a plain pixel block, with expected pixels derived from the shapes' geometry.
#include "SvgTestSupport.h"
#include "UI/Drawing/AGGRenderHelperRGBA.h"

#include <agg_scanline_p.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using SvgTest::Parse;
using SvgTest::PathDoc;
using SvgTest::Svg;

struct Canvas
{
  int width, height;
  std::vector<uint32_t> pixels;

  Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0xFFFFFFFFu) {}
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

  void Render(agg::svg::path_renderer& path, double opacity = 1.0, const agg::trans_affine& mtx = agg::trans_affine())
  {
    UI::AGGRenderHelperRGBA helper(pixels.data(), UI::Size(width, height), width, UI::Rect(0, width - 1, 0, height - 1));
    agg::scanline_p8 scanline;
    path.render(helper.GetRasterizer(), scanline, helper.GetSolidRenderer(), mtx,
                agg::rect_i(0, 0, width - 1, height - 1), opacity);
  }
};

TEST(AggSvgPathRenderer, BoundingBoxes)
{
  struct Case
  {
    const char* what;
    std::string document;
    bool found;
    double x1, y1, x2, y2;
  } const cases[] = {
    {"closed triangle", PathDoc("M 0 0 L 10 0 L 10 10 z"), true, 0, 0, 10, 10},
    {"empty document", Svg(""), false, 1, 1, 0, 0},
    {"control points count", PathDoc("M 0 0 Q 5 20 10 0"), true, 0, 0, 10, 20},
    {"group transform, then none", Svg("<g transform='translate(5,5)'><path d='M0 0L10 10'/></g>"
                                       "<path d='M 1 1 L 2 2'/>"),
     true, 1, 1, 15, 15},
    {"scaled path", Svg("<path transform='scale(2)' d='M 1 2 L 3 4'/>"), true, 2, 4, 6, 8},
  };
  for (const Case& c : cases)
  {
    agg::svg::path_renderer path;
    ASSERT_EQ("", Parse(path, c.document)) << c.what;
    double x1, y1, x2, y2;
    EXPECT_EQ(c.found, path.bounding_rect(&x1, &y1, &x2, &y2)) << c.what;
    EXPECT_EQ(c.x1, x1) << c.what;
    EXPECT_EQ(c.y1, y1) << c.what;
    EXPECT_EQ(c.x2, x2) << c.what;
    EXPECT_EQ(c.y2, y2) << c.what;
  }
}

TEST(AggSvgPathRenderer, StackErrorsKeepWhatWasStored)
{
  agg::svg::path_renderer path;
  auto message = [](auto&& operation) -> std::string {
    try
    {
      operation();
    }
    catch (const agg::svg::exception& e)
    {
      return e.msg();
    }
    return "";
  };
  EXPECT_EQ("pop_attr : Attribute stack is empty", message([&] { path.pop_attr(); }));
  EXPECT_EQ("cur_attr : Attribute stack is empty", message([&] { path.cur_attr(); }));
  EXPECT_EQ("cur_attr : Attribute stack is empty", message([&] { path.fill_none(); }));
  EXPECT_EQ("end_path : The path was not begun", message([&] { path.end_path(); }));
  path.begin_path();
  path.move_to(1, 1);
  path.line_to(2, 2);
  path.end_path();
  EXPECT_EQ("cur_attr : Attribute stack is empty", message([&] { path.end_path(); }));
  EXPECT_EQ(1u, path.path_count());
  EXPECT_EQ("M 1 1 L 2 2", SvgTest::Dump(path));
}

TEST(AggSvgPathRenderer, FillsCoverTheirAreaAndNoMore)
{
  // A square from 2 to 6 covers pixels 2..5 exactly; the clip reaches the last column and row.
  agg::svg::path_renderer path;
  ASSERT_EQ("", Parse(path, Svg("<rect x='2' y='2' width='4' height='4'/><rect x='8' y='8' width='2' height='2'/>")));
  Canvas canvas(10, 10);
  canvas.Render(path);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
    {
      const bool inside = (x >= 2 && x <= 5 && y >= 2 && y <= 5) || (x >= 8 && y >= 8);
      EXPECT_EQ(inside ? 0xFF000000u : 0xFFFFFFFFu, canvas.at(x, y)) << x << "," << y;
    }
}

TEST(AggSvgPathRenderer, ClosedPathsKeepTheirOwnColours)
{
  agg::svg::path_renderer path;
  ASSERT_EQ("", Parse(path, Svg("<path fill='#ff0000' d='M 0 0 H 4 V 4 H 0 z'/>"
                                "<path fill='#0000ff' d='M 6 0 H 10 V 4 H 6 z'/>")));
  Canvas canvas(10, 4);
  canvas.Render(path);
  EXPECT_EQ(0xFFFF0000u, canvas.at(1, 1));
  EXPECT_EQ(0xFFFFFFFFu, canvas.at(5, 1));
  EXPECT_EQ(0xFF0000FFu, canvas.at(8, 1));
}

TEST(AggSvgPathRenderer, OpacityAndGroupTransforms)
{
  agg::svg::path_renderer path;
  ASSERT_EQ("", Parse(path, Svg("<g transform='translate(5,5)'><rect width='2' height='2' fill='red'"
                                " fill-opacity='0.5'/></g><rect width='2' height='2'/>")));
  Canvas canvas(8, 8);
  canvas.Render(path);
  // Half-transparent red over white: green and blue drop to 255 - 255 x 128 / 255.
  EXPECT_EQ(0xFFFF7F7Fu, canvas.at(5, 5));
  EXPECT_EQ(0xFFFF7F7Fu, canvas.at(6, 6));
  EXPECT_EQ(0xFF000000u, canvas.at(0, 0));
  EXPECT_EQ(0xFFFFFFFFu, canvas.at(3, 3));

  Canvas faded(8, 8);
  faded.Render(path, 0.5);
  EXPECT_EQ(0xFF7F7F7Fu, faded.at(1, 1));
  // 0.5 x 0.5 of the red gives alpha 64.
  EXPECT_EQ(0xFFFFBFBFu, faded.at(5, 5));
}

TEST(AggSvgPathRenderer, HolesFollowTheNonZeroRule)
{
  // The inner square runs against the outer one: a hole under non-zero winding, until every polygon is
  // turned counter-clockwise. fill-rule is not read, so a hole drawn the same way is always filled.
  const std::string against = "M 0 0 H 9 V 9 H 0 z M 3 3 V 6 H 6 V 3 z";
  const std::string along = "M 0 0 H 9 V 9 H 0 z M 3 3 H 6 V 6 H 3 z";
  struct Case
  {
    std::string document;
    bool arrange;
    uint32_t centre;
  } const cases[] = {
    {PathDoc(against), false, 0xFFFFFFFFu},
    {PathDoc(against), true, 0xFF000000u},
    {Svg("<path fill-rule='evenodd' d='" + along + "'/>"), false, 0xFF000000u},
  };
  for (const Case& c : cases)
  {
    agg::svg::path_renderer path;
    ASSERT_EQ("", Parse(path, c.document));
    if (c.arrange)
      path.arrange_orientations();
    Canvas canvas(9, 9);
    canvas.Render(path);
    EXPECT_EQ(c.centre, canvas.at(4, 4)) << c.document << " " << c.arrange;
    EXPECT_EQ(0xFF000000u, canvas.at(1, 1));
  }
}

TEST(AggSvgPathRenderer, StrokesAndCurveFlattening)
{
  struct Case
  {
    double scale;
    const char* width;
    double angleTolerance;
  } const cases[] = {
    {3.0, "0.5", 0.2},
    {1.0, "0.5", 0.0},
    {1.0, "2", 0.2},
  };
  for (const Case& c : cases)
  {
    agg::svg::path_renderer path;
    ASSERT_EQ("", Parse(path, Svg(std::string("<path fill='none' stroke='black' stroke-width='") + c.width +
                                  "' d='M 1 1 C 2 8 6 8 7 1'/>")));
    Canvas canvas(30, 30);
    canvas.Render(path, 1.0, agg::trans_affine_scaling(c.scale));
    EXPECT_DOUBLE_EQ(c.angleTolerance, path.curve_angle_tolerance()) << c.scale << " " << c.width;
    EXPECT_NEAR(c.scale, path.curve_approximation_scale(), 1e-6);
    EXPECT_GT(path.vertex_count(), 0u);
  }

  // A horizontal stroke 2 wide along y = 3 covers rows 2 and 3 fully and nothing else.
  agg::svg::path_renderer line;
  ASSERT_EQ("", Parse(line, Svg("<line x1='0' y1='3' x2='8' y2='3' stroke='#00ff00' stroke-width='2'/>")));
  Canvas canvas(8, 6);
  canvas.Render(line);
  for (int y = 0; y < 6; ++y)
    EXPECT_EQ(y == 2 || y == 3 ? 0xFF00FF00u : 0xFFFFFFFFu, canvas.at(4, y)) << y;
}

TEST(AggSvgPathRenderer, HugeDrawingsFlattenInBoundedTime)
{
  // Scaled by 1e30 the curve spans 3e30 pixels; split to half a pixel it would never end.
  agg::svg::path_renderer huge;
  ASSERT_EQ("", Parse(huge, Svg("<g transform='scale(1e30)'><path d='M0 0 C 1 1 2 2 3 0' stroke='red'"
                                " stroke-linejoin='round'/></g>")));
  Canvas canvas(32, 32);
  canvas.Render(huge);
  EXPECT_LT(huge.vertex_count(), 100000u);
  EXPECT_GT(huge.vertex_count(), 0u);

  // Coordinates that are not finite ("1e999") draw nothing; the path after them still draws.
  agg::svg::path_renderer infinite;
  ASSERT_EQ("", Parse(infinite, Svg("<path d='M 1e999 0 L 0 30 L 30 30 z'/><rect x='2' y='2' width='2' height='2'/>")));
  Canvas second(32, 32);
  second.Render(infinite);
  EXPECT_EQ(0xFFFFFFFFu, second.at(10, 28));
  EXPECT_EQ(0xFF000000u, second.at(2, 2));
}

// Pixels of the canvas in the stroke's colour, and those left white.
int CountPixels(const Canvas& canvas, uint32_t colour)
{
  int n = 0;
  for (uint32_t p : canvas.pixels)
    n += p == colour;
  return n;
}

TEST(AggSvgPathRenderer, StrokesOfAnyWidthRenderWithBoundedWork)
{
  // Each stroke would once have been built one vertex at a time at its full width: a round cap of
  // radius 2.5e14 alone takes 7e7 vertices. Bounded, a render reads a few thousand at most, and the
  // pixels inside the clip are those of the full stroke: all of them, or none.
  const unsigned bounded = 20000;
  struct Case
  {
    const char* what;
    std::string document;
    int red;
  } const cases[] = {
    {"round caps 5e14 wide", Svg("<line x1='2' y1='2' x2='9' y2='5' stroke='red' stroke-width='5e14'"
                                 " stroke-linecap='round'/>"),
     32 * 32},
    {"square caps 5e14 wide", Svg("<line x1='2' y1='2' x2='9' y2='5' stroke='red' stroke-width='5e14'"
                                  " stroke-linecap='square'/>"),
     32 * 32},
    {"round joins 1e14 wide", Svg("<polyline points='0 0 30 4 2 9 28 30' fill='none' stroke='red'"
                                  " stroke-width='1e14' stroke-linejoin='round'/>"),
     32 * 32},
    {"miter joins 1e14 wide", Svg("<polyline points='0 0 30 4 2 9 28 30' fill='none' stroke='red'"
                                  " stroke-width='1.3e14' stroke-linejoin='miter'/>"),
     32 * 32},
    {"bevel joins 1e14 wide", Svg("<polyline points='0 0 30 4 2 9 28 30' fill='none' stroke='red'"
                                  " stroke-width='9e13' stroke-linejoin='bevel'/>"),
     32 * 32},
    {"scale(1e7), width 1e7", Svg("<g transform='scale(1e7)'><polyline points='0 0 2 1 0 2' fill='none'"
                                  " stroke='red' stroke-width='1e7' stroke-linejoin='round'"
                                  " stroke-linecap='round'/></g>"),
     32 * 32},
    {"scale(1e-7), width 1e14", Svg("<g transform='scale(1e-7)'><line x1='1e8' y1='1e8' x2='2e8' y2='1e8'"
                                    " stroke='red' stroke-width='1e14' stroke-linecap='round'/></g>"),
     32 * 32},
    {"a curve far off, 2e12 wide", Svg("<path d='M 1e11 0 C 1e11 5e10 2e11 5e10 2e11 0' fill='none'"
                                       " stroke='red' stroke-width='2e12' stroke-linejoin='round'/>"),
     32 * 32},
    {"rotated and skewed", Svg("<g transform='rotate(30) skewX(40)'><line x1='0' y1='0' x2='5' y2='5'"
                               " stroke='red' stroke-width='1e20' stroke-linecap='round'/></g>"),
     32 * 32},
    {"width 1e30", Svg("<line x1='0' y1='0' x2='5' y2='5' stroke='red' stroke-width='1e30'"
                       " stroke-linecap='round'/>"),
     32 * 32},
    {"infinite width", Svg("<line x1='0' y1='0' x2='5' y2='5' stroke='red' stroke-width='1e999'"
                           " stroke-linecap='round' stroke-linejoin='round'/>"),
     32 * 32},
    {"width 1e-30", Svg("<line x1='0' y1='0' x2='30' y2='30' stroke='red' stroke-width='1e-30'"
                        " stroke-linecap='round'/>"),
     0},
    {"width NaN", Svg("<line x1='0' y1='0' x2='30' y2='30' stroke='red' stroke-width='nan'"
                      " stroke-linecap='round'/>"),
     0},
    {"far away, too thin to reach", Svg("<line x1='1e9' y1='0' x2='2e9' y2='0' stroke='red'"
                                        " stroke-width='1e9' stroke-linecap='round'/>"),
     0},
    {"degenerate transform", Svg("<g transform='scale(1e20 0)'><line x1='0' y1='0' x2='1' y2='0'"
                                 " stroke='red' stroke-width='5e14' stroke-linecap='round'/></g>"),
     -1},
  };
  for (const Case& c : cases)
  {
    agg::svg::path_renderer path;
    ASSERT_EQ("", Parse(path, c.document)) << c.what;
    Canvas canvas(32, 32);
    canvas.Render(path);
    EXPECT_LT(path.vertex_count(), bounded) << c.what;
    EXPECT_FALSE(path.budget_exhausted()) << c.what;
    if (c.red >= 0)
    {
      EXPECT_EQ(c.red, CountPixels(canvas, 0xFFFF0000u)) << c.what;
    }
    EXPECT_EQ(32 * 32, CountPixels(canvas, 0xFFFF0000u) + CountPixels(canvas, 0xFFFFFFFFu)) << c.what;
  }
}

TEST(AggSvgPathRenderer, WideStrokesKeepTheirEdgesInsideTheClip)
{
  // A round cap whose centre lies far above the clip and whose edge crosses it: the edge stays where
  // it is, near y = 16 on the column of the centre. So does the edge of a band 2e6 wide crossing the
  // clip along x = 16 from a line a million pixels to its left.
  struct Case
  {
    const char* document;
    int x, y;
    bool covered;
  } const cases[] = {
    {"<line x1='16' y1='-1000' x2='16' y2='-2000' stroke='red' stroke-width='2032' stroke-linecap='round'/>",
     16, 14, true},
    {"<line x1='16' y1='-1000' x2='16' y2='-2000' stroke='red' stroke-width='2032' stroke-linecap='round'/>",
     16, 17, false},
    {"<line x1='-999984' y1='-1e6' x2='-999984' y2='1e6' stroke='red' stroke-width='2e6'/>", 15, 20, true},
    {"<line x1='-999984' y1='-1e6' x2='-999984' y2='1e6' stroke='red' stroke-width='2e6'/>", 16, 20, false},
  };
  for (const Case& c : cases)
  {
    agg::svg::path_renderer path;
    ASSERT_EQ("", Parse(path, Svg(c.document))) << c.document;
    Canvas canvas(32, 32);
    canvas.Render(path);
    EXPECT_EQ(c.covered ? 0xFFFF0000u : 0xFFFFFFFFu, canvas.at(c.x, c.y)) << c.document << " " << c.x << "," << c.y;
  }
}

TEST(AggSvgPathRenderer, ADrawingStopsAtTheVertexLimit)
{
  agg::svg::path_renderer path;
  ASSERT_EQ("", Parse(path, Svg(SvgTest::SquareThenTooManyVertices() + "<rect x='8' width='4' height='4'/>")));
  Canvas canvas(32, 32);
  canvas.Render(path);
  EXPECT_TRUE(path.budget_exhausted());
  EXPECT_EQ(agg::svg::path_renderer::max_vertices, path.vertex_count());
  // What came before is drawn; the path that reached the limit and all after it are not.
  EXPECT_EQ(0xFF000000u, canvas.at(1, 1));
  EXPECT_EQ(0xFFFFFFFFu, canvas.at(9, 1));
  EXPECT_EQ(0xFFFFFFFFu, canvas.at(20, 20));

  // Each render has the whole budget again.
  Canvas again(32, 32);
  again.Render(path);
  EXPECT_EQ(0xFF000000u, again.at(1, 1));
  EXPECT_EQ(agg::svg::path_renderer::max_vertices, path.vertex_count());
}

} // namespace
