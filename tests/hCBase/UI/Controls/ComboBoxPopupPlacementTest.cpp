#include "UI/Controls/ComboBoxPopupPlacement.h"
#include "UI/DisplayGeometry.h"

#include <gtest/gtest.h>

namespace {

using UI::Point;
using UI::Rect;
using UI::Size;

// Two displays side by side, the second one shorter. A list that reaches below its display opens above
// its box, 2 pixels above the box's top; then it is moved, and squeezed, onto the display.
TEST(ComboBoxPopupPlacementTest, Table)
{
  UI::Native::SetDisplayLister([](std::vector<Rect>& displays) {
    displays.push_back(Rect(0, 1279, 0, 1023));
    displays.push_back(Rect(1280, 2559, 0, 767));
    return true;
  });
  struct Case
  {
    const char* what;
    Point topLeft;
    Size size;
    bool fit;
    Rect expected;
  };
  const int box = 20;
  const Case cases[] = {
    { "fits below", Point(100, 100), Size(200, 60), true, Rect(100, 299, 100, 159) },
    { "flips above", Point(50, 999), Size(100, 60), true, Rect(50, 149, 919, 978) },
    { "left alone", Point(50, 999), Size(100, 60), false, Rect(50, 149, 999, 1058) },
    { "squeezed onto the display it meets most", Point(100, 100), Size(5000, 60), true, Rect(1280, 2559, 100, 159) },
    { "moved left", Point(1200, 100), Size(100, 60), true, Rect(1180, 1279, 100, 159) },
    { "moved right", Point(1250, 100), Size(100, 60), true, Rect(1280, 1379, 100, 159) },
    { "second display", Point(1300, 740), Size(100, 60), true, Rect(1300, 1399, 660, 719) },
    { "above and down", Point(0, 900), Size(100, 1000), true, Rect(0, 99, 0, 999) },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const Rect rect = UI::PlaceComboBoxPopup(c.topLeft, c.size, box, c.fit);
    EXPECT_EQ(rect.left, c.expected.left);
    EXPECT_EQ(rect.right, c.expected.right);
    EXPECT_EQ(rect.top, c.expected.top);
    EXPECT_EQ(rect.bottom, c.expected.bottom);
  }
  UI::Native::SetDisplayLister(UI::Native::DisplayLister());
}

} // namespace
