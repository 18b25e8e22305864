// The vector renderer over memory draw contexts and images: the worked examples, circles against
// images computed with AGG directly, gamma, dashes, arcs and pies, and every argument that draws nothing.
#include "VectorTestSupport.h"

#include "UI/Drawing/AGGRenderHelperRGBA.h"
#include "UI/Drawing/AGGRenderer.h"
#include "UI/Drawing/DIBits.h"

#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>
#include <limits>

namespace {

using VectorTest::RenderDirect;
using VectorTest::Surface;

const float kPi = 3.14159265f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// A 4 wide line along y = 10 covers rows 8 to 11 in full, so (10, 9) shows the pure blend and (10,
// 5) the background. Red comes out as 254 because the colour is premultiplied by alpha with a
// shift: 255 * 255 >> 8 = 254. The byte check pins the memory order blue, green, red, alpha.
TEST(AGGRenderer, OpaqueRedLineOverBlackIsRed254InByteTwo)
{
  Surface surface(20, 20, 0xFF000000u);
  UI::AGGRenderer renderer("Test renderer", &surface.context);
  EXPECT_EQ(UI::Size(20, 20), renderer.GetSize());
  EXPECT_EQ(3, renderer.GetCompOp());
  renderer.DrawLine(0xFFFF0000u, 2, 10, 18, 10, 4);
  EXPECT_EQ(0xFFFE0000u, surface.Pixel(10, 9));
  EXPECT_EQ(254, reinterpret_cast<const uint8_t*>(&surface.Pixel(10, 9))[2]);
  EXPECT_EQ(0xFF000000u, surface.Pixel(10, 5));
}

TEST(AGGRenderer, ClearAndFillRectIgnoreTheClipButStayInTheBuffer)
{
  // The grey background differs from the opaque black that Clear writes, so the loop below sees
  // exactly which pixels were cleared.
  Surface surface(20, 20, 0xFF808080u);
  surface.context.SetClipRect(UI::Rect(5, 10, 5, 10));
  UI::AGGRenderer renderer("Test renderer", &surface.context);

  // The Rect holds left, right, top, bottom. Clear takes one more column and row than it names, so
  // 0 to 9 clears 0 to 10, and it also reaches pixels outside the clip of 5 to 10.
  renderer.Clear(UI::Rect(0, 9, 0, 9));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(x <= 10 && y <= 10 ? 0xFF000000u : 0xFF808080u, surface.Pixel(x, y)) << x << "," << y;

  // Corners in any order, cut at the buffer's edges.
  renderer.FillRect(25, 3, 15, -4, 0xFF00FF00u);
  // The corners (25, 3) and (15, -4) are both inclusive, which leaves columns 15 to 19 and rows 0
  // to 3 on the surface. An opaque fill stores the colour exactly, with 255 where a blended shape
  // would give 254.
  EXPECT_EQ(0xFF00FF00u, surface.Pixel(19, 0));
  EXPECT_EQ(0xFF00FF00u, surface.Pixel(15, 3));
  EXPECT_EQ(0xFF808080u, surface.Pixel(14, 3));
  EXPECT_EQ(0xFF808080u, surface.Pixel(15, 4));
  // Translucent: AGG's plain blender, not the compositing operation.
  renderer.SetCompOp(2);
  // Operation 2 leaves the destination as it is, so a fill that went through it would keep this
  // pixel at the black Clear left. White at alpha 128 over black gives 0x80 instead.
  renderer.FillRect(0, 0, 0, 0, 0x80FFFFFFu);
  EXPECT_EQ(0xFF808080u, surface.Pixel(0, 0));
  // With alpha 0 the fill leaves the pixel as it was.
  renderer.FillRect(1, 1, 1, 1, 0x00FFFFFFu);
  EXPECT_EQ(0xFF000000u, surface.Pixel(1, 1));

  // A right of -1 and a bottom of -1 stand for the whole buffer, not for an empty area.
  renderer.Clear(UI::Rect(0, -1, 0, -1));
  for (uint32_t pixel : surface.Pixels())
    ASSERT_EQ(0xFF000000u, pixel);
}

TEST(AGGRenderer, ShapesStayInsideTheClip)
{
  Surface surface(30, 30, 0xFF000000u);
  surface.context.SetClipRect(UI::Rect(5, 14, 5, 14));
  UI::AGGRenderer renderer("Test renderer", &surface.context);
  renderer.FillCircle(0xFFFFFFFFu, 25, 25, 3); // wholly outside
  for (uint32_t pixel : surface.Pixels())
    ASSERT_EQ(0xFF000000u, pixel);
  // The disc spans 7 to 23 on both axes and so crosses the clip's right and bottom edges.
  // Everything beyond column or row 14 must keep the background.
  renderer.FillCircle(0xFFFFFFFFu, 15, 15, 8);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x)
      if (x < 5 || x > 14 || y < 5 || y > 14)
      {
        ASSERT_EQ(0xFF000000u, surface.Pixel(x, y)) << x << "," << y;
      }
  // The clip's bounds are inclusive: its last column and row are still painted at full cover.
  EXPECT_EQ(0xFFFEFEFEu, surface.Pixel(14, 14));
  EXPECT_EQ(0xFFFEFEFEu, surface.Pixel(11, 11));
}

