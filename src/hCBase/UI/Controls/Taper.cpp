#include "UI/Controls/Taper.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

// Every expression keeps the single-precision order of the written laws, so a value taken from a
// position maps back to that position. What the laws leave undefined (reversed ranges, NaN, ranges
// where a logarithm or reciprocal has no meaning) ends in a finite result inside the ranges instead.

namespace UI {
namespace {

typedef Taper::PositionRange Positions;
typedef Taper::ValueRange Values;

const float kOneThird = 0.33333334f;

float Sign(float x)
{
  return x >= 0.0f ? 1.0f : -1.0f;
}

float ToFloat(int position)
{
  return static_cast<float>(position);
}

int ClampPosition(int64_t p, const Positions& positions)
{
  if (p < positions.first)
    return positions.first;
  return static_cast<int>(p < positions.second ? p : positions.second);
}

// For lo <= hi; NaN stays NaN. Written as two selections, which compile to a max and a min.
float ClampValue(float x, const Values& values)
{
  const float raised = x < values.first ? values.first : x;
  return raised > values.second ? values.second : raised;
}

// Ranges on which no law is defined: a position range running backwards, a value range running
// backwards, NaN or infinite ends.
bool Unusable(const Positions& positions, const Values& values)
{
  // Every comparison with NaN fails, and the ends of a finite range lie within FLT_MAX.
  return positions.second < positions.first ||
         !(values.first <= values.second && values.first >= -FLT_MAX && values.second <= FLT_MAX);
}

// The value every unusable case answers: the low end, or something finite when even that is not.
float FallbackValue(const Values& values)
{
  if (std::isfinite(values.first))
    return values.first;
  if (std::isfinite(values.second))
    return values.second;
  return 0.0f;
}

float FinishValue(float v, const Values& values)
{
  if (std::isnan(v))
    return FallbackValue(values);
  return ClampValue(v, values);
}

float Fraction(int p, const Positions& positions)
{
  return (ToFloat(p) - ToFloat(positions.first)) / (ToFloat(positions.second) - ToFloat(positions.first));
}

// The log range of the logarithmic laws: the values themselves when they are positive, else shifted to
// start a tenth of the span above zero.
void LogRange(const Values& values, float& a, float& b)
{
  const float lo = values.first;
  const float hi = values.second;
  if (lo > 0.0f)
  {
    a = lo;
    b = hi;
    return;
  }
  const float s = (hi - lo) / 10.0f - lo;
  a = lo + s;
  b = hi + s;
}

// Half away from zero, then into [p0, p1]; NaN gives p0. The comparisons come before the conversion: a
// float beyond the range would not fit an int.
inline int Round(float position, const Positions& positions)
{
  const float r = position >= 0.0f ? position + 0.5f : position - 0.5f;
  if (r < ToFloat(positions.second) + 1.0f)
  {
    if (r > ToFloat(positions.first) - 1.0f)
      return ClampPosition(static_cast<int64_t>(r), positions);
    return positions.first;
  }
  // Only NaN fails both comparisons.
  return std::isnan(r) ? positions.first : positions.second;
}

// The base-10 logarithms of the ends of a log range. Of the logarithms a conversion takes, all but one
// depend on the range alone, and a control converts many times over the same few ranges (the ratio and
// bipolar laws split theirs in two), so each thread keeps the last ones it computed.
struct LogEnds
{
  float a, b, la, lb;
};

const LogEnds& LogEndsOf(float a, float b)
{
  // log10(1) is 0: the initial entries hold true logarithms.
  thread_local LogEnds recent[4] = {{1.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f},
                                    {1.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}};
  thread_local unsigned next = 0;
  // Equal floats have equal logarithms (both zeros give the guard's value); NaN ends never match.
  for (const LogEnds& e : recent)
    if (e.a == a && e.b == b)
      return e;
  LogEnds& e = recent[next];
  next = (next + 1) % 4;
  e = {a, b, Taper::GuardedLog(a), Taper::GuardedLog(b)};
  return e;
}

// Rounds a + (b - a) * t for a fraction t in [0, 1] or NaN, with a <= b inside `within`. When a, b and
// their span are exact floats the position lies in [a, b] and rounds inside it, so only NaN needs a test.
inline int RoundBetween(float position, const Positions& between, const Positions& within)
{
  const int kExact = 1 << 22;
  if (between.first >= -kExact && between.second <= kExact)
  {
    if (std::isnan(position))
      return within.first;
    return static_cast<int>(position >= 0.0f ? position + 0.5f : position - 0.5f);
  }
  return Round(position, within);
}

// The linear law from a value to a position, once the position range is known to run forwards and
// lo <= hi <= FLT_MAX. What else the law cannot serve (a NaN value, a single-value range, lo infinite)
// makes the fraction NaN, which rounds to p0, so it needs no test of its own.
inline int LinearPosition(float value, const Positions& positions, float lo, float hi)
{
  const float x = ClampValue(value, Values(lo, hi));
  const float p0 = ToFloat(positions.first);
  // The fraction lies in [0, 1] or is NaN.
  return RoundBetween(p0 + (ToFloat(positions.second) - p0) * ((x - lo) / (hi - lo)), positions, positions);
}

// Small enough to be expanded where the laws are dispatched.
inline int LinearToPosition(float value, const Positions& positions, const Values& values)
{
  if (positions.second < positions.first || !(values.first <= values.second && values.second <= FLT_MAX))
    return positions.first;
  return LinearPosition(value, positions, values.first, values.second);
}

// The position of value 1 in the ratio laws. It depends on the range and the percent alone, so each
// thread keeps the last one (equal percents give equal positions, zeros of either sign included).
int UnityPosition(const Positions& positions, float percent)
{
  struct Unity
  {
    int p0, p1;
    float percent;
    int u;
  };
  thread_local Unity last = {0, 0, 0.0f, 0};
  if (last.p0 == positions.first && last.p1 == positions.second && last.percent == percent)
    return last.u;
  const float u = (ToFloat(positions.second) - ToFloat(positions.first)) * (percent / 100.0f) + ToFloat(positions.first);
  last = {positions.first, positions.second, percent, Round(u, positions)};
  return last.u;
}

// The ratio laws need 0 < lo <= 1 <= hi; elsewhere they fall back to the linear law.
bool RatioRange(const Values& values)
{
  return values.first > 0.0f && values.first <= 1.0f && values.second >= 1.0f;
}

// Positions p0 + u - p, whose operands may each be near the ends of int.
int64_t Mirror(int a, int b, int p)
{
  return static_cast<int64_t>(a) + b - p;
}

// The position of value zero of the bipolar law. The decades on either side share the positions; when an
// end lies within one decade of zero that split has no meaning, and the positions are shared linearly.
int BipolarZero(const Positions& positions, const Values& values)
{
  const int p0 = positions.first;
  const int p1 = positions.second;
  const float lo = values.first;
  const float hi = values.second;
  if (hi == 0.0f)
    return p1;
  if (lo == 0.0f)
    return p0;
  if (std::fabs(lo) <= 1.0f || std::fabs(hi) <= 1.0f)
    return Round(ToFloat(p0) + (ToFloat(p1) - ToFloat(p0)) * (-lo / (hi - lo)), positions);
  const LogEnds& ends = LogEndsOf(-lo, hi);
  const float la = ends.la;
  const float lb = ends.lb;
  if (lb == -la)
    return p0;
  return Round(ToFloat(p0) + (ToFloat(p1) - ToFloat(p0)) * (la / (lb + la)), positions);
}

// The signed square roots of a value range's ends, kept per thread for the last range like the logarithms.
struct RootEnds
{
  float lo, hi, r0, r1;
};

float SignedRoot(float x)
{
  return Sign(x) * std::sqrt(std::fabs(x));
}

const RootEnds& RootEndsOf(const Values& values)
{
  // Equal floats have equal roots (both zeros give +0); NaN ends never match.
  thread_local RootEnds last = {0.0f, 0.0f, 0.0f, 0.0f};
  if (!(last.lo == values.first && last.hi == values.second))
    last = {values.first, values.second, SignedRoot(values.first), SignedRoot(values.second)};
  return last;
}

bool NoZeroInside(const Values& values)
{
  return values.first > 0.0f || values.second < 0.0f;
}

} // namespace

int Taper::RoundToPosition(float position, const PositionRange& positions)
{
  return Round(position, positions);
}

float Taper::GuardedLog(float x)
{
  if (x > -1e-36f && x < 1e-36f)
    return -1e35f;
  return std::log10(x);
}

// --- dispatch -------------------------------------------------------------------------------------------

float Taper::PositionToValue(TaperType type, int position, const PositionRange& positions, const ValueRange& values,
                             float percent)
{
  switch (type)
  {
  case 1:
    return LogPositionToValue(position, positions, values);
  case 2:
    return RatioPositionToValue(position, positions, values, percent);
  case 3:
    return LogRatioPositionToValue(position, positions, values, percent);
  case 4:
    return SquarePositionToValue(position, positions, values);
  case 5:
    return CubePositionToValue(position, positions, values);
  case 0:
    return LinearPositionToValue(position, positions, values);
  default:
    if (type >= 6)
      return BipolarLogPositionToValue(position, positions, values);
    return LinearPositionToValue(position, positions, values);
  }
}

int Taper::ValueToPosition(TaperType type, float value, const PositionRange& positions, const ValueRange& values,
                           float percent)
{
  switch (type)
  {
  case 1:
    return LogValueToPosition(value, positions, values);
  case 2:
    return RatioValueToPosition(value, positions, values, percent);
  case 3:
    return LogRatioValueToPosition(value, positions, values, percent);
  case 4:
    return SquareValueToPosition(value, positions, values);
  case 5:
    return CubeValueToPosition(value, positions, values);
  case 0:
    return LinearToPosition(value, positions, values);
  default:
    if (type >= 6)
      return BipolarLogValueToPosition(value, positions, values);
    return LinearToPosition(value, positions, values);
  }
}

// --- linear ---------------------------------------------------------------------------------------------

float Taper::LinearPositionToValue(int position, const PositionRange& positions, const ValueRange& values)
{
  if (Unusable(positions, values))
    return FallbackValue(values);
  const int p = ClampPosition(position, positions);
  const float lo = values.first;
  const float hi = values.second;
  if (positions.first == positions.second)
    return lo;
  return FinishValue(lo + (hi - lo) * Fraction(p, positions), values);
}

int Taper::LinearValueToPosition(float value, const PositionRange& positions, const ValueRange& values)
{
  return LinearToPosition(value, positions, values);
}

// --- logarithmic ----------------------------------------------------------------------------------------

float Taper::LogPositionToValue(int position, const PositionRange& positions, const ValueRange& values)
{
  if (Unusable(positions, values))
    return FallbackValue(values);
  const int p = ClampPosition(position, positions);
  float a = 0.0f;
  float b = 0.0f;
  LogRange(values, a, b);
  const LogEnds& ends = LogEndsOf(a, b);
  float L = ends.la;
  if (positions.first != positions.second)
    L = L + (ends.lb - L) * Fraction(p, positions);
  const float lo = values.first;
  const float hi = values.second;
  if (a == b)
    return lo;
  return FinishValue(lo + (hi - lo) * ((std::pow(10.0f, L) - a) / (b - a)), values);
}

int Taper::LogValueToPosition(float value, const PositionRange& positions, const ValueRange& values)
{
  if (Unusable(positions, values) || std::isnan(value))
    return positions.first;
  const float x = ClampValue(value, values);
  const float lo = values.first;
  const float hi = values.second;
  float a = 0.0f;
  float b = 0.0f;
  LogRange(values, a, b);
  const LogEnds& ends = LogEndsOf(a, b);
  const float la = ends.la;
  const float lb = ends.lb;
  float y = a;
  if (lo != hi)
    y = a + (b - a) * ((x - lo) / (hi - lo));
  const float ly = GuardedLog(y);
  if (la == lb)
    return positions.first;
  const float p0 = ToFloat(positions.first);
  return Round(p0 + (ToFloat(positions.second) - p0) * ((ly - la) / (lb - la)), positions);
}

// --- ratio ----------------------------------------------------------------------------------------------

float Taper::RatioPositionToValue(int position, const PositionRange& positions, const ValueRange& values,
                                  float percent)
{
  if (Unusable(positions, values))
    return FallbackValue(values);
  if (!RatioRange(values))
    return LinearPositionToValue(position, positions, values);
  const int p0 = positions.first;
  const int p1 = positions.second;
  const int p = ClampPosition(position, positions);
  const int u = UnityPosition(positions, percent);
  const float lo = values.first;
  const float hi = values.second;
  if (p == u)
    return 1.0f;
  if (p > u)
  {
    if (u == p1)
      return 1.0f;
    return FinishValue(1.0f + (hi - 1.0f) * ((ToFloat(p) - ToFloat(u)) / (ToFloat(p1) - ToFloat(u))), values);
  }
  const int m = ClampPosition(Mirror(p0, u, p), Positions(p0, u));
  if (p0 == u)
    return 1.0f;
  const float t = (ToFloat(m) - ToFloat(p0)) / (ToFloat(u) - ToFloat(p0));
  return FinishValue(1.0f / (1.0f + (1.0f / lo - 1.0f) * t), values);
}

int Taper::RatioValueToPosition(float value, const PositionRange& positions, const ValueRange& values, float percent)
{
  // The linear law answers p0 for every unusable range itself.
  if (!RatioRange(values))
    return LinearValueToPosition(value, positions, values);
  // 0 < lo <= 1 <= hi: of the ends only hi can be infinite.
  if (positions.second < positions.first || !(values.second <= FLT_MAX) || std::isnan(value))
    return positions.first;
  const int p0 = positions.first;
  const int p1 = positions.second;
  const float x = ClampValue(value, values);
  const float hi = values.second;
  const int u = UnityPosition(positions, percent);
  if (x <= 0.0f)
    return p0;
  if (x == 1.0f)
    return u;
  // x lies in (1, hi] here, so hi > 1.
  if (x > 1.0f)
    return RoundBetween(ToFloat(u) + (ToFloat(p1) - ToFloat(u)) * ((x - 1.0f) / (hi - 1.0f)), Positions(u, p1),
                        positions);
  // Below unity the reciprocal runs linearly from 1 at u to 1 / lo (>= 1) at p0; when 1 / lo overflows,
  // that range is unusable and the answer is p0 mirrored.
  const float top = 1.0f / values.first;
  if (!(top <= FLT_MAX))
    return u;
  const int m = LinearPosition(1.0f / x, Positions(p0, u), 1.0f, top);
  return ClampPosition(Mirror(p0, u, m), positions);
}

// --- logarithmic ratio ----------------------------------------------------------------------------------

float Taper::LogRatioPositionToValue(int position, const PositionRange& positions, const ValueRange& values,
                                     float percent)
{
  if (Unusable(positions, values))
    return FallbackValue(values);
  if (!RatioRange(values))
    return LinearPositionToValue(position, positions, values);
  const int p0 = positions.first;
  const int p = ClampPosition(position, positions);
  const int u = UnityPosition(positions, percent);
  if (p == u)
    return 1.0f;
  if (p > u)
    return FinishValue(LogPositionToValue(p, Positions(u, positions.second), Values(1.0f, values.second)), values);
  const int m = ClampPosition(Mirror(p0, u, p), positions);
  const float below = LogPositionToValue(m, Positions(p0, u), Values(1.0f, 1.0f / values.first));
  return FinishValue(1.0f / below, values);
}

int Taper::LogRatioValueToPosition(float value, const PositionRange& positions, const ValueRange& values,
                                   float percent)
{
  if (Unusable(positions, values) || std::isnan(value))
    return positions.first;
  if (!RatioRange(values))
    return LinearValueToPosition(value, positions, values);
  const int p0 = positions.first;
  const float x = ClampValue(value, values);
  const int u = UnityPosition(positions, percent);
  if (x <= 0.0f)
    return p0;
  if (x == 1.0f)
    return u;
  if (x > 1.0f)
    return LogValueToPosition(x, Positions(u, positions.second), Values(1.0f, values.second));
  const int m = LogValueToPosition(1.0f / x, Positions(p0, u), Values(1.0f, 1.0f / values.first));
  return ClampPosition(Mirror(p0, u, m), positions);
}

// --- square and cube ------------------------------------------------------------------------------------

float Taper::SquarePositionToValue(int position, const PositionRange& positions, const ValueRange& values)
{
  if (Unusable(positions, values))
    return FallbackValue(values);
  const int p = ClampPosition(position, positions);
  const RootEnds& ends = RootEndsOf(values);
  float r = ends.r0;
  if (positions.first != positions.second)
    r = r + (ends.r1 - r) * Fraction(p, positions);
  return FinishValue(Sign(r) * r * r, values);
}

int Taper::SquareValueToPosition(float value, const PositionRange& positions, const ValueRange& values)
{
  if (Unusable(positions, values) || std::isnan(value))
    return positions.first;
  const float x = ClampValue(value, values);
  const RootEnds& ends = RootEndsOf(values);
  const float r0 = ends.r0;
  const float r1 = ends.r1;
  if (r0 == r1)
    return positions.first;
  const float p0 = ToFloat(positions.first);
  const float rx = SignedRoot(x);
  // Signed roots grow with their values, so the fraction lies in [0, 1].
  return RoundBetween(p0 + ((rx - r0) / (r1 - r0)) * (ToFloat(positions.second) - p0), positions, positions);
}

float Taper::CubePositionToValue(int position, const PositionRange& positions, const ValueRange& values)
{
  if (Unusable(positions, values))
    return FallbackValue(values);
  const int p = ClampPosition(position, positions);
  const float lo = values.first;
  const float hi = values.second;
  float c = Sign(lo) * std::pow(std::fabs(lo), kOneThird);
  if (positions.first != positions.second)
    c = c + (Sign(hi) * std::pow(std::fabs(hi), kOneThird) - c) * Fraction(p, positions);
  return FinishValue(c * c * c, values);
}

int Taper::CubeValueToPosition(float value, const PositionRange& positions, const ValueRange& values)
{
  if (Unusable(positions, values) || std::isnan(value))
    return positions.first;
  const float x = ClampValue(value, values);
  const float lo = values.first;
  const float hi = values.second;
  const float c0 = Sign(lo) * std::pow(std::fabs(lo), kOneThird);
  const float c1 = Sign(hi) * std::pow(std::fabs(hi), kOneThird);
  if (c0 == c1)
    return positions.first;
  const float p0 = ToFloat(positions.first);
  const float cx = Sign(x) * std::pow(std::fabs(x), kOneThird);
  return Round(p0 + (ToFloat(positions.second) - p0) * ((cx - c0) / (c1 - c0)), positions);
}

// --- bipolar logarithmic --------------------------------------------------------------------------------

float Taper::BipolarLogPositionToValue(int position, const PositionRange& positions, const ValueRange& values)
{
  if (Unusable(positions, values) || NoZeroInside(values))
    return FallbackValue(values);
  const int p0 = positions.first;
  const int p1 = positions.second;
  const float lo = values.first;
  const float hi = values.second;
  if (position < p0)
    return lo;
  const int p = position < p1 ? position : p1;
  if (p == p0)
    return lo;
  if (p == p1)
    return hi;
  const int z = BipolarZero(positions, values);
  if (p == z)
    return 0.0f;
  if (p > z)
    return FinishValue(LogPositionToValue(p, Positions(z, p1), Values(0.0f, hi)), values);
  const int m = ClampPosition(Mirror(z, p0, p), Positions(p0, z));
  return FinishValue(-LogPositionToValue(m, Positions(p0, z), Values(0.0f, -lo)), values);
}

int Taper::BipolarLogValueToPosition(float value, const PositionRange& positions, const ValueRange& values)
{
  if (Unusable(positions, values) || NoZeroInside(values) || std::isnan(value))
    return positions.first;
  const int p0 = positions.first;
  const float x = ClampValue(value, values);
  const int z = BipolarZero(positions, values);
  if (x == 0.0f)
    return z;
  if (x > 0.0f)
    return LogValueToPosition(x, Positions(z, positions.second), Values(0.0f, values.second));
  const int m = LogValueToPosition(-x, Positions(p0, z), Values(0.0f, -values.first));
  return ClampPosition(Mirror(p0, z, m), positions);
}

} // namespace UI
