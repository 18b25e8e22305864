/*
 * Checks a pair of brackets and its caption, where the caption is a sibling of the set under one
 * parent Box, not its child. The tests build a set on that shared parent with MakeSet, then read
 * back painted pixels, rects, alphas or the parent's children. Without an animation the bracket
 * window stays hidden and the brackets still show up in the painted image. The animation tests
 * follow the window's own rect and alpha, stepping time through Idle.
 */
#include "ControlTest.h"

#include "UI/AnimationHandler.h"
#include "UI/Controls/Box.h"
#include "UI/Controls/BracketSet.h"
#include "UI/Controls/BracketSetWindow.h"
#include "UI/Controls/Text.h"

namespace hc::test {
namespace {

class BracketSetTest : public ControlTest
{
protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    m_pParent = new UI::Box(m_pFrame.get(), nullptr, String("Dialog"), false, 0);
    m_pParent->SetRect(0, 0, kClientWidth, kClientHeight);
  }
  // The returned set belongs to m_pParent, so a test may delete it early but doesn't have to.
  UI::BracketSet* MakeSet(int x, int y, int w, int h)
  {
    UI::BracketSet* set = new UI::BracketSet(m_pFrame.get(), m_pParent, String("Group"), String("Caption"));
    set->SetRect(x, y, w, h);
    return set;
  }
  // The clock moves before the idle pass, so that pass already sees the new time.
  void Idle(uint32_t ms)
  {
    AdvanceClock(ms);
    m_pFrame->OnIdle();
  }

  UI::Box* m_pParent = nullptr;
};

// Bars 6 wide, serifs 14 long starting 6 in from the outer edges, one pixel thick.
TEST_F(BracketSetTest, BracketsWithoutAnimationAndCaptionPlacement)
{
  UI::BracketSet* set = MakeSet(20, 30, 100, 50);
  EXPECT_EQ(set->GetColor(), 0xFF808080u);
  EXPECT_EQ(set->m_layoutMode, 1);
  EXPECT_FALSE(set->GetBracketWindow()->IsVisible());
  UI::Text* caption = set->GetCaption();
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->GetName(), String("BracketSet Group Caption Text"));
  EXPECT_EQ(caption->GetParent(), m_pParent);
  EXPECT_EQ(caption->GetRect().left, 20 + 50 - caption->GetWidth() / 2);
  EXPECT_EQ(caption->GetRect().top, 30 - caption->GetHeight() / 2);

  caption->Hide(); // only the brackets
  boost::shared_ptr<UI::DIBits> image = Paint(0xFF000000u);
  const uint32_t grey = 0xFF808080u;
  // The left bar covers x 20..25 and its serifs 26..39; the bottom row is 30 + 50 - 1 = 79.
  EXPECT_EQ(PixelAt(*image, 20, 50), grey);
  EXPECT_EQ(PixelAt(*image, 25, 50), grey);
  EXPECT_EQ(PixelAt(*image, 26, 50), 0xFF000000u);
  EXPECT_EQ(PixelAt(*image, 26, 30), grey);  // top left serif
  EXPECT_EQ(PixelAt(*image, 39, 79), grey);  // bottom left serif
  EXPECT_EQ(PixelAt(*image, 40, 30), 0xFF000000u);
  EXPECT_EQ(PixelAt(*image, 26, 31), 0xFF000000u);
  EXPECT_EQ(PixelAt(*image, 119, 50), grey); // right bar 114..119
  EXPECT_EQ(PixelAt(*image, 114, 50), grey);
  EXPECT_EQ(PixelAt(*image, 113, 50), 0xFF000000u);
  EXPECT_EQ(PixelAt(*image, 100, 79), grey); // bottom right serif 100..113
  EXPECT_EQ(PixelAt(*image, 99, 79), 0xFF000000u);