TEST(AGGRenderer, CirclesMatchAGGWithTheirStepCounts)
{
  // These counts fit 32 plus the square root of the radius: 32 + 4, 32 + 10, and 32 + 1.5 = 33.5,
  // which comes out as 34. The images below depend on the count, since it decides the polygon that
  // stands in for the circle.
  EXPECT_EQ(36u, UI::AGGRenderHelperRGBA::CircleSteps(16));
  EXPECT_EQ(42u, UI::AGGRenderHelperRGBA::CircleSteps(100));
  EXPECT_EQ(34u, UI::AGGRenderHelperRGBA::CircleSteps(2.25f));

  struct Case
  {
    // A stroke of 0 selects the filled disc, any larger value the outline.
    float cx, cy, radius, stroke;
    int width, height;
  } const cases[] = {
    {20.3f, 20.7f, 16, 0, 48, 48},
    {110.5f, 100.25f, 100, 0, 220, 210},
    {24.6f, 23.1f, 16, 1.5f, 48, 48},
    {110.5f, 104.75f, 100, 1.5f, 230, 220},
  };
  const uint32_t colour = 0xFF3366CCu;
  for (const Case& c : cases)
  {
    Surface surface(c.width, c.height, 0xFF102030u);
    UI::AGGRenderer renderer("Test renderer", &surface.context);
    // The reference uses the same centre, radius and step count as the renderer, so the whole
    // surfaces can be compared for equality without a tolerance.
    agg::ellipse circle(c.cx, c.cy, c.radius, c.radius, UI::AGGRenderHelperRGBA::CircleSteps(c.radius));
    std::vector<uint32_t> expected;
    if (c.stroke > 0)
    {
      // The stroke width comes before the radius in this call, and the last argument is the gamma.
      renderer.DrawCircle(colour, c.cx, c.cy, c.stroke, c.radius, 1.0f);
      // The stroke keeps AGG's default joins and caps, so DrawCircle has to produce the same
      // pixels as those defaults.
      agg::conv_stroke<agg::ellipse> stroke(circle);
      stroke.width(c.stroke);
      expected = RenderDirect(stroke, c.width, c.height, 0xFF102030u, colour);
    }
    else
    {
      renderer.FillCircle(colour, c.cx, c.cy, c.radius);
      expected = RenderDirect(circle, c.width, c.height, 0xFF102030u, colour);
    }
    EXPECT_EQ(expected, surface.Pixels()) << c.radius << " " << c.stroke;
  }
}

