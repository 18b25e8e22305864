#include "ControlTest.h"

#include "Controller/EnumParam.h"
#include "UI/Controls/Box.h"
#include "UI/Controls/RadioButton.h"
#include "UI/Controls/Text.h"
#include "UI/Palette.h"

namespace hc::test {
namespace {

class Choice : public Controller::EnumParam
{
public:
  void Set(const unsigned int& value) override
  {
    m_log.push_back(value);
    if (value == m_value)
      return;
    m_value = value;
    m_valueChanged.Emit(m_value);
  }
  unsigned int Get() const override { return m_value; }
  std::pair<unsigned int, unsigned int> GetRange() const override { return { 0, 2 }; }
  unsigned int GetDefault() const override { return 0; }
  String GetValueName(unsigned int value) const override { return String::FromNumber(value); }

  unsigned int m_value = 0;
  std::vector<unsigned int> m_log;
};

class RadioButtonTest : public ControlTest
{
protected:
  UI::Box* MakeParent()
  {
    UI::Box* parent = new UI::Box(m_pFrame.get(), nullptr, String("Group"), false, 0);
    parent->SetRect(0, 0, 200, 100);
    return parent;
  }
};

// Three buttons on one choice: a click selects its index, every button redraws, each reports its state.
TEST_F(RadioButtonTest, GroupOnAChoiceWithPixelsEnabledAndDisabled)
{
  Choice choice;
  UI::Box* parent = MakeParent();
  std::vector<UI::RadioButton*> buttons;
  std::vector<int> changes(3, 0);
  int selected = 0;
  for (int i = 0; i < 3; ++i)
  {
    buttons.push_back(new UI::RadioButton(m_pFrame.get(), parent, String("R%1").Arg(i), &choice, i));
    buttons[i]->SetRect(10 + 30 * i, 10, 12, 12);
    buttons[i]->m_stateChanged.Connect([&changes, i]() { ++changes[i]; });
    buttons[i]->m_selected.Connect([&selected]() { ++selected; });
  }
  EXPECT_TRUE(buttons[0]->IsOn());
  Mouse(UI::kMouseLeftDown, 45, 15);
  Mouse(UI::kMouseLeftUp, 45, 15);
  EXPECT_EQ(choice.Get(), 1u);
  EXPECT_EQ(changes, (std::vector<int>{ 1, 1, 1 }));
  EXPECT_EQ(selected, 1);
  EXPECT_TRUE(buttons[1]->IsOn());
  EXPECT_FALSE(buttons[0]->IsOn());

  boost::shared_ptr<UI::DIBits> image = Paint(0xFF336699u);
  // Box black with a 0xEEEEEE outline; the selected one has the inner square from (2, 2) to (9, 9).
  EXPECT_EQ(PixelAt(*image, 40, 10), 0xFFEEEEEEu);
  EXPECT_EQ(PixelAt(*image, 41, 11), 0xFF000000u);
  EXPECT_EQ(PixelAt(*image, 45, 15), 0xFFEEEEEEu);
  EXPECT_EQ(PixelAt(*image, 15, 15), 0xFF000000u);

  // Clicking the selected one changes nothing and emits nothing.
  choice.m_log.clear();
  Mouse(UI::kMouseLeftDown, 45, 15);
  Mouse(UI::kMouseLeftUp, 45, 15);
  EXPECT_TRUE(choice.m_log.empty());
  EXPECT_EQ(selected, 1);

  // Disabled: button and label at opacity 135; the box keeps its colours' own alpha.
  buttons[1]->SetEnabled(false);
  EXPECT_EQ(buttons[1]->GetOpacity(), 135);
  EXPECT_EQ(buttons[1]->GetLabel()->GetOpacity(), 135);
  image = Paint(0xFF336699u);
  EXPECT_EQ(PixelAt(*image, 45, 15), 0xFFEEEEEEu);
  EXPECT_EQ(PixelAt(*image, 41, 11), 0xFF000000u);
  buttons[1]->SetEnabled(true);
  EXPECT_EQ(buttons[1]->GetLabel()->GetOpacity(), 255);
}

TEST_F(RadioButtonTest, LabelSizingPaletteAndLifetime)
{
  UI::Box* parent = MakeParent();
  UI::RadioButton* button = new UI::RadioButton(m_pFrame.get(), parent, String("Solo"), String(""));
  button->SetFixedSize(12, 12);
  button->MoveTo(20, 30, 0);
  button->SetLabelText(String("Choice"));
  UI::Text* label = button->GetLabel();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetName(), String("RadioButton Solo Label Text"));
  EXPECT_EQ(label->m_layoutMode, 4);
  EXPECT_EQ(button->m_layoutMode, 1);
  EXPECT_EQ(button->GetWidth(), 12 + 4 + label->GetWidth());
  EXPECT_EQ(button->GetHeight(), 12);
  EXPECT_EQ(label->GetRect().left, 20 + 16);
  EXPECT_EQ(label->GetRect().top, 30 + 6 - label->GetHeight() / 2 + 1);
  EXPECT_EQ(button->GetLabelText(), String("Choice"));
  EXPECT_FALSE(button->IsOn());

