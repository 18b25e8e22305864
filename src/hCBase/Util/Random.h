#pragma once

#include "Util/CheckedValue.h"

#include <cstdint>

namespace Util {

// A small linear congruential generator (the classic 32-bit constants): quick and repeatable for a
// given seed, and not for anything that must be unpredictable. One object per thread.
class Random
{
public:
  // Without a seed, the current time in seconds is used.
  explicit Random(checked_value<unsigned int> seed = checked_value<unsigned int>());

  void SetSeed(checked_value<unsigned int> seed = checked_value<unsigned int>());
  unsigned int GetSeed() const { return m_uSeed; }

  // 0 to 32767.
  unsigned int Next();
  // 0.0 to 1.0, both ends included.
  float NextFloat();

private:
  uint32_t m_uSeed = 0;
  uint64_t m_uState = 0;
  float m_fScale;
};

} // namespace Util
