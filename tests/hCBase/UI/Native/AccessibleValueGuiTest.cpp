/*
 * Drives a knob, a slider group and a vertical slider through the ATK interfaces that assistive
 * technology uses, and checks what they report and how they react. The fixture builds the three
 * controls in one panel; tests fetch their ATK objects by child index and compare results with the
 * controls, the bound parameter or the recorded moves. A step asked for through AtkAction is only
 * accepted at first and runs in a later turn of the main loop, so tests pump the loop before
 * looking. A value set through AtkValue is checked straight away.
 */
#include "AtkTestSupport.h"
#include "NativeGuiFixture.h"

#include "../Controls/RecordingParam.h"
#include "../Controls/TestSliderGroup.h"

#include "UI/Controls/Box.h"
#include "UI/Controls/Knob.h"
#include "UI/Native/Accessibility/AccessibilityServerRootCocoa.h"
#include "UI/Native/Accessibility/AccessibleNode.h"

#include <gtk/gtk.h>

#include <cmath>
#include <string>
#include <vector>

namespace hc::test {

namespace {

// {value, minimum, maximum, increment} and the value's text.
struct Reading
{
  std::vector<double> numbers;
  std::string text;
};

Reading Read(AtkObject* object)
{
  Reading reading;
  // Starts at -1 so that a value of 0 in the result is known to come from the call.
  gdouble value = -1;
  gchar* text = nullptr;
  atk_value_get_value_and_text(ATK_VALUE(object), &value, &text);
  // The text may be null, which becomes an empty string; otherwise the caller owns it and must
  // free it.
  reading.text = text ? text : "";
  g_free(text);
  AtkRange* range = atk_value_get_range(ATK_VALUE(object));
  // An object without a range yields -1 for both limits, which no control here has as a limit.
  const double lower = range ? atk_range_get_lower_limit(range) : -1;
  const double upper = range ? atk_range_get_upper_limit(range) : -1;
  reading.numbers = {value, lower, upper, atk_value_get_increment(ATK_VALUE(object))};
  if (range)
    atk_range_free(range);
  return reading;
}

// A panel with a knob, a slider group bound to a parameter of range 0 to 1, and a vertical slider of its
// own (positions 0 to 50).
class AccessibleValueGuiTest : public NativeGuiTest
{
protected:
  void SetUp() override
  {
    NativeGuiTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it must be
    // tested here before the frame is used.
    if (IsSkipped() || HasFatalFailure())
      return;
    m_pFrame = MakeHost("Values", UI::Rect(100, 499, 100, 399))->GetFrame();
    m_pPanel = new UI::Box(m_pFrame, nullptr, String("Panel"), false, 0);
    m_pPanel->SetRect(0, 0, 400, 300);
    m_pKnob = new UI::Knob(m_pFrame, m_pPanel, String("Cutoff Knob"), String("Cutoff"), 1);
    m_pKnob->SetRect(10, 10, 60, 60);
    m_pGroup = new TestSliderGroup(m_pFrame, m_pPanel, String("Volume SliderGroup"), &m_param, 102);
    m_pGroup->SetRect(80, 10, 110, 40);
    m_pSlider = new TestSlider(m_pFrame, m_pPanel, String("Pan Slider"), 1);
    // The height of 52 gives the last position of 50 that the tests count on; the first test
    // asserts it.
    m_pSlider->SetRect(200, 10, 10, 52);
    m_pSlider->m_userMoved.Connect([this](int position) { m_moves.push_back(position); });
  }

  AtkObject* View() { return gtk_widget_get_accessible(GTK_WIDGET(m_pFrame->GetNativeView())); }
  // The ATK call returns a new reference, so the result is held in an AtkRef.
  AtkRef Panel() { return AtkRef(atk_object_ref_accessible_child(View(), 0)); }
  // The panel's children in order: knob, group, slider.
  AtkRef Element(int index)
  {
    AtkRef panel = Panel();
    return AtkRef(atk_object_ref_accessible_child(panel.p, index));
  }
  // The condition never holds, so the loop is pumped until the limit of 50 runs out and queued
  // steps get their chance to run.
  void Turn() { XHarness::PumpUntil([] { return false; }, 50); }
  // The return value only says that the step was accepted; its effect can be checked after Turn.
  void Act(AtkObject* object, int action)
  {
    EXPECT_TRUE(atk_action_do_action(ATK_ACTION(object), action));
    Turn();
  }

