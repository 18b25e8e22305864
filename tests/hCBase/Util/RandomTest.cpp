/*
 * Pins the numbers a seeded generator gives, how a seed is set and the range of its results. The
 * sequence tests compare against fixed lists, so a change of constants shows at once. The others
 * compare a generator with the clock or with a second one of the same seed.
 */
#include "Util/Random.h"
#include "Util/Time.h"

#include <gtest/gtest.h>

#include <ostream>

#include <vector>

namespace {

struct SequenceCase
{
  unsigned int seed;
  std::vector<unsigned int> expected;
};

// GoogleTest finds this by argument type and uses it to describe a failing case.
void PrintTo(const SequenceCase& c, std::ostream* os)
{
  *os << "seed " << c.seed;
}

class RandomSequenceTest : public ::testing::TestWithParam<SequenceCase>
{
};

TEST_P(RandomSequenceTest, FirstNumbers)
{
  Util::Random random(GetParam().seed);
  EXPECT_EQ(GetParam().seed, random.GetSeed());
  for (unsigned int expected : GetParam().expected)
    EXPECT_EQ(expected, random.Next());
}

// The classic generator with these constants.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomSequenceTest,
                         ::testing::Values(SequenceCase{ 1, { 41, 18467, 6334, 26500, 19169 } },
                                           SequenceCase{ 0, { 38, 7719, 21238, 2437 } }));

TEST(RandomTest, SetSeedRestartsTheSequence)
{
  Util::Random random(1u);
  random.Next();
  random.SetSeed(1u);
  EXPECT_EQ(41u, random.Next());
}

TEST(RandomTest, WithoutSeedUsesTheTime)
{
  // The seed must lie between two clock readings. The casts cut the 64-bit times to the seed's
  // width.
  int64_t before = Util::Time::GetTime();
  Util::Random random;
  int64_t after = Util::Time::GetTime();
  EXPECT_GE(random.GetSeed(), static_cast<unsigned int>(before));
  EXPECT_LE(random.GetSeed(), static_cast<unsigned int>(after));

  Util::Random reseeded(7u);
  before = Util::Time::GetTime();
  reseeded.SetSeed();
  after = Util::Time::GetTime();
  EXPECT_GE(reseeded.GetSeed(), static_cast<unsigned int>(before));
  EXPECT_LE(reseeded.GetSeed(), static_cast<unsigned int>(after));
}

TEST(RandomTest, NumbersStayInRangeAndFloatsReachBothEnds)
{
  Util::Random integers(12345u);
  // Equal seeds keep both generators in step, so n and f come from the same draw: 0 pairs with 0.0
  // and 32767 with 1.0.
  Util::Random floats(12345u);
  bool sawZero = false;
  bool sawMax = false;
  for (int i = 0; i < 1000000 && !(sawZero && sawMax); ++i)
  {
    unsigned int n = integers.Next();
    float f = floats.NextFloat();
    ASSERT_LE(n, 32767u);
    ASSERT_GE(f, 0.0f);
    ASSERT_LE(f, 1.0f);
    if (n == 0)
    {
      sawZero = true;
      EXPECT_EQ(0.0f, f);
    }
    if (n == 32767)
    {
      sawMax = true;
      EXPECT_EQ(1.0f, f);
    }
  }
  EXPECT_TRUE(sawZero);
  EXPECT_TRUE(sawMax);
}

} // namespace
