/*
 * Takes a small dialog through showing, hiding, focus, key and mouse handling on a 600 by 400
 * scene whose clock moves when a test moves it. Show and Hide set the state at once and start any
 * animations; Run then ticks the clock and the canvas until they have played out, so a check made
 * before Run sees the in-between state. The frame, its animator, its focused window and its active
 * dialog are shared by the dialogs of one test, and gtest builds a fresh fixture for the next. The
 * style number picks the box layout and, for style 4, a show and hide without animation.
 */
#include "FrameworkTestSupport.h"

#include "UI/AnimationHandler.h"
#include "UI/Controls/Box.h"
#include "UI/Controls/Line.h"
#include "UI/Controls/PushButton.h"
#include "UI/Controls/Text.h"
#include "UI/DialogBase.h"
#include "UI/Keyboard.h"

#include <gtest/gtest.h>

using hc::test::FrameworkScene;
using UI::Rect;
using UI::Window;

namespace {

// Rect takes left, right, top, bottom with inclusive edges, hence the - 1: Xywh(1, 7, 298, 93) is
// Rect(1, 298, 7, 99). A width or height of 0 would put right or bottom one below left or top, the
// empty form the tables write as Rect(0, -1, 0, -1).
Rect Xywh(int x, int y, int w, int h)
{
  return Rect(x, x + w - 1, y, y + h - 1);
}

class TestDialog : public UI::Dialog::Base
{
public:
  // Without the button m_pButton stays null and the tab order stays empty, which gives a dialog
  // that has no control to fade in.
  TestDialog(UI::Frame* frame, int style, bool withButton = true)
    : UI::Dialog::Base(frame, nullptr, "Test", "Caption", style, false, false)
  {
    if (withButton)
    {
      m_pButton = new UI::PushButton(frame, this, "OK");
      m_pButton->SetRect(20, 40, 60, 20);
    }
  }

  // The first entry is the window that receives the focus once the dialog is shown.
  void GetTabOrder(std::vector<Window*>& order) override
  {
    if (m_pButton)
      order.push_back(m_pButton);
  }
  void OnHidden() override { ++m_hiddenCount; }

  UI::PushButton* m_pButton = nullptr;
  int m_hiddenCount = 0;
};

// A window that wants every key.
class GreedyWindow : public Window
{
public:
  using Window::Window;
  // Claiming the key is what makes the dialog leave Escape alone while this window has the focus.
  bool WantsKey(unsigned int, unsigned int, bool) override { return true; }
};

class DialogTest : public ::testing::Test
{
protected:
  DialogTest()
    : m_scene(600, 400)
  {
  }

  UI::Frame* Frame() const { return m_scene.GetFrame(); }
  // Ticks in whole steps of 33 ms, so the time is rounded up: Run(66) is two ticks, Run(600) is 19
  // ticks or 627 ms. The clock moves before OnIdle so that the first idle already sees time gone
  // by.
  void Run(uint32_t ms)
  {
    for (uint32_t t = 0; t < ms; t += 33)
    {
      m_scene.m_clock.Advance(33);
      m_scene.m_pCanvas->OnIdle();
    }
  }

  FrameworkScene m_scene;
};

} // namespace

