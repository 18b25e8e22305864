/*
 * Checks the gesture and change-signal contract of parameters, using two small in-memory
 * parameters and a switch laid over one of them. A gesture raises the grabbed flag, calls
 * BeginEdit, lets values through and calls EndEdit before the flag drops; LoggingEnum writes each
 * of these calls down with the flag, so comparing its log checks order and state together. The
 * later tests put EnumToBool over a LoggingEnum and read the target's log to see what the switch
 * passed down.
 */
#include "Controller/EnumParam.h"
#include "Controller/EnumToBool.h"
#include "Controller/FloatParam.h"
#include "Controller/GrabbedParamHandle.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// An application's enum parameter that logs its calls together with the grabbed flag at that moment.
class LoggingEnum : public Controller::EnumParam
{
public:
  // The maximum is only reported by GetRange; Set does not clamp to it.
  explicit LoggingEnum(unsigned int value, unsigned int maximum = 5)
    : m_value(value)
    , m_uMaximum(maximum)
  {
  }

  void Set(const unsigned int& value) override
  {
    // Logged before the equality check, so a Set that changes nothing still shows in the log.
    m_log.push_back("Set " + std::to_string(value) + (IsGrabbed() ? " grabbed" : ""));
    if (value == m_value)
      return;
    // Stored before the emission, so a listener that calls Get reads the new value. The emission
    // comes last because a listener may delete the parameter from inside it, as
    // AGestureEndsQuietlyOnAParameterThatDied does.
    m_value = value;
    m_valueChanged.Emit(m_value);
  }
  unsigned int Get() const override { return m_value; }
  std::pair<unsigned int, unsigned int> GetRange() const override { return { 0, m_uMaximum }; }
  unsigned int GetDefault() const override { return 1; }
  String GetValueName(unsigned int value) const override { return String::FromNumber(value); }
  void BeginEdit() override { m_log.push_back(std::string("BeginEdit") + (IsGrabbed() ? " grabbed" : "")); }
  void EndEdit() override { m_log.push_back(std::string("EndEdit") + (IsGrabbed() ? " grabbed" : "")); }

  std::vector<std::string> m_log;

private:
  unsigned int m_value;
  unsigned int m_uMaximum;
};

// Overrides neither the name nor the extras, so the tests see what the base classes answer for
// them.
class PlainFloat : public Controller::FloatParam
{
public:
  void Set(const float& value) override
  {
    if (value == m_value)
      return;
    m_value = value;
    m_valueChanged.Emit(m_value);
  }
  float Get() const override { return m_value; }
  std::pair<float, float> GetRange() const override { return { -1.0f, 1.0f }; }
  float GetDefault() const override { return 0.0f; }

private:
  float m_value = 0.0f;
};


} // namespace

TEST(ParamTest, SetEmitsOnlyForANewValueAndEveryParameterIsNamedParam)
{
  PlainFloat param;
  EXPECT_STREQ(param.GetName().c_str(), "Param");
  EXPECT_FALSE(param.IsGrabbed());
  std::vector<float> seen;
  param.m_valueChanged.Connect([&](const float& value) { seen.push_back(value); });
  // Equal to the initial value, so Set returns before emitting.
  param.Set(0.0f);
  EXPECT_TRUE(seen.empty());
  param.Set(0.25f);
  EXPECT_EQ(seen, std::vector<float>{ 0.25f });
  // Emits the current value again without a Set, which is why 0.25 is seen twice.
  param.NotifyValueChanged();
  EXPECT_EQ(seen, (std::vector<float>{ 0.25f, 0.25f }));
}

TEST(ParamTest, FloatExtrasAreTheEmptyTextAndFalse)
{
  PlainFloat param;
  // Empty but not null: a caller can tell the two apart.
  EXPECT_FALSE(param.GetExtraText().IsNull());
  EXPECT_TRUE(param.GetExtraText().IsEmpty());
  EXPECT_FALSE(param.GetExtraFlag());
}

