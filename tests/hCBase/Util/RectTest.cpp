/*
 * Checks the arithmetic and text form of rectangles whose right and bottom edges are inclusive,
 * and distances between points. Rect takes its edges as left, right, top, bottom, so Rect(0, 9, 0,
 * 9) is 10 by 10, and a right edge one below the left means width 0. Tables of cases drive most
 * tests, each with a PrintTo that names the failing case. The extreme values at the ends of int
 * show where results wrap, are refused or need a wider type.
 */
#include "Util/Rect.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <ostream>

namespace UI {
// It stands in namespace UI because GoogleTest looks the function up in the namespace of the
// argument's type.
void PrintTo(const Rect& r, std::ostream* os)
{
  *os << "{" << r.left << ", " << r.right << ", " << r.top << ", " << r.bottom << "}";
}
} // namespace UI

namespace {

using UI::Rect;

struct PairCase
{
  Rect a;
  Rect b;
  Rect expected;
};

void PrintTo(const PairCase& c, std::ostream* os)
{
  *os << c.a.ToString().c_str() << " and " << c.b.ToString().c_str();
}

class RectIntersectTest : public ::testing::TestWithParam<PairCase>
{
};

TEST_P(RectIntersectTest, Intersect)
{
  const PairCase& c = GetParam();
  EXPECT_EQ(c.expected, Rect::Intersect(c.a, c.b));
  // The member form must agree with the static one.
  EXPECT_EQ(c.expected, c.a.Intersect(c.b));
}

// Rectangles that do not meet give an empty result at the larger left or top, not crossed edges.
// For 0..9 and 20..29 the left is 20 and the right is 19, one below it, instead of the smaller
// right edge 9. Neighbours such as 0..9 and 10..19 share no column and give 10..9.
INSTANTIATE_TEST_SUITE_P(
  Cases, RectIntersectTest,
  ::testing::Values(PairCase{ Rect(0, 9, 0, 9), Rect(5, 14, 5, 14), Rect(5, 9, 5, 9) },
                    PairCase{ Rect(0, 9, 0, 9), Rect(20, 29, 0, 9), Rect(20, 19, 0, 9) },
                    PairCase{ Rect(0, 9, 0, 9), Rect(10, 19, 0, 9), Rect(10, 9, 0, 9) },
                    PairCase{ Rect(0, 9, 0, 9), Rect(0, 9, 30, 39), Rect(0, 9, 30, 29) },
                    PairCase{ Rect(0, 9, 0, 9), Rect(2, 3, 4, 5), Rect(2, 3, 4, 5) },
                    PairCase{ Rect(-5, 5, -5, 5), Rect(-10, 0, 0, 10), Rect(-5, 0, 0, 5) },
                    PairCase{ Rect(INT_MIN, INT_MAX, INT_MIN, INT_MAX), Rect(1, 2, 3, 4), Rect(1, 2, 3, 4) }));

class RectUnionTest : public ::testing::TestWithParam<PairCase>
{
};

TEST_P(RectUnionTest, Union)
{
  const PairCase& c = GetParam();
  EXPECT_EQ(c.expected, Rect::Union(c.a, c.b));
  EXPECT_EQ(c.expected, c.a.Union(c.b));
}

// An empty operand adds nothing, even if its edges lie outside the other. When both are empty the
// second is answered: 5..4 has width 0, so the result is (7, 6, 1, 0) as given. Rect(0, 0, 0, 0)
// is one unit wide and high, not empty, and therefore extends the union to 0.
INSTANTIATE_TEST_SUITE_P(Cases, RectUnionTest,
                         ::testing::Values(PairCase{ Rect(), Rect(1, 2, 3, 4), Rect(1, 2, 3, 4) },
                                           PairCase{ Rect(1, 2, 3, 4), Rect(), Rect(1, 2, 3, 4) },
                                           PairCase{ Rect(5, 4, 0, 10), Rect(7, 6, 1, 0), Rect(7, 6, 1, 0) },
                                           PairCase{ Rect(0, 9, 0, 9), Rect(20, 29, 5, 30), Rect(0, 29, 0, 30) },
                                           PairCase{ Rect(-3, -1, 2, 2), Rect(0, 0, 0, 0), Rect(-3, 0, 0, 2) }));

class RectRoundTripTest : public ::testing::TestWithParam<Rect>
{
};

TEST_P(RectRoundTripTest, ToStringThenFromStringGivesItBack)
{
  // Starting from false shows that success really sets the flag.
  bool ok = false;
  EXPECT_EQ(GetParam(), Rect::FromString(GetParam().ToString(), &ok));
  EXPECT_TRUE(ok);
}

// Inverted and full-range rectangles must survive too. From INT_MAX to INT_MIN the width is
// -4294967294, which wraps to 2 in 32 bits, and reading has to accept the same wrapped number.
INSTANTIATE_TEST_SUITE_P(Cases, RectRoundTripTest,
                         ::testing::Values(Rect(10, 109, 20, 69), Rect(), Rect(0, 445, 0, 534), Rect(-100, -50, -7, 3),
                                           Rect(5, 5, 5, 5), Rect(-1000000, 1000000, -2, 2000000000),
                                           Rect(INT_MIN, INT_MAX, INT_MIN, INT_MAX), Rect(0, INT_MAX, -1, INT_MAX),
                                           Rect(INT_MAX, INT_MIN, 7, -7)));

TEST(RectTest, ToStringWritesCornersAndSize)
{
  EXPECT_STREQ("[(10,20)-(109,69) 100x50]", Rect(10, 109, 20, 69).ToString().c_str());
  EXPECT_STREQ("[(0,0)-(-1,-1) 0x0]", Rect().ToString().c_str());
  EXPECT_STREQ("[(10,20)-(109,69) 100x50]", Rect::ToString(Rect(10, 109, 20, 69)).c_str());
}

struct ParseCase
{
  const char* text;
  bool ok;
  Rect expected;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
  *os << "\"" << c.text << "\"";
}

class RectFromStringTest : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(RectFromStringTest, FromString)
{
  const ParseCase& c = GetParam();
  // The flag starts at the opposite of the expected answer, so a call that never writes it fails.
  bool ok = !c.ok;
  EXPECT_EQ(c.expected, Rect::FromString(String(c.text), &ok)) << c.text;
  EXPECT_EQ(c.ok, ok) << c.text;
  EXPECT_EQ(c.expected, Rect::FromString(String(c.text)));
}

// The written size must match the corners: 0..9 demands 10, so 11 is refused. Blanks before a
// number are skipped, and what follows the height is ignored, even a lacking bracket. 4294967306
// is 2 to the power of 32 plus 10 and would pass as 10 if it were wrapped while reading.
INSTANTIATE_TEST_SUITE_P(
  Cases, RectFromStringTest,
  ::testing::Values(ParseCase{ "[(0,0)-(9,9) 10x10]", true, Rect(0, 9, 0, 9) },
                    ParseCase{ "[( 1, 2)-( 3, 4)   3x3]", true, Rect(1, 3, 2, 4) },
                    ParseCase{ "[(1,2)-(3,4) 3x3]trailing", true, Rect(1, 3, 2, 4) },
                    ParseCase{ "[(1,2)-(3,4) 3x3", true, Rect(1, 3, 2, 4) },
                    ParseCase{ "[(0,0)-(9,9) 11x10]", false, Rect() },
                    ParseCase{ "[(0,0)-(9,9) 10x11]", false, Rect() },
                    ParseCase{ "[(1,2)-(3,4)]", false, Rect() },
                    ParseCase{ "", false, Rect() },
                    ParseCase{ "garbage", false, Rect() },
                    ParseCase{ "[(a,0)-(9,9) 10x10]", false, Rect() },
                    // Numbers beyond int are refused rather than wrapped.
                    ParseCase{ "[(0,0)-(9,9) 4294967306x10]", false, Rect() },
                    ParseCase{ "[(99999999999,0)-(9,9) 10x10]", false, Rect() },
                    // Sizes wrap at 32 bits as ToString writes them, so the widest rectangles read back.
                    ParseCase{ "[(0,0)-(2147483647,0) -2147483648x1]", true, Rect(0, INT_MAX, 0, 0) },
                    ParseCase{ "[(-2147483648,0)-(2147483647,0) 0x1]", true, Rect(INT_MIN, INT_MAX, 0, 0) },
                    ParseCase{ "[(-2147483648,0)-(2147483647,0) 1x1]", false, Rect() },
                    ParseCase{ "[(-2147483648,0)-(-2147483648,0) 1x1]", true, Rect(INT_MIN, INT_MIN, 0, 0) }));

TEST(RectTest, NullTextFailsAndClearsTheFlag)
{
  bool ok = true;
  EXPECT_EQ(Rect(), Rect::FromString(String(), &ok));
  EXPECT_FALSE(ok);
}

// A QDRect's right and bottom lie one past the last unit, so 40 becomes 39 on the way in and 40
// again on the way out.
TEST(RectTest, QDRectConversionsMoveTheExclusiveEdges)
{
  UI::QDRect qd;
  qd.top = 10;
  qd.left = 20;
  qd.bottom = 30;
  qd.right = 40;
  Rect r(qd);
  EXPECT_EQ(Rect(20, 39, 10, 29), r);
  UI::QDRect back = r.ToQDRect();
  EXPECT_EQ(10, back.top);
  EXPECT_EQ(20, back.left);
  EXPECT_EQ(30, back.bottom);
  EXPECT_EQ(40, back.right);
  // 32767 + 1 does not fit 16 bits and wraps to -32768; the edge is not held at the maximum.
  EXPECT_EQ(static_cast<int16_t>(-32768), Rect(0, 32767, 0, 0).ToQDRect().right);
}

TEST(RectTest, Conveniences)
{
  Rect r(0, 445, 0, 534);
  EXPECT_EQ(446, r.Width());
  EXPECT_EQ(535, r.Height());
  EXPECT_FALSE(r.IsEmpty());
  EXPECT_TRUE(Rect().IsEmpty());
  // The far corner belongs to the rectangle, and one step further right does not.
  EXPECT_TRUE(r.Contains(UI::Point(445, 534)));
  EXPECT_FALSE(r.Contains(UI::Point(446, 0)));
  // Moving shifts opposite edges by the same amount, so the size stays: 0..445 becomes 5..450.
  r.Offset(5, -5);
  EXPECT_EQ(Rect(5, 450, -5, 529), r);
}

struct DistanceCase
{
  UI::Point a;
  UI::Point b;
  float squared;
};

void PrintTo(const DistanceCase& c, std::ostream* os)
{
  *os << "(" << c.a.x << "," << c.a.y << ") to (" << c.b.x << "," << c.b.y << ")";
}

class PointDistanceTest : public ::testing::TestWithParam<DistanceCase>
{
};

TEST_P(PointDistanceTest, Distances)
{
  const DistanceCase& c = GetParam();
  EXPECT_FLOAT_EQ(c.squared, c.a.SquaredDistanceTo(c.b));
  EXPECT_FLOAT_EQ(std::sqrt(c.squared), c.a.DistanceTo(c.b));
  EXPECT_FLOAT_EQ(c.a.DistanceTo(c.b), c.b.DistanceTo(c.a));
}

// The third case has differences 6 and -8, so 36 + 64 = 100. In the last one the difference is
// 4294967295, which overflows int, so the subtraction must be done in a wider type.
INSTANTIATE_TEST_SUITE_P(Cases, PointDistanceTest,
                         ::testing::Values(DistanceCase{ UI::Point(0, 0), UI::Point(3, 4), 25.0f },
                                           DistanceCase{ UI::Point(1, 1), UI::Point(1, 1), 0.0f },
                                           DistanceCase{ UI::Point(-2, 5), UI::Point(4, -3), 100.0f },
                                           DistanceCase{ UI::Point(INT_MIN, 0), UI::Point(INT_MAX, 0),
                                                         4294967295.0f * 4294967295.0f }));

} // namespace
