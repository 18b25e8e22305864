/*
 * Exercises the static helpers of AccessibilityServerRoot on real controls: the name offered to
 * assistive technology, setting a value from text, mapping a slider to its group, the focused
 * window and screen rectangles. The tests build windows on the fixture's frame, call a helper,
 * then check both its answer and its effect on the control, seen through the control's state, its
 * parameter or the signals it emits. Null arguments are tried as well and must give an empty name,
 * false, null or an empty rectangle.
 */
#include "ControlTest.h"
#include "RecordingParam.h"
#include "TestSliderGroup.h"

#include "UI/AccessibilityServerRoot.h"
#include "UI/Controls/Box.h"
#include "UI/Controls/CheckBox.h"
#include "UI/Controls/ComboBox.h"
#include "UI/Controls/Edit.h"
#include "UI/Controls/Knob.h"
#include "UI/Controls/ListBox.h"
#include "UI/Controls/SimplePushButton.h"
#include "UI/Controls/SimpleSliderGroup.h"
#include "UI/Controls/Text.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using Root = UI::Native::AccessibilityServerRoot;

class AccessibilityServerRootTest : public hc::test::ControlTest
{
protected:
  UI::Frame* Frame() { return m_pFrame.get(); }
};

// A slider group that offers no label of its own: assistive technology hears its name.
class UnlabelledSliderGroup : public hc::test::TestSliderGroup
{
public:
  UnlabelledSliderGroup(UI::Frame* frame, const String& name, Controller::FloatParam* param = nullptr)
    : TestSliderGroup(frame, nullptr, name, param, 100)
  {
  }
  String GetAccessibleLabel() override { return String(""); }
};

// A bare UI::Button of type Push, used to tell its suffix from that of SimplePushButton: here
// "Plain Button" loses its last word, while "Plain PushButton" stays whole.
class PlainButton : public UI::Button
{
public:
  PlainButton(UI::Frame* frame, const String& name)
    : UI::Button(frame, nullptr, name, Push)
  {
  }
  void Draw(UI::DrawContext&) override {}
};

TEST_F(AccessibilityServerRootTest, AccessibleNameDropsTheSuffixOfTheWindowsKind)
{
  struct Case
  {
    // A std::function lets one table mix factories for unrelated window classes; each lambda
    // spells out its UI::Window* return type so that all of them fit.
    std::function<UI::Window*(UI::Frame*, const String&)> make;
    const char* name;
    const char* expected;
  };
  auto push = [](UI::Frame* f, const String& n) -> UI::Window* { return new UI::SimplePushButton(f, nullptr, n, n, String("")); };
  auto button = [](UI::Frame* f, const String& n) -> UI::Window* { return new PlainButton(f, n); };
  auto check = [](UI::Frame* f, const String& n) -> UI::Window* { return new UI::CheckBox(f, nullptr, n); };
  auto group = [](UI::Frame* f, const String& n) -> UI::Window* { return new hc::test::TestSliderGroup(f, nullptr, n, nullptr, 100); };
  auto edit = [](UI::Frame* f, const String& n) -> UI::Window* { return new UI::Edit(f, nullptr, n); };
  auto list = [](UI::Frame* f, const String& n) -> UI::Window* { return new UI::ListBox(f, nullptr, n); };
  auto text = [](UI::Frame* f, const String& n) -> UI::Window* { return new UI::Text(f, nullptr, n, String("")); };
  auto combo = [](UI::Frame* f, const String& n) -> UI::Window* { return new UI::ComboBox(f, nullptr, n, String("")); };
  auto other = [](UI::Frame* f, const String& n) -> UI::Window* { return new UI::Box(f, nullptr, n, false, 0); };
  auto unlabelled = [](UI::Frame* f, const String& n) -> UI::Window* { return new UnlabelledSliderGroup(f, n); };
  auto slider = [](UI::Frame* f, const String& n) -> UI::Window* { return new hc::test::TestSlider(f, nullptr, n, 0); };
  // The "Cutoff" passed here must not be what is reported: the "Resonance knob" row expects the
  // window's name to win.
  auto knob = [](UI::Frame* f, const String& n) -> UI::Window* { return new UI::Knob(f, nullptr, n, String("Cutoff"), 1); };
  // At most one suffix goes, in any case, and only one that fits the window's class: "Odd
  // PushButton Button" becomes "Odd PushButton", and "Panel Label" on a Box stays whole. A name
  // that is nothing but the suffix, such as "Knob", is kept. "Volume SliderGroup" gives "Gain"
  // because a slider group's own label comes before its name; the unlabelled group falls back on
  // the name.
  const Case cases[] = {
    {push, "Send PushButton", "Send"},
    {push, "Ignore Button", "Ignore"},
    {push, "Odd PushButton Button", "Odd PushButton"},
    {push, "quiet pushbutton", "quiet"},
    {button, "Plain Button", "Plain"},
    {button, "Plain PushButton", "Plain PushButton"},
    {check, "Remember Button", "Remember"},
    {group, "Gain Slider", "Gain"},
    {group, "Gain SliderGroup", "Gain"},
    {group, "Volume SliderGroup", "Gain"},
    {unlabelled, "Pan SliderGroup", "Pan"},
    {unlabelled, "Pan Slider", "Pan"},
    {unlabelled, "Pan slider SliderGroup", "Pan slider"},
    {slider, "Pan Slider", "Pan"},
    {slider, "Pan SLIDERGROUP", "Pan"},
    {knob, "Cutoff Knob", "Cutoff"},
    {knob, "Resonance knob", "Resonance"},
    {knob, "Knob", "Knob"},
    {edit, "Mail Edit Text", "Mail Edit"},
    {edit, "Mail Edit", "Mail"},
    {list, "Items ListBox", "Items"},
    {text, "Title Label", "Title"},
    {text, "Title Text", "Title Text"},
    {combo, "Kind ComboBox", "Kind"},
    {other, "Panel Label", "Panel Label"},
    {other, "Button", "Button"},
  };
  for (const Case& c : cases)
  {
    UI::Window* window = c.make(Frame(), String(c.name));
    EXPECT_EQ(Root::GetAccessibleName(window), String(c.expected)) << c.name;
    delete window;
  }
  EXPECT_EQ(Root::GetAccessibleName(nullptr), String(""));
}