TEST(AGGRenderer, GammaStaysForLaterShapes)
{
  // FillCircle takes no gamma of its own. It renders with the table left by the last call that had
  // one, so the order of the calls in this test is what is being tested.
  Surface surface(40, 40, 0xFF000000u);
  UI::AGGRenderer renderer("Test renderer", &surface.context);
  agg::ellipse circle(20.4, 19.7, 12, 12, UI::AGGRenderHelperRGBA::CircleSteps(12));
  const std::vector<uint32_t> plain = RenderDirect(circle, 40, 40, 0xFF000000u, 0xFFFFFFFFu);
  const std::vector<uint32_t> gamma2 = RenderDirect(circle, 40, 40, 0xFF000000u, 0xFFFFFFFFu, 2.0);
  // If both references were equal, the comparisons below could not tell whether a gamma was in
  // force.
  ASSERT_NE(plain, gamma2);

  // The surface is refilled before each disc, which wipes the small circles drawn only to set the
  // gamma.
  auto fill = [&] {
    surface.Fill(0xFF000000u);
    renderer.FillCircle(0xFFFFFFFFu, 20.4f, 19.7f, 12);
    return surface.Pixels();
  };
  EXPECT_EQ(plain, fill());
  renderer.DrawCircle(0xFFFFFFFFu, 5, 5, 1, 2, 2.0f);
  EXPECT_EQ(gamma2, fill());
  // A gamma that is not finite leaves the table alone.
  renderer.DrawCircle(0xFFFFFFFFu, 5, 5, 1, 2, kNaN);
  renderer.DrawArc(0xFFFFFFFFu, 5, 5, 1, 2, 0, 1, kInf);
  EXPECT_EQ(gamma2, fill());
  EXPECT_EQ(2.0f, renderer.GetHelper()->GetGamma());
  renderer.DrawCircle(0xFFFFFFFFu, 5, 5, 1, 2, 1.0f);
  EXPECT_EQ(plain, fill());
  // A negative exponent makes pow(0, gamma) infinite; the table stays within 0..255.
  renderer.DrawCircle(0xFFFFFFFFu, 5, 5, 1, 2, -1.0f);
  // Only the stored exponent is checked here. The fill that follows has to run with the resulting
  // table, but its pixels are not compared.
  EXPECT_EQ(-1.0f, renderer.GetHelper()->GetGamma());
  fill();
}

TEST(AGGRenderer, DashesFitTheMainPolyline)
{
  struct Case
  {
    // The number of periods n = length / (dash + gap) is rounded, and dash and gap are both scaled
    // by n over the rounded n. For 105 with 6 and 4, n = 10.5 rounds to 11, so the dash becomes 6
    // * 10.5 / 11 = 5.73. For 14, n = 1.4 rounds to 1 and the pattern stretches by 1.4.
    float length, dash, gap, fittedDash, fittedGap;
  } const cases[] = {
    {100, 6, 4, 6, 4},
    {105, 6, 4, 6 * 10.5f / 11, 4 * 10.5f / 11},
    {5, 6, 4, 6, 4}, // below one period the pattern stays
    {14, 6, 4, 6 * 1.4f, 4 * 1.4f},
    {15, 6, 4, 6 * 0.75f, 4 * 0.75f}, // n = 1.5 rounds half up to 2
  };
  for (const Case& c : cases)
  {
    // The length is split 0.6 to 0.4 over two segments at a right angle, so the fit has to add up
    // the segments. The distance between the end points would give another result.
    const float xs[] = {0, c.length * 0.6f, c.length * 0.6f};
    const float ys[] = {0, 0, c.length * 0.4f};
    float dash = c.dash, gap = c.gap;
    // FitDashes changes dash and gap in place, hence the copies of the case's values.
    UI::AGGRenderHelperRGBA::FitDashes(xs, ys, 3, dash, gap);
    EXPECT_NEAR(c.fittedDash, dash, 1e-4) << c.length;
    EXPECT_NEAR(c.fittedGap, gap, 1e-4) << c.length;
  }

  // Drawn: 11 fitted periods along 105 pixels, each dash 5.73 long.
  Surface surface(110, 6, 0xFF000000u);
  UI::AGGRenderer renderer("Test renderer", &surface.context);
  const float xs[] = {0, 105};
  const float ys[] = {3, 3};
  // The argument true asks for the fit. One period is 105 / 11 = 9.55 long, so column 7 lies in
  // the first gap, from 5.73 to 9.55.
  renderer.DrawDashedPolyline(xs, ys, 2, 0xFFFFFFFFu, true, 2, 6, 4, 0, 1.0f);
  EXPECT_EQ(0xFFFEFEFEu, surface.Pixel(2, 2));
  EXPECT_EQ(0xFF000000u, surface.Pixel(7, 2));
  EXPECT_EQ(0xFFFEFEFEu, surface.Pixel(100, 2)); // the last dash starts at 95.45
  // This pixel shows that the fit took place: the last fitted dash ends at 101.18, while an
  // unfitted one would run from 100 to 106 and cover it.
  EXPECT_EQ(0xFF000000u, surface.Pixel(102, 2));
}

