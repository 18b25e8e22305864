/*
 * Covers three pieces of platform-facing behaviour: fitting rectangles onto a display, deciding
 * which cursor to show, and marking repainted areas for debugging. The tests feed them through a
 * replaceable display lister, a fake cursor platform that records what is shown, and a drawing
 * context that logs its calls. The display lister and the redraw mode are process-wide settings,
 * so the tests put them back when done.
 */
#include "FrameworkTestSupport.h"

#include "UI/Cursor.h"
#include "UI/DisplayGeometry.h"
#include "UI/Drawing/RedrawDebug.h"

#include <gtest/gtest.h>

using hc::test::FrameworkScene;
using UI::Rect;

namespace {

// Installs a display list for the life of the object.
class ScopedDisplays
{
public:
  // The lambda copies the list, so the lister stays usable after the constructor's parameter is
  // gone. With listable false it fills the list but reports failure.
  explicit ScopedDisplays(std::vector<Rect> displays, bool listable = true)
  {
    UI::Native::SetDisplayLister([displays, listable](std::vector<Rect>& out) {
      out = displays;
      return listable;
    });
  }
  ~ScopedDisplays() { UI::Native::SetDisplayLister(UI::Native::DisplayLister()); }
};

} // namespace

TEST(DisplayGeometryTest, RectanglesAreMovedAndShrunkOntoTheirDisplay)
{
  struct Case
  {
    const char* what;
    Rect rect;
    Rect expected;
  };
  // The usable area of a 1440 x 900 main display below a 22-pixel bar, and a second display to its right.
  ScopedDisplays displays({ Rect(0, 1439, 22, 899), Rect(1440, 2719, 0, 1023) });
  // The first case is 200 by 100: left moves from -50 to 0 and top from 10 to 22, giving 0 to 199
  // and 22 to 121. The fourth is 200 high, so a bottom edge of 1023 puts its top at 824.
  const Case cases[] = {
    { "left of the main display", Rect(-50, 149, 10, 109), Rect(0, 199, 22, 121) },
    { "inside", Rect(100, 199, 100, 199), Rect(100, 199, 100, 199) },
    { "larger than the display", Rect(-10, 2000, -10, 2000), Rect(0, 1439, 22, 899) },
    { "mostly on the second display", Rect(1400, 1699, 900, 1099), Rect(1440, 1739, 824, 1023) },
    { "the empty rectangle counts as inside", Rect(0, -1, 0, -1), Rect(0, -1, 0, -1) },
  };
  for (const Case& c : cases)
    EXPECT_EQ(UI::Native::ConstrainRectToDisplay(c.rect), c.expected) << c.what;
  EXPECT_EQ(UI::Native::GetDisplayRectForRect(Rect(0, -1, 0, -1)), Rect(0, 1439, 22, 899));
}

TEST(DisplayGeometryTest, WithoutDisplaysTheRectangleStays)
{
  EXPECT_EQ(UI::Native::ConstrainRectToDisplay(Rect(-50, 149, 10, 109)), Rect(-50, 149, 10, 109));
  // The listed display would change the rectangle if it were used; the false result makes the list
  // count for nothing.
  ScopedDisplays broken({ Rect(0, 99, 0, 99) }, false);
  EXPECT_EQ(UI::Native::ConstrainRectToDisplay(Rect(-50, 149, 10, 109)), Rect(-50, 149, 10, 109));
}

TEST(CursorTest, EqualityAndTheCurrentCursor)
{
  hc::test::FakeCursorPlatform platform;
  EXPECT_EQ(UI::Cursor(), UI::Cursor(UI::Cursor::kArrow));
  EXPECT_NE(UI::Cursor(UI::Cursor::kTextInsert, 1), UI::Cursor(UI::Cursor::kTextInsert, 2));
  EXPECT_EQ(UI::Cursor("Pen", nullptr), UI::Cursor("Pen", nullptr));
  EXPECT_NE(UI::Cursor("Pen", nullptr), UI::Cursor("Brush", nullptr));
  UI::Cursor(UI::Cursor::kIBeam).Set();
  UI::Cursor(UI::Cursor::kIBeam).Set();
  UI::Cursor::SetArrow();
  UI::Cursor::SetArrow();
  // Four calls, two entries: setting the cursor already shown does nothing.
  ASSERT_EQ(platform.m_shown.size(), 2u);
  EXPECT_EQ(platform.m_shown[0], UI::Cursor(UI::Cursor::kIBeam));
  EXPECT_EQ(platform.m_shown[1], UI::Cursor());
}

