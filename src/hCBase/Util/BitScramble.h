#pragma once

#include <cstdint>

// Fixed bit permutations: Scramble moves bit i to the position at entry i of the table, Unscramble
// moves it back.
namespace Util {
namespace BitScramble {

uint16_t Scramble16(uint16_t value);
uint16_t Unscramble16(uint16_t value);
uint32_t Scramble32(uint32_t value);
uint32_t Unscramble32(uint32_t value);

} // namespace BitScramble
} // namespace Util
