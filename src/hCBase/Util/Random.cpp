/*
 * Steps a linear congruential state and hands out 15 of its bits; the seed is kept apart from the
 * state, so GetSeed can still repeat a run.
 */
#include "Util/Random.h"

#include "Util/Time.h"

#include <cstring>

namespace Util {

namespace {

// The float nearest to 1/32767, so that 32767 scales to exactly 1.0.
float Scale()
{
  const uint32_t bits = 0x38000100u;
  float scale;
  std::memcpy(&scale, &bits, sizeof(scale));
  return scale;
}

} // namespace

Random::Random(checked_value<unsigned int> seed)
  : m_fScale(Scale())
{
  SetSeed(seed);
}

void Random::SetSeed(checked_value<unsigned int> seed)
{
  m_uSeed = seed.m_bValid ? seed.m_val : static_cast<uint32_t>(Time::GetTime());
  m_uState = m_uSeed;
}

unsigned int Random::Next()
{
  // With seed 0 the state becomes 2531011, and its bits 16 to 30 give 38.
  m_uState = m_uState * 214013u + 2531011u;
  return static_cast<unsigned int>((m_uState >> 16) & 0x7FFFu);
}

float Random::NextFloat()
{
  return static_cast<float>(Next()) * m_fScale;
}

} // namespace Util
