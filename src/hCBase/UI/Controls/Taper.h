#pragma once

#include <utility>

namespace UI {

// The law that spreads a control's integer positions over a parameter's float values: 0 linear,
// 1 logarithmic, 2 ratio (value 1 at the unity position, reciprocal below), 3 logarithmic ratio,
// 4 square, 5 cube, 6 bipolar logarithmic (zero inside the range). Below 0 counts as linear, above 6 as
// bipolar.
typedef int TaperType;

// Pure conversions between positions [p0, p1] and values [lo, hi]. Every result lies inside the ranges
// and is finite, whatever the inputs: degenerate or reversed ranges, NaN and infinite values included.
class Taper
{
public:
  typedef std::pair<int, int> PositionRange;
  typedef std::pair<float, float> ValueRange;

  static float PositionToValue(TaperType type, int position, const PositionRange& positions,
                               const ValueRange& values, float percent);
  static int ValueToPosition(TaperType type, float value, const PositionRange& positions, const ValueRange& values,
                             float percent);

  static float LinearPositionToValue(int position, const PositionRange& positions, const ValueRange& values);
  static int LinearValueToPosition(float value, const PositionRange& positions, const ValueRange& values);
  static float LogPositionToValue(int position, const PositionRange& positions, const ValueRange& values);
  static int LogValueToPosition(float value, const PositionRange& positions, const ValueRange& values);
  static float RatioPositionToValue(int position, const PositionRange& positions, const ValueRange& values,
                                    float percent);
  static int RatioValueToPosition(float value, const PositionRange& positions, const ValueRange& values,
                                  float percent);
  static float LogRatioPositionToValue(int position, const PositionRange& positions, const ValueRange& values,
                                       float percent);
  static int LogRatioValueToPosition(float value, const PositionRange& positions, const ValueRange& values,
                                     float percent);
  static float SquarePositionToValue(int position, const PositionRange& positions, const ValueRange& values);
  static int SquareValueToPosition(float value, const PositionRange& positions, const ValueRange& values);
  static float CubePositionToValue(int position, const PositionRange& positions, const ValueRange& values);
  static int CubeValueToPosition(float value, const PositionRange& positions, const ValueRange& values);
  static float BipolarLogPositionToValue(int position, const PositionRange& positions, const ValueRange& values);
  static int BipolarLogValueToPosition(float value, const PositionRange& positions, const ValueRange& values);

  // Half away from zero, then into [p0, p1]; NaN gives p0. Never converts a value an int cannot hold.
  static int RoundToPosition(float position, const PositionRange& positions);
  // The guarded base-10 logarithm: -1e35 for |x| < 1e-36.
  static float GuardedLog(float x);
};

} // namespace UI
