/*
 * Checks that the 16-bit and 32-bit scrambles only move bits around and that the unscrambles
 * reverse them. Single-bit inputs establish the mapping, and mixed values then go through the
 * round trip.
 */
#include "Util/BitScramble.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(BitScrambleTest, EachBitGoesToItsOwnPosition)
{
  std::set<uint16_t> images16;
  for (int i = 0; i < 16; ++i)
  {
    uint16_t image = Util::BitScramble::Scramble16(static_cast<uint16_t>(1u << i));
    EXPECT_EQ(1, __builtin_popcount(image));
    images16.insert(image);
  }
  // Sixteen different images of one bit each mean that no two input bits share a target.
  EXPECT_EQ(16u, images16.size());

  std::set<uint32_t> images32;
  for (int i = 0; i < 32; ++i)
  {
    uint32_t image = Util::BitScramble::Scramble32(1u << i);
    EXPECT_EQ(1, __builtin_popcount(image));
    images32.insert(image);
  }
  EXPECT_EQ(32u, images32.size());
}

TEST(BitScrambleTest, UnscrambleUndoesScramble)
{
  const uint32_t values[] = { 0u, 1u, 0xFFFFu, 0x1234u, 0xA5A5u, 0x80000001u, 0xDEADBEEFu, 0xFFFFFFFFu };
  for (uint32_t v : values)
  {
    uint16_t v16 = static_cast<uint16_t>(v);
    EXPECT_EQ(v16, Util::BitScramble::Unscramble16(Util::BitScramble::Scramble16(v16)));
    // The opposite order is tried too, as each function must undo the other.
    EXPECT_EQ(v16, Util::BitScramble::Scramble16(Util::BitScramble::Unscramble16(v16)));
    EXPECT_EQ(v, Util::BitScramble::Unscramble32(Util::BitScramble::Scramble32(v)));
    EXPECT_EQ(__builtin_popcount(v), __builtin_popcount(Util::BitScramble::Scramble32(v)));
  }
}

} // namespace