  // Deleting the panel takes its controls with it, so the pointers to them must not be used
  // afterwards.
  UI::Frame* m_pFrame = nullptr;
  UI::Box* m_pPanel = nullptr;
  UI::Knob* m_pKnob = nullptr;
  // Starts at 0.995, less than one step of 0.01 below the upper end, so the first increment has to
  // be cut short.
  RecordingParam m_param{0.0f, 1.0f, 0.5f, 0.995f};
  TestSliderGroup* m_pGroup = nullptr;
  TestSlider* m_pSlider = nullptr;
  std::vector<int> m_moves;
};

} // namespace

TEST_F(AccessibleValueGuiTest, ValueControlsAnswerRoleNameOrientationAndValue)
{
  ASSERT_EQ(m_pSlider->m_nMaxPosition, 50);
  m_pKnob->SetPosition(5000);
  m_pSlider->SetPosition(20);
  // Each entry is role and name. The group shows up as a single slider, and the slider of its own
  // has an empty name.
  ASSERT_EQ(Children(Panel().p), (std::vector<std::string>{"dial:Cutoff", "slider:Gain", "slider:"}));

  AtkRef knob = Element(0);
  AtkRef group = Element(1);
  AtkRef slider = Element(2);
  EXPECT_EQ(Attribute(knob.p, "roledescription"), "knob");
  EXPECT_EQ(Attribute(group.p, "roledescription"), "");
  struct Case
  {
    AtkObject* object;
    std::vector<double> numbers;
    std::string text;
    bool horizontal;
    bool vertical;
  };
  // The group's value is written as 0.995f because the parameter holds a float: widened to double
  // it differs from 0.995 by more than EXPECT_DOUBLE_EQ allows.
  const Case cases[] = {
    {knob.p, {5000, 1, 20000, 199}, "", false, false},
    {group.p, {0.995f, 0, 1, 0.01}, "0.995", true, false},
    {slider.p, {20, 0, 50, 1}, "20", false, true},
  };
  for (const Case& c : cases)
  {
    const Reading reading = Read(c.object);
    ASSERT_EQ(reading.numbers.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
      EXPECT_DOUBLE_EQ(reading.numbers[i], c.numbers[i]) << Name(c.object) << " " << i;
    EXPECT_EQ(reading.text, c.text) << Name(c.object);
    EXPECT_EQ(HasState(c.object, ATK_STATE_HORIZONTAL), c.horizontal) << Name(c.object);
    EXPECT_EQ(HasState(c.object, ATK_STATE_VERTICAL), c.vertical) << Name(c.object);
    ASSERT_EQ(atk_action_get_n_actions(ATK_ACTION(c.object)), 2);
    EXPECT_STREQ(atk_action_get_name(ATK_ACTION(c.object), 0), "increment");
    EXPECT_STREQ(atk_action_get_name(ATK_ACTION(c.object), 1), "decrement");
  }
}

TEST_F(AccessibleValueGuiTest, SteppingKeepsEachControlWithinItsRange)
{
  AtkRef knob = Element(0);
  AtkRef group = Element(1);
  AtkRef slider = Element(2);
  // Value changes of these controls are not announced.
  int announced = 0;
  // The unary plus turns the lambda into a plain function pointer, which G_CALLBACK can cast.
  for (AtkObject* object : {knob.p, group.p, slider.p})
    g_signal_connect(object, "notify::accessible-value", G_CALLBACK(+[](GObject*, GParamSpec*, int* n) { ++*n; }),
                     &announced);

  // The knob steps by a hundredth of its 1 to 20000 positions, truncated: 199.
  m_pKnob->SetPosition(19900);
  // 19900 + 199 would be 20099, so the step ends at 20000. The two decrements then start from
  // there and reach 19602.
  Act(knob.p, 0);
  EXPECT_EQ(m_pKnob->GetPosition(), 20000);
  Act(knob.p, 1);
  Act(knob.p, 1);
  EXPECT_EQ(m_pKnob->GetPosition(), 20000 - 2 * 199);
  m_pKnob->SetPosition(100);
  // 100 - 199 would be -99; the knob stops at its minimum, which is 1 and not 0.
  Act(knob.p, 1);
  EXPECT_EQ(m_pKnob->GetPosition(), 1);

  // 0.995 + 0.01 passes the upper end; at the lower end a decrement stays there.
  Act(group.p, 0);
  EXPECT_FLOAT_EQ(m_param.Get(), 1.0f);
  Act(group.p, 1);
  // One full step below the clamped 1, not a return to the 0.995 from before the increment.
  EXPECT_FLOAT_EQ(m_param.Get(), 0.99f);
  m_param.Set(0.0f);
  Act(group.p, 1);
  EXPECT_FLOAT_EQ(m_param.Get(), 0.0f);

  // The slider moves one position as the user would, and stays within 0 and its last position.
  m_pSlider->SetPosition(0);
  Act(slider.p, 1);
  Act(slider.p, 0);
  m_pSlider->SetPosition(50);
  Act(slider.p, 0);
  // Three entries for three steps, those at the ends included. A -1 or 51 would show a step that
  // left the range.
  EXPECT_EQ(m_moves, (std::vector<int>{0, 1, 50}));
  EXPECT_EQ(announced, 0);
}

TEST_F(AccessibleValueGuiTest, ValuesAreSetThroughTheValueTextAndRefusedByKnobsAndDisabledControls)
{
  AtkRef knob = Element(0);
  AtkRef group = Element(1);
  AtkRef slider = Element(2);
  // This call returns nothing, so its success can only be read from the slider and the recorded
  // move.
  atk_value_set_value(ATK_VALUE(slider.p), 7.0);
  EXPECT_EQ(m_pSlider->m_nPosition, 7);
  EXPECT_EQ(m_moves, std::vector<int>{7});
  // Screen readers still set values by the deprecated call: it answers as the current one does.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GValue value = G_VALUE_INIT;
  g_value_init(&value, G_TYPE_DOUBLE);
  g_value_set_double(&value, 7.5);
  // A position is a whole number: 7.5 is refused rather than rounded, and the slider stays at 7.
  EXPECT_FALSE(atk_value_set_current_value(ATK_VALUE(slider.p), &value));
  EXPECT_EQ(m_pSlider->m_nPosition, 7);
  g_value_set_double(&value, 0.25);
  EXPECT_TRUE(atk_value_set_current_value(ATK_VALUE(group.p), &value));
  EXPECT_FLOAT_EQ(m_param.Get(), 0.25f);
  // Neither value may be clamped to an end of the range: infinity does not become 1, and the
  // parameter keeps 0.25.
  for (double odd : {std::nan(""), HUGE_VAL})
  {
    g_value_set_double(&value, odd);
    EXPECT_FALSE(atk_value_set_current_value(ATK_VALUE(group.p), &value));
    EXPECT_FLOAT_EQ(m_param.Get(), 0.25f);
  }

  const int knobAt = m_pKnob->GetPosition();
  // 300 lies within the knob's 1 to 20000, so the refusal is not a matter of range.
  g_value_set_double(&value, 300);
  EXPECT_FALSE(atk_value_set_current_value(ATK_VALUE(knob.p), &value));
  EXPECT_EQ(m_pKnob->GetPosition(), knobAt);

  // 0.75 would be accepted by the enabled group. Once disabled, it refuses both the set value and
  // the step, and the parameter keeps 0.25.
  m_pGroup->SetEnabled(false);
  g_value_set_double(&value, 0.75);
  EXPECT_FALSE(atk_value_set_current_value(ATK_VALUE(group.p), &value));
  G_GNUC_END_IGNORE_DEPRECATIONS
  EXPECT_FALSE(atk_action_do_action(ATK_ACTION(group.p), 0));
  EXPECT_FLOAT_EQ(m_param.Get(), 0.25f);
  g_value_unset(&value);
}

TEST_F(AccessibleValueGuiTest, FocusOnTheSliderOfAGroupIsTheGroupsFocus)
{
  AtkRef group = Element(1);
  int focused = 0;
  // Counts only gains of focus, so the expected 1 also rules out a repeated announcement.
  g_signal_connect(group.p, "state-change::focused",
                   G_CALLBACK(+[](AtkObject*, gchar*, gboolean on, int* n) { *n += on ? 1 : 0; }), &focused);
  gtk_widget_grab_focus(GTK_WIDGET(m_pFrame->GetNativeView()));
  m_pCanvas->m_bActivateOnClick = false;
  // The focus goes to the inner slider, yet the signal, the state and the focused element are all
  // expected on the group's object.
  m_pFrame->SetFocusedWindow(m_pGroup->GetSlider());
  ASSERT_EQ(m_pFrame->GetFocusedWindow(), m_pGroup->GetSlider());
  EXPECT_EQ(focused, 1);
  EXPECT_TRUE(HasState(group.p, ATK_STATE_FOCUSED));
  AtkRef panel = Panel();
  auto* root = dynamic_cast<UI::Native::AccessibilityServerRootCocoa*>(m_pFrame->GetAccessibilityRoot());
  ASSERT_NE(root, nullptr);
  UI::Native::AccessibleNode* panelNode = nullptr;
  // Keeps the first match; once a node is found, the remaining children are no longer searched.
  for (UI::Native::AccessibleNode* node : root->GetChildren())
    panelNode = panelNode ? panelNode : node->FindNodeForUIWindow(m_pPanel);
  ASSERT_NE(panelNode, nullptr);
  EXPECT_EQ(panelNode->GetFocusedElement()->GetAtk(), group.p);
}

TEST_F(AccessibleValueGuiTest, NodesOfDeletedValueControlsAnswerAsDefunct)
{
  AtkRef knob = Element(0);
  AtkRef group = Element(1);
  AtkRef slider = Element(2);
  // An accepted step whose control goes before it runs reaches nothing.
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(slider.p), 0));
  // Deleted before the loop turns, while the accepted increment is still waiting. The AtkRefs keep
  // the ATK objects alive so that they can still be questioned.
  delete m_pPanel;
  Turn();
  EXPECT_TRUE(m_moves.empty());
  for (AtkObject* gone : {knob.p, group.p, slider.p})
  {
    EXPECT_TRUE(HasState(gone, ATK_STATE_DEFUNCT));
    EXPECT_FALSE(HasState(gone, ATK_STATE_HORIZONTAL));
    const Reading reading = Read(gone);
    EXPECT_EQ(reading.numbers, (std::vector<double>{0, -1, -1, 0}));
    EXPECT_EQ(reading.text, "");
    EXPECT_EQ(atk_action_get_n_actions(ATK_ACTION(gone)), 0);
    EXPECT_FALSE(atk_action_do_action(ATK_ACTION(gone), 0));
    // There is no result to check: the call just has to return without reaching the deleted
    // control.
    atk_value_set_value(ATK_VALUE(gone), 1.0);
  }
}