TEST(ParamTest, SetAsGestureBracketsASingleChangeUnlessAGestureIsOpen)
{
  LoggingEnum param(0);
  param.SetAsGesture(3);
  EXPECT_EQ(param.m_log, (std::vector<std::string>{ "BeginEdit grabbed", "Set 3 grabbed", "EndEdit grabbed" }));
  EXPECT_FALSE(param.IsGrabbed());

  param.m_log.clear();
  {
    // The handle holds the gesture open for the whole block, so the two calls below add only their
    // Set entries, and EndEdit comes once, as the handle goes.
    Controller::GrabbedParamHandle<unsigned int> drag(&param);
    param.SetAsGesture(4);
    param.SetAsGesture(5);
    EXPECT_TRUE(param.IsGrabbed());
  }
  EXPECT_EQ(param.m_log, (std::vector<std::string>{ "BeginEdit grabbed", "Set 4 grabbed", "Set 5 grabbed",
                                                   "EndEdit grabbed" }));
  EXPECT_FALSE(param.IsGrabbed());
}

TEST(ParamTest, ReplacingAHandleOpensTheNewGestureBeforeEndingTheOld)
{
  LoggingEnum param(0);
  auto first = boost::make_shared<Controller::GrabbedParamHandle<unsigned int>>(&param);
  // The second reference keeps the old handle alive past the assignment, so its end comes at the
  // reset below, after the new gesture's BeginEdit.
  auto held = first;
  first = boost::make_shared<Controller::GrabbedParamHandle<unsigned int>>(&param);
  EXPECT_TRUE(param.IsGrabbed());
  held.reset();
  EXPECT_EQ(param.m_log, (std::vector<std::string>{ "BeginEdit grabbed", "BeginEdit grabbed", "EndEdit grabbed" }));
  // The old handle cleared the flag although the new one is still held.
  EXPECT_FALSE(param.IsGrabbed());
}

// The parameter's owner may go while a gesture is open on it: from a listener of the change, or before
// the drag's handle is let go. Neither the gesture's end nor the handle touches it afterwards (ASan).
TEST(ParamTest, AGestureEndsQuietlyOnAParameterThatDied)
{
  auto* param = new LoggingEnum(0);
  // Captures the pointer by reference, so its null afterwards proves that the listener ran and
  // deleted the parameter in the middle of the gesture.
  param->m_valueChanged.Connect([&param](const unsigned int&) {
    delete param;
    param = nullptr;
  });
  param->SetAsGesture(2);
  EXPECT_EQ(param, nullptr);

  // The gesture itself runs in a slot bound to the parameter (a control's request connected to it), so the
  // signal holds the parameter's tracking token while a listener deletes the parameter.
  Signal<const unsigned int&> request;
  auto* bound = new LoggingEnum(0);
  request.Connect(bound, &LoggingEnum::SetAsGesture);
  bound->m_valueChanged.Connect([&bound](const unsigned int&) {
    delete bound;
    bound = nullptr;
  });
  request.Emit(3);
  EXPECT_EQ(bound, nullptr);

  auto* dragged = new LoggingEnum(0);
  {
    // Destroyed at the closing brace, after the parameter it was opened on.
    Controller::GrabbedParamHandle<unsigned int> drag(dragged);
    delete dragged;
  }
}

struct EnumToBoolCase
{
  const char* name;
  // Left unset, the switch has no value to write when it is turned off.
  checked_value<unsigned int> offValue;
  // What the target holds after on and then off: still 2 without an off value, otherwise the off
  // value.
  unsigned int targetAfterOff;
};

class EnumToBoolTest : public ::testing::TestWithParam<EnumToBoolCase>
{
};

TEST_P(EnumToBoolTest, PresentsOneValueAsASwitch)
{
  const EnumToBoolCase& c = GetParam();
  // Starts at 3, neither the switch's value 2 nor an off value, so the switch first reads false.
  LoggingEnum target(3);
  Controller::EnumToBool radio(&target, 2, c.offValue);
  EXPECT_FALSE(radio.Get());
  EXPECT_EQ(radio.GetRange(), std::make_pair(false, true));
  EXPECT_FALSE(radio.GetDefault());

  radio.Set(true);
  EXPECT_EQ(target.Get(), 2u);
  EXPECT_TRUE(radio.Get());
  EXPECT_EQ(target.m_log, (std::vector<std::string>{ "BeginEdit grabbed", "Set 2 grabbed", "EndEdit grabbed" }));

  // With off value 0 the target goes from 2 to 0 and the switch reads false; with none it stays at
  // 2 and the switch still reads true.
  radio.Set(false);
  EXPECT_EQ(target.Get(), c.targetAfterOff);
  EXPECT_EQ(radio.Get(), c.targetAfterOff == 2u);
}

