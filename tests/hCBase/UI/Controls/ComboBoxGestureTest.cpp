#include "UI/Controls/ComboBoxGesture.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

using UI::ComboBoxGesture;
using UI::Point;

// A press at (10, 10) opens the list; the drags over the list decide whether the release chooses. Three
// pixels away counts, however the distance is made up.
TEST(ComboBoxGestureTest, DragFromThePressMakesTheReleaseChoose)
{
  struct Case
  {
    std::vector<Point> drags;
    bool chooses;
  };
  const Case cases[] = {
    { {}, false },
    { { Point(10, 12) }, false },
    { { Point(10, 13) }, true },
    { { Point(12, 12) }, false },
    { { Point(12, 13) }, true },
    { { Point(7, 10) }, true },
    { { Point(10, 40), Point(10, 10) }, true }, // once it chooses, coming back does not undo it
    { { Point(INT_MIN, INT_MAX) }, true },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.drags.size() << " drags, last at "
                                      << (c.drags.empty() ? 0 : c.drags.back().x) << ", "
                                      << (c.drags.empty() ? 0 : c.drags.back().y));
    ComboBoxGesture gesture;
    gesture.Open(Point(10, 10), true);
    EXPECT_TRUE(gesture.IsOpenedByPress());
    EXPECT_EQ(gesture.GetPressPoint(), Point(10, 10));
    for (const Point& drag : c.drags)
      gesture.DragOverList(drag);
    EXPECT_EQ(gesture.ReleaseChooses(), c.chooses);
    gesture.Release();
    EXPECT_FALSE(gesture.IsOpenedByPress());
    EXPECT_FALSE(gesture.ReleaseChooses());
    EXPECT_EQ(gesture.GetPressPoint(), Point(0, 0));
    EXPECT_TRUE(gesture.HasOpenPoint());
  }
}

// The mouse has moved since the opening once it was three pixels from the opening point; a new opening
// starts over, an opening from the keyboard holds no press.
TEST(ComboBoxGestureTest, MovedSinceOpening)
{
  ComboBoxGesture gesture;
  EXPECT_FALSE(gesture.NoteMouse(Point(100, 100)));
  gesture.Open(Point(5, 5), false);
  EXPECT_FALSE(gesture.IsOpenedByPress());
  EXPECT_EQ(gesture.GetPressPoint(), Point(0, 0));
  EXPECT_EQ(gesture.GetOpenPoint().GetValueOr(Point()), Point(5, 5));
  struct Case
  {
    Point mouse;
    bool moved;
  };
  const Case cases[] = { { Point(7, 7), false }, { Point(5, 5), false }, { Point(8, 5), true }, { Point(5, 5), true } };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.mouse.x << ", " << c.mouse.y);
    EXPECT_EQ(gesture.NoteMouse(c.mouse), c.moved);
    EXPECT_EQ(gesture.HasMovedSinceOpen(), c.moved);
  }
  gesture.Open(Point(8, 5), true);
  EXPECT_FALSE(gesture.HasMovedSinceOpen());
  EXPECT_FALSE(gesture.NoteMouse(Point(8, 5)));
}

} // namespace