TEST_F(AccessibilityServerRootTest, ValueFromTextSetsEditsAndCheckBoxesOnly)
{
  auto* edit = new UI::Edit(Frame(), nullptr, String("Mail Edit"));
  int accepted = 0;
  // Text set from outside has to count as entered by the user, so the signal must come exactly
  // once.
  edit->m_textEntered.Connect([&] { ++accepted; });
  String mail("me@example.org");
  EXPECT_TRUE(Root::SetValueFromText(edit, mail));
  EXPECT_EQ(edit->GetText(), mail);
  EXPECT_EQ(accepted, 1);

  auto* box = new UI::CheckBox(Frame(), nullptr, String("Remember Button"));
  struct Case
  {
    const char* text;
    bool result;
    bool checked;
  };
  // The rows run in order on one box, so a refused text must leave the state of the row before. "
  // false" is refused for its leading space and the box stays checked from "TRUE"; "yes" is
  // refused too and the box stays unchecked from "False".
  const Case cases[] = {{"TRUE", true, true}, {" false", false, true}, {"False", true, false},
                        {"yes", false, false}, {"tRuE", true, true}};
  for (const Case& c : cases)
  {
    String text(c.text);
    EXPECT_EQ(Root::SetValueFromText(box, text), c.result) << c.text;
    EXPECT_EQ(box->IsChecked(), c.checked) << c.text;
  }
  String any("1");
  auto* other = new UI::Box(Frame(), nullptr, String("Panel"), false, 0);
  EXPECT_FALSE(Root::SetValueFromText(other, any));
  EXPECT_FALSE(Root::SetValueFromText(nullptr, any));
}

TEST_F(AccessibilityServerRootTest, ValueFromTextMovesSliderGroupsAndSlidersAsTheUserWould)
{
  hc::test::RecordingParam param(0.0f, 1.0f, 0.5f, 0.5f);
  auto* group = new UnlabelledSliderGroup(Frame(), String("Gain SliderGroup"), &param);
  String quarter("0.25");
  EXPECT_TRUE(Root::SetValueFromText(group, quarter));
  EXPECT_FLOAT_EQ(param.Get(), 0.25f);
  String word("loud");
  // A text that is no number is refused, and the parameter keeps the 0.25 set just before.
  EXPECT_FALSE(Root::SetValueFromText(group, word));
  EXPECT_FLOAT_EQ(param.Get(), 0.25f);

  // A 52-pixel track: positions 0 to 50.
  auto* slider = new hc::test::TestSlider(Frame(), nullptr, String("Pan Slider"), 0);
  slider->SetRect(0, 0, 52, 10);
  ASSERT_EQ(slider->m_nMaxPosition, 50);
  std::vector<int> moves;
  slider->m_userMoved.Connect([&](int position) { moves.push_back(position); });
  struct Case
  {
    const char* text;
    bool result;
    int position;
  };
  // Too large a number is clamped, not refused: 9999 and 4294967295 both land on 50, and the
  // second, the largest 32-bit unsigned value, must not wrap round to -1. "2.5", "-1" and "x" are
  // refused and leave the slider at the 50 reached before them.
  const Case cases[] = {{"7", true, 7}, {"9999", true, 50}, {"4294967295", true, 50}, {"2.5", false, 50},
                        {"-1", false, 50}, {"x", false, 50}, {"0", true, 0}};
  for (const Case& c : cases)
  {
    String text(c.text);
    EXPECT_EQ(Root::SetValueFromText(slider, text), c.result) << c.text;
    EXPECT_EQ(slider->m_nPosition, c.position) << c.text;
  }
  // One signal for each accepted row. The second 50 is reported although the slider was already
  // there.
  EXPECT_EQ(moves, (std::vector<int>{7, 50, 50, 0}));

  // A slot that destroys the slider as it moves: nothing is emitted by the gone slider.
  slider->m_positionChanged.Connect([&](int) { delete slider; });
  String three("3");
  EXPECT_TRUE(Root::SetValueFromText(slider, three));
  // Still the four moves of the table: m_positionChanged comes first, and once its slot has
  // deleted the slider m_userMoved must not follow. The slider pointer is dead by now, so only the
  // vector is looked at.
  EXPECT_EQ(moves.size(), 4u);
}