  // Moving the set moves the caption.
  set->SetRect(40, 40, 100, 50);
  EXPECT_EQ(caption->GetRect().left, 40 + 50 - caption->GetWidth() / 2);
  set->SetCaptionText(String("A longer caption"));
  EXPECT_EQ(set->GetCaptionText(), String("A longer caption"));
  // The new text changes the caption's width, so this holds only if the caption is centred again.
  EXPECT_EQ(caption->GetRect().left, 40 + 50 - caption->GetWidth() / 2);
}

TEST_F(BracketSetTest, NarrowSetAndAlpha)
{
  UI::BracketSet* set = MakeSet(10, 10, 30, 20);
  set->GetCaption()->Hide();
  // With x from 10 to 39, the left serif covers 16..29 and the right one 20..33, so they overlap
  // instead of leaving a gap.
  boost::shared_ptr<UI::DIBits> image = Paint(0xFF000000u);
  // The serifs cross: the whole top row between the bars is grey.
  for (int x = 10; x <= 39; ++x)
    EXPECT_EQ(PixelAt(*image, x, 10), 0xFF808080u) << x;

  set->SetAlpha(128);
  image = Paint(0xFF000000u);
  EXPECT_EQ(PixelAt(*image, 12, 20), 0xFF404040u); // (128 x 128 + 128) >> 8
  set->SetAlpha(0);
  set->GetCaption()->Show();
  image = Paint(0xFF000000u);
  EXPECT_EQ(PixelAt(*image, 12, 20), 0xFF000000u);
  EXPECT_EQ(set->GetCaption()->GetAlpha(), 255); // the caption keeps its own alpha
}

TEST_F(BracketSetTest, AnimationsStartAtTheCentreAndEndOnTheSet)
{
  UI::BracketSet* set = MakeSet(20, 20, 100, 50);
  UI::BracketSetWindow* window = set->GetBracketWindow();
  set->AnimateBracketIn(checked_value<unsigned int>(), 100, checked_value<unsigned int>());
  // No time passes here; the pass just applies the animation's starting state.
  Idle(0);
  // Rects are left, right, top, bottom with inclusive ends, relative to the set: one column at 100
  // / 2 = 50, already at full height.
  EXPECT_EQ(window->GetRect(), UI::Rect(50, 50, 0, 49));
  EXPECT_EQ(window->GetAlpha(), 0);
  Idle(100);
  EXPECT_EQ(window->GetRect(), UI::Rect(0, 99, 0, 49));
  EXPECT_EQ(window->GetAlpha(), 255);
  set->AnimateBracketOut(checked_value<unsigned int>(), 100, checked_value<unsigned int>());
  Idle(100);
  EXPECT_EQ(window->GetRect(), UI::Rect(50, 50, 0, 49));
  EXPECT_EQ(window->GetAlpha(), 0);

  set->FadeCaptionOut(checked_value<unsigned int>(), 50, checked_value<unsigned int>());
  Idle(50);
  EXPECT_EQ(set->GetCaption()->GetAlpha(), 0);
  set->FadeCaptionIn(checked_value<unsigned int>(), 50, checked_value<unsigned int>());
  Idle(50);
  EXPECT_EQ(set->GetCaption()->GetAlpha(), 255);
}

TEST_F(BracketSetTest, CaptionGoesWithTheSetAloneAndWithTheParent)
{
  UI::BracketSet* set = MakeSet(20, 20, 100, 50);
  // Deleting the set must take the caption along, though the caption hangs on the parent.
  delete set;
  EXPECT_EQ(m_pParent->FindChild(String("BracketSet Group Caption Text")), nullptr);
  EXPECT_EQ(m_pParent->GetChildCount(), 0u);
  MakeSet(20, 20, 100, 50);
  // Here the parent destroys both siblings, so neither may delete the other a second time.
  delete m_pParent; // both go, once each (ASan watches)
  m_pParent = nullptr;
}

} // namespace
} // namespace hc::test