TEST(AGGRenderer, DashedPolylineLists)
{
  Surface surface(30, 30, 0xFF000000u);
  UI::AGGRenderer renderer("Test renderer", &surface.context);
  const std::vector<float> xs = {0, 30}, ys = {5, 5};
  std::list<UI::AGGPolyline> more = {{{0, 30}, {15, 15}}, {{0, 30}, {25}}};
  const UI::Rect area(0, 19, 0, 29);

  // A colour with alpha 0 draws nothing, whatever the lists hold.
  renderer.DrawDashedPolylines(xs, ys, more, area, 2, 4, 2, 0, 1.0f, 0x00FFFFFFu, 0);
  for (uint32_t pixel : surface.Pixels())
    ASSERT_EQ(0xFF000000u, pixel);
  // When the main line's lists differ in length the whole call draws nothing, including the extra
  // line that is well formed.
  renderer.DrawDashedPolylines(xs, {5}, more, area, 2, 4, 2, 0, 1.0f, 0xFFFFFFFFu, 0);
  for (uint32_t pixel : surface.Pixels())
    ASSERT_EQ(0xFF000000u, pixel);

  // The main line is 30 long and the period 6, exactly five periods, so the dashes are 4 long with
  // or without a fit.
  renderer.DrawDashedPolylines(xs, ys, more, area, 2, 4, 2, 0, 1.0f, 0xFFFFFFFFu, 0);
  EXPECT_EQ(0xFFFEFEFEu, surface.Pixel(1, 4));  // main, first dash
  EXPECT_EQ(0xFF000000u, surface.Pixel(5, 4));  // its first gap
  EXPECT_EQ(0xFFFEFEFEu, surface.Pixel(1, 14)); // the extra line, same pattern
  // Column 24 starts a dash, from 24 to 28, so only the area's right edge at 19 keeps it black.
  EXPECT_EQ(0xFF000000u, surface.Pixel(24, 4)); // outside the area
  EXPECT_EQ(0xFF000000u, surface.Pixel(1, 24)); // the extra line of unequal lengths is skipped
}

TEST(AGGRenderer, ArcsAndPies)
{
  const float r = 10;
  auto arc = [&](float start, float end) {
    Surface surface(40, 40, 0xFF000000u);
    UI::AGGRenderer renderer("Test renderer", &surface.context);
    // Angles are in radians from the right and grow anticlockwise on the screen, although y points
    // down. At radius 10 the 45 degree point is 7.07 from the centre on each axis, so up-right is
    // (27.07, 12.93), pixel (27, 12).
    renderer.DrawArc(0xFFFFFFFFu, 20, 20, 2, r, start, end, 1.0f);
    // On the circle at 45 degrees in each quarter: up-right, up-left, down-left, down-right.
    return std::vector<bool>{surface.Pixel(27, 12) != 0xFF000000u, surface.Pixel(12, 12) != 0xFF000000u,
                             surface.Pixel(12, 27) != 0xFF000000u, surface.Pixel(27, 27) != 0xFF000000u};
  };
  EXPECT_EQ((std::vector<bool>{true, false, false, false}), arc(0, kPi / 2));
  // The arc runs from start to end in the growing direction. An end below the start therefore
  // wraps past a full turn and covers the other three quarters.
  EXPECT_EQ((std::vector<bool>{false, true, true, true}), arc(kPi / 2, 0));
  EXPECT_EQ((std::vector<bool>{false, true, false, false}), arc(kPi / 2, kPi));

  // The apex is where the two straight edges meet. It is optional, and with no value at all the
  // centre of the circle takes its place.
  auto pie = [&](checked_value<float> apexX, checked_value<float> apexY) {
    Surface surface(40, 40, 0xFF000000u);
    UI::AGGRenderer renderer("Test renderer", &surface.context);
    renderer.FillPie(0xFFFFFFFFu, apexX, apexY, 20, 20, r, 0, kPi / 2);
    return surface.Pixels();
  };
  const std::vector<uint32_t> centred = pie(checked_value<float>(), checked_value<float>());
  EXPECT_EQ(0xFFFEFEFEu, centred[16 * 40 + 24]); // up-right quarter
  EXPECT_EQ(0xFF000000u, centred[24 * 40 + 16]);
  EXPECT_EQ(0xFF000000u, centred[16 * 40 + 16]);
  EXPECT_EQ(centred, pie(checked_value<float>(), checked_value<float>(20.0f)));
  EXPECT_EQ(centred, pie(checked_value<float>(20.0f), checked_value<float>(20.0f)));
  // With the apex moved to (0, 20) the shape reaches left of the centre. Its upper edge runs from
  // there to (20, 10) and is at about y = 14 in column 12, so row 18 is inside.
  const std::vector<uint32_t> apex = pie(checked_value<float>(0.0f), checked_value<float>(20.0f));
  EXPECT_NE(centred, apex);
  EXPECT_EQ(0xFFFEFEFEu, apex[18 * 40 + 12]);
}

