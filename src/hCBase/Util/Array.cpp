/*
 * Fills, compares and converts plain arrays and changes the colours of pixel rectangles in place.
 * The fills share FillValues, and float-to-integer conversion goes through RoundTowardZero except
 * for 32-bit targets with exponent 0, which rely on the processor's rounding mode held by
 * RoundingModeScope. No state outlasts a call, and the caller guarantees that the arrays are large
 * enough for the count.
 */
#include "Util/Array.h"

#include <algorithm>
#include <cfenv>
#include <cstddef>
#include <climits>
#include <cmath>

namespace Util {
namespace Array {

namespace {

// Zero can go through memset because all-zero bytes represent 0 in the types used here; other
// values are stored one by one. A count of 0 returns before destination is touched.
template <class T>
void FillValues(uint32_t count, T* destination, T value)
{
  if (count == 0)
    return;
  if (value == T(0))
  {
    std::memset(destination, 0, static_cast<size_t>(count) * sizeof(T));
    return;
  }
  for (uint32_t i = 0; i < count; ++i)
    destination[i] = value;
}

// Adds 0.5 away from zero when rounding, then cuts toward zero, then clamps; NaN gives 0.
double RoundTowardZero(double value, bool round, double low, double high)
{
  // NaN must go first: it fails both clamp comparisons and would reach the caller's integer cast,
  // which is undefined for it.
  if (std::isnan(value))
    return 0.0;
  // With round, 2.5 becomes 3.0 and -2.5 becomes -3.0, while 2.4 becomes 2.9 and is cut to 2.
  if (round)
    value += value >= 0.0 ? 0.5 : -0.5;
  value = std::trunc(value);
  if (value < low)
    return low;
  if (value > high)
    return high;
  return value;
}

// Restores the caller's rounding mode however the conversion ends.
class RoundingModeScope
{
public:
  explicit RoundingModeScope(int mode)
    : m_nSaved(std::fegetround())
  {
    std::fesetround(mode);
  }
  ~RoundingModeScope() { std::fesetround(m_nSaved); }

private:
  int m_nSaved;
};

} // namespace

void Set(uint32_t count, uint8_t* destination, int value)
{
  if (count > 0)
    std::memset(destination, value & 0xFF, count);
}

void Fill(uint32_t count, int16_t* destination, int16_t value)
{
  FillValues(count, destination, value);
}

void Fill(uint32_t count, int* destination, int value)
{
  FillValues(count, destination, value);
}

void Fill(uint32_t count, uint32_t* destination, uint32_t value)
{
  FillValues(count, destination, value);
}

void Fill(uint32_t count, float* destination, float value)
{
  FillValues(count, destination, value);
}

void Fill(uint32_t count, double* destination, double value)
{
  FillValues(count, destination, value);
}

bool Compare(uint32_t count, const void* first, const void* second)
{
  return count == 0 || std::memcmp(first, second, count) == 0;
}

void AddColorSaturated(uint32_t color, uint32_t* pixels, int stride, int width, int rows)
{
  const uint32_t addRed = (color >> 16) & 0xFF;
  const uint32_t addGreen = (color >> 8) & 0xFF;
  const uint32_t addBlue = color & 0xFF;
  for (int y = 0; y < rows; ++y)
  {
    uint32_t* row = pixels + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x)
    {
      uint32_t p = row[x];
      // 200 plus 100 gives 300, stored as 255; without the cap the carry would spill into the next
      // channel.
      uint32_t red = std::min<uint32_t>(((p >> 16) & 0xFF) + addRed, 255);
      uint32_t green = std::min<uint32_t>(((p >> 8) & 0xFF) + addGreen, 255);
      uint32_t blue = std::min<uint32_t>((p & 0xFF) + addBlue, 255);
      row[x] = 0xFF000000u | (red << 16) | (green << 8) | blue;
    }
  }
}

void ScaleColor(unsigned int factor, uint32_t* pixels, int stride, int width, int rows)
{
  const uint32_t f = factor & 0xFF;
  for (int y = 0; y < rows; ++y)
  {
    uint32_t* row = pixels + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x)
    {
      uint32_t p = row[x];
      // Multiplying before dividing keeps the precision: 200 with f = 128 gives 25600 / 255 = 100.
      // With f = 255 the colour is unchanged.
      uint32_t red = ((p >> 16) & 0xFF) * f / 255;
      uint32_t green = ((p >> 8) & 0xFF) * f / 255;
      uint32_t blue = (p & 0xFF) * f / 255;
      row[x] = 0xFF000000u | (red << 16) | (green << 8) | blue;
    }
  }
}