TEST_F(DialogTest, ConstructionLaysOutTheBoxesByStyle)
{
  struct Case
  {
    int style;
    Rect top;
    Rect interior;
    bool captionShown;
  };
  // The border takes one pixel on each side, which leaves 298 of 300 columns. Style 0 puts the
  // 6-pixel top box on rows 1 to 6 with the interior from row 7 to 99; style 1 puts the interior
  // on rows 1 to 92 and the box beneath it on 93 to 98. Styles 2 to 4 have an empty top box and an
  // interior on rows 1 to 98.
  const Case cases[] = {
    { 0, Xywh(1, 1, 298, 6), Xywh(1, 7, 298, 93), true },
    { 1, Xywh(1, 93, 298, 6), Xywh(1, 1, 298, 92), false },
    { 2, Rect(0, -1, 0, -1), Xywh(1, 1, 298, 98), false },
    { 3, Rect(0, -1, 0, -1), Xywh(1, 1, 298, 98), true },
    { 4, Rect(0, -1, 0, -1), Xywh(1, 1, 298, 98), true },
  };
  for (const Case& c : cases)
  {
    TestDialog* dialog = new TestDialog(Frame(), c.style);
    EXPECT_EQ(dialog->GetName(), "Dialog Test");
    EXPECT_FALSE(dialog->m_bVisible);
    EXPECT_EQ(dialog->m_rect, Xywh(50, 50, 300, 100));
    EXPECT_EQ(dialog->m_pBorderBox->m_rect, Xywh(0, 0, 300, 100)) << c.style;
    EXPECT_EQ(dialog->m_pTopBox->m_rect, c.top) << c.style;
    EXPECT_EQ(dialog->m_pInteriorBox->m_rect, c.interior) << c.style;
    EXPECT_EQ(dialog->m_pCaptionText->m_bVisible, c.captionShown) << c.style;
    EXPECT_EQ(dialog->m_pCaptionText->m_rect.left, 13);
    EXPECT_EQ(dialog->m_pCaptionText->m_rect.top, 18);
    // The line sits one pixel under the caption, whatever height its font gives it.
    EXPECT_EQ(dialog->m_pCaptionLine->m_rect, Xywh(13, dialog->m_pCaptionText->m_rect.bottom + 1, 300 - 26, 1));
    EXPECT_EQ(dialog->m_pBorderBox->m_layoutMode, 4);
    delete dialog;
  }
}

TEST_F(DialogTest, PaletteDefaultsAndOverrides)
{
  TestDialog* dialog = new TestDialog(Frame(), 0);
  EXPECT_EQ(dialog->m_pInteriorBox->m_uColor, 0xFF505050u);
  EXPECT_EQ(dialog->m_pInteriorBox->m_uAlpha, 0xE1);
  EXPECT_EQ(dialog->m_pBorderBox->m_uColor, 0xFF919191u);
  EXPECT_EQ(dialog->m_pBorderBox->m_uAlpha, 0xFF);
  EXPECT_EQ(dialog->m_pCaptionText->m_uColor, 0xFF919191u);
  // A palette colour is split when it is applied: 0x80102030 gives the box the opaque colour
  // 0xFF102030 and puts the top byte, 0x80, into its separate alpha.
  m_scene.m_pCanvas->SetPaletteColor("DialogBackgroundColor", 0x80102030u);
  dialog->RefreshPalette(true);
  EXPECT_EQ(dialog->m_pInteriorBox->m_uColor, 0xFF102030u);
  EXPECT_EQ(dialog->m_pInteriorBox->m_uAlpha, 0x80);
}

TEST_F(DialogTest, ShowAnimatesInThenFocusesTheFirstTabEntry)
{
  TestDialog* dialog = new TestDialog(Frame(), 0);
  int shown = 0;
  // The signal fires from Show itself and not at the end of the animation, so the count is 1
  // before any tick.
  dialog->m_shown.Connect([&]() { ++shown; });
  dialog->Show();
  EXPECT_EQ(dialog->GetState(), UI::Dialog::Base::kShowing);
  EXPECT_EQ(Frame()->GetActiveDialog(), dialog);
  EXPECT_EQ(shown, 1);
  // The boxes start one dialog height lower, the caption empty and transparent, the button transparent.
  EXPECT_EQ(dialog->m_pBorderBox->m_rect, Xywh(0, 100, 300, 100));
  EXPECT_EQ(dialog->m_pCaptionText->GetText(), "");
  EXPECT_EQ(dialog->m_pButton->m_uAlpha, 0);
  // Input is blocked while it animates.
  EXPECT_FALSE(Frame()->OnKeyEvent(UI::kKeyEventPress, UI::Keyboard::kKeyEscape, 0, 0, false));

  Run(600);
  EXPECT_EQ(dialog->GetState(), UI::Dialog::Base::kShown);
  EXPECT_EQ(dialog->m_pBorderBox->m_rect, Xywh(0, 0, 300, 100));
  EXPECT_EQ(dialog->m_pCaptionText->GetText(), "Caption");
  EXPECT_EQ(dialog->m_pButton->m_uAlpha, 255);
  EXPECT_EQ(Frame()->GetFocusedWindow(), dialog->m_pButton);

  // Showing a dialog that is already shown changes nothing and does not fire the signal a second
  // time.
  dialog->Show();
  EXPECT_EQ(dialog->GetState(), UI::Dialog::Base::kShown);
  EXPECT_EQ(shown, 1);
}

