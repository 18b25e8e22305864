/*
 * Tests the edit field without a real inline editor: a scripted platform stands in for it, notes
 * the arguments of each call and returns a prepared answer. The fixture swaps this platform in
 * after the base setup, so a click, a key or a direct RunInlineEditor call ends up in the script.
 * The tests then compare the field's text, value, tooltip and signals with what the script
 * answered. A script may also act on the field while the editor counts as open, even destroy it.
 */
#include "ControlTest.h"

#include "UI/Controls/Edit.h"
#include "UI/Controls/MultiText.h"
#include "UI/Controls/Text.h"
#include "UI/PlatformSupport.h"
#include "UI/Text/Font.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

// An inline editor that records how it was asked and answers from a script.
class ScriptedEditorPlatform : public hc::test::FakePlatform
{
public:
  // Stands for the whole life of an editor: the arguments are recorded first, then the script runs
  // where the user would be typing, then the answer is given. A refused edit returns false and
  // leaves the text as it came in.
  bool RunInlineEditor(UI::Frame* frame, const UI::Point& centre, String& text, const checked_value<int>& width,
                       const std::vector<uint8_t>& refused, bool flag, int alignment) override
  {
    ++m_nRuns;
    m_centre = centre;
    m_width = width;
    m_textIn = text;
    m_alignment = alignment;
    m_bFlag = flag;
    m_nRefused = refused.size();
    (void)frame;
    // The script may delete the field, yet the text is still written below when the edit is
    // accepted. The caller therefore has to pass a string that does not live inside the field.
    if (m_script)
      m_script();
    if (!m_bAccept)
      return false;
    text = m_answer;
    return true;
  }

  int m_nRuns = 0;
  UI::Point m_centre;
  checked_value<int> m_width;
  String m_textIn;
  // This and the next two start at values the tests do not expect (-1, true, 99), so a check
  // cannot pass on a call that never came.
  int m_alignment = -1;
  bool m_bFlag = true;
  size_t m_nRefused = 99;
  bool m_bAccept = false;
  String m_answer;
  std::function<void()> m_script;
};

class EditTest : public hc::test::ControlTest
{
protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    m_pEditor = new ScriptedEditorPlatform();
    // The key view was set on the platform being replaced, so the new one needs it too, or the
    // frame would take no input.
    m_pEditor->m_pKeyWindowView = &m_nativeView;
    UI::Native::SetPlatformSupport(m_pEditor);
    // Tests switch the Option key through the base pointer, which must therefore name the
    // installed platform.
    m_pPlatform = m_pEditor;
  }

  // The field belongs to the frame unless a test deletes it. Its rectangle spans 20 to 119 across
  // and 30 to 49 down, which the click and centre checks rely on.
  UI::Edit* Make(bool multiLine = false)
  {
    UI::Edit* edit = new UI::Edit(m_pFrame.get(), nullptr, String("Edit"), String(""), multiLine);
    edit->SetRect(20, 30, 100, 20);
    return edit;
  }

  ScriptedEditorPlatform* m_pEditor = nullptr;
};

// One input with its expected outcome. A minimum above the maximum, as in 1 and 0, means no range:
// the text is kept as typed and no value is stored.
struct ValidationRow
{
  float min, max;
  bool hex;
  const char* input;
  // Tells a null text from an empty one, since both read as "" through c_str. Unparsable input
  // gives null, empty input gives an empty text.
  bool nullResult;
  const char* text;
  bool hasValue;
  float value;
};

