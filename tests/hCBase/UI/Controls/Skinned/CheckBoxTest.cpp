/*
 * Drives UI::CheckBox with synthetic mouse events and direct calls, then checks its state,
 * geometry, colours and emitted events. In the gesture tests the recording parameter and the box's
 * signal handlers append to one log, so a joined string such as
 * "Begin,Set(1),End,valueSet,toggled" pins the order between parameter edits and signals, not just
 * their presence. A box and its label are sibling children of a panel that the fixture makes once
 * the base set-up has provided the frame. Table-driven tests build a new box for each row, so no
 * row depends on what an earlier one left behind.
 */
#include "SkinnedTestSupport.h"

#include "UI/AnimationHandler.h"
#include "UI/Controls/CheckBox.h"
#include "UI/Controls/DefaultControlCreators.h"
#include "UI/Controls/MultiText.h"
#include "UI/Controls/OnOffButton.h"
#include "UI/Controls/PulseOverlayTimer.h"
#include "UI/Controls/SimpleCheckBox.h"
#include "UI/Text/Font.h"
#include "UI/WidgetCreatorTable.h"
#include "Controller/KeyValueCoding.h"

#include <memory>
#include <string>

namespace {

using hc::test::Join;
using hc::test::RecordingBoolParam;

class CheckBoxTest : public hc::test::ControlTest
{
protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    // The base set-up has to run first, because the panel is built on the frame it provides.
    m_pParent = new UI::Window(m_pFrame.get(), nullptr, String("Panel"));
    // With the panel at (0, 0), a box's rectangle inside it is also its canvas position, so
    // ClickAt can use the numbers given to SetRect.
    m_pParent->SetRect(0, 0, kClientWidth, kClientHeight);
  }

  // A box at (10, 10), 16 high, fitted to its label.
  UI::CheckBox* MakeBox(const char* label, RecordingBoolParam* param, bool noOptionReset = false)
  {
    // The panel is the parent and deletes the box with itself, so a test deletes a box only when
    // it needs it gone earlier.
    UI::CheckBox* box = new UI::CheckBox(m_pFrame.get(), m_pParent, String("Box"), String(label), param,
                                         noOptionReset);
    box->SetRect(10, 10, 16, 16);
    box->FitToLabel();
    // The handlers are connected after the box is built and fitted, so signals from those steps
    // are not logged. They write through this, so the fixture has to outlive any emission.
    box->m_valueSet.Connect([this]() { m_log.push_back("valueSet"); });
    box->m_toggled.Connect([this]() { m_log.push_back("toggled"); });
    box->m_statusText.Connect([this](const String& text) { m_log.push_back(std::string("status:") + text.c_str()); });
    return box;
  }

  // Option is held for both the press and the release, then dropped so that it cannot leak into
  // the next click. A double click replaces just the press; the release is the ordinary one.
  void ClickAt(int x, int y, bool option = false, bool dbl = false)
  {
    m_pPlatform->m_bOptionDown = option;
    Mouse(dbl ? UI::kMouseLeftDblClk : UI::kMouseLeftDown, x, y);
    Mouse(UI::kMouseLeftUp, x, y);
    m_pPlatform->m_bOptionDown = false;
  }

  // The box's window spans its label's columns and stands in front of it, so the label takes only
  // presses on its rows outside the box: the last row of a two-line label.
  UI::Point LabelPoint(UI::CheckBox& box) const
  {
    const UI::Rect r = box.GetLabel()->GetCanvasRect();
    EXPECT_GT(r.bottom, box.GetCanvasRect().bottom);
    // The bottom coordinate is itself used as the row to press, so it must still belong to the
    // label. The expectation above guards the precondition: a one-line label would fail it, as no
    // label row would be left outside the box.
    return UI::Point((r.left + r.right) / 2, r.bottom);
  }

  // Shared by the signal handlers and by any RecordingBoolParam built on it, which is what makes
  // their relative order visible.
  std::vector<std::string> m_log;
  UI::Window* m_pParent = nullptr;
};

// One scripted scenario: the starting state, the steps to play and the exact log they must leave.
// An empty expected string means that neither the parameter nor a signal may fire.
struct GestureRow
{
  const char* name;
  bool value;
  // The value an Option-click returns to; it is independent of the starting value, so a row can
  // start at the default or away from it.
  bool defaultValue;
  bool noOptionReset;
  bool statusName;
  // c click on the box, l click on the label, d double click on the label, o / p Option-click on the
  // box / the label, g open a gesture first (and close it at the end), 1 / 0 SetChecked, x disable
  const char* steps;
  const char* expected;
};