TEST_F(DialogTest, HideAnimatesOutAndClearsTheActiveDialog)
{
  TestDialog* dialog = new TestDialog(Frame(), 0);
  dialog->Show();
  Run(600);
  int closed = 0;
  Frame()->m_dialogClosed.Connect([&]() { ++closed; });
  dialog->Hide(true);
  EXPECT_EQ(dialog->GetState(), UI::Dialog::Base::kHiding);
  // The focus goes as soon as hiding starts, while the active dialog is checked after the
  // animation has ended.
  EXPECT_EQ(Frame()->GetFocusedWindow(), nullptr);
  Run(600);
  EXPECT_EQ(dialog->GetState(), UI::Dialog::Base::kHidden);
  EXPECT_FALSE(dialog->m_bVisible);
  EXPECT_EQ(dialog->m_hiddenCount, 1);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(Frame()->GetActiveDialog(), nullptr);
  // The layout the animations changed is restored.
  EXPECT_EQ(dialog->m_pBorderBox->m_rect, Xywh(0, 0, 300, 100));
}

TEST_F(DialogTest, HideDuringTheShowHidesAtOnceAndShowDuringTheHideRestarts)
{
  TestDialog* dialog = new TestDialog(Frame(), 0);
  dialog->Show();
  // Two ticks leave the show half done. Hide then skips its own animation, goes straight to hidden
  // and must take the unfinished show animations out of the animator.
  Run(66);
  dialog->Hide(true);
  EXPECT_EQ(dialog->GetState(), UI::Dialog::Base::kHidden);
  EXPECT_TRUE(Frame()->GetAnimator()->GetAnimations().empty());

  dialog->Show();
  Run(600);
  dialog->Hide(true);
  Run(66);
  // The other way round does not jump: a show that interrupts a hide starts animating again and
  // needs its full time to reach shown.
  dialog->Show();
  EXPECT_EQ(dialog->GetState(), UI::Dialog::Base::kShowing);
  Run(600);
  EXPECT_EQ(dialog->GetState(), UI::Dialog::Base::kShown);
}

TEST_F(DialogTest, WithoutAnimationsShowAndHideTakeOneStep)
{
  TestDialog* dialog = new TestDialog(Frame(), 0);
  dialog->SetAnimated(false);
  dialog->Show();
  EXPECT_EQ(dialog->GetState(), UI::Dialog::Base::kShown);
  EXPECT_EQ(Frame()->GetFocusedWindow(), dialog->m_pButton);
  dialog->Hide(true);
  EXPECT_EQ(dialog->GetState(), UI::Dialog::Base::kHidden);

  // Style 4 takes the single step by itself, with animation left at its default.
  TestDialog* plain = new TestDialog(Frame(), 4);
  plain->Show();
  EXPECT_EQ(plain->GetState(), UI::Dialog::Base::kShown);
  plain->Hide(true);
  EXPECT_EQ(plain->GetState(), UI::Dialog::Base::kHidden);
}

TEST_F(DialogTest, EscapeCancelsUnlessTheFocusedWindowWantsIt)
{
  TestDialog* dialog = new TestDialog(Frame(), 4);
  dialog->Show();
  // Show may have given the button the focus; clearing it leaves the decision about the key to the
  // dialog alone.
  Frame()->SetFocusedWindow(nullptr);
  EXPECT_FALSE(dialog->OnDialogKeyPress('A', 0, false));
  GreedyWindow* greedy = new GreedyWindow(Frame(), dialog, "Greedy");
  greedy->SetFocus();
  EXPECT_FALSE(dialog->OnDialogKeyPress(UI::Keyboard::kKeyEscape, 0, false));
  EXPECT_EQ(dialog->GetState(), UI::Dialog::Base::kShown);
  Frame()->SetFocusedWindow(nullptr);
  // This time the key goes in through the frame, which must pass it on to the active dialog.
  EXPECT_TRUE(Frame()->OnKeyEvent(UI::kKeyEventPress, UI::Keyboard::kKeyEscape, 0, 0, false));
  EXPECT_EQ(dialog->GetState(), UI::Dialog::Base::kHidden);
}