// The name function puts each case's name into its test name in place of an index.
INSTANTIATE_TEST_SUITE_P(
  OffValues, EnumToBoolTest,
  ::testing::Values(EnumToBoolCase{ "NoOffValue", checked_value<unsigned int>(), 2u },
                    EnumToBoolCase{ "OffValueZero", checked_value<unsigned int>(0u), 0u }),
  [](const ::testing::TestParamInfo<EnumToBoolCase>& info) { return std::string(info.param.name); });

TEST(EnumToBoolForwardingTest, EveryTargetEmissionIsPassedOnWithTheCurrentSwitchValue)
{
  LoggingEnum target(3);
  Controller::EnumToBool radio(&target, 2, checked_value<unsigned int>());
  std::vector<bool> seen;
  radio.m_valueChanged.Connect([&](const bool& value) { seen.push_back(value); });
  // From 3 to 4 the switch is false before and after, yet the emission is passed on: listeners may
  // hear the same value again.
  target.Set(4);
  EXPECT_EQ(seen, std::vector<bool>{ false });
  target.Set(2);
  EXPECT_EQ(seen, (std::vector<bool>{ false, true }));
  EXPECT_TRUE(target.GetDefault() != 2u);
}

TEST(EnumToBoolForwardingTest, TheConnectionEndsWithTheSwitch)
{
  LoggingEnum target(3);
  {
    Controller::EnumToBool radio(&target, 2, checked_value<unsigned int>());
    // The one slot is the switch's own connection to its target.
    EXPECT_EQ(target.m_valueChanged.GetSlotCount(), 1u);
  }
  target.Set(4); // must not reach the destroyed switch
  // Counted after an emission, so this does not tell whether the slot went with the switch or
  // during the emission.
  EXPECT_EQ(target.m_valueChanged.GetSlotCount(), 0u);
}

TEST(EnumToBoolGestureTest, AGestureOnTheSwitchIsAGestureOnTheTarget)
{
  LoggingEnum target(0);
  Controller::EnumToBool radio(&target, 2, 0u);
  {
    // The handle grabs the switch, and the switch opens the gesture on its target in turn. Both
    // Sets below then fall inside that one gesture, writing 2 and then 0 without brackets of their
    // own.
    Controller::GrabbedParamHandle<bool> drag(&radio);
    EXPECT_TRUE(target.IsGrabbed());
    radio.Set(true);
    radio.Set(false);
  }
  EXPECT_FALSE(target.IsGrabbed());
  EXPECT_FALSE(radio.IsGrabbed());
  EXPECT_EQ(target.m_log, (std::vector<std::string>{ "BeginEdit grabbed", "Set 2 grabbed", "Set 0 grabbed",
                                                    "EndEdit grabbed" }));

  // BeginEdit twice: the second opens a new gesture before the first ends.
  target.m_log.clear();
  radio.BeginEdit();
  radio.BeginEdit();
  radio.EndEdit();
  // The old gesture's end clears the flag while the second is still open, so the last EndEdit is
  // logged without it.
  EXPECT_EQ(target.m_log, (std::vector<std::string>{ "BeginEdit grabbed", "BeginEdit grabbed", "EndEdit grabbed",
                                                    "EndEdit" }));
}

TEST(EnumToBoolGestureTest, DestroyingTheSwitchEndsAnOpenGestureOnTheTarget)
{
  LoggingEnum target(0);
  {
    Controller::EnumToBool radio(&target, 2, 0u);
    // Left without an EndEdit, so only the switch's destruction can close the gesture on the
    // target, which outlives it.
    radio.BeginEdit();
    EXPECT_TRUE(target.IsGrabbed());
  }
  EXPECT_FALSE(target.IsGrabbed());
  EXPECT_EQ(target.m_log, (std::vector<std::string>{ "BeginEdit grabbed", "EndEdit grabbed" }));
}
