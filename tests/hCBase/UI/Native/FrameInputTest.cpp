/*
 * Checks the conversions from raw button, wheel and key input to the codes, flags and deltas a
 * frame receives, without opening a window. Tables pair inputs with the expected result. Two
 * pieces of state run through the calls: a ClickCounter carries its series from press to press,
 * and the converted flag carries what Press decided over to Release. The row order of the click
 * table and the order of the Press and Release calls therefore matter.
 */
#include "UI/Native/ClickCounter.h"
#include "UI/Native/FrameInput.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <vector>

namespace FI = UI::Native::FrameInput;
using UI::Native::ClickCounter;

TEST(FrameInputTest, ClickSeriesHaveNoCeilingAndBreakOnTimeDistanceAndButton)
{
  // The distance limit is inclusive: 5 px still joins a series, while 6 px or 401 ms starts a new
  // one at 1.
  ClickCounter counter(400, 5);
  struct Case
  {
    unsigned button;
    uint32_t time;
    int x, y;
    int expected;
  };
  const std::vector<Case> cases = {
    {1, 1000, 10, 10, 1},  // first press
    {1, 1200, 12, 13, 2},  // within time and distance
    {1, 1500, 10, 10, 3},  // triple: no ceiling
    {3, 1550, 10, 10, 1},  // another button starts its own series
    {1, 1600, 10, 10, 4},  // the left series goes on
    {1, 2001, 10, 10, 1},  // 401 ms later
    {1, 2100, 16, 10, 1},  // 6 px away
    {1, 2200, 16, 15, 2},  // 5 px away in both directions is still near
    {1, 0xFFFFFF00u, 0, 0, 1},
    {1, 0x00000010u, 0, 0, 2},  // the server clock wrapped: 272 ms
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, counter.Press(c.button, c.time, c.x, c.y)) << "press at " << c.time;
  counter.Reset();
  // This comes 16 ms after the last press and at the same place, so it would count 3 had Reset
  // kept the series.
  EXPECT_EQ(1, counter.Press(1, 0x20, 0, 0));
}

TEST(FrameInputTest, PressesAndReleasesGiveTheFrameCodesAndFlags)
{
  struct Case
  {
    const char* what;
    unsigned button;
    // An even count gives the double-click code and an odd one the plain press, so a fourth click
    // is a double again.
    int clicks;
    unsigned state;
    int code;
    // 0x04 is the right button, 0x08 Super, 0x10 Shift and 0x20 Control; a Super click is 0x04 +
    // 0x08 = 0x0C.
    unsigned flags;
  };
  const std::vector<Case> presses = {
    {"left", 1, 1, 0, 0, 0x00},
    {"left double", 1, 2, 0, 2, 0x00},
    {"left triple", 1, 3, 0, 0, 0x00},
    {"left fourth", 1, 4, 0, 2, 0x00},
    {"right", 3, 1, 0, 3, 0x04},
    {"right double", 3, 2, 0, 5, 0x04},
    {"shift ctrl left", 1, 1, GDK_SHIFT_MASK | GDK_CONTROL_MASK, 0, 0x30},
    {"alt is not reported", 1, 1, GDK_MOD1_MASK, 0, 0x00},
    {"super left is the control-click", 1, 1, GDK_SUPER_MASK, 3, 0x0C},
    {"super left double", 1, 2, GDK_SUPER_MASK | GDK_SHIFT_MASK, 5, 0x1C},
    {"middle is not handled", 2, 1, 0, -1, 0},
  };
  for (const Case& c : presses)
  {
    bool converted = false;
    const FI::MouseEvent event = FI::Press(c.button, c.clicks, c.state, converted);
    EXPECT_EQ(c.code, event.code) << c.what;
    if (event.code >= 0)
    {
      EXPECT_EQ(c.flags, event.flags) << c.what;
    }
  }

  // A converted click releases as the right button even after Super was let go.
  bool converted = false;
  FI::Press(1, 1, GDK_SUPER_MASK, converted);
  EXPECT_TRUE(converted);
  FI::MouseEvent up = FI::Release(1, GDK_BUTTON1_MASK, converted);
  EXPECT_EQ(4, up.code);
  EXPECT_EQ(0x04u, up.flags);
  EXPECT_FALSE(converted);
  // The first Release cleared the flag, so the same call now yields the plain left release.
  up = FI::Release(1, GDK_BUTTON1_MASK, converted);
  EXPECT_EQ(1, up.code);
  up = FI::Release(3, GDK_SHIFT_MASK, converted);
  EXPECT_EQ(4, up.code);
  EXPECT_EQ(0x14u, up.flags);

  EXPECT_EQ(0x04u, FI::MouseFlags(GDK_BUTTON3_MASK));
  EXPECT_EQ(0x00u, FI::MouseFlags(GDK_BUTTON1_MASK));
  EXPECT_EQ(0x38u, FI::ModifierFlags(GDK_SUPER_MASK | GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK));
}

TEST(FrameInputTest, WheelDeltasInNotchesOf120RoundHalfAwayFromZero)
{
  using D = FI::ScrollDirection;
  struct Case
  {
    D direction;
    // Smooth deltas are multiplied by -120: dy 0.0125 gives -1.5, then -2, while 0.004 gives
    // -0.48, then 0.
    double dx, dy;
    int expected;
  };
  const std::vector<Case> cases = {
    {D::Up, 0, 0, 120},         {D::Left, 0, 0, 120},          {D::Down, 0, 0, -120},
    {D::Right, 0, 0, -120},     {D::Smooth, 0, 1.0, -120},     {D::Smooth, 0, -1.0, 120},
    {D::Smooth, 0, 0.0125, -2}, // -1.5 rounds away from zero
    {D::Smooth, 0, -0.0125, 2}, {D::Smooth, 0, 0.004, 0},      {D::Smooth, 0.5, 0, -60},
    {D::Smooth, -0.25, 0, 30},  {D::Smooth, 3.0, 0.1, -12},    // dy decides when it is not 0
    {D::Smooth, 0, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, FI::WheelDelta(c.direction, c.dx, c.dy)) << c.dx << "," << c.dy;
}

TEST(FrameInputTest, KeyCharacterIsTheLowByteSignExtended)
{
  EXPECT_EQ(0x41, FI::KeyCharacter(0x41));
  // 0xBA is 186, and 186 - 256 = -70.
  EXPECT_EQ(-70, FI::KeyCharacter(0xBA));
  EXPECT_EQ(0, FI::KeyCharacter(4096));
  EXPECT_EQ(0, FI::KeyCharacter(0));
}