TEST_F(EditTest, ValidationTable)
{
  // Clamping comes before formatting: "$1FF" is 511, is lowered to 255 and shows as "0xFF"; "$A"
  // is 10, is raised to 16 and shows as "0x10". The stored value keeps digits the text drops:
  // 3.14159 shows as "3.1". In hex mode a text without the dollar sign stays as it is and has no
  // value.
  const ValidationRow rows[] = {
    { 1, 0, false, "anything at all", false, "anything at all", false, 0 },
    { 1, 0, false, "12", false, "12", false, 0 },
    { 0, 10, false, "12", false, "10.0", true, 10 },
    { 0, 10, false, "-3", false, "0.0", true, 0 },
    { 0, 10, false, " 3.14159 ", false, "3.1", true, 3.14159f },
    { 0, 10, false, "2,5", false, "2.5", true, 2.5f },
    { 0, 10, false, "abc", true, "", false, 0 },
    { 0, 10, false, "nan", true, "", false, 0 },
    { 0, 10, false, "", false, "", false, 0 },
    { 0, 255, true, "$1F", false, "0x1F", true, 31 },
    { 0, 255, true, "$$1F", false, "0x1F", true, 31 },
    { 0, 255, true, "$1FF", false, "0xFF", true, 255 },
    { 16, 255, true, "$A", false, "0x10", true, 16 },
    { 0, 255, true, "$ZZ", true, "", false, 0 },
    { 0, 255, true, "1F", false, "1F", false, 0 },
    { 0, 255, false, "$1F", true, "", false, 0 },
  };
  for (const ValidationRow& row : rows) {
    SCOPED_TRACE(std::string("input '") + row.input + "' range " + std::to_string(row.min) + ".." +
                 std::to_string(row.max) + (row.hex ? " hex" : ""));
    UI::Edit* edit = Make();
    edit->m_fMin = row.min;
    edit->m_fMax = row.max;
    edit->m_bHexMode = row.hex;
    // Start from a text that no row produces, so that every row stores its result.
    edit->m_text = String("start");
    edit->SetText(String(row.input));
    EXPECT_EQ(edit->m_text.IsNull(), row.nullResult);
    EXPECT_STREQ(edit->m_text.c_str(), row.text);
    ASSERT_EQ(edit->m_value.IsValid(), row.hasValue);
    if (row.hasValue) {
      EXPECT_FLOAT_EQ(edit->m_value.GetValue(), row.value);
    }
    delete edit;
  }
}

TEST_F(EditTest, SetTextSignalsOnlyRealChangesAndShowsTheText)
{
  UI::Edit* edit = Make();
  edit->m_fMin = 0;
  edit->m_fMax = 10;
  int changes = 0;
  edit->m_textChanged.Connect([&changes]() { ++changes; });
  edit->SetText(String("5"));
  EXPECT_EQ(changes, 1);
  // The first call stored "5.0", the formatted form. Both "5" and "5.0" lead to that same text
  // again, so neither counts as a change.
  edit->SetText(String("5"));
  edit->SetText(String("5.0"));
  EXPECT_EQ(changes, 1);
  UI::Text* child = dynamic_cast<UI::Text*>(edit->FindChild(String("Edit Text")));
  ASSERT_NE(child, nullptr);
  EXPECT_STREQ(child->GetText().c_str(), "5.0");
  EXPECT_EQ(child->m_layoutMode, 4);
}

TEST_F(EditTest, SetValueAndFormatValue)
{
  UI::Edit* edit = Make();
  edit->m_fMin = 0;
  edit->m_fMax = 10;
  edit->m_decimals = 2;
  int signals = 0;
  edit->m_textChanged.Connect([&signals]() { ++signals; });
  // Unlike SetText, SetValue does not clamp: 12 stays above the maximum of 10. It also sends no
  // change signal and sets no tooltip.
  edit->SetValue(12.0f);
  EXPECT_STREQ(edit->m_text.c_str(), "12.00");
  EXPECT_FLOAT_EQ(edit->m_value.GetValue(), 12.0f);
  EXPECT_FALSE(edit->m_bToolTipSet);
  EXPECT_EQ(signals, 0);
  // No number at all leaves the field without a value and with the null text.
  edit->SetValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(edit->m_value.IsValid());
  EXPECT_TRUE(edit->m_text.IsNull());
  EXPECT_TRUE(edit->FormatValue().IsNull());
}