TEST(CursorTest, AWindowAppliesItsCursorOnlyWhereItIsTheDeepestWithOne)
{
  FrameworkScene scene(200, 100);
  UI::Window* outer = new UI::Window(scene.GetFrame(), nullptr, "Outer");
  outer->SetRect(0, 0, 100, 100);
  UI::Window* inner = new UI::Window(scene.GetFrame(), outer, "Inner");
  inner->SetRect(10, 10, 20, 20);
  inner->SetCursor(UI::Cursor(UI::Cursor::kPointingHand));

  // The inner window with its own cursor is under the mouse here, so the outer one stores its new
  // cursor without showing it; at (50, 50) no inner window is in the way.
  scene.m_cursors.m_mousePosition = UI::Point(15, 15);
  scene.m_cursors.m_shown.clear();
  outer->SetCursor(UI::Cursor(UI::Cursor::kIBeam));
  EXPECT_TRUE(scene.m_cursors.m_shown.empty());
  EXPECT_EQ(outer->GetCursor(), UI::Cursor(UI::Cursor::kIBeam));

  scene.m_cursors.m_mousePosition = UI::Point(50, 50);
  outer->SetCursor(UI::Cursor(UI::Cursor::kCrosshair));
  ASSERT_EQ(scene.m_cursors.m_shown.size(), 1u);
  EXPECT_EQ(scene.m_cursors.m_shown[0], UI::Cursor(UI::Cursor::kCrosshair));

  outer->ResetCursor();
  EXPECT_FALSE(outer->HasCursor());
  EXPECT_EQ(outer->m_pCursor, nullptr);
  EXPECT_EQ(scene.m_cursors.m_shown.back(), UI::Cursor());
}

TEST(RedrawOverlayTest, ChangingTheModeRepaintsEverythingThenOverlaysRepaintedAreas)
{
  FrameworkScene scene(40, 30);
  UI::Frame* frame = scene.GetFrame();
  hc::test::RecordingDrawContext* dc = scene.GetRecorder();
  frame->Paint(true);
  UI::RedrawDebug::SetMode(3);
  frame->m_dirtyRects = { Rect(0, 4, 0, 4) };
  dc->m_log.clear();
  frame->Paint(true);
  // The change repaints the whole client once, without overlay.
  ASSERT_EQ(dc->m_log.size(), 3u);
  EXPECT_EQ(dc->m_log[2], "Present {0,39,0,29}");

  // The mode is now unchanged, so this paint keeps to the dirty area and logs one more entry, the
  // overlay.
  frame->m_dirtyRects = { Rect(0, 4, 0, 4) };
  dc->m_log.clear();
  frame->Paint(true);
  UI::RedrawDebug::SetMode(0);
  ASSERT_EQ(dc->m_log.size(), 4u);
  const std::string overlay = dc->m_log[2];
  EXPECT_EQ(overlay.rfind("DrawRect {0,4,0,4} style 1 color ff", 0), 0u) << overlay;
  // Skips the eight characters of "color ff" and reads two hex digits as red, which may lie
  // between 50 and 254; the next four digits, green and blue, are zero.
  const unsigned long red = std::stoul(overlay.substr(overlay.find("color ff") + 8, 2), nullptr, 16);
  EXPECT_GE(red, 50u);
  EXPECT_LE(red, 254u);
  EXPECT_EQ(overlay.substr(overlay.find("color ff") + 10, 4), "0000");
}