// A click emits valueSet, toggled and, with a status name, the status text, in that order and
// after the edit has ended. SetChecked emits valueSet alone, even with a status name. An
// Option-click at the default opens no edit at all. Inside an open gesture the inner Begin and End
// disappear, so "gc" logs its End last, from the outer EndEdit.
const GestureRow kGestures[] = {
  { "click sets", false, false, false, false, "c", "Begin,Set(1),End,valueSet,toggled" },
  { "click clears", true, false, false, false, "c", "Begin,Set(0),End,valueSet,toggled" },
  { "label click", false, false, false, false, "l", "Begin,Set(1),End,valueSet,toggled" },
  { "label double click", false, false, false, false, "d", "Begin,Set(1),End,valueSet,toggled" },
  { "status text after the toggle", false, false, false, true, "c",
    "Begin,Set(1),End,valueSet,toggled,status:Mute: On" },
  { "option at the default", false, false, false, false, "o", "" },
  { "option away from the default", true, false, false, false, "o", "Begin,Set(0),End,valueSet,toggled" },
  { "option to a true default", false, true, false, true, "o", "Begin,Set(1),End,valueSet,toggled,status:Mute: On" },
  { "option without reset on the box", true, false, true, false, "o", "" },
  { "option without reset on the label", true, false, true, false, "p", "Begin,Set(0),End,valueSet,toggled" },
  { "option on the label at the default", false, false, false, false, "p", "" },
  { "toggle inside an open gesture", false, false, false, false, "gc", "Begin,Set(1),valueSet,toggled,End" },
  { "set checked to the same value", true, false, false, false, "1", "" },
  { "set checked to the other value", false, false, false, true, "1", "Begin,Set(1),End,valueSet" },
  { "set checked inside a gesture", true, false, false, false, "g0", "Begin,Set(0),valueSet,End" },
  { "label click while disabled", false, false, false, false, "xl", "" },
  { "box click while disabled", false, false, false, false, "xc", "" },
};

TEST_F(CheckBoxTest, GesturesOnABoundBox)
{
  for (const GestureRow& row : kGestures)
  {
    SCOPED_TRACE(row.name);
    m_log.clear();
    RecordingBoolParam param(m_log, row.value, row.defaultValue);
    // The line break makes the label two lines high, which LabelPoint needs.
    UI::CheckBox* box = MakeBox("Mute\nsound", &param, row.noOptionReset);
    if (row.statusName)
      box->SetStatusName(String("Mute"));
    // Cleared again so that the log compared below holds the steps' events and nothing from
    // building the box or naming its status.
    m_log.clear();
    bool gesture = false;
    for (const char* step = row.steps; *step; ++step)
    {
      // Worked out anew before each step, so the label's position is current and its overhang
      // below the box is checked even for steps that do not use it.
      const UI::Point label = LabelPoint(*box);
      switch (*step)
      {
      case 'c': ClickAt(15, 15); break;
      case 'l': ClickAt(label.x, label.y); break;
      case 'd': ClickAt(label.x, label.y, false, true); break;
      case 'o': ClickAt(15, 15, true); break;
      case 'p': ClickAt(label.x, label.y, true); break;
      // The flag makes the closing EndEdit run after the last step, which balances this BeginEdit.
      case 'g': box->BeginEdit(); gesture = true; break;
      case '1': box->SetChecked(true); break;
      case '0': box->SetChecked(false); break;
      case 'x': box->SetEnabled(false); break;
      }
    }
    if (gesture)
      box->EndEdit();
    EXPECT_EQ(row.expected, Join(m_log));
    // The parameter ends with this iteration while the panel would keep the box, and the next row
    // puts its box in the same place. Deleting it here leaves neither a box bound to a dead
    // parameter nor one in the way of the clicks.
    delete box;
  }
}

TEST_F(CheckBoxTest, ProgrammaticChangesOfTheParameterEmitNothing)
{
  RecordingBoolParam param(m_log);
  UI::CheckBox* box = MakeBox("Label", &param);
  m_log.clear();
  // The change comes from the parameter's side, not from a user gesture: the box follows the
  // value, but the log gains no valueSet or toggled.
  param.Set(true);
  EXPECT_EQ("Set(1)", Join(m_log));
  EXPECT_TRUE(box->IsChecked());
}

