/*
 * Runs the pixel arithmetic, fills, copies, allocation and number conversions of Util::Array
 * against fixed expected values. The parameterized suites push one element per case through a
 * struct that holds the inputs and the expected result. The plain tests cover what a single
 * element can't show: the edges of a rectangle, a start inside a buffer, the elements just past a
 * count, and the processor's rounding mode being left as it was found.
 */
#include "Util/Array.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cfenv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {
// A named namespace keeps the using-directive to this file's tests.
namespace array_test {

using namespace Util;

// Shared by two suites. The operand is a colour to add for AddColorSaturated, but a factor for
// ScaleColor, of which only the low byte counts: 0x1FF scales like 255 and 0x100 like 0.
struct PixelCase
{
  uint32_t operand;
  uint32_t pixel;
  uint32_t expected;
};

// gtest finds this through the argument's namespace, so it has to stay in the same namespace as
// PixelCase.
void PrintTo(const PixelCase& c, std::ostream* os)
{
  *os << std::hex << c.operand << " on " << c.pixel;
}

class AddColorSaturatedTest : public ::testing::TestWithParam<PixelCase>
{
};

TEST_P(AddColorSaturatedTest, OnePixel)
{
  uint32_t pixel = GetParam().pixel;
  Array::AddColorSaturated(GetParam().operand, &pixel, 1, 1, 1);
  EXPECT_EQ(GetParam().expected, pixel);
}

// Each colour channel is summed on its own and stops at 255: 0x80 + 0xA0 = 0x120 becomes 0xFF,
// while 0x80 + 0x10 gives 0x90. The fourth case puts sums of 0x100 and exactly 0xFF side by side,
// so a carry into a neighbouring channel would show. The result's top byte is 0xFF whatever the
// operand and the pixel held there.
INSTANTIATE_TEST_SUITE_P(Cases, AddColorSaturatedTest,
                         ::testing::Values(PixelCase{ 0x00808080, 0x11A0A0A0, 0xFFFFFFFF },
                                           PixelCase{ 0x00808080, 0x00101010, 0xFF909090 },
                                           PixelCase{ 0xAA000000, 0x00010203, 0xFF010203 },
                                           PixelCase{ 0x00FF0001, 0x7F01FFFE, 0xFFFFFFFF },
                                           PixelCase{ 0x00102030, 0x00000000, 0xFF102030 }));

class ScaleColorTest : public ::testing::TestWithParam<PixelCase>
{
};

TEST_P(ScaleColorTest, OnePixel)
{
  uint32_t pixel = GetParam().pixel;
  Array::ScaleColor(GetParam().operand, &pixel, 1, 1, 1);
  EXPECT_EQ(GetParam().expected, pixel);
}

// A channel becomes channel * factor / 255, cut and not rounded: 0x80 * 128 / 255 = 64.25 gives
// 0x40, and with factor 1 a channel of 0xFF stays at 1 while 0xFE already falls to 0.
INSTANTIATE_TEST_SUITE_P(Cases, ScaleColorTest,
                         ::testing::Values(PixelCase{ 128, 0x80FF8000, 0xFF804000 },
                                           PixelCase{ 255, 0x12345678, 0xFF345678 },
                                           PixelCase{ 0x1FF, 0x12345678, 0xFF345678 },
                                           PixelCase{ 0, 0x12345678, 0xFF000000 },
                                           PixelCase{ 0x100, 0x12345678, 0xFF000000 },
                                           PixelCase{ 1, 0x00FFFEFF, 0xFF010001 }));

// Both pixel operations stay inside their rectangle: rows past the count and pixels between width
// and stride keep their values.
TEST(ArrayTest, PixelOperationsStayInsideTheRectangle)
{
  const int stride = 7;
  const int width = 5;
  const int rows = 3;
  // Either operation changes this value, if only because the top byte 0x12 becomes 0xFF, so a
  // pixel that still equals it was not written.
  const uint32_t untouched = 0x12345678;
  for (int operation = 0; operation < 2; ++operation)
  {
    // One row more than the operation is told about, to catch a write past the last row.
    std::vector<uint32_t> pixels(stride * (rows + 1), untouched);
    if (operation == 0)
      Array::AddColorSaturated(0x00010101, pixels.data(), stride, width, rows);
    else
      Array::ScaleColor(128, pixels.data(), stride, width, rows);
    for (int y = 0; y <= rows; ++y)
    {
      for (int x = 0; x < stride; ++x)
      {
        bool inside = y < rows && x < width;
        // Comparing the two truth values tests both directions at once: pixels inside must have
        // changed and pixels outside must not.
        EXPECT_EQ(!inside, pixels[y * stride + x] == untouched) << "operation " << operation << " at " << x << "," << y;
      }
    }
  }
}

TEST(ArrayTest, ScaleColorGivesExactResultOnUnalignedRuns)
{
  std::vector<uint32_t> pixels(37);
  // The multiplier gives each channel a step of its own, so the run holds many different channel
  // values.
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<uint32_t>(i * 0x01070B0D);
  std::vector<uint32_t> expected(pixels);
  // The reference is worked out one channel at a time with truncating division: pixel 1 is
  // 0x01070B0D, and 7, 11 and 13 times 77 / 255 give 2, 3 and 3, so 0xFF020303 is expected.
  for (uint32_t& p : expected)
    p = 0xFF000000u | ((((p >> 16) & 0xFF) * 77 / 255) << 16) | ((((p >> 8) & 0xFF) * 77 / 255) << 8) | ((p & 0xFF) * 77 / 255);
  Array::ScaleColor(77, pixels.data() + 1, 36, 36, 1);
  // Pixel 0 lies before the scaled run, and its entry in expected was scaled all the same, so it
  // is left out.
  for (size_t i = 1; i < pixels.size(); ++i)
    EXPECT_EQ(expected[i], pixels[i]) << i;
}

TEST(ArrayTest, FillWritesTheValue)
{
  uint32_t words[5] = { 1, 1, 1, 1, 1 };
  Array::Fill(4, words, 0xFF00FF00u);
  EXPECT_EQ(0xFF00FF00u, words[3]);
  EXPECT_EQ(1u, words[4]);
  // A count of zero writes nothing.
  Array::Fill(0, words, 7u);
  EXPECT_EQ(0xFF00FF00u, words[0]);

  int16_t shorts[3] = {};
  Array::Fill(3, shorts, static_cast<int16_t>(-2));
  EXPECT_EQ(-2, shorts[2]);

  double doubles[2] = {};
  Array::Fill(2, doubles, 2.5);
  EXPECT_EQ(2.5, doubles[1]);
}

TEST(ArrayTest, FillOfNegativeZeroWritesPositiveZero)
{
  float floats[3] = { 1.0f, 1.0f, 1.0f };
  Array::Fill(3, floats, -0.0f);
  for (float f : floats)
  {
    // Negative zero compares equal to 0.0f, so this line alone would accept it; only the sign bit
    // tells the two apart.
    EXPECT_EQ(0.0f, f);
    EXPECT_FALSE(std::signbit(f));
  }
  double doubles[2] = { 1.0, 1.0 };
  Array::Fill(2, doubles, -0.0);
  EXPECT_FALSE(std::signbit(doubles[0]));
}

TEST(ArrayTest, CopyMoveSetZeroAndCompare)
{
  uint8_t bytes[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
  // The source comes first, and the two ranges overlap: bytes 0 to 5 go to 2 to 7. A plain forward
  // byte copy would read what it had just written and end in 1, 2, 1, 2, 1, 2, 1, 2.
  Array::Move(6u, bytes, bytes + 2);
  const uint8_t moved[8] = { 1, 2, 1, 2, 3, 4, 5, 6 };
  EXPECT_TRUE(Array::Compare(8, bytes, moved));

  float source[3] = { 1.5f, -2.0f, 3.25f };
  float destination[3] = {};
  Array::Copy(3u, source, destination);
  // Compare counts bytes, whereas Copy and Zero count elements of the array's type.
  EXPECT_TRUE(Array::Compare(sizeof(source), source, destination));

  // Only the low byte of the value is stored, and the byte after the fourth still holds the 3 that
  // the move left there.
  Array::Set(4, bytes, 0x1AB);
  EXPECT_EQ(0xAB, bytes[3]);
  EXPECT_EQ(3, bytes[4]);

  Array::Zero(2u, destination);
  EXPECT_EQ(0.0f, destination[1]);
  EXPECT_EQ(3.25f, destination[2]);

  // No bytes are equal to no bytes, even with null pointers.
  EXPECT_TRUE(Array::Compare(0, nullptr, nullptr));
  EXPECT_FALSE(Array::Compare(8, bytes, moved));
}

TEST(ArrayTest, AllocateAndFree)
{
  // Without a type the count is in bytes and the result is a uint8_t pointer; with a type it is in
  // elements. Both kinds of block go back through Free.
  uint8_t* bytes = Array::Allocate(16);
  Array::Set(16, bytes, 0);
  Array::Free(bytes);
  double* doubles = Array::Allocate<double>(4);
  Array::Fill(4, doubles, 1.0);
  EXPECT_EQ(1.0, doubles[3]);
  Array::Free(doubles);
}

// The expected result is value * 2^-exponent, brought to an integer by rounding or cutting and
// held within 16 bits: 0.5 with exponent -15 is 0.5 * 32768 = 16384.
struct ToShortCase
{
  float value;
  int exponent;
  bool round;
  int16_t expected;
};

void PrintTo(const ToShortCase& c, std::ostream* os)
{
  *os << c.value << " e=" << c.exponent << (c.round ? " rounded" : " cut");
}

class ConvertToShortTest : public ::testing::TestWithParam<ToShortCase>
{
};

TEST_P(ConvertToShortTest, Convert)
{
  const ToShortCase& c = GetParam();
  // No case expects this number, so a conversion that writes nothing fails.
  int16_t result = 12345;
  Array::Convert(1, &c.value, &result, c.exponent, c.round);
  EXPECT_EQ(c.expected, result) << c.value << " e=" << c.exponent << " round=" << c.round;
}

// 1.0 scales to 32768, one more than fits, and is held at 32767, while -1.0 lands exactly on
// -32768. Ties round away from zero (2.5 to 3, -2.5 to -3), cutting goes towards zero, and NaN
// becomes 0.
INSTANTIATE_TEST_SUITE_P(
  Cases, ConvertToShortTest,
  ::testing::Values(ToShortCase{ 0.5f, -15, true, 16384 }, ToShortCase{ -1.0f, -15, true, -32768 },
                    ToShortCase{ 1.0f, -15, true, 32767 }, ToShortCase{ 2.7f, 0, false, 2 },
                    ToShortCase{ 2.5f, 0, true, 3 }, ToShortCase{ -2.5f, 0, true, -3 },
                    ToShortCase{ -2.7f, 0, false, -2 }, ToShortCase{ 1e9f, 0, true, 32767 },
                    ToShortCase{ -1e9f, 0, false, -32768 }, ToShortCase{ 3.0f, -2, false, 12 },
                    ToShortCase{ std::numeric_limits<float>::quiet_NaN(), -15, true, 0 },
                    ToShortCase{ std::numeric_limits<float>::infinity(), 0, false, 32767 }));

struct ToIntCase
{
  float value;
  int exponent;
  bool round;
  int32_t expected;
};

void PrintTo(const ToIntCase& c, std::ostream* os)
{
  *os << c.value << " e=" << c.exponent << (c.round ? " rounded" : " cut");
}

class ConvertToIntTest : public ::testing::TestWithParam<ToIntCase>
{
};

TEST_P(ConvertToIntTest, Convert)
{
  const ToIntCase& c = GetParam();
  int32_t result = 12345;
  Array::Convert(1, &c.value, &result, c.exponent, c.round);
  EXPECT_EQ(c.expected, result) << c.value << " e=" << c.exponent << " round=" << c.round;
}

// Scaling is as for shorts: 3.0 with exponent 1 is 1.5, which rounds to 2 and cuts to 1. 1.0 with
// exponent -31 is 2^31, one past INT_MAX, so it is held there.
INSTANTIATE_TEST_SUITE_P(
  Cases, ConvertToIntTest,
  ::testing::Values(
    // Exponent 0 runs in the processor's rounding mode: ties go to even with round.
    ToIntCase{ 2.5f, 0, true, 2 }, ToIntCase{ 3.5f, 0, true, 4 }, ToIntCase{ -2.5f, 0, true, -2 },
    ToIntCase{ 2.7f, 0, false, 2 }, ToIntCase{ -2.7f, 0, false, -2 }, ToIntCase{ 3e9f, 0, true, INT_MAX },
    ToIntCase{ -3e9f, 0, false, INT_MIN }, ToIntCase{ std::numeric_limits<float>::quiet_NaN(), 0, true, 0 },
    // Other exponents round half away from zero.
    ToIntCase{ 0.5f, -31, true, 1073741824 }, ToIntCase{ 1.0f, -31, true, INT_MAX },
    ToIntCase{ -1.0f, -31, false, INT_MIN }, ToIntCase{ 2.5f, 1, true, 1 }, ToIntCase{ 3.0f, 1, true, 2 },
    ToIntCase{ -3.0f, 1, true, -2 }, ToIntCase{ 3.0f, 1, false, 1 },
    ToIntCase{ std::numeric_limits<float>::quiet_NaN(), -15, true, 0 }));

TEST(ArrayTest, RoundingModeIsRestored)
{
  // Rounding upward would turn 2.5 into 3, so the results of 2 below show that Convert does not
  // depend on the caller's mode.
  ASSERT_EQ(0, std::fesetround(FE_UPWARD));
  float value = 2.5f;
  int32_t result = 0;
  Array::Convert(1, &value, &result, 0, true);
  EXPECT_EQ(2, result);
  Array::Convert(1, &value, &result, 0, false);
  EXPECT_EQ(2, result);
  EXPECT_EQ(FE_UPWARD, std::fegetround());
  // The mode belongs to the thread and would otherwise carry over into the tests that follow.
  std::fesetround(FE_TONEAREST);
}

TEST(ArrayTest, ConversionsToFloatingPoint)
{
  const uint8_t bytes[3] = { 0, 128, 255 };
  float floats[3];
  Array::Convert(3, bytes, floats);
  EXPECT_EQ(255.0f, floats[2]);

  const int16_t shorts[3] = { -32768, 16384, 1 };
  // The last argument again scales by 2^-exponent, so 15 undoes the -15 used from float to short:
  // -32768 becomes -1 and 16384 becomes 0.5.
  Array::Convert(3, shorts, floats, 15);
  EXPECT_EQ(-1.0f, floats[0]);
  EXPECT_EQ(0.5f, floats[1]);
  double doubles[3];
  Array::Convert(3, shorts, doubles, 0);
  EXPECT_EQ(16384.0, doubles[1]);
  Array::Convert(3, shorts, doubles, 30);
  EXPECT_EQ(std::ldexp(1.0, -30), doubles[2]);

  const int32_t ints[2] = { INT_MIN, 7 };
  Array::Convert(2, ints, floats, 0);
  // INT_MIN is a power of two, so a float holds it exactly.
  EXPECT_EQ(-2147483648.0f, floats[0]);
  Array::Convert(2, ints, doubles, 31);
  EXPECT_EQ(-1.0, doubles[0]);
  EXPECT_EQ(7.0 / 2147483648.0, doubles[1]);

  const float f[2] = { 0.1f, -3.5f };
  Array::Convert(2, f, doubles);
  // Widening keeps the float's own value, which is not the double 0.1, hence the cast.
  EXPECT_EQ(static_cast<double>(0.1f), doubles[0]);
  const double d[2] = { 0.1, -3.5 };
  Array::Convert(2, d, floats);
  EXPECT_EQ(0.1f, floats[0]);
  EXPECT_EQ(-3.5f, floats[1]);
}

} // namespace array_test
} // namespace