TEST_F(EditTest, ToolTipFollowsTheTextUnlessSomebodyElseSetIt)
{
  UI::Edit* own = Make();
  own->SetText(String("first"));
  // The field marks the tip as set even when it did so itself; the separate foreign flag tells
  // whether it may go on replacing it.
  EXPECT_TRUE(own->m_bToolTipSet);
  EXPECT_FALSE(own->m_bForeignToolTip);
  EXPECT_STREQ(own->m_toolTipText.c_str(), "first");
  own->SetText(String("second"));
  EXPECT_STREQ(own->m_toolTipText.c_str(), "second");
  m_pEditor->m_bAccept = true;
  m_pEditor->m_answer = String("edited");
  own->RunInlineEditor();
  EXPECT_STREQ(own->m_toolTipText.c_str(), "edited");

  UI::Edit* foreign = Make();
  // Marking a tip as set before the first SetText makes the field treat it as somebody else's. The
  // editor still accepts "edited" here, so the tip has to survive both ways of changing the text.
  foreign->m_bToolTipSet = true;
  foreign->m_toolTipText = String("Owner's tip");
  foreign->SetText(String("first"));
  foreign->RunInlineEditor();
  EXPECT_STREQ(foreign->m_toolTipText.c_str(), "Owner's tip");
  EXPECT_TRUE(foreign->m_bForeignToolTip);
}

TEST_F(EditTest, AcceptedAndCancelledEdits)
{
  UI::Edit* edit = Make();
  edit->m_alignment = 2;
  hc::test::SignalLog log;
  edit->m_editStarted.Connect(log.Recorder("started"));
  edit->m_textEntered.Connect(log.Recorder("entered"));
  edit->m_textChanged.Connect(log.Recorder("changed"));
  edit->SetText(String("old"));
  // Drops the "changed" that SetText has just logged, so that the log holds only what the editor
  // run fires.
  log.Clear();

  bool editingSeen = false;
  // The flag can only be seen set from inside the run, because it is cleared again by the time
  // RunInlineEditor returns.
  m_pEditor->m_script = [&]() { editingSeen = edit->m_bEditing; };
  m_pEditor->m_bAccept = false;
  edit->RunInlineEditor();
  EXPECT_TRUE(editingSeen);
  EXPECT_FALSE(edit->m_bEditing);
  // The middle of the field is (70, 40); the editor is centred 2 pixels to the left of it and 1
  // above, at (68, 39).
  EXPECT_EQ(m_pEditor->m_centre, UI::Point(20 + 50 - 2, 30 + 10 - 1));
  ASSERT_TRUE(m_pEditor->m_width.IsValid());
  EXPECT_EQ(m_pEditor->m_width.GetValue(), 100);
  EXPECT_EQ(m_pEditor->m_alignment, 2);
  EXPECT_FALSE(m_pEditor->m_bFlag);
  EXPECT_EQ(m_pEditor->m_nRefused, 0u);
  EXPECT_STREQ(m_pEditor->m_textIn.c_str(), "old");
  EXPECT_STREQ(edit->m_text.c_str(), "old");
  EXPECT_EQ(log.Joined(), "started");

  log.Clear();
  m_pEditor->m_bAccept = true;
  m_pEditor->m_answer = String("new");
  edit->RunInlineEditor();
  EXPECT_STREQ(edit->m_text.c_str(), "new");
  // An accepted edit reports "entered" but not "changed", although the text went from "old" to
  // "new". Listeners that need user edits must connect to the entered signal.
  EXPECT_EQ(log.Joined(), "started,entered");
  // An unchanged text accepted still counts as entered.
  log.Clear();
  edit->RunInlineEditor();
  EXPECT_EQ(log.Joined(), "started,entered");

  // A multi-line field centres the editor 9 pixels below its top.
  UI::Edit* multi = Make(true);
  multi->SetRect(20, 30, 100, 40);
  multi->RunInlineEditor();
  // The top is 30, so 30 + 9 = 39, whatever the height; the horizontal centre is found as for a
  // single line.
  EXPECT_EQ(m_pEditor->m_centre, UI::Point(68, 39));
  // Not editable: nothing runs.
  const int runs = m_pEditor->m_nRuns;
  multi->m_bEditable = false;
  multi->RunInlineEditor();
  EXPECT_EQ(m_pEditor->m_nRuns, runs);
}