TEST_F(CheckBoxTest, SizesFollowTheLabel)
{
  UI::CheckBox* box = MakeBox("Remember me", nullptr);
  const int labelWidth = Font0().GetStringWidth(String("Remember me"));
  ASSERT_GT(labelWidth, 20);
  EXPECT_EQ(labelWidth, box->GetLabel()->GetWidth());
  // The fitted width is a square as wide as the box is high, then the spacing, then the label: 16
  // + 4 + labelWidth.
  EXPECT_EQ(16 + 4 + labelWidth, box->GetWidth());
  EXPECT_EQ(16, box->GetHeight());
  // The size is fixed: later resizing leaves it.
  box->SetRect(10, 10, 300, 40);
  EXPECT_EQ(16 + 4 + labelWidth, box->GetWidth());
  EXPECT_EQ(16, box->GetHeight());

  box->SetLabelSpacing(10);
  EXPECT_EQ(16 + 10 + labelWidth, box->GetWidth());

  // With no text the spacing goes as well, so the width falls back to the bare 16 and not to 16 +
  // 10.
  EXPECT_TRUE(box->SetLabelText(String("")));
  EXPECT_EQ(16, box->GetWidth());
  EXPECT_EQ(16, box->GetHeight());
  EXPECT_EQ("", std::string(box->GetLabel()->GetText().c_str()));

  // A new box starts 100 x 10 and is sized only when asked.
  UI::CheckBox fresh(m_pFrame.get(), m_pParent, String("Fresh"), String("Text"));
  EXPECT_EQ(100, fresh.GetWidth());
  EXPECT_EQ(10, fresh.GetHeight());
  // The label's name is derived from the box's name; the destruction test finds the label among
  // the panel's children by this pattern.
  EXPECT_EQ("CheckBox Fresh Label Text", std::string(fresh.GetLabel()->GetName().c_str()));
  EXPECT_EQ(4, fresh.GetLabel()->m_layoutMode);
  EXPECT_EQ(-3, fresh.GetLabel()->GetLineSpacing());
  EXPECT_TRUE(fresh.GetLabel()->IsEnabled());
}

TEST_F(CheckBoxTest, LabelPropertyDrivesTheLabel)
{
  UI::CheckBox* box = MakeBox("One", nullptr);
  ASSERT_TRUE(box->SetLabelText(String("Two words")));
  EXPECT_EQ("Two words", std::string(box->GetLabel()->GetText().c_str()));
  EXPECT_EQ("Two words", std::string(box->GetLabelText().c_str()));
  // Changing the text refits the box without another FitToLabel call.
  EXPECT_EQ(16 + 4 + Font0().GetStringWidth(String("Two words")), box->GetWidth());

  // A value that a layout set is not overwritten by code.
  box->FindProperty(String("Label"))->origin = checked_value<unsigned int>(Util::PropertyHolder::kOriginSerialized);
  // The refusal is reported by the return value, and the earlier text stays in place.
  EXPECT_FALSE(box->SetLabelText(String("Three")));
  EXPECT_EQ("Two words", std::string(box->GetLabel()->GetText().c_str()));
}

// One layout case. The offsets move the label alone, while the spacing also widens a box that is
// fitted beside its label.
struct PlacementRow
{
  bool caption;
  int xOffset;
  int yOffset;
  int spacing;
};

