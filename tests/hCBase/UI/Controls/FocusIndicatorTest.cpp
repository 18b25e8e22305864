/*
 * Drives a focus indicator in the fixture's frame and checks where it stands after each move.
 * MoveTo either sets the rectangle at once or starts a slide, and a slide advances when Step moves
 * the test clock on and then ticks the frame's animator. The tests read the rectangle, the style
 * and the animator's list between steps, so the order of moves and steps decides each expected
 * value.
 */
#include "ControlTest.h"

#include "UI/AnimationHandler.h"
#include "UI/Controls/DefaultControlCreators.h"
#include "UI/Controls/FocusIndicator.h"
#include "UI/Controls/PushButton.h"
#include "UI/Controls/SimplePushButton.h"
#include "UI/WidgetCreatorTable.h"

namespace {

class FocusIndicatorTest : public hc::test::ControlTest
{
protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    m_pIndicator = new UI::FocusIndicator(m_pFrame.get(), nullptr);
  }

  // The clock moves before the tick, so that the tick sees the new time and brings running slides
  // up to it.
  void Step(uint32_t milliseconds)
  {
    AdvanceClock(milliseconds);
    m_pFrame->GetAnimator()->Tick();
  }

  UI::FocusIndicator* m_pIndicator = nullptr;
};

// The arguments are left, right, top and bottom, both ends included: x runs from 10 to 29 and y
// from 10 to 19, so the pixel (15, 15) sampled below lies inside.
const UI::Rect kFirst(10, 29, 10, 19);
const UI::Rect kSecond(110, 149, 50, 69);

TEST_F(FocusIndicatorTest, NameModeAndNothingDrawn)
{
  EXPECT_EQ(m_pIndicator->GetName(), String("FocusIndicator"));
  EXPECT_EQ(m_pIndicator->m_layoutMode, 4);
  m_pIndicator->MoveTo(kFirst, 0, true);
  auto painted = Paint(0xFF123456u);
  EXPECT_EQ(PixelAt(*painted, 15, 15), 0xFF123456u);
  UI::Rect adjusted = kFirst;
  m_pIndicator->AdjustFocusRect(adjusted);
  EXPECT_EQ(adjusted, kFirst);
}

TEST_F(FocusIndicatorTest, SameStyleSlidesOtherStyleJumps)
{
  m_pIndicator->MoveTo(kFirst, 0, true);
  EXPECT_EQ(m_pIndicator->m_rect, kFirst);
  EXPECT_FALSE(m_pIndicator->IsAnimating());

  m_pIndicator->MoveTo(kSecond, 0, false);
  EXPECT_TRUE(m_pIndicator->IsAnimating());
  Step(62);
  EXPECT_GT(m_pIndicator->m_rect.left, kFirst.left);
  EXPECT_LT(m_pIndicator->m_rect.left, kSecond.left);
  // 62 ms left the indicator between the two rectangles; 132 ms in total must complete the slide.
  Step(70);
  EXPECT_EQ(m_pIndicator->m_rect, kSecond);
  EXPECT_FALSE(m_pIndicator->IsAnimating());

  // The style changes from 0 to 3, so this move jumps although its last argument is false.
  m_pIndicator->MoveTo(kFirst, 3, false);
  EXPECT_EQ(m_pIndicator->m_rect, kFirst);
  EXPECT_EQ(m_pIndicator->m_style, 3);
  EXPECT_FALSE(m_pIndicator->IsAnimating());
}

TEST_F(FocusIndicatorTest, AMoveMidSlideStartsFromWhereTheSlideStands)
{
  m_pIndicator->MoveTo(kFirst, 0, true);
  m_pIndicator->MoveTo(kSecond, 0, false);
  Step(62);
  const UI::Rect reached = m_pIndicator->m_rect;
  m_pIndicator->MoveTo(kFirst, 0, false);
  EXPECT_EQ(m_pIndicator->m_rect, reached);
  EXPECT_TRUE(m_pIndicator->IsAnimating());
  // The new slide replaces the running one; two would pull the same rectangle in opposite
  // directions.
  EXPECT_EQ(m_pFrame->GetAnimator()->GetAnimations().size(), 1u);
  Step(10);
  EXPECT_LT(m_pIndicator->m_rect.left, reached.left);
  Step(200);
  EXPECT_EQ(m_pIndicator->m_rect, kFirst);
}

TEST_F(FocusIndicatorTest, CancelLeavesItWhereItStands)
{
  m_pIndicator->MoveTo(kFirst, 0, true);
  m_pIndicator->MoveTo(kSecond, 0, false);
  Step(62);
  const UI::Rect reached = m_pIndicator->m_rect;
  m_pIndicator->CancelAnimation();
  EXPECT_FALSE(m_pIndicator->IsAnimating());
  Step(200);
  EXPECT_EQ(m_pIndicator->m_rect, reached);
}

TEST_F(FocusIndicatorTest, TheAnimatorsIndicatorSwitchMakesEveryMoveJump)
{
  m_pFrame->GetAnimator()->m_bEnabled = false;
  m_pIndicator->MoveTo(kFirst, 0, true);
  m_pIndicator->MoveTo(kSecond, 0, false);
  // The general switch does not matter: the slide is forced.
  EXPECT_TRUE(m_pIndicator->IsAnimating());
  // Finishes the forced slide, so the next move starts from rest at kSecond.
  Step(200);
  m_pFrame->GetAnimator()->m_bAnimateFocusIndicator = false;
  m_pIndicator->MoveTo(kFirst, 0, false);
  EXPECT_EQ(m_pIndicator->m_rect, kFirst);
  EXPECT_FALSE(m_pIndicator->IsAnimating());
}

TEST_F(FocusIndicatorTest, DeletedMidSlide)
{
  m_pIndicator->MoveTo(kFirst, 0, true);
  m_pIndicator->MoveTo(kSecond, 0, false);
  Step(30);
  delete m_pIndicator;
  m_pIndicator = nullptr;
  // These ticks run after the deletion, so the animator must no longer hold the slide of the
  // deleted indicator.
  Step(30);
  Step(200);
  EXPECT_TRUE(m_pFrame->GetAnimator()->GetAnimations().empty());
}

TEST_F(FocusIndicatorTest, DefaultCreatorsMakeTheseClasses)
{
  UI::InstallDefaultControlCreators();
  UI::FocusIndicator* made = UI::GetDefaultWidgetCreators().CreateFocusIndicator(m_pFrame.get(), nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetName(), String("FocusIndicator"));
  UI::PushButton* button =
    UI::GetDefaultWidgetCreators().CreatePushButton(m_pFrame.get(), nullptr, String("B"), String("Go"), String(""));
  ASSERT_NE(dynamic_cast<UI::SimplePushButton*>(button), nullptr);
  EXPECT_STREQ(button->GetCaptionText().c_str(), "Go");
}

} // namespace
