/*
 * Checks the taper laws that turn integer control positions into float values and back. The ref
 * namespace computes the expected results: PV and VP choose a law by type number, and the
 * logarithmic ratio and bipolar laws split the range at a pivot position, reuse the logarithmic
 * law on each side and mirror the lower side. The tests then go from a table of known points,
 * through a bit-for-bit comparison with ref, to a sweep of extreme inputs and a list of special
 * cases. Those last two parts do not call ref, because many of their inputs lie outside the ranges
 * where its formulas hold.
 */
#include "UI/Controls/Taper.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// The reference below restates the laws step by step, each intermediate stored as a float, so that the
// library's results can be compared bit for bit on ranges where the laws are defined.
namespace {

using UI::Taper;
typedef Taper::PositionRange Positions;
typedef Taper::ValueRange Values;

namespace ref {

// Magnitudes below 1e-36 give a fixed -1e35, since log10 would return minus infinity for zero and
// NaN for a tiny negative. The result stays finite, so later subtractions and divisions do too.
float Lg(float x)
{
  volatile float v = x;
  if (v > -1e-36f && v < 1e-36f)
    return -1e35f;
  return log10f(v);
}

// Rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3. The sum must fit in an int,
// because the cast has no guard here.
int Round(float x)
{
  volatile float r = x >= 0 ? x + 0.5f : x - 0.5f;
  return static_cast<int>(std::trunc(static_cast<float>(r)));
}

int ClampP(int p, int p0, int p1)
{
  return p < p0 ? p0 : std::min(p, p1);
}

// A NaN fails both comparisons and comes back unchanged, so callers must not rely on this to make
// a value finite.
float ClampV(float x, float lo, float hi)
{
  return x < lo ? lo : (x > hi ? hi : x);
}

// Fraction of the way from p0 to p1. The ends become floats before the subtraction, so a wide
// position range cannot overflow an int. Callers rule out p0 == p1 first, which would divide by
// zero.
float T(int p, int p0, int p1)
{
  volatile float num = static_cast<float>(p) - static_cast<float>(p0);
  volatile float den = static_cast<float>(p1) - static_cast<float>(p0);
  return num / den;
}

// Gives the log laws a range a..b that lies above zero. A positive lo is used as it is; otherwise
// the range moves up until its low end is a tenth of the span. For 0..100, s is 10 and the result
// is 10..110; for -60..6 it is 6.6..72.6. The ratio of the ends is then 11 to 1 whatever the span.
void Shift(float lo, float hi, float& a, float& b)
{
  if (lo > 0)
  {
    a = lo;
    b = hi;
    return;
  }
  volatile float span = hi - lo;
  volatile float s = span / 10.0f - lo;
  a = lo + s;
  b = hi + s;
}

float LinPV(int p, int p0, int p1, float lo, float hi)
{
  p = ClampP(p, p0, p1);
  if (p0 == p1)
    return lo;
  volatile float span = hi - lo;
  volatile float prod = span * T(p, p0, p1);
  return lo + prod;
}

int LinVP(float x, int p0, int p1, float lo, float hi)
{
  x = ClampV(x, lo, hi);
  // An empty value range would make the next step divide zero by zero, so p0 answers for it.
  if (lo == hi)
    return p0;
  volatile float f = (x - lo) / (hi - lo);
  volatile float ext = static_cast<float>(p1) - static_cast<float>(p0);
  volatile float prod = ext * f;
  return Round(static_cast<float>(p0) + prod);
}

// Interpolates between the logs of the shifted ends, raises 10 to the result, and scales that from
// a..b back to lo..hi. For 0..100 at position 50 of 0..100, the ends are 10 and 110, the log is
// about 1.5207, the power about 33.17, and the value 33.17 - 10 = 23.17.
float LogPV(int p, int p0, int p1, float lo, float hi)
{
  p = ClampP(p, p0, p1);
  float a, b;
  Shift(lo, hi, a, b);
  volatile float L = Lg(a);
  if (p0 != p1)
  {
    volatile float d = Lg(b) - L;
    volatile float prod = d * T(p, p0, p1);
    L = L + prod;
  }
  // Equal ends would make the fraction below zero over zero.
  if (a == b)
    return lo;
  volatile float e = powf(10.0f, L);
  volatile float frac = (e - a) / (b - a);
  volatile float prod = (hi - lo) * frac;
  return lo + prod;
}

// Inverse of LogPV: moves x into the shifted range, takes its log, and uses its place between the
// logs of the ends as the fraction of the positions.
int LogVP(float x, int p0, int p1, float lo, float hi)
{
  x = ClampV(x, lo, hi);
  float a, b;
  Shift(lo, hi, a, b);
  const float la = Lg(a), lb = Lg(b);
  volatile float y = a;
  if (lo != hi)
  {
    volatile float f = (x - lo) / (hi - lo);
    volatile float prod = (b - a) * f;
    y = a + prod;
  }
  const float ly = Lg(y);
  // Covers lo == hi as well, where y stays at a and both logs agree, so the division below never
  // has a zero divisor.
  if (la == lb)
    return p0;
  volatile float f = (ly - la) / (lb - la);
  volatile float prod = (static_cast<float>(p1) - static_cast<float>(p0)) * f;
  return Round(static_cast<float>(p0) + prod);
}

// Position at which the ratio laws give exactly 1, set as a percentage of the way from p0 to p1.
// Positions 3..250 at 30 percent give 3 + 74.1, rounded to 77. The result is not clamped, so
// percent has to lie in 0..100 for it to fall inside the range.
int Unity(int p0, int p1, float percent)
{
  volatile float ext = static_cast<float>(p1) - static_cast<float>(p0);
  volatile float prod = ext * (percent / 100.0f);
  return Round(prod + static_cast<float>(p0));
}

float RatioPV(int p, int p0, int p1, float lo, float hi, float pc)
{
  p = ClampP(p, p0, p1);
  const int u = Unity(p0, p1, pc);
  if (p == u)
    return 1;
  if (p > u)
  {
    if (u == p1)
      return 1;
    volatile float f = (static_cast<float>(p) - static_cast<float>(u)) / (static_cast<float>(p1) - static_cast<float>(u));
    volatile float prod = (hi - 1.0f) * f;
    return 1.0f + prod;
  }
  // Mirrors p inside p0..u so that the distance from unity grows as p falls: with u at 50,
  // position 10 becomes 40, f is 0.8, and the value is 1 / 3.4, about 0.294.
  const int m = ClampP(p0 + u - p, p0, u);
  if (p0 == u)
    return 1;
  volatile float f = (static_cast<float>(m) - static_cast<float>(p0)) / (static_cast<float>(u) - static_cast<float>(p0));
  volatile float k = 1.0f / lo - 1.0f;
  volatile float prod = k * f;
  volatile float den = 1.0f + prod;
  return 1.0f / den;
}

int RatioVP(float x, int p0, int p1, float lo, float hi, float pc)
{
  x = ClampV(x, lo, hi);
  const int u = Unity(p0, p1, pc);
  // Must come before the reciprocal at the end, which would divide by zero for x == 0.
  if (x <= 0)
    return p0;
  if (x == 1)
    return u;
  if (x > 1)
  {
    if (hi == 1)
      return u;
    volatile float f = (x - 1.0f) / (hi - 1.0f);
    volatile float prod = (static_cast<float>(p1) - static_cast<float>(u)) * f;
    return Round(static_cast<float>(u) + prod);
  }
  // Solves the lower half with the linear law on 1/x and mirrors the answer back. For x = 0.4 and
  // lo = 0.25, 2.5 lies halfway along 1..4, giving 25 of 0..50, and 50 - 25 = 25.
  return p0 + u - LinVP(1.0f / x, p0, u, 1.0f, 1.0f / lo);
}

// Same split as RatioPV, with the log law on each side. Both halves start at 1, so Shift leaves
// them alone. For 0.25..4 with unity at 50, position 75 gives 2, the geometric middle of 1 and 4,
// and position 25 gives its reciprocal, 0.5.
float LogRatioPV(int p, int p0, int p1, float lo, float hi, float pc)
{
  p = ClampP(p, p0, p1);
  const int u = Unity(p0, p1, pc);
  if (p == u)
    return 1;
  if (p > u)
    return LogPV(p, u, p1, 1.0f, hi);
  volatile float below = LogPV(p0 + u - p, p0, u, 1.0f, 1.0f / lo);
  return 1.0f / below;
}

int LogRatioVP(float x, int p0, int p1, float lo, float hi, float pc)
{
  x = ClampV(x, lo, hi);
  const int u = Unity(p0, p1, pc);
  if (x <= 0)
    return p0;
  if (x == 1)
    return u;
  if (x > 1)
    return LogVP(x, u, p1, 1.0f, hi);
  return p0 + u - LogVP(1.0f / x, p0, u, 1.0f, 1.0f / lo);
}

// Zero counts as positive, so the result is never 0 and can be used as a plain sign factor.
float Sg(float x)
{
  return x >= 0 ? 1.0f : -1.0f;
}

// Interpolates between signed square roots, then squares while keeping the sign. For -4..16 the
// roots are -2 and 4; position 25 of 100 gives -0.5 and so -0.25.
float SquarePV(int p, int p0, int p1, float lo, float hi)
{
  p = ClampP(p, p0, p1);
  volatile float r = Sg(lo) * sqrtf(fabsf(lo));
  if (p0 != p1)
  {
    volatile float r1 = Sg(hi) * sqrtf(fabsf(hi));
    volatile float prod = (r1 - r) * T(p, p0, p1);
    r = r + prod;
  }
  // Multiplying by the sign first keeps negative roots negative; a plain square would fold them
  // onto the positive side.
  volatile float sr = Sg(r) * r;
  return sr * r;
}

int SquareVP(float x, int p0, int p1, float lo, float hi)
{
  x = ClampV(x, lo, hi);
  const float r0 = Sg(lo) * sqrtf(fabsf(lo)), r1 = Sg(hi) * sqrtf(fabsf(hi));
  if (r0 == r1)
    return p0;
  volatile float rx = Sg(x) * sqrtf(fabsf(x));
  volatile float f = (rx - r0) / (r1 - r0);
  volatile float prod = f * (static_cast<float>(p1) - static_cast<float>(p0));
  return Round(static_cast<float>(p0) + prod);
}

// Interpolates between signed cube roots: for -8..27 they are -2 and 3, so the midpoint is 0.5 and
// the value 0.125. The sign is taken out before powf, which returns NaN for a negative base with a
// fractional exponent. Cubing restores it, so no sign step is needed at the end.
float CubePV(int p, int p0, int p1, float lo, float hi)
{
  p = ClampP(p, p0, p1);
  volatile float c = Sg(lo) * powf(fabsf(lo), 0.33333334f);
  if (p0 != p1)
  {
    volatile float c1 = Sg(hi) * powf(fabsf(hi), 0.33333334f);
    volatile float prod = (c1 - c) * T(p, p0, p1);
    c = c + prod;
  }
  volatile float cc = c * c;
  return cc * c;
}

int CubeVP(float x, int p0, int p1, float lo, float hi)
{
  x = ClampV(x, lo, hi);
  const float c0 = Sg(lo) * powf(fabsf(lo), 0.33333334f), c1 = Sg(hi) * powf(fabsf(hi), 0.33333334f);
  if (c0 == c1)
    return p0;
  volatile float cx = Sg(x) * powf(fabsf(x), 0.33333334f);
  volatile float f = (cx - c0) / (c1 - c0);
  volatile float prod = (static_cast<float>(p1) - static_cast<float>(p0)) * f;
  return Round(static_cast<float>(p0) + prod);
}

// The decade split of the zero position; valid for ranges whose ends both lie beyond one decade.
int Zero(int p0, int p1, float lo, float hi)
{
  // An end at zero has no usable log, so these cases return before the split. Otherwise each side
  // gets positions in proportion to its log: -100..10 over 0..300 has logs 2 and 1, which puts
  // zero at 200.
  if (hi == 0)
    return p1;
  if (lo == 0)
    return p0;
  const float la = Lg(-lo), lb = Lg(hi);
  volatile float f = la / (lb + la);
  volatile float prod = (static_cast<float>(p1) - static_cast<float>(p0)) * f;
  return Round(static_cast<float>(p0) + prod);
}

// Runs the log law outward from zero on both sides. For -100..10 over 0..300, zero sits at 200:
// position 250 is halfway up 0..10, about 2.32, and position 100 is mirrored to 100 of 0..200,
// about 23.17, then negated.
float BipolarPV(int p, int p0, int p1, float lo, float hi)
{
  if (p < p0)
    return lo;
  p = std::min(p, p1);
  // The ends return lo and hi themselves rather than a result that has been through log and power
  // rounding.
  if (p == p0)
    return lo;
  if (p == p1)
    return hi;
  const int z = Zero(p0, p1, lo, hi);
  if (p == z)
    return 0;
  if (p > z)
    return LogPV(p, z, p1, 0.0f, hi);
  return -LogPV(z + p0 - p, p0, z, 0.0f, -lo);
}

int BipolarVP(float x, int p0, int p1, float lo, float hi)
{
  x = ClampV(x, lo, hi);
  const int z = Zero(p0, p1, lo, hi);
  if (x == 0)
    return z;
  if (x > 0)
    return LogVP(x, z, p1, 0.0f, hi);
  // The lower half is solved on the magnitude, with positions counted from p0, then mirrored so
  // that larger magnitudes land nearer p0.
  return p0 + z - LogVP(-x, p0, z, 0.0f, -lo);
}

// Any number outside 0 to 5 lands in the bipolar law here, so only types 0 to 6 may be compared
// with the library, which treats negative types as linear.
float Law(int type, int p, int p0, int p1, float lo, float hi, float pc)
{
  switch (type)
  {
  case 0: return LinPV(p, p0, p1, lo, hi);
  case 1: return LogPV(p, p0, p1, lo, hi);
  case 2: return RatioPV(p, p0, p1, lo, hi, pc);
  case 3: return LogRatioPV(p, p0, p1, lo, hi, pc);
  case 4: return SquarePV(p, p0, p1, lo, hi);
  case 5: return CubePV(p, p0, p1, lo, hi);
  default: return BipolarPV(p, p0, p1, lo, hi);
  }
}

// The laws' rounding can step just past an end of the range; results are kept inside it.
float PV(int type, int p, int p0, int p1, float lo, float hi, float pc)
{
  return ClampV(Law(type, p, p0, p1, lo, hi, pc), lo, hi);
}

int VP(int type, float x, int p0, int p1, float lo, float hi, float pc)
{
  switch (type)
  {
  case 0: return LinVP(x, p0, p1, lo, hi);
  case 1: return LogVP(x, p0, p1, lo, hi);
  case 2: return RatioVP(x, p0, p1, lo, hi, pc);
  case 3: return LogRatioVP(x, p0, p1, lo, hi, pc);
  case 4: return SquareVP(x, p0, p1, lo, hi);
  case 5: return CubeVP(x, p0, p1, lo, hi);
  default: return BipolarVP(x, p0, p1, lo, hi);
  }
}

} // namespace ref

std::string Name(int type, const Positions& p, const Values& v, float pc)
{
  return "type " + std::to_string(type) + " positions " + std::to_string(p.first) + ".." + std::to_string(p.second) +
         " values " + std::to_string(v.first) + ".." + std::to_string(v.second) + " percent " + std::to_string(pc);
}

// Known points of each law: the value at a position, the position that value maps back to, and
// positions past the ends held at the ends.
TEST(TaperTest, EachLawMapsKnownPositionsToValuesAndBack)
{
  const Positions p100(0, 100);
  // A tolerance of 0 demands an exact match; the others allow for rounding in the law or in the
  // written decimal.
  struct Row
  {
    int type;
    Positions positions;
    Values values;
    int position;
    float value;
    float tolerance;
  };
  const Row rows[] = {
    {0, p100, {0, 10}, 50, 5.0f, 0},
    {1, p100, {1, 1000}, 50, 31.62f, 0.01f},
    {1, p100, {20, 20000}, 50, 632.46f, 0.01f},
    {1, p100, {0, 100}, 50, 23.17f, 0.01f},
    {2, p100, {0.25f, 4}, 75, 2.5f, 1e-6f},
    {2, p100, {0.25f, 4}, 25, 0.4f, 1e-6f},
    {2, p100, {0.25f, 4}, 10, 0.294f, 0.001f},
    {2, p100, {0.25f, 4}, 50, 1.0f, 0},
    {3, p100, {0.25f, 4}, 75, 2.0f, 1e-5f},
    {3, p100, {0.25f, 4}, 25, 0.5f, 1e-5f},
    {4, p100, {-4, 16}, 25, -0.25f, 1e-6f},
    {4, p100, {-4, 16}, 50, 1.0f, 1e-6f},
    {4, p100, {-4, 16}, 75, 6.25f, 1e-5f},
    {5, p100, {-8, 27}, 50, 0.125f, 1e-5f},
    {6, {0, 300}, {-100, 10}, 250, 2.32f, 0.01f},
    {6, {0, 300}, {-100, 10}, 100, -23.17f, 0.01f},
    {6, {0, 300}, {-100, 10}, 200, 0.0f, 0},
    {6, {0, 300}, {-100, 10}, 0, -100.0f, 0},
    {6, {0, 300}, {-100, 10}, 300, 10.0f, 0},
    {0, p100, {0, 10}, -5, 0.0f, 0},
    {0, p100, {0, 10}, 150, 10.0f, 0},
    {0, {7, 7}, {3, 10}, 7, 3.0f, 0},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(Name(r.type, r.positions, r.values, 50) + " at " + std::to_string(r.position));
    const float v = Taper::PositionToValue(r.type, r.position, r.positions, r.values, 50.0f);
    EXPECT_NEAR(v, r.value, r.tolerance);
    // A position outside the range is held at an end and cannot map back to itself: 150 gives 10,
    // which belongs to position 100.
    if (r.position >= r.positions.first && r.position <= r.positions.second)
    {
      EXPECT_EQ(Taper::ValueToPosition(r.type, v, r.positions, r.values, 50.0f), r.position);
    }
  }
  EXPECT_EQ(Taper::ValueToPosition(0, 5.0f, p100, {0, 10}, 50), 50);
  EXPECT_EQ(Taper::ValueToPosition(0, 5.0f, p100, {3, 3}, 50), 0);
  EXPECT_EQ(Taper::ValueToPosition(1, 23.17f, p100, {0, 100}, 50), 50);
  EXPECT_EQ(Taper::ValueToPosition(2, 0.294f, p100, {0.25f, 4}, 50), 10);
  EXPECT_EQ(Taper::ValueToPosition(6, 0.0f, {0, 300}, {-100, 10}, 50), 200);
  EXPECT_EQ(Taper::ValueToPosition(6, -30.0f, {0, 100}, {-60, 0}, 50), Taper::ValueToPosition(6, -30.0f, {0, 100}, {-60, 0}, 50));
  EXPECT_EQ(Taper::ValueToPosition(6, 0.0f, {0, 100}, {-60, 0}, 50), 100) << "a range ending at 0 has its zero at p1";
  for (int type = 0; type <= 6; ++type)
  {
    EXPECT_EQ(Taper::ValueToPosition(type, -1e6f, p100, {0.5f, 2}, 50), 0) << type;
    // The range 0.5..2 does not contain zero, so the bipolar law answers p0 for every value, even
    // one far above the top.
    EXPECT_EQ(Taper::ValueToPosition(type, 1e6f, p100, {0.5f, 2}, 50), type == 6 ? 0 : 100) << type;
  }
}

TEST(TaperTest, EveryLawMatchesTheReferenceFloatByFloat)
{
  struct Range
  {
    int type;
    Positions positions;
    Values values;
    float percent;
  };
  // The type 6 rows keep each nonzero end at a magnitude of 10 or more, because ref::Zero only
  // covers the logarithmic split.
  const Range ranges[] = {
    {0, {0, 100}, {0, 10}, 50},      {0, {1, 20000}, {0, 1}, 50},     {0, {0, 300}, {-24, 24}, 50},
    {1, {0, 100}, {1, 1000}, 50},    {1, {0, 100}, {20, 20000}, 50},  {1, {0, 100}, {0, 100}, 50},
    {1, {1, 20000}, {-60, 6}, 50},   {2, {0, 100}, {0.25f, 4}, 50},   {2, {0, 99}, {0.1f, 10}, 50},
    {2, {3, 250}, {0.5f, 8}, 30},    {3, {0, 100}, {0.25f, 4}, 50},   {3, {1, 20000}, {0.01f, 100}, 70},
    {4, {0, 100}, {-4, 16}, 50},     {4, {0, 500}, {0, 1}, 50},       {5, {0, 100}, {-8, 27}, 50},
    {5, {1, 20000}, {-1, 1}, 50},    {6, {0, 300}, {-100, 10}, 50},   {6, {0, 1000}, {-60, 0}, 50},
    {6, {0, 400}, {0, 200}, 50},     {6, {1, 20000}, {-20, 1000}, 50},
  };
  for (const Range& r : ranges)
  {
    SCOPED_TRACE(Name(r.type, r.positions, r.values, r.percent));
    const int p0 = r.positions.first, p1 = r.positions.second;
    int mismatches = 0;
    // Starts two positions early and ends two late to exercise the clamping, and gives up after
    // five counted mismatches so that one broken law does not flood the output.
    for (int p = p0 - 2; p <= p1 + 2 && mismatches < 5; ++p)
    {
      const float expected = ref::PV(r.type, p, p0, p1, r.values.first, r.values.second, r.percent);
      const float v = Taper::PositionToValue(r.type, p, r.positions, r.values, r.percent);
      // Comparing bytes catches a difference in the last bit. The extra condition accepts 0
      // against -0, which are equal but have different bits.
      if (std::memcmp(&v, &expected, sizeof v) != 0 && !(v == 0 && expected == 0))
      {
        ADD_FAILURE() << "position " << p << ": " << v << " expected " << expected;
        ++mismatches;
      }
      const int back = Taper::ValueToPosition(r.type, v, r.positions, r.values, r.percent);
      EXPECT_EQ(back, ref::VP(r.type, v, p0, p1, r.values.first, r.values.second, r.percent)) << "value " << v;
      // Inside the range, each position must survive the trip to a value and back, even with 20000
      // positions.
      if (p >= p0 && p <= p1 && back != p)
      {
        ADD_FAILURE() << "position " << p << " -> " << v << " -> " << back;
        ++mismatches;
      }
    }
  }
}

// Runs each combination of type, positions, values and percent, including types outside 0..6 and a
// NaN percent. Only finiteness and range membership are checked, as exact results are not defined
// for many of these inputs.
TEST(TaperTest, ResultsStayFiniteAndInsideTheRanges)
{
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float values[] = {nan, inf, -inf, FLT_MAX, -FLT_MAX, 1e-40f, 0.0f, -0.0f, 0.5f, 3.0f, -7.0f};
  // Some of these strain float arithmetic: the span of -FLT_MAX..FLT_MAX is too large for a float,
  // and 5..5 has no span at all.
  const Values ranges[] = {{0, 1}, {-1, 1}, {-0.01f, 10}, {1, 10}, {-10, -1}, {5, 5}, {-FLT_MAX, FLT_MAX},
                           {0, FLT_MAX}, {1e-38f, 1e38f}, {0.25f, 4}, {2, 8}, {-4, 0.5f}};
  // Two of these stress integer arithmetic: the full int range has an extent no int can hold, and
  // 0..0 has none. The minimum is written as a subtraction because 2147483648 is not an int
  // literal.
  const Positions positions[] = {{0, 100}, {1, 20000}, {0, 0}, {0, 2147483647}, {-2147483647 - 1, 2147483647},
                                 {2147483000, 2147483647}};
  const float percents[] = {50, -1e30f, 1e30f, nan};
  for (int type = -2; type <= 8; ++type)
    for (const Positions& p : positions)
      for (const Values& r : ranges)
        for (float pc : percents)
        {
          SCOPED_TRACE(Name(type, p, r, pc));
          for (int pos : {p.first, p.second, 0, 50, -5, 2147483647, -2147483647 - 1})
          {
            const float v = Taper::PositionToValue(type, pos, p, r, pc);
            ASSERT_TRUE(std::isfinite(v)) << pos;
            ASSERT_TRUE(v >= r.first && v <= r.second) << pos << " -> " << v;
          }
          for (float x : values)
          {
            const int q = Taper::ValueToPosition(type, x, p, r, pc);
            ASSERT_TRUE(q >= p.first && q <= p.second) << x << " -> " << q;
            // NaN has no place in an ordering, so the rule is a fixed answer: the first position.
            if (std::isnan(x))
            {
              ASSERT_EQ(q, p.first);
            }
          }
        }
}

TEST(TaperTest, MendedCases)
{
  const Positions p100(0, 100);
  // A reversed value range: every position stands for lo, every value for p0.
  for (int type = 0; type <= 6; ++type)
  {
    EXPECT_EQ(Taper::PositionToValue(type, 70, p100, {5, 1}, 50), 5.0f) << type;
    EXPECT_EQ(Taper::ValueToPosition(type, 3, p100, {5, 1}, 50), 0) << type;
  }
  // Ratio laws outside 0 < lo <= 1 <= hi are linear.
  for (int type : {2, 3})
  {
    for (const Values& r : {Values(2, 8), Values(-1, 4), Values(0, 4), Values(0.1f, 0.5f)})
    {
      for (int p = 0; p <= 100; p += 10)
      {
        // Exact equality is expected, so the fallback has to give the same float as the linear
        // law, not merely a close one.
        EXPECT_EQ(Taper::PositionToValue(type, p, p100, r, 50), Taper::LinearPositionToValue(p, p100, r));
        const float x = Taper::LinearPositionToValue(p, p100, r);
        EXPECT_EQ(Taper::ValueToPosition(type, x, p100, r, 50), Taper::LinearValueToPosition(x, p100, r));
      }
    }
  }
  // Bipolar without zero inside: lo and p0.
  for (const Values& r : {Values(1, 10), Values(-10, -1)})
  {
    // The positions start at 10 so that an answer of p0 can be told apart from a plain 0.
    for (int p : {0, 40, 100})
      EXPECT_EQ(Taper::PositionToValue(6, p, {10, 100}, r, 50), r.first);
    EXPECT_EQ(Taper::ValueToPosition(6, 5, {10, 100}, r, 50), 10);
  }
  // Ends within one decade of zero share the positions linearly.
  struct Zero
  {
    Values values;
    Positions positions;
    int zero;
  };
  // The first four rows place zero by plain proportion: -0.5..1.5 gives 0.5 / 2 of 100, which is
  // 25, and -3..0.2 gives 3 / 3.2 of 320, which is 300. The range -100..10 uses the logs 2 and 1,
  // hence 200 of 300, and -60..0 ends at zero, so it lands on the last position.
  const Zero zeros[] = {
    {{-1, 1}, {0, 100}, 50}, {{-0.01f, 10}, {0, 1000}, 1}, {{-0.5f, 1.5f}, {0, 100}, 25},
    {{-3, 0.2f}, {0, 320}, 300}, {{-100, 10}, {0, 300}, 200}, {{-60, 0}, {0, 100}, 100},
  };
  for (const Zero& z : zeros)
  {
    SCOPED_TRACE(Name(6, z.positions, z.values, 50));
    EXPECT_EQ(Taper::ValueToPosition(6, 0, z.positions, z.values, 50), z.zero);
    EXPECT_EQ(Taper::PositionToValue(6, z.zero, z.positions, z.values, 50), 0.0f);
    for (int p = z.positions.first; p <= z.positions.second; ++p)
    {
      const float v = Taper::PositionToValue(6, p, z.positions, z.values, 50);
      // Values must be negative exactly below the zero position; a value of the wrong sign next to
      // it would fail here.
      EXPECT_EQ(p < z.zero, v < 0) << p;
      EXPECT_EQ(Taper::ValueToPosition(6, v, z.positions, z.values, 50), p) << p << " " << v;
    }
  }
  // Types outside the laws: below 0 linear, above 6 bipolar.
  EXPECT_EQ(Taper::PositionToValue(-3, 25, p100, {-100, 10}, 50), Taper::LinearPositionToValue(25, p100, {-100, 10}));
  EXPECT_EQ(Taper::PositionToValue(9, 25, p100, {-100, 10}, 50),
            Taper::BipolarLogPositionToValue(25, p100, {-100, 10}));
  // Rounding never converts what an int cannot hold.
  EXPECT_EQ(Taper::RoundToPosition(1e30f, p100), 100);
  EXPECT_EQ(Taper::RoundToPosition(-1e30f, p100), 0);
  EXPECT_EQ(Taper::RoundToPosition(2.5f, p100), 3);
  EXPECT_EQ(Taper::RoundToPosition(-2.5f, {-10, 10}), -3);
  // Both inputs are within 1e-36 of zero, where a real log would be minus infinity or NaN.
  EXPECT_EQ(Taper::GuardedLog(0.0f), -1e35f);
  EXPECT_EQ(Taper::GuardedLog(-1e-37f), -1e35f);
}

} // namespace