TEST_F(EditTest, ClicksAndKeysOpenTheEditor)
{
  UI::Edit* edit = Make();
  // The scripted editor returns at once, so the run has already been counted when the press comes
  // back.
  EXPECT_TRUE(Mouse(UI::kMouseLeftDown, 30, 35));
  EXPECT_EQ(m_pEditor->m_nRuns, 1);
  EXPECT_EQ(m_pFrame->GetFocusedWindow(), edit);
  // A field with the keyboard opens its editor on any key as a text field takes it; Tab and Escape stay
  // the window's.
  const struct
  {
    unsigned int key;
    bool opens;
  } keys[] = { { 113, true }, { 4096, true }, { 13, true }, { 'A', true }, { 32, true }, { 8, true },
               { 37, true }, { 0, true }, { 9, false }, { 27, false } };
  int runs = m_pEditor->m_nRuns;
  for (const auto& k : keys)
  {
    EXPECT_EQ(edit->OnKeyPress(k.key, 0, false), k.opens) << k.key;
    // The count is compared with the one before this key, so a wrong result for one key does not
    // carry over to the following ones.
    EXPECT_EQ(m_pEditor->m_nRuns, runs + (k.opens ? 1 : 0)) << k.key;
    runs = m_pEditor->m_nRuns;
  }
  // A field that cannot be edited leaves the keys alone.
  edit->m_bEditable = false;
  EXPECT_FALSE(edit->OnKeyPress('A', 0, false));
  EXPECT_EQ(m_pEditor->m_nRuns, runs);
  edit->m_bEditable = true;

  // While the editor runs, a press is swallowed and starts no second editor.
  bool nestedHandled = false;
  bool first = true;
  m_pEditor->m_script = [&]() {
    if (!first)
      return;
    // Should the nested press open an editor after all, the script would run again; this stops it
    // from recursing, and the run count below reports the failure.
    first = false;
    nestedHandled = edit->OnLeftDown(UI::Point(1, 1), 0);
  };
  edit->RunInlineEditor();
  EXPECT_TRUE(nestedHandled);
  EXPECT_EQ(m_pEditor->m_nRuns, runs + 1);
}

TEST_F(EditTest, OptionClickResetsOrSignals)
{
  UI::Edit* edit = Make();
  edit->m_fMin = 0;
  edit->m_fMax = 10;
  edit->SetText(String("7"));
  hc::test::SignalLog log;
  edit->m_textEntered.Connect(log.Recorder("entered"));
  edit->m_optionClicked.Connect(log.Recorder("option"));
  m_pPlatform->m_bOptionDown = true;
  // Without a default an Option-click edits as a plain click.
  edit->OnLeftDown(UI::Point(1, 1), 0);
  EXPECT_EQ(m_pEditor->m_nRuns, 1);
  // With a default present, an Option-click puts it into the field and fires "entered" without
  // opening the editor. The tooltip keeps the text from before the reset, "7.0".
  edit->m_defaultValue = 2.5f;
  edit->OnLeftDown(UI::Point(1, 1), 0);
  EXPECT_STREQ(edit->m_text.c_str(), "2.5");
  EXPECT_STREQ(edit->m_toolTipText.c_str(), "7.0");
  // Now the click only fires the option signal and no longer resets, so the log gains "option" but
  // no second "entered".
  edit->m_bOptionClickSignal = true;
  edit->OnLeftDown(UI::Point(1, 1), 0);
  EXPECT_EQ(log.Joined(), "entered,option");
  EXPECT_EQ(m_pEditor->m_nRuns, 1);
  m_pPlatform->m_bOptionDown = false;
}

