/*
 * Reorders the bits of 16- and 32-bit values by fixed tables and restores them; the scramble and
 * unscramble functions share a table per width, so each undoes the other.
 */
#include "Util/BitScramble.h"

namespace Util {
namespace BitScramble {

namespace {

// Each position must occur exactly once; a repeated one would merge two bits and could not be
// undone. Entry 0 is 11, so 0x0001 becomes 0x0800 and Unpermute turns it back.
const unsigned int kTable16[16] = { 11, 4, 14, 1, 8, 13, 2, 7, 0, 15, 5, 10, 3, 12, 9, 6 };
const unsigned int kTable32[32] = { 19, 6, 28, 13, 0, 23, 10, 31, 4, 17, 26, 8, 21, 2, 29, 14,
                                    24, 11, 1, 30, 16, 7, 22, 3, 27, 12, 18, 5, 25, 9, 20, 15 };

template <class T, unsigned int N>
T Permute(T value, const unsigned int (&table)[N])
{
  T result = 0;
  for (unsigned int i = 0; i < N; ++i)
  {
    if (value & (T(1) << i))
      result |= T(1) << table[i];
  }
  return result;
}

template <class T, unsigned int N>
T Unpermute(T value, const unsigned int (&table)[N])
{
  T result = 0;
  for (unsigned int i = 0; i < N; ++i)
  {
    if (value & (T(1) << table[i]))
      result |= T(1) << i;
  }
  return result;
}

} // namespace

uint16_t Scramble16(uint16_t value)
{
  return Permute(value, kTable16);
}

uint16_t Unscramble16(uint16_t value)
{
  return Unpermute(value, kTable16);
}

uint32_t Scramble32(uint32_t value)
{
  return Permute(value, kTable32);
}

uint32_t Unscramble32(uint32_t value)
{
  return Unpermute(value, kTable32);
}

} // namespace BitScramble
} // namespace Util
