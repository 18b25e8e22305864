// The designer's questions (the inline editor, message boxes) run nested loops whose ticks may delete
// windows, turn the designer off or take the whole frame away; the fake editor's hook and the message
// handler stand in for those ticks. Run under ASan.
#include "DesignerFixture.h"

#include "UI/Controls/PushButton.h"
#include "UI/Designer/DesignerMessages.h"
#include "UI/WindowFactory.h"

#include <string>
#include <vector>

using namespace hc::test;

namespace {

class NestedLoopTest : public DesignerFixture
{
protected:
  void SetUp() override
  {
    DesignerFixture::SetUp();
    Frame()->GetCanvas()->GetWindowFactory()->Register<UI::Window>(
      "Plain", [](UI::Frame* frame, UI::Window* parent, void* data) -> UI::Window* {
        return new UI::Window(frame, parent, *static_cast<String*>(data));
      });
    UI::SetDesignerMessageHandler([this](UI::Frame*, const String&, const String& text) {
      m_messages.push_back(text.c_str());
      if (m_whileMessageShows)
        m_whileMessageShows();
    });
    Platform().m_bInlineEditorAccepts = true;
    Platform().m_sInlineEditorText = "Plain";
  }
  void TearDown() override
  {
    UI::SetDesignerScreenshotCommands(UI::DesignerScreenshotCommands());
    UI::SetDesignerMessageHandler(nullptr);
    Platform().m_whileInlineEditorRuns = nullptr;
    DesignerFixture::TearDown();
  }

  size_t Questions() const { return Platform().CallCount("RunInlineEditor"); }
  void TakeTheFrameAway()
  {
    m_pHost = nullptr;
    m_pScene->m_pHost.reset();
  }

  std::vector<std::string> m_messages;
  std::function<void()> m_whileMessageShows;
};

} // namespace

TEST_F(NestedLoopTest, QuestionsStopWhenTheirWindowOrTheDesignerGoes)
{
  // The parent goes while the new child's type is asked: no second question, nothing made or reported.
  UI::Window* parent = MakeWindow(m_pOther, "Host", 0, 0, 50, 50);
  Design().m_selection = { parent };
  Platform().m_whileInlineEditorRuns = [&parent]() {
    delete parent;
    parent = nullptr;
  };
  size_t asked = Questions();
  Key('U');
  EXPECT_EQ(Questions() - asked, 1u);
  EXPECT_EQ(m_pOther->GetChildCount(), 0u);
  EXPECT_TRUE(Design().m_selection.empty());

  // Caps Lock goes off while the name is asked: the designer is off and makes nothing.
  int question = 0;
  Platform().m_whileInlineEditorRuns = [this, &question]() {
    if (++question == 2)
    {
      Platform().m_bCapsLockOn = false;
      Frame()->OnIdle();
    }
  };
  Design().m_selection = { m_pPanel };
  Key('U');
  EXPECT_EQ(question, 2);
  EXPECT_FALSE(Design().IsActive());
  EXPECT_EQ(m_pPanel->GetChildCount(), 3u);
  Platform().m_bCapsLockOn = true;
  Frame()->OnIdle();
  ASSERT_TRUE(Design().IsActive());

  // The holder of the property being edited goes: the property mode ends, nothing is set.
  UI::PushButton* button = new UI::PushButton(Frame(), m_pPanel, "Go", String("Old"));
  Design().m_selection = { button };
  Key('O');
  ASSERT_TRUE(Design().m_currentProperty.m_bOn);
  Platform().m_whileInlineEditorRuns = [&button]() {
    delete button;
    button = nullptr;
  };
  Key('I');
  EXPECT_FALSE(Design().m_currentProperty.m_bOn);
  EXPECT_TRUE(Design().m_selection.empty());

  // Caps Lock goes off while the find text is asked: nothing is selected.
  Platform().m_whileInlineEditorRuns = [this]() {
    Platform().m_bCapsLockOn = false;
    Frame()->OnIdle();
  };
  Platform().m_sInlineEditorText = "gn";
  Key('F');
  EXPECT_FALSE(Design().IsActive());
  EXPECT_TRUE(Design().m_selection.empty());
  EXPECT_TRUE(m_messages.empty());
}

