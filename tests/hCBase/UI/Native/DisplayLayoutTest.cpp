/*
 * Checks which display's usable area a rectangle is assigned to, and how a rectangle is fitted
 * into it, on a made-up layout instead of the real screen. A ListedLayout installs its layout as
 * the display lister, and the display functions under test read it from there, so an answer
 * depends on the lister installed last and not on the object asked. Rectangles are left, right,
 * top, bottom with both ends included: Rect(0, 1439, 22, 899) is 1440 wide and 878 high.
 */
#include "UI/DisplayGeometry.h"
#include "UI/Native/DisplayLayout.h"

#include <gtest/gtest.h>

#include <vector>

using UI::Rect;
using UI::Native::DisplayLayout;

namespace {

// A 1440 x 900 main display whose top 22 rows hold a panel, and a 1280 x 1024 display to its right.
DisplayLayout TwoDisplays(int mainIndex = 0)
{
  return DisplayLayout({{Rect(0, 1439, 0, 899), Rect(0, 1439, 22, 899)},
                        {Rect(1440, 2719, 0, 1023), Rect(1440, 2719, 0, 1023)}},
                       mainIndex);
}

// The display functions read the layout through the lister the native layer installs.
class ListedLayout
{
public:
  explicit ListedLayout(const DisplayLayout& layout)
  {
    UI::Native::SetDisplayLister([layout](std::vector<Rect>& displays) { return layout.ListUsableMainFirst(displays); });
  }
  // Puts back an empty lister, not the one that was there before, so an outer ListedLayout has no
  // effect once an inner one has gone.
  ~ListedLayout() { UI::Native::SetDisplayLister(UI::Native::DisplayLister()); }
  Rect GetDisplayRectForRect(const Rect& rect) const { return UI::Native::GetDisplayRectForRect(rect); }
  Rect ConstrainRectToDisplay(const Rect& rect) const { return UI::Native::ConstrainRectToDisplay(rect); }
};

} // namespace

TEST(DisplayLayoutTest, DisplayForRectTakesTheLargestShareAndTheMainOneOnATieOrForNothing)
{
  const ListedLayout layout(TwoDisplays());
  struct Case
  {
    const char* what;
    Rect rect;
    Rect expected;
  };
  // The shares are areas of overlap: columns 1400 to 1599 put 40 on the first display and 160 on
  // the second, while 1340 to 1539 put 100 on each, a tie.
  const std::vector<Case> cases = {
    {"empty rect", Rect(0, -1, 0, -1), Rect(0, 1439, 22, 899)},
    {"inside the first", Rect(100, 299, 100, 199), Rect(0, 1439, 22, 899)},
    {"mostly on the second", Rect(1400, 1599, 100, 199), Rect(1440, 2719, 0, 1023)},
    {"equal shares go to the main display", Rect(1340, 1539, 100, 199), Rect(0, 1439, 22, 899)},
    {"off every display", Rect(5000, 5099, 5000, 5099), Rect(0, 1439, 22, 899)},
    {"below the first, on the second", Rect(1000, 1999, 950, 999), Rect(1440, 2719, 0, 1023)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, layout.GetDisplayRectForRect(c.rect)) << c.what;

  {
    const ListedLayout secondIsMain(TwoDisplays(1));
    EXPECT_EQ(Rect(1440, 2719, 0, 1023), secondIsMain.GetDisplayRectForRect(Rect(0, -1, 0, -1)));
  }
  // Braces, because parentheses around DisplayLayout() would declare a function. With no display
  // listed, the rectangle comes back unchanged.
  const ListedLayout none{DisplayLayout()};
  EXPECT_EQ(Rect(3, 4, 5, 6), none.GetDisplayRectForRect(Rect(3, 4, 5, 6)));
}

TEST(DisplayLayoutTest, ConstrainShrinksThenMovesTheLeastDistance)
{
  const ListedLayout layout(TwoDisplays());
  struct Case
  {
    const char* what;
    Rect rect;
    Rect expected;
  };
  // The size is kept unless it exceeds the display: rows 850 to 949 move up by 50 to end at 899,
  // and columns 2700 to 2799 move left by 80 to end at 2719.
  const std::vector<Case> cases = {
    {"moved right by 50 and down to the panel", Rect(-50, 149, 10, 109), Rect(0, 199, 22, 121)},
    {"already inside", Rect(100, 299, 100, 199), Rect(100, 299, 100, 199)},
    {"larger than the display", Rect(-10, 1999, -10, 1999), Rect(0, 1439, 22, 899)},
    {"hanging off the lower right", Rect(1300, 1399, 850, 949), Rect(1300, 1399, 800, 899)},
    {"on the second display's right edge", Rect(2700, 2799, 10, 59), Rect(2620, 2719, 10, 59)},
    {"empty", Rect(0, -1, 0, -1), Rect(0, -1, 0, -1)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, layout.ConstrainRectToDisplay(c.rect)) << c.what;
  const ListedLayout none{DisplayLayout()};
  EXPECT_EQ(Rect(-50, 149, 10, 109), none.ConstrainRectToDisplay(Rect(-50, 149, 10, 109)));
}
