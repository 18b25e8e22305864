/*
 * Drives the blocking key wait with real X input and checks what it answers. Each test hands Wait
 * an action, which a WhenReady runs from inside the nested loop to press keys, click or destroy
 * the host; the answer is read once the loop has returned. SetUp focuses the host first, since
 * XTest keys go to whichever window has the focus.
 */
#include "NativeFrameFixture.h"

#include "UI/Native/DialogShell.h"
#include "UI/Native/KeyWait.h"

#include <gtest/gtest.h>

using namespace hc::test::gui;

namespace {

class KeyWaitGuiTest : public NativeFrameFixture
{
protected:
  void SetUp() override
  {
    NativeFrameFixture::SetUp();
    m_pHost = MakeHost("Key Host", UI::Rect(60, 359, 60, 259));
    ASSERT_NE(m_pHost, nullptr);
    FocusWindow(View(m_pHost));
  }

  // The flags start as the reverse of what the Shift+A case expects, so a flag the wait left
  // unwritten fails there.
  struct Answer
  {
    bool result = false;
    bool control = true;
    bool shift = false;
    bool option = true;
    bool command = true;
    int key = -1;
  };

  // Waits through the shell's forwarder (and so through the platform object); `act` runs inside the
  // loop after the timer has ticked a few times.
  Answer Wait(std::function<void()> act)
  {
    Answer answer;
    int ticks = 0;
    // Has to exist before the wait blocks. Its condition first holds on the fourth check, when
    // ticks reaches 4.
    WhenReady driver([&ticks]() { return ++ticks > 3; }, std::move(act));
    answer.result = UI::Native::Dialog::Shell::WaitForKeyPress(m_pHost->GetFrame(), nullptr, &answer.control,
                                                               &answer.shift, &answer.option, &answer.command,
                                                               &answer.key, nullptr, false);
    EXPECT_TRUE(driver.Done());
    return answer;
  }

  UI::Native::HostWindow* m_pHost = nullptr;
};

TEST_F(KeyWaitGuiTest, ShiftedLetterAnswersItsKeyCodeWithShift)
{
  // The Shift key alone has no character: the wait goes on to the letter.
  const Answer answer = Wait([]() { PressKey(XK_a, { XK_Shift_L }); });
  EXPECT_TRUE(answer.result);
  EXPECT_EQ(answer.key, 'A');
  EXPECT_TRUE(answer.shift);
  EXPECT_FALSE(answer.control);
  EXPECT_FALSE(answer.option);
  EXPECT_FALSE(answer.command);

  const Answer ctrl = Wait([]() { PressKey(XK_F2, { XK_Control_L }); });
  EXPECT_TRUE(ctrl.result);
  EXPECT_EQ(ctrl.key, 113);
  // A held Ctrl is answered in the command flag.
  EXPECT_TRUE(ctrl.command);
  EXPECT_FALSE(ctrl.shift);
}

TEST_F(KeyWaitGuiTest, PressAnswersFalseAndIsHandledAfterwards)
{
  PressCounter presses(View(m_pHost));
  const Answer answer = Wait([this]() {
    int x = 0;
    int y = 0;
    ViewPoint(m_pHost, 30, 30, x, y);
    ClickAt(x, y, 3);
  });
  EXPECT_FALSE(answer.result);
  // Checked without pumping: the press that ended the wait must have reached the view by the time
  // Wait returns.
  EXPECT_EQ(presses.GetCount(), 1);
  // Motion alone does not end the wait; it is dropped.
  const Answer typed = Wait([this]() {
    int x = 0;
    int y = 0;
    ViewPoint(m_pHost, 40, 40, x, y);
    MovePointer(x, y);
    MovePointer(x + 5, y + 5);
    PressKey(XK_Escape);
  });
  // Escape is an answer like any other key here, not a cancel.
  EXPECT_TRUE(typed.result);
  EXPECT_EQ(typed.key, 27);
  EXPECT_EQ(presses.GetCount(), 1);
}

TEST_F(KeyWaitGuiTest, NoViewOrAViewThatGoesAwayAnswersFalse)
{
  UI::Native::HostWindow* unshown = UI::Native::CreateHostWindow(m_pCanvas.get(), "Unshown");
  m_hosts.push_back(unshown);
  int key = 7;
  EXPECT_FALSE(UI::Native::KeyWait::Run(unshown->GetFrame(), nullptr, nullptr, nullptr, nullptr, nullptr, &key,
                                        nullptr, false));
  // With no view to wait on, the caller's key stays untouched.
  EXPECT_EQ(key, 7);
  const Answer answer = Wait([this]() { m_pHost->Destroy(true); });
  EXPECT_FALSE(answer.result);
}

} // namespace