TEST_F(EditTest, LayoutDimmingAndChildren)
{
  UI::Edit* edit = Make();
  edit->SetText(String("Hi"));
  UI::Text* child = dynamic_cast<UI::Text*>(edit->FindChild(String("Edit Text")));
  ASSERT_NE(child, nullptr);
  const int textWidth = Font0().GetStringWidth(String("Hi"));
  // The two halves are rounded down separately, and the order matters for odd heights: a child 15
  // high lands at 10 - 7 = 3, while (20 - 15) / 2 would give 2.
  const int expectedY = 20 / 2 - child->GetHeight() / 2;
  EXPECT_EQ(child->m_rect.left, 3);
  EXPECT_EQ(child->m_rect.top, expectedY);
  edit->m_alignment = 1;
  // The new width makes the field place its child again under the changed alignment: 1 centres the
  // text, 2 sets it 3 pixels from the right edge. A text 12 wide starts at (101 - 12) / 2 = 44.
  edit->SetRect(20, 30, 101, 20);
  EXPECT_EQ(child->m_rect.left, (101 - textWidth) / 2);
  edit->m_alignment = 2;
  edit->SetRect(20, 30, 100, 20);
  EXPECT_EQ(child->m_rect.left, 100 - 3 - textWidth);

  edit->SetColor(0xFF00FF00u);
  EXPECT_EQ(child->m_uColor, 0xFF00FF00u);
  edit->SetAlpha(77);
  EXPECT_EQ(child->m_uAlpha, 77);

  edit->SetEnabled(false);
  EXPECT_EQ(edit->m_uOpacity, 120);
  edit->SetEnabled(true);
  EXPECT_EQ(edit->m_uOpacity, 255);
  // With dimming turned off, a disabled field keeps the full opacity of 255.
  edit->m_bDimWhenDisabled = false;
  edit->SetEnabled(false);
  EXPECT_EQ(edit->m_uOpacity, 255);
  EXPECT_EQ(edit->GetCursor().GetType(), UI::Cursor::kIBeam);

  UI::Edit* multi = Make(true);
  multi->SetRect(0, 0, 80, 40);
  UI::MultiText* lines = dynamic_cast<UI::MultiText*>(multi->FindChild(String("Edit MultiText")));
  ASSERT_NE(lines, nullptr);
  // Rect takes left, right, top, bottom with inclusive ends. The field covers 0 to 79 and 0 to 39,
  // and an inset of 3 leaves 3 to 76 and 3 to 36.
  EXPECT_EQ(lines->m_rect, UI::Rect(3, 76, 3, 36));
  EXPECT_EQ(multi->GetWindowType(), String("Edit"));
  EXPECT_FALSE(multi->HasAccessibleChildren());
}

} // namespace

namespace {

// The editor's nested loop, or a listener of the start, may destroy the field (its dialog closes, say):
// nothing touches it afterwards. Also when the editor is opened by a signal bound to the field, which
// keeps the field's tracking token alive meanwhile.
TEST_F(EditTest, AFieldDestroyedWhileEditingIsLeftAlone)
{
  for (bool bound : { false, true })
  {
    for (bool byListener : { false, true })
    {
      UI::Edit* edit = Make();
      m_pEditor->m_bAccept = true;
      m_pEditor->m_answer = String("late");
      // Clears the pointer as well, so that the check at the end of each round proves the deletion
      // took place.
      auto destroy = [&edit]() {
        delete edit;
        edit = nullptr;
      };
      // When a listener does the deleting, the script stays empty, otherwise the field could be
      // deleted twice.
      m_pEditor->m_script = byListener ? std::function<void()>() : std::function<void()>(destroy);
      if (byListener)
        edit->m_editStarted.Connect(destroy);
      edit->m_textEntered.Connect([]() { ADD_FAILURE() << "entered after the deletion"; });
      // The call needs its own copy because destroy clears the other pointer. After the call it
      // dangles and must not be used.
      UI::Edit* target = edit;
      if (bound)
      {
        // The signal lives outside the field, so it is still valid while its own handler deletes
        // the receiver.
        Signal<> command;
        command.Connect(target, &UI::Edit::EditInPlace);
        command.Emit();
      }
      else
      {
        target->RunInlineEditor();
      }
      EXPECT_EQ(edit, nullptr) << bound << byListener;
    }
  }
}

} // namespace