TEST_F(CheckBoxTest, LabelPlacement)
{
  const PlacementRow rows[] = {
    { false, 0, 0, 4 }, { false, 3, -2, 4 }, { false, -5, 7, 9 }, { true, 0, 0, 4 }, { true, 6, -3, 4 },
  };
  for (const PlacementRow& row : rows)
  {
    SCOPED_TRACE(testing::Message() << "caption " << row.caption << " offsets " << row.xOffset << ","
                                    << row.yOffset << " spacing " << row.spacing);
    // A local box is destroyed at the end of each pass, so its label leaves the panel before the
    // next row.
    UI::CheckBox box(m_pFrame.get(), m_pParent, String("Placed"), String("Caption text"));
    box.SetRect(20, 30, 120, 21);
    // Fitting beside the label fixes the size; a caption box keeps the size it was given.
    box.SetCaptionMode(row.caption);
    box.SetLabelXOffset(row.xOffset);
    box.SetLabelYOffset(row.yOffset);
    box.SetLabelSpacing(row.spacing);
    UI::MultiText* label = box.GetLabel();
    const int w = label->GetWidth();
    const int h = label->GetHeight();
    EXPECT_EQ(Font0().GetStringWidth(String("Caption text")), w);
    EXPECT_EQ(Font0().GetHeight(), h);
    const int height = box.GetHeight();
    EXPECT_EQ(21, height);
    // Each height is halved on its own with integer division. For the 21-high box the label's top
    // is 30 + 10 + 1 - h / 2, plus the offset; folding the halves into (height - h) / 2 could
    // shift it by a pixel.
    EXPECT_EQ(30 + height / 2 - h / 2 + 1 + row.yOffset, label->GetRect().top);
    if (row.caption)
    {
      EXPECT_EQ(120, box.GetWidth());
      // A caption is centred across the full 120 and ignores the spacing.
      EXPECT_EQ(20 + (120 - w) / 2 + row.xOffset, label->GetRect().left);
      // The disabled label is what lets a press on the caption text reach the box.
      EXPECT_FALSE(label->IsEnabled());
    }
    else
    {
      EXPECT_EQ(21 + row.spacing + w, box.GetWidth());
      // In the third row, 20 + 21 + 9 - 5 puts the label's left edge at 45, while the width stays
      // 21 + 9 + w because the x offset is not part of it.
      EXPECT_EQ(20 + height + row.spacing + row.xOffset, label->GetRect().left);
      EXPECT_TRUE(label->IsEnabled());
    }
    // The box is just above its label in the sibling order.
    EXPECT_EQ(m_pParent->IndexOfChild(label).GetValue() + 1, m_pParent->IndexOfChild(&box).GetValue());
  }
}

TEST_F(CheckBoxTest, CaptionModeLetsPressesThroughToTheBox)
{
  std::vector<std::string> log;
  RecordingBoolParam param(log);
  UI::CheckBox box(m_pFrame.get(), m_pParent, String("Caption"), String("OK"), &param);
  box.SetRect(20, 20, 80, 24);
  box.SetCaptionMode(true);
  const UI::Rect label = box.GetLabel()->GetCanvasRect();
  // Aims at the middle of the label, not at a bare part of the box, so the press has to pass
  // through the text.
  ClickAt((label.left + label.right) / 2, (label.top + label.bottom) / 2);
  EXPECT_TRUE(box.IsChecked());
  EXPECT_EQ("Begin,Set(1),End", Join(log));
}

TEST_F(CheckBoxTest, FocusRectangle)
{
  UI::CheckBox* box = MakeBox("Single line", nullptr);
  const UI::Rect boxRect = box->GetCanvasRect();
  EXPECT_EQ(boxRect.left, box->GetFocusRect().left);
  EXPECT_EQ(boxRect.right, box->GetFocusRect().right);
  EXPECT_EQ(boxRect.top, box->GetFocusRect().top);
  EXPECT_EQ(boxRect.bottom, box->GetFocusRect().bottom);

  box->SetLabelText(String("First line\nSecond line"));
  ASSERT_EQ(2u, box->GetLabel()->GetLineCount());
  const UI::Rect label = box->GetLabel()->GetCanvasRect();
  EXPECT_EQ(2 * Font0().GetHeight() - 3, box->GetLabel()->GetHeight());
  const UI::Rect focus = box->GetFocusRect();
  // Read again because the new text has changed the box's width.
  const UI::Rect wide = box->GetCanvasRect();
  EXPECT_EQ(wide.left, focus.left);
  EXPECT_EQ(wide.right, focus.right);
  // With two lines the focus rectangle takes its columns from the box and its rows from the label,
  // drawn in by two at each end: the label's last row is top + height - 1, so top + height - 3 is
  // two above it.
  EXPECT_EQ(label.top + 2, focus.top);
  EXPECT_EQ(label.top + box->GetLabel()->GetHeight() - 3, focus.bottom);
}