TEST_F(NestedLoopTest, QuestionsStopWhenTheFrameGoes)
{
  // The frame (and its designer) goes while the editor is up.
  bool gone = false;
  Platform().m_whileInlineEditorRuns = [this, &gone]() {
    if (!gone)
      TakeTheFrameAway();
    gone = true;
  };
  UI::Frame* frame = Frame();
  Design().m_selection = { m_pPanel };
  frame->OnKeyEvent(UI::kKeyEventPress, 'U', 0, 0, false);
  EXPECT_TRUE(gone);
  EXPECT_EQ(Questions(), 1u);
  EXPECT_TRUE(m_messages.empty());
}

TEST_F(NestedLoopTest, MessageBoxesStopWhenTheFrameGoes)
{
  // The duplicate-name error box: the frame goes while it shows.
  m_whileMessageShows = [this]() { TakeTheFrameAway(); };
  Platform().m_sInlineEditorText = "Alpha";
  UI::Frame* frame = Frame();
  Design().m_selection = { m_pPanel };
  frame->OnKeyEvent(UI::kKeyEventPress, 'U', 0, 0, false);
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_EQ(m_messages[0], "Child window Alpha already exists, cannot create it.");
  EXPECT_EQ(m_pScene->m_pHost, nullptr);
}

// Shift+F8 saves through a chooser and questions, whose loops may close the frame: the readout tells
// only what really happened, and nothing at all once the designer is gone.
TEST_F(NestedLoopTest, TheScreenshotKeyTellsWhatBecameOfTheSave)
{
  using Result = UI::ScreenshotSaveResult;
  Result result = Result::kSaved;
  bool frameGoes = false;
  int saves = 0;
  UI::DesignerScreenshotCommands commands;
  commands.m_fnSaveToFile = [&](UI::Frame*) {
    ++saves;
    if (frameGoes)
      TakeTheFrameAway();
    return result;
  };
  UI::SetDesignerScreenshotCommands(commands);
  const unsigned int f8 = UI::Keyboard::kKeyF1 + 7;

  Design().m_selection = { m_pA };
  Design().UpdateReadout();
  const std::string usual = Readout();
  const struct
  {
    Result m_result;
    std::string m_readout;
  } cases[] = {
    { Result::kSaved, "Saved screenshot to file" },
    { Result::kFailed, "Saving screenshot to file failed" },
    // Cancelled or declined: no message, the usual line.
    { Result::kNotSaved, usual },
  };
  for (const auto& c : cases)
  {
    result = c.m_result;
    Key(f8, UI::kInputShift);
    EXPECT_EQ(Readout(), c.m_readout) << static_cast<int>(c.m_result);
  }
  EXPECT_EQ(saves, 3);

  // A timer closed the frame while the chooser was up: whatever the save answers, the designer that is
  // gone is left alone.
  result = Result::kSaved;
  frameGoes = true;
  UI::Frame* frame = Frame();
  frame->OnKeyEvent(UI::kKeyEventPress, f8, 0, UI::kInputShift, false);
  EXPECT_EQ(saves, 4);
  EXPECT_EQ(m_pScene->m_pHost, nullptr);
  EXPECT_TRUE(m_messages.empty());
}

// Ctrl+F8 says the picture was copied only when the clipboard took it: an empty area, a display that
// refused the selection and a build without the native commands each say that nothing was copied.
TEST_F(NestedLoopTest, TheCopyKeyTellsWhetherThePictureWasCopied)
{
  const unsigned int f8 = UI::Keyboard::kKeyF1 + 7;
  const std::string failed = "Copying screenshot to clipboard failed";
  const struct
  {
    bool m_bInstalled;
    bool m_bCopied;
    std::string m_readout;
  } cases[] = {
    { true, true, "Saved screenshot to clipboard" },
    { true, false, failed },
    { false, false, failed },
  };
  for (const auto& c : cases)
  {
    int copies = 0;
    UI::DesignerScreenshotCommands commands;
    if (c.m_bInstalled)
      commands.m_fnCopyToClipboard = [&](UI::Frame* frame) {
        EXPECT_EQ(frame, Frame());
        ++copies;
        return c.m_bCopied;
      };
    UI::SetDesignerScreenshotCommands(commands);
    Key(f8, UI::kInputControl);
    EXPECT_EQ(Readout(), c.m_readout) << c.m_bInstalled << c.m_bCopied;
    EXPECT_EQ(copies, c.m_bInstalled ? 1 : 0);
  }
}
