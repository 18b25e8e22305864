#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

// Memory, pixel and sample utilities. Counts are element counts (byte counts only for the byte forms);
// copies and conversions take count, source, destination; fills take count, destination, value.
namespace Util {
namespace Array {

// Uninitialised arrays of 1-, 2-, 4- or 8-byte elements; exhausted memory throws std::bad_alloc.
template <class T = uint8_t>
T* Allocate(uint32_t count)
{
  static_assert(std::is_arithmetic<T>::value && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8),
                "Allocate takes 1-, 2-, 4- or 8-byte elements");
  return new T[count];
}

template <class T>
void Free(T* array)
{
  delete[] array;
}

// The areas must not overlap.
template <class T>
void Copy(uint32_t count, const T* source, T* destination)
{
  static_assert(std::is_trivially_copyable<T>::value, "Copy takes plain elements");
  if (count > 0)
    std::memcpy(destination, source, static_cast<size_t>(count) * sizeof(T));
}

// The areas may overlap.
template <class T>
void Move(uint32_t count, const T* source, T* destination)
{
  static_assert(std::is_trivially_copyable<T>::value, "Move takes plain elements");
  if (count > 0)
    std::memmove(destination, source, static_cast<size_t>(count) * sizeof(T));
}

template <class T>
void Zero(uint32_t count, T* destination)
{
  static_assert(std::is_trivially_copyable<T>::value, "Zero takes plain elements");
  if (count > 0)
    std::memset(destination, 0, static_cast<size_t>(count) * sizeof(T));
}

// Every byte gets the low 8 bits of the value.
void Set(uint32_t count, uint8_t* destination, int value);

// A zero value (for floating point: equal to 0, so also -0.0) is written as zero bytes.
void Fill(uint32_t count, int16_t* destination, int16_t value);
void Fill(uint32_t count, int* destination, int value);
void Fill(uint32_t count, uint32_t* destination, uint32_t value);
void Fill(uint32_t count, float* destination, float value);
void Fill(uint32_t count, double* destination, double value);

// True when the first count bytes are equal (also for count 0).
bool Compare(uint32_t count, const void* first, const void* second);

// Pixel rectangles of 0xAARRGGBB words given by the first pixel, the row stride in pixels, the width
// and the number of rows.
// Adds the colour's red, green and blue with saturation at 255 and makes every pixel opaque.
void AddColorSaturated(uint32_t color, uint32_t* pixels, int stride, int width, int rows);
// Scales red, green and blue by f / 255 (rounding down; f is the factor's low 8 bits) and makes
// every pixel opaque.
void ScaleColor(unsigned int factor, uint32_t* pixels, int stride, int width, int rows);

// Sample conversions; the scale is 2^-exponent. Float to integer cuts toward zero, or with round
// adds 0.5 away from zero first, and clamps to the target's range. NaN converts to 0.
void Convert(uint32_t count, const uint8_t* source, float* destination);
void Convert(uint32_t count, const int16_t* source, float* destination, int exponent);
void Convert(uint32_t count, const int16_t* source, double* destination, int exponent);
void Convert(uint32_t count, const int32_t* source, float* destination, int exponent);
void Convert(uint32_t count, const int32_t* source, double* destination, int exponent);
void Convert(uint32_t count, const float* source, int16_t* destination, int exponent, bool round);
// With exponent 0 the conversion runs in the processor's rounding mode: to nearest, ties to even,
// with round; toward zero without.
void Convert(uint32_t count, const float* source, int32_t* destination, int exponent, bool round);
void Convert(uint32_t count, const float* source, double* destination);
void Convert(uint32_t count, const double* source, float* destination);

} // namespace Array
} // namespace Util