TEST_F(CheckBoxTest, LabelColours)
{
  std::vector<std::string> log;
  RecordingBoolParam param(log);
  UI::CheckBox* box = MakeBox("Pulse", &param);
  box->SetColor(0xFF102030u);
  UI::MultiText* label = box->GetLabel();
  EXPECT_EQ(0xFF102030u, label->GetColor());

  // Without a timer the pulse colour shows steadily while checked.
  box->SetPulseColor(checked_value<unsigned int>(0xFFFF8000u));
  EXPECT_EQ(0xFF102030u, label->GetColor());
  box->SetChecked(true);
  EXPECT_EQ(0xFFFF8000u, label->GetColor());
  // Disabling suppresses the pulse colour although the box is still checked; enabling brings it
  // back with no change of value.
  box->SetEnabled(false);
  EXPECT_EQ(0xFF102030u, label->GetColor());
  box->SetEnabled(true);
  EXPECT_EQ(0xFFFF8000u, label->GetColor());
  box->SetChecked(false);
  EXPECT_EQ(0xFF102030u, label->GetColor());
  // An empty checked_value means no pulse colour, so being checked no longer alters the label.
  box->SetPulseColor(checked_value<unsigned int>());
  box->SetChecked(true);
  EXPECT_EQ(0xFF102030u, label->GetColor());

  // With a timer the colour follows the pulse: hidden overlay (alpha below 128) shows the pulse colour.
  box->SetChecked(false);
  UI::PulseOverlayTimer timer(m_pFrame.get(), nullptr, String("Pulse Timer"));
  box->SetPulseColor(checked_value<unsigned int>(0xFFFF8000u));
  box->SetPulseOverlayTimer(&timer);
  // Having a timer and a colour is not enough to join; the box must also be checked.
  EXPECT_FALSE(box->IsPulseRegistered());
  box->SetChecked(true);
  ASSERT_TRUE(box->IsPulseRegistered());
  EXPECT_EQ(3, timer.GetState());  // a check box joins hidden
  EXPECT_EQ(0xFFFF8000u, label->GetColor());
  struct Sample
  {
    uint32_t at;
    uint32_t color;
  };
  // States: 3 hold hidden until 500, 4 fade in to 1000 (alpha 128 at 750), 1 hold, 2 fade out from 1500.
  const Sample samples[] = { { 250, 0xFFFF8000u }, { 500, 0xFFFF8000u }, { 748, 0xFFFF8000u },
                             { 752, 0xFF102030u }, { 1000, 0xFF102030u }, { 1500, 0xFF102030u },
                             { 1740, 0xFF102030u }, { 1760, 0xFFFF8000u } };
  uint32_t elapsed = 0;
  for (const Sample& sample : samples)
  {
    // AdvanceClock takes a step, not a time, so the running total turns each absolute sample into
    // a difference.
    AdvanceClock(sample.at - elapsed);
    elapsed = sample.at;
    // The label is recoloured when the animator ticks; moving the clock alone is not relied on.
    m_pFrame->GetAnimator()->Tick();
    EXPECT_EQ(sample.color, label->GetColor()) << "at " << sample.at;
  }
  box->SetChecked(false);
  EXPECT_FALSE(box->IsPulseRegistered());
  // With its last client gone the timer returns to state 0.
  EXPECT_EQ(0, timer.GetState());
  EXPECT_EQ(0xFF102030u, label->GetColor());

  // A hidden box does not join.
  box->Hide();
  box->SetChecked(true);
  EXPECT_FALSE(box->IsPulseRegistered());
  EXPECT_FALSE(label->IsVisible());
  box->Show();
  EXPECT_TRUE(label->IsVisible());
  box->UpdatePulse();
  EXPECT_TRUE(box->IsPulseRegistered());
  // Taking the timer away from a checked box brings back the steady pulse colour. It also parts
  // the box from a local timer that ends with this test, while the panel still holds the box.
  box->SetPulseOverlayTimer(nullptr);
  EXPECT_FALSE(box->IsPulseRegistered());
  EXPECT_EQ(0, timer.GetState());
  EXPECT_EQ(0xFFFF8000u, label->GetColor());
}

TEST_F(CheckBoxTest, AlphaAndEnablingReachTheLabel)
{
  UI::CheckBox* box = MakeBox("Faded", nullptr);
  box->SetAlpha(90);
  EXPECT_EQ(90, box->GetLabel()->GetAlpha());
  box->SetEnabled(false);
  EXPECT_FALSE(box->GetLabel()->IsEnabled());
  // Opacity is separate from the alpha set above: with alpha 90 it is 135 while disabled and 255
  // while enabled.
  EXPECT_EQ(135, box->GetOpacity());
  box->SetEnabled(true);
  EXPECT_TRUE(box->GetLabel()->IsEnabled());
  EXPECT_EQ(255, box->GetOpacity());
  EXPECT_EQ("CheckBox", std::string(box->GetWindowType().c_str()));
  EXPECT_FALSE(box->HasAccessibleChildren());
}