TEST(AGGRenderer, ArgumentsThatDescribeNothingDrawNothingAndReturn)
{
  // All calls up to the pixel loop share this one surface, so a single stray pixel from any of
  // them fails the test.
  Surface surface(20, 20, 0xFF000000u);
  UI::AGGRenderer renderer("Test renderer", &surface.context);
  const float xs[] = {2, 18, 18};
  const float ys[] = {2, 2, 18};
  const std::vector<float> vx(xs, xs + 3), vy(ys, ys + 3);
  // A count below what the shape needs, negative ones included, must return before the arrays are
  // read as points.
  renderer.DrawPolyline(xs, ys, 0, 0xFFFFFFFFu, 2, 1.0f);
  renderer.DrawPolyline(xs, ys, -1, 0xFFFFFFFFu, 2, 1.0f);
  renderer.FillPolygon(xs, ys, -5, 0xFFFFFFFFu);
  renderer.FillPolygon(xs, ys, 1, 0xFFFFFFFFu);
  renderer.DrawDashedPolyline(xs, ys, 0, 0xFFFFFFFFu, false, 2, 3, 3, 0, 1.0f);
  for (float radius : {-5.0f, 0.0f, kNaN, kInf, -kInf})
  {
    renderer.DrawCircle(0xFFFFFFFFu, 10, 10, 2, radius, 1.0f);
    renderer.FillCircle(0xFFFFFFFFu, 10, 10, radius);
    renderer.DrawArc(0xFFFFFFFFu, 10, 10, 2, radius, 0, 1, 1.0f);
    renderer.FillPie(0xFFFFFFFFu, checked_value<float>(), checked_value<float>(), 10, 10, radius, 0, 1);
  }
  renderer.DrawArc(0xFFFFFFFFu, 10, 10, 2, 5, kNaN, 1, 1.0f);
  renderer.FillPie(0xFFFFFFFFu, checked_value<float>(), checked_value<float>(), 10, 10, 5, 0, kInf);
  struct Dash
  {
    // A pattern is refused if dash or gap is negative, if any of the three values is not finite,
    // or if both lengths are 0, since a period of 0 would never advance along the line.
    float dash, gap, start;
  } const dashes[] = {{0, 0, 0}, {-1, 3, 0}, {3, -1, 0}, {kNaN, 3, 0}, {3, kInf, 0}, {3, 3, kNaN}, {3, 3, kInf}};
  for (const Dash& d : dashes)
  {
    renderer.DrawDashedPolyline(xs, ys, 3, 0xFFFFFFFFu, true, 2, d.dash, d.gap, d.start, 1.0f);
    renderer.DrawDashedPolylines(vx, vy, {}, UI::Rect(0, 19, 0, 19), 2, d.dash, d.gap, d.start, 1.0f, 0xFFFFFFFFu, 1);
  }
  // A dash of 0 with a gap ends, and covers nothing with butt caps.
  renderer.DrawDashedPolyline(xs, ys, 3, 0xFFFFFFFFu, false, 2, 0, 4, 0, 1.0f);
  for (uint32_t pixel : surface.Pixels())
    ASSERT_EQ(0xFF000000u, pixel);
  // A start far beyond one period dashes as its remainder does.
  renderer.DrawDashedPolyline(xs, ys, 2, 0xFFFFFFFFu, false, 2, 3, 3, 3e9f, 1.0f);
  Surface reference(20, 20, 0xFF000000u);
  UI::AGGRenderer second("Test renderer", &reference.context);
  second.DrawDashedPolyline(xs, ys, 2, 0xFFFFFFFFu, false, 2, 3, 3, std::fmod(3e9f, 6.0f), 1.0f);
  EXPECT_EQ(reference.Pixels(), surface.Pixels());
}