TEST_F(DialogTest, ZoomStyleStartsAtTheMouseOrTheCentre)
{
  TestDialog* dialog = new TestDialog(Frame(), 3);
  // The dialog covers (50, 50) to (349, 149), so (500, 10) is outside and the zoom starts at the
  // centre, (150, 50) in the dialog's own coordinates. The border box begins there as an empty
  // rect, right and bottom one below left and top.
  m_scene.m_platform->m_mousePosition = UI::Point(500, 10);
  dialog->Show();
  EXPECT_EQ(dialog->m_zoomOrigin.GetValue(), UI::Point(150, 50));
  EXPECT_EQ(dialog->m_pBorderBox->m_rect, Rect(150, 149, 50, 49));
  dialog->Hide(false);

  // Inside the dialog the mouse itself is the origin: (60, 70) less the corner (50, 50) gives (10,
  // 20). The Hide before it is needed because Show picks the origin when it starts.
  m_scene.m_platform->m_mousePosition = UI::Point(60, 70);
  dialog->Show();
  EXPECT_EQ(dialog->m_zoomOrigin.GetValue(), UI::Point(10, 20));
}

TEST_F(DialogTest, ADialogWithoutFadingControlsStillCompletesItsShow)
{
  // No button means no fade whose end could complete the show, so the state must reach shown
  // without one.
  TestDialog* dialog = new TestDialog(Frame(), 1, false);
  dialog->Show();
  EXPECT_EQ(dialog->GetState(), UI::Dialog::Base::kShowing);
  Run(600);
  EXPECT_EQ(dialog->GetState(), UI::Dialog::Base::kShown);
  // The frame takes keys again.
  EXPECT_TRUE(Frame()->OnKeyEvent(UI::kKeyEventPress, UI::Keyboard::kKeyEscape, 0, 0, false));
}

TEST_F(DialogTest, CancellingOneDialogLeavesAnotherAnimating)
{
  TestDialog* first = new TestDialog(Frame(), 0);
  TestDialog* second = new TestDialog(Frame(), 0);
  first->Show();
  Run(600);
  first->Hide(true);
  // Switching animation off brings the second dialog to shown in one step; switching it back on
  // lets its hide animate. Both hides are then under way at the same clock time.
  second->SetAnimated(false);
  second->Show();
  second->SetAnimated(true);
  second->Hide(true);
  ASSERT_EQ(first->GetState(), UI::Dialog::Base::kHiding);
  ASSERT_EQ(second->GetState(), UI::Dialog::Base::kHiding);
  // Showing the first again cancels its own hide, and only its own.
  first->Show();
  Run(600);
  EXPECT_EQ(first->GetState(), UI::Dialog::Base::kShown);
  EXPECT_EQ(second->GetState(), UI::Dialog::Base::kHidden);
  EXPECT_FALSE(second->m_bVisible);
}

TEST_F(DialogTest, ADialogDestroyedWhileActiveIsNoLongerActive)
{
  TestDialog* dialog = new TestDialog(Frame(), 0);
  dialog->Show();
  delete dialog;
  EXPECT_EQ(Frame()->m_pActiveDialog, nullptr);
  EXPECT_TRUE(Frame()->GetAnimator()->GetAnimations().empty());
  // Ticks on after the delete, so that an animation still pointing at one of the destroyed boxes
  // would be run here.
  Run(300);
}

TEST_F(DialogTest, AModalDialogTakesAllMouseInput)
{
  class Clickable : public Window
  {
  public:
    using Window::Window;
    bool OnLeftDown(const UI::Point&, unsigned int) override { return ++m_clicks, true; }
    int m_clicks = 0;
  };
  // Covers the whole frame behind the dialog. The click at (500, 300) is over this window but
  // outside the dialog and must reach neither; the one at (60, 60) is inside the dialog, which
  // reports it as handled.
  Clickable* behind = new Clickable(Frame(), nullptr, "Behind");
  behind->SetRect(0, 0, 600, 400);
  TestDialog* dialog = new TestDialog(Frame(), 4);
  dialog->m_bModal = true;
  dialog->Show();
  EXPECT_FALSE(Frame()->OnMouseEvent(UI::kMouseLeftDown, UI::Point(500, 300), 0, 0));
  EXPECT_TRUE(Frame()->OnMouseEvent(UI::kMouseLeftDown, UI::Point(60, 60), 0, 0));
  EXPECT_EQ(behind->m_clicks, 0);
}