  // Palette colours bring their own alpha.
  m_pCanvas->SetPalette(new UI::Palette());
  m_pCanvas->SetPaletteColor(String("RadioButtonFillColor"), 0x80FF0000u);
  m_pCanvas->SetPaletteColor(String("RadioButtonSelectedColor"), 0xFF00FF00u);
  button->SetOn(true);
  boost::shared_ptr<UI::DIBits> image = Paint(0xFF000000u);
  EXPECT_EQ(PixelAt(*image, 21, 31), 0xFF800000u); // (255 x 128 + 0 x 127 + 128) >> 8
  EXPECT_EQ(PixelAt(*image, 25, 35), 0xFF00FF00u);

  // The label belongs to the parent: it outlives the button destroyed alone.
  delete button;
  EXPECT_NE(parent->FindChild(String("RadioButton Solo Label Text")), nullptr);
}

TEST_F(RadioButtonTest, KeyPathBindingAndFallback)
{
  Choice choice;
  choice.m_value = 2;
  UI::Box* parent = MakeParent();
  // Nothing is published under the key: the button has a switch of its own.
  UI::RadioButton own(m_pFrame.get(), parent, String("Own"), String("No.Such.Key"), 2);
  EXPECT_FALSE(own.IsOn());
  own.SetOn(true);
  EXPECT_TRUE(own.IsOn());
  UI::RadioButton bound(m_pFrame.get(), parent, String("Bound"), &choice, 2);
  EXPECT_TRUE(bound.IsOn());
  bound.SetOn(false); // no off value: nothing changes
  EXPECT_EQ(choice.Get(), 2u);
}

// A listener of the choice may delete the clicked button (ASan watches the rest of the click).
TEST_F(RadioButtonTest, AListenerMayDeleteTheClickedButton)
{
  Choice choice;
  UI::Box* parent = MakeParent();
  UI::RadioButton* button = new UI::RadioButton(m_pFrame.get(), parent, String("Doomed"), &choice, 1);
  button->SetRect(10, 10, 12, 12);
  choice.m_valueChanged.Connect([&button](const unsigned int&) {
    delete button;
    button = nullptr;
  });
  Mouse(UI::kMouseLeftDown, 15, 15);
  Mouse(UI::kMouseLeftUp, 15, 15);
  EXPECT_EQ(button, nullptr);
  EXPECT_EQ(choice.Get(), 1u);
}

// The same for a button that holds its own switch: the switch dies with the button while the click's
// gesture is still open on it.
TEST_F(RadioButtonTest, AListenerMayDeleteAButtonThatHoldsItsOwnSwitch)
{
  UI::Box* parent = MakeParent();
  UI::RadioButton* button = new UI::RadioButton(m_pFrame.get(), parent, String("Alone"), String(""));
  button->SetFixedSize(12, 12);
  button->MoveTo(10, 10, 0);
  button->GetController()->m_valueChanged.Connect([&button](const bool&) {
    delete button;
    button = nullptr;
  });
  Mouse(UI::kMouseLeftDown, 15, 15);
  Mouse(UI::kMouseLeftUp, 15, 15);
  EXPECT_EQ(button, nullptr);
}

} // namespace
} // namespace hc::test