void Convert(uint32_t count, const uint8_t* source, float* destination)
{
  for (uint32_t i = 0; i < count; ++i)
    destination[i] = static_cast<float>(source[i]);
}

void Convert(uint32_t count, const int16_t* source, float* destination, int exponent)
{
  // An exponent of 15 gives a scale of 1/32768, so 16384 becomes 0.5.
  const double scale = std::ldexp(1.0, -exponent);
  for (uint32_t i = 0; i < count; ++i)
    destination[i] = static_cast<float>(source[i] * scale);
}

void Convert(uint32_t count, const int16_t* source, double* destination, int exponent)
{
  const double scale = std::ldexp(1.0, -exponent);
  for (uint32_t i = 0; i < count; ++i)
    destination[i] = source[i] * scale;
}

void Convert(uint32_t count, const int32_t* source, float* destination, int exponent)
{
  const double scale = std::ldexp(1.0, -exponent);
  // A double holds every int32_t exactly, so the value is not rounded before the scaling.
  for (uint32_t i = 0; i < count; ++i)
    destination[i] = static_cast<float>(static_cast<double>(source[i]) * scale);
}

void Convert(uint32_t count, const int32_t* source, double* destination, int exponent)
{
  const double scale = std::ldexp(1.0, -exponent);
  for (uint32_t i = 0; i < count; ++i)
    destination[i] = static_cast<double>(source[i]) * scale;
}

void Convert(uint32_t count, const float* source, int16_t* destination, int exponent, bool round)
{
  const double scale = std::ldexp(1.0, -exponent);
  // With exponent -15 the scale is 32768: 0.5 becomes 16384, and 1.0 becomes 32768, clamped to
  // 32767.
  for (uint32_t i = 0; i < count; ++i)
    destination[i] = static_cast<int16_t>(RoundTowardZero(source[i] * scale, round, -32768.0, 32767.0));
}

void Convert(uint32_t count, const float* source, int32_t* destination, int exponent, bool round)
{
  if (exponent != 0)
  {
    const double scale = std::ldexp(1.0, -exponent);
    // The bound in source units: exponent -31 gives a limit of 1.0, so 1.0 and above become
    // INT_MAX. NaN fails both comparisons and becomes 0 in RoundTowardZero.
    const double limit = std::ldexp(1.0, 31 + exponent);
    for (uint32_t i = 0; i < count; ++i)
    {
      const double value = source[i];
      if (value <= -limit)
        destination[i] = INT_MIN;
      else if (value >= limit)
        destination[i] = INT_MAX;
      else
        destination[i] = static_cast<int32_t>(RoundTowardZero(value * scale, round, INT_MIN, INT_MAX));
    }
    return;
  }

  // nearbyint below obeys this mode: 2.5 becomes 2 with round, where the scaled path gives 3. The
  // mode belongs to the whole thread, so the scope must put it back on leaving.
  RoundingModeScope mode(round ? FE_TONEAREST : FE_TOWARDZERO);
  for (uint32_t i = 0; i < count; ++i)
  {
    const double value = source[i];
    if (std::isnan(value))
      destination[i] = 0;
    else if (value <= static_cast<double>(INT_MIN))
      destination[i] = INT_MIN;
    else if (value >= static_cast<double>(INT_MAX))
      destination[i] = INT_MAX;
    else
      destination[i] = static_cast<int32_t>(std::nearbyint(value));
  }
}

void Convert(uint32_t count, const float* source, double* destination)
{
  for (uint32_t i = 0; i < count; ++i)
    destination[i] = source[i];
}

void Convert(uint32_t count, const double* source, float* destination)
{
  for (uint32_t i = 0; i < count; ++i)
    destination[i] = static_cast<float>(source[i]);
}

} // namespace Array
} // namespace Util