TEST(AGGRenderer, HugeRadiiAnglesAndDashesRenderWithBoundedWork)
{
  // Each of these once took from seconds to forever: a circle of 1e30 in sqrt(1e30) steps, an arc
  // whose steps vanish or whose angles are ordered a turn at a time, a billion dashes before the clip.
  EXPECT_EQ(65568u, UI::AGGRenderHelperRGBA::CircleSteps(1e30f));
  EXPECT_EQ(65568u, UI::AGGRenderHelperRGBA::CircleSteps(std::numeric_limits<float>::max()));
  const uint32_t white = 0xFFFEFEFEu, black = 0xFF000000u;
  struct Case
  {
    // Outlines of a huge radius pass far from the surface, so they leave it black, while discs of
    // that size cover all of it. The arc of width 12 at radius 7 covers distances 1 to 13 from the
    // centre, and the probes lie between 6.4 and 7.8. The last arc would also touch them if it
    // went all round, so black shows that equal angles are not taken as a full turn.
    const char* what;
    std::function<void(UI::AGGRenderer&)> draw;
    // The pixels at (5, 5), (15, 5), (5, 15) and (15, 15).
    uint32_t upLeft, upRight, downLeft, downRight;
  } const cases[] = {
    {"disc of 1e30", [](UI::AGGRenderer& r) { r.FillCircle(0xFFFFFFFFu, 10, 10, 1e30f); }, white, white, white, white},
    {"largest disc",
     [](UI::AGGRenderer& r) { r.FillCircle(0xFFFFFFFFu, 10, 10, std::numeric_limits<float>::max()); }, white, white,
     white, white},
    {"circle of 1e30", [](UI::AGGRenderer& r) { r.DrawCircle(0xFFFFFFFFu, 10, 10, 3, 1e30f, 1.0f); }, black, black,
     black, black},
    {"arc of 1e20", [](UI::AGGRenderer& r) { r.DrawArc(0xFFFFFFFFu, 10, 10, 3, 1e20f, 0, 1, 1.0f); }, black, black,
     black, black},
    {"pie of 1e9, a quarter up-right",
     [](UI::AGGRenderer& r) { r.FillPie(0xFFFFFFFFu, {}, {}, 10, 10, 1e9f, 0, kPi / 2); }, black, white, black,
     black},
    {"pie of 1e14 to 1e30 radians",
     [](UI::AGGRenderer& r) { r.FillPie(0xFFFFFFFFu, {}, {}, 10, 10, 1e14f, 0, 1e30f); }, white, white, white,
     white},
    {"arc of ten billion radians, all round",
     [](UI::AGGRenderer& r) { r.DrawArc(0xFFFFFFFFu, 10, 10, 12, 7, 0, 1e10f, 1.0f); }, white, white, white, white},
    {"line 1e30 wide", [](UI::AGGRenderer& r) { r.DrawLine(0xFFFFFFFFu, 0, 10, 20, 10, 1e30f); }, white, white,
     white, white},
    {"arc from 1e30 radians", [](UI::AGGRenderer& r) { r.DrawArc(0xFFFFFFFFu, 10, 10, 2, 7, 1e30f, 1e30f, 1.0f); },
     black, black, black, black},
  };
  for (const Case& c : cases)
  {
    // Each case gets its own surface and renderer, so nothing carries over from the one before.
    Surface surface(20, 20, black);
    UI::AGGRenderer renderer("Test renderer", &surface.context);
    c.draw(renderer);
    EXPECT_EQ(c.upLeft, surface.Pixel(5, 5)) << c.what;
    EXPECT_EQ(c.upRight, surface.Pixel(15, 5)) << c.what;
    EXPECT_EQ(c.downLeft, surface.Pixel(5, 15)) << c.what;
    EXPECT_EQ(c.downRight, surface.Pixel(15, 15)) << c.what;
  }
}