// Hooks of the controls' changes that close the whole panel while assistive technology moves them.
TEST_F(AccessibleValueGuiTest, AMoveWhoseHookDeletesTheControlsLeavesNothingBehind)
{
  AtkRef group = Element(1);
  AtkRef slider = Element(2);
  // The panel, and the group with it, is destroyed while the group's own step is still running.
  // Clearing the pointer tells the pump below to stop and makes a second run of the hook harmless.
  m_param.m_valueChanged.Connect([this](const float&) {
    delete m_pPanel;
    m_pPanel = nullptr;
  });
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(group.p), 0));
  XHarness::PumpUntil([this] { return m_pPanel == nullptr; });
  EXPECT_EQ(m_pPanel, nullptr);
  EXPECT_TRUE(HasState(group.p, ATK_STATE_DEFUNCT));
  EXPECT_TRUE(HasState(slider.p, ATK_STATE_DEFUNCT));

  // Again for a value set on a slider whose move deletes it.
  m_pPanel = new UI::Box(m_pFrame, nullptr, String("Panel"), false, 0);
  m_pPanel->SetRect(0, 0, 400, 300);
  m_pSlider = new TestSlider(m_pFrame, m_pPanel, String("Pan Slider"), 1);
  m_pSlider->SetRect(200, 10, 10, 52);
  new TestSlider(m_pFrame, m_pPanel, String("Tilt Slider"), 1);
  m_pSlider->m_positionChanged.Connect([this](int) {
    delete m_pPanel;
    m_pPanel = nullptr;
  });
  // The new panel holds only the two sliders, so index 0 is now the pan slider; the id check
  // confirms it.
  AtkRef pan = Element(0);
  ASSERT_EQ(Attribute(pan.p, "id"), "Pan");
  // The value is set during the call, so the hook deletes the slider before it returns and no
  // pumping is needed.
  atk_value_set_value(ATK_VALUE(pan.p), 3.0);
  EXPECT_EQ(m_pPanel, nullptr);
  EXPECT_TRUE(HasState(pan.p, ATK_STATE_DEFUNCT));
}

} // namespace hc::test