TEST_F(AccessibilityServerRootTest, TheSliderOfAGroupStandsForItsGroup)
{
  auto* group = new UnlabelledSliderGroup(Frame(), String("Gain SliderGroup"));
  auto* alone = new hc::test::TestSlider(Frame(), nullptr, String("Alone Slider"), 0);
  auto* panel = new UI::Box(Frame(), nullptr, String("Panel"), false, 0);
  // A slider inside a group maps to that group, while a lone slider and a window of another kind
  // come back unchanged.
  EXPECT_EQ(Root::MapSliderToGroup(group->GetSlider()), group);
  EXPECT_EQ(Root::MapSliderToGroup(alone), alone);
  EXPECT_EQ(Root::MapSliderToGroup(panel), panel);
  EXPECT_EQ(Root::MapSliderToGroup(nullptr), nullptr);
  Frame()->SetFocusedWindow(group->GetSlider());
  ASSERT_EQ(Frame()->GetFocusedWindow(), group->GetSlider());
  // The focus sits on the inner slider, yet the answer is the group, so the pair appears as one
  // control.
  EXPECT_EQ(Root::GetFocusedWindow(Frame()), group);
}

// The first item containing the text, in any case, is chosen as a user's choice; the answer is false
// whether or not one matched.
TEST_F(AccessibilityServerRootTest, ValueFromTextChoosesAComboBoxItem)
{
  auto* combo = new UI::ComboBox(Frame(), nullptr, String("Kind ComboBox"), String(""));
  for (const char* item : {"Crash", "Hang", "Hanging"})
    combo->AddItem(String(item));
  std::vector<unsigned> chosen;
  combo->m_userSelected.Connect([&](unsigned int i) { chosen.push_back(i); });
  for (const char* text : {"HANG", "nothing", "ash"})
  {
    String value(text);
    EXPECT_FALSE(Root::SetValueFromText(combo, value)) << text;
  }
  // "HANG" takes "Hang" at 1 because it comes before "Hanging" at 2, "nothing" matches no item and
  // emits no signal, and "ash" is found inside "Crash" at 0.
  EXPECT_EQ(chosen, (std::vector<unsigned>{1, 0}));
  // 99 is no index of this list, so a missing selection would fail here instead of passing as item
  // 0.
  EXPECT_EQ(combo->GetSelection().GetValueOr(99), 0u);
}

TEST_F(AccessibilityServerRootTest, ScreenRectIsTheHitRectangleWhereAButtonHasOne)
{
  auto* panel = new UI::Box(Frame(), nullptr, String("Panel"), false, 0);
  panel->SetRect(5, 6, 150, 80);
  auto* button = new UI::SimplePushButton(Frame(), panel, String("Send Button"), String("Send"), String(""));
  button->SetRect(10, 20, 60, 30);
  const UI::Point origin = Frame()->GetScreenOrigin();
  const UI::Point at = button->GetCanvasPosition();
  UI::Rect own = Root::GetWindowScreenRect(button);
  // Edges are inclusive, so a width of 60 ends at left + 59 and a height of 30 at top + 29.
  EXPECT_EQ((std::vector<int>{own.left, own.right, own.top, own.bottom}),
            (std::vector<int>{origin.x + at.x, origin.x + at.x + 59, origin.y + at.y, origin.y + at.y + 29}));
  // Given as left, right, top, bottom relative to the button, so each edge is simply added to the
  // button's own screen position.
  button->m_hitRect = UI::Rect(4, 40, 2, 20);
  UI::Rect hit = Root::GetWindowScreenRect(button);
  EXPECT_EQ((std::vector<int>{hit.left, hit.right, hit.top, hit.bottom}),
            (std::vector<int>{origin.x + at.x + 4, origin.x + at.x + 40, origin.y + at.y + 2, origin.y + at.y + 20}));

  EXPECT_EQ(Root::GetFocusedWindow(nullptr), nullptr);
  Frame()->SetFocusedWindow(button);
  // A button is no slider of a group, so the focused window passes through unmapped.
  EXPECT_EQ(Root::GetFocusedWindow(Frame()), Frame()->GetFocusedWindow());
  const UI::Rect none = Root::GetCanvasScreenRect(nullptr);
  // With inclusive edges, a right edge one below the left means a width of zero, so this is the
  // empty rectangle.
  EXPECT_EQ((std::vector<int>{none.left, none.right, none.top, none.bottom}), (std::vector<int>{0, -1, 0, -1}));
  EXPECT_TRUE(Root::IsLeafWindow(button));
  EXPECT_FALSE(Root::IsLeafWindow(panel));
  EXPECT_FALSE(Root::IsLeafWindow(nullptr));
  EXPECT_TRUE(Root::GetWindowTypeName(nullptr).IsNull());
}

} // namespace