TEST(AGGRenderer, DashesBeyondTheClipKeepTheirPhase)
{
  // A billion pixels of dashes before the clip: only what lies near the clip is dashed, with the
  // pattern at the phase it has there, so the pixels are those of the visible part drawn alone.
  auto draw = [](const std::vector<float>& xs, const std::vector<float>& ys, float dash, float gap, float start,
                 bool list) {
    // With list set, the line under test is passed as an extra line below a main line at y = 15.
    // That main line is the same in every image, so any difference comes from the line under test.
    Surface surface(30, 20, 0xFF000000u);
    UI::AGGRenderer renderer("Test renderer", &surface.context);
    if (list)
      renderer.DrawDashedPolylines({0, 30}, {15, 15}, {{xs, ys}}, UI::Rect(0, 29, 0, 19), 2, dash, gap, start, 1.0f,
                                   0xFFFFFFFFu, 0);
    else
      renderer.DrawDashedPolyline(xs.data(), ys.data(), static_cast<int>(xs.size()), 0xFFFFFFFFu, false, 2, dash,
                                  gap, start, 1.0f);
    return surface.Pixels();
  };
  struct Case
  {
    // The short lines start a whole number of periods after the long ones. From -1e9 to 0 there
    // are 250 million periods of 3 + 1, and from -1e9 to -5 there are 199,999,999 periods of 3 +
    // 2. The same start value therefore gives the same phase.
    const char* what;
    // The part that shows, drawn alone with the same phase (none: only that something is drawn).
    std::vector<float> xs, ys, shortXs, shortYs;
    float dash, gap, start;
  } const cases[] = {
    {"from far left", {-1e9f, 30}, {5, 5}, {0, 30}, {5, 5}, 3, 1, 0},
    {"from far left, started", {-1e9f, 30}, {5, 5}, {0, 30}, {5, 5}, 3, 1, 2.5f},
    {"through the clip and back", {-1e9f, 28, 28, 1e9f}, {5, 5, 12, 12}, {-5, 28, 28, 35}, {5, 5, 12, 12}, 3, 2, 1},
    {"out and back in, drawn", {2, 2, -1e9f, -1e9f, 25}, {2, 1e9f, 1e9f, 10, 10}, {}, {}, 4, 2, 0},
  };
  for (const Case& c : cases)
    for (bool list : {false, true})
    {
      const std::vector<uint32_t> clipped = draw(c.xs, c.ys, c.dash, c.gap, c.start, list);
      if (!c.shortXs.empty())
      {
        EXPECT_EQ(draw(c.shortXs, c.shortYs, c.dash, c.gap, c.start, list), clipped) << c.what << " " << list;
      }
      // Without this, two images that both lack the line would pass as equal. Empty lists give the
      // image without it: blank, or the main line alone.
      EXPECT_NE(draw({}, {}, c.dash, c.gap, c.start, list), clipped) << c.what << " " << list;
    }

  // Dashes of a millionth of a pixel stop at the vertex limit, a little way along the line.
  Surface surface(30, 10, 0xFF000000u);
  UI::AGGRenderer renderer("Test renderer", &surface.context);
  const float xs[] = {0, 30}, ys[] = {5, 5};
  // A period is two millionths of a pixel, so the full line would need 15 million dashes.
  renderer.DrawDashedPolyline(xs, ys, 2, 0xFFFFFFFFu, false, 2, 1e-6f, 1e-6f, 0, 1.0f);
  // Dash and gap are equally long, so the pixel is only partly covered and no exact colour is
  // expected.
  EXPECT_NE(0xFF000000u, surface.Pixel(0, 4));
  EXPECT_EQ(0xFF000000u, surface.Pixel(20, 4));
}