TEST_F(CheckBoxTest, DestroyingTheBoxTakesItsLabel)
{
  UI::CheckBox* box = MakeBox("Gone", nullptr);
  const size_t before = m_pParent->GetChildCount();
  ASSERT_NE(nullptr, m_pParent->FindChild(String("CheckBox Box Label Text")));
  delete box;
  // Two children go, because the label is a child of the panel and not of the box.
  EXPECT_EQ(before - 2, m_pParent->GetChildCount());
  EXPECT_EQ(nullptr, m_pParent->FindChild(String("CheckBox Box Label Text")));

  // A label already gone is not touched again.
  UI::CheckBox* second = MakeBox("Second", nullptr);
  delete second->GetLabel();
  // The box drops its pointer when the label dies first, so the calls below must cope with having
  // no label.
  EXPECT_EQ(nullptr, second->GetLabel());
  second->SetLabelText(String("still safe"));
  second->SetCaptionMode(true);
  delete second;

  // A parent being destroyed deletes both itself, whatever their order.
  MakeBox("With parent", nullptr);
  UI::CheckBox* reordered = MakeBox("Reordered", nullptr);
  // Puts the label in front of its box, the reverse of the usual order, so the panel meets the
  // pair the other way round when it deletes its children.
  reordered->GetLabel()->BringToFront();
  delete m_pParent;
  m_pParent = nullptr;
}

// Publishes one switch under "mute".
class Panel : public Controller::KeyValueCoding
{
public:
  // The switch records into the caller's log, which therefore has to outlive the panel.
  explicit Panel(std::vector<std::string>& log)
    : m_mute(log)
  {
  }
  boost::any ValueForKey(const String& key) override
  {
    // boost::any matches the exact stored type, so the pointer is converted to the base type
    // before it is stored; a RecordingBoolParam* would not be found by a cast to BoolParam*. Other
    // keys give an empty value.
    if (key == "mute")
      return static_cast<Controller::BoolParam*>(&m_mute);
    return boost::any();
  }
  RecordingBoolParam m_mute;
};

TEST_F(CheckBoxTest, KeyPathsBindWhatTheFramePublishes)
{
  // Declared before the controls, so it is destroyed after them and their bound parameter stays
  // alive for as long as they do.
  Panel panel(m_log);
  // The path "panel.mute" is resolved in two steps: this entry supplies "panel", and the object
  // then answers for "mute".
  m_pCanvas->AddValueForKey(String("panel"), static_cast<Controller::KeyValueCoding*>(&panel));
  UI::CheckBox box(m_pFrame.get(), m_pParent, String("Keyed"), String("Mute"), String("panel.mute"));
  UI::OnOffButton button(m_pFrame.get(), m_pParent, String("Keyed Switch"), String("panel.mute"));
  EXPECT_EQ(&panel.m_mute, box.GetController());
  EXPECT_EQ(&panel.m_mute, button.GetController());
  panel.m_mute.Set(true);
  EXPECT_TRUE(box.IsChecked());
  EXPECT_TRUE(button.IsOn());

  // Nothing under the path: each keeps a default switch of its own.
  UI::CheckBox loose(m_pFrame.get(), m_pParent, String("Loose"), String("Mute"), String("panel.missing"));
  UI::OnOffButton looseButton(m_pFrame.get(), m_pParent, String("Loose Switch"), String("panel.missing"));
  EXPECT_NE(&panel.m_mute, loose.GetController());
  // The two fallbacks must also differ from each other, or unrelated controls with a missing path
  // would switch together.
  EXPECT_NE(loose.GetController(), looseButton.GetController());
  EXPECT_FALSE(loose.IsChecked());
  EXPECT_FALSE(looseButton.IsOn());
}

TEST_F(CheckBoxTest, CreatorTableMakesTheSkinnedBox)
{
  // The table has to be filled before a box is requested from it.
  UI::InstallDefaultControlCreators();
  UI::CheckBox* box =
    UI::GetDefaultWidgetCreators().CreateCheckBox(m_pFrame.get(), m_pParent, String("Made"), String("Label"));
  ASSERT_NE(nullptr, box);
  EXPECT_NE(nullptr, dynamic_cast<UI::SimpleCheckBox*>(box));
  EXPECT_EQ("Label", std::string(box->GetLabelText().c_str()));
  // Its own default parameter, and Option-click resets it.
  box->SetRect(10, 10, 16, 16);
  // Moves the value away from its default first, so that the reset has something to change.
  box->SetChecked(true);
  ClickAt(15, 15, true);
  EXPECT_FALSE(box->IsChecked());
}

} // namespace