TEST(AGGRenderer, AnOriginOffTheSurfaceKeepsEveryWriteOnIt)
{
  Surface surface(20, 20, 0xFF000000u);
  surface.context.SetOrigin(UI::Point(-5, -7));
  UI::AGGRenderer renderer("Test renderer", &surface.context);
  // The size reaches from the origin to the surface's far edges: 20 + 5 by 20 + 7. The first 5
  // columns and 7 rows have no memory behind them.
  EXPECT_EQ(UI::Size(25, 27), renderer.GetSize());
  renderer.FillRect(-100, -100, 100, 100, 0xFF00FF00u);
  for (uint32_t pixel : surface.Pixels())
    ASSERT_EQ(0xFF00FF00u, pixel);
  renderer.Clear(UI::Rect(0, -1, 0, -1));
  for (uint32_t pixel : surface.Pixels())
    ASSERT_EQ(0xFF000000u, pixel);
  // The area starts left of and above the buffer, so the write has to be cut to the part that
  // exists.
  renderer.Clear(UI::Rect(0, 5, 0, 7));
  // Coordinates stay: (5, 7) of the renderer is the surface's (0, 0).
  renderer.FillCircle(0xFFFFFFFFu, 5.5f, 7.5f, 3);
  EXPECT_EQ(0xFFFEFEFEu, surface.Pixel(0, 0));
  // Both shapes lie wholly off the surface: the disc is centred at (-5, -7) in surface pixels, and
  // the line stays above the renderer's row 0. The white pixel must survive them.
  renderer.FillCircle(0xFFFFFFFFu, 0, 0, 4);
  renderer.DrawLine(0xFFFFFFFFu, -10, -10, 100, -3, 5);
  EXPECT_EQ(0xFFFEFEFEu, surface.Pixel(0, 0));

  Surface beyond(20, 20, 0xFF000000u);
  // The origin lies past the right and bottom edges, so nothing of the surface is at or beyond it.
  beyond.context.SetOrigin(UI::Point(30, 25));
  UI::AGGRenderer past("Test renderer", &beyond.context);
  past.FillRect(-100, -100, 100, 100, 0xFF00FF00u);
  past.Clear(UI::Rect(0, -1, 0, -1));
  // In surface pixels this disc is centred at (5, 5) and would be visible. It must not appear,
  // because nothing is drawn left of or above the origin.
  past.FillCircle(0xFFFFFFFFu, -25, -20, 8);
  for (uint32_t pixel : beyond.Pixels())
    ASSERT_EQ(0xFF000000u, pixel);
}

TEST(AGGRenderer, WithoutAMemoryContextThereIsNothingToDrawOn)
{
  // With no context there is no helper and the size is (-1, -1). Every drawing or setting call has
  // to cope with the null helper and simply return.
  UI::AGGRenderer none;
  EXPECT_EQ(nullptr, none.GetHelper());
  EXPECT_EQ(UI::Size(-1, -1), none.GetSize());
  none.FillCircle(0xFFFFFFFFu, 1, 1, 1);
  none.Clear(UI::Rect());
  none.SetCompOp(5);
  // A memory context that was never given a size counts as none.
  UI::MemoryDrawContext unsized{String("Unsized")};
  UI::AGGRenderer overUnsized("Test renderer", &unsized);
  EXPECT_EQ(nullptr, overUnsized.GetHelper());

  // Re-attached to another context, the helper keeps its operation and gamma.
  Surface first(10, 10, 0xFF000000u), second(12, 8, 0xFF000000u);
  UI::AGGRenderer renderer("Test renderer", &first.context);
  renderer.SetCompOp(26);
  renderer.DrawCircle(0xFFFFFFFFu, 5, 5, 1, 2, 1.8f);
  renderer.SetDrawContext(&second.context);
  EXPECT_EQ(UI::Size(12, 8), renderer.GetSize());
  EXPECT_EQ(26, renderer.GetCompOp());
  EXPECT_EQ(1.8f, renderer.GetHelper()->GetGamma());
}

TEST(AGGRenderer, OverAnAreaOfAnImage)
{
  const boost::shared_ptr<UI::DIBits> image = UI::DIBits::Create(UI::Size(10, 10), checked_value<uint32>(0xFF000000u));
  // The area covers columns 2 to 5 and rows 3 to 6. The size, however, runs from its top left
  // corner to the image's end, 10 - 2 by 10 - 3, and the area's far edges act as the clip.
  UI::AGGRenderer renderer(*image, checked_value<UI::Rect>(UI::Rect(2, 5, 3, 6)));
  EXPECT_EQ(UI::Size(8, 7), renderer.GetSize());
  // A radius of 20 covers the whole image, so the edges found below are those of the area alone.
  renderer.FillCircle(0xFFFFFFFFu, 2, 2, 20);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
    {
      const bool inside = x >= 2 && x <= 5 && y >= 3 && y <= 6;
      EXPECT_EQ(inside ? 0xFFFEFEFEu : 0xFF000000u, image->GetPixels()[y * 10 + x]) << x << "," << y;
    }
}

} // namespace
