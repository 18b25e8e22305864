/*
 * Exercises a parameter view on its own, with neither window nor frame. LoggingView records the
 * hooks the view calls, and LoggingAppFloat plays an application parameter that records the calls
 * it receives, so expected behaviour is written as ordered logs. The tests follow a binding
 * through its life: the default parameter, value changes arriving through the signal, rebinding,
 * edit gestures and destruction. An application parameter must stay alive while a view is bound to
 * it, since the view ends its gesture and disconnects when destroyed.
 */
#include "UI/ParamView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// A control seen through its view: logs the hooks. It belongs to no window here; binding by key path
// is tested with real windows and frames.
template <class T>
class LoggingView : public UI::ParamView<T>
{
public:
  using Kind = typename UI::ParamView<T>::Kind;

  LoggingView()
    : UI::ParamView<T>(nullptr)
  {
  }
  explicit LoggingView(Kind* param)
    : UI::ParamView<T>(nullptr, param)
  {
  }
  explicit LoggingView(const String& keyPath)
    : UI::ParamView<T>(nullptr, keyPath)
  {
  }

  void OnControllerChanged() override { m_log.push_back("controller"); }
  void OnValueChanged(T value) override { m_log.push_back("value " + std::to_string(value)); }

  std::vector<std::string> m_log;
};

// Set is logged before the equality test, so ignored writes show too. The gesture entries note
// whether the parameter was grabbed at the moment of the call, which exposes the order of flag and
// callback.
class LoggingAppFloat : public Controller::FloatParam
{
public:
  void Set(const float& value) override
  {
    m_log.push_back("Set");
    if (value == m_value)
      return;
    m_value = value;
    m_valueChanged.Emit(m_value);
  }
  float Get() const override { return m_value; }
  std::pair<float, float> GetRange() const override { return { 0.0f, 10.0f }; }
  float GetDefault() const override { return 5.0f; }
  void BeginEdit() override { m_log.push_back(IsGrabbed() ? "BeginEdit grabbed" : "BeginEdit"); }
  void EndEdit() override { m_log.push_back(IsGrabbed() ? "EndEdit grabbed" : "EndEdit"); }

  float m_value = 2.0f;
  std::vector<std::string> m_log;
};

using Log = std::vector<std::string>;

} // namespace

TEST(ParamViewTest, AViewWithoutAParameterOwnsADefaultOne)
{
  LoggingView<float> floatView;
  EXPECT_EQ(floatView.GetController()->Get(), 0.0f);
  EXPECT_EQ(floatView.GetController()->GetRange(), std::make_pair(0.0f, 1.0f));
  EXPECT_EQ(floatView.GetController()->GetDefault(), 0.0f);
  EXPECT_TRUE(floatView.GetController()->GetExtraText().IsEmpty());
  // The extra text is empty yet not null, two states that String keeps apart.
  EXPECT_FALSE(floatView.GetController()->GetExtraText().IsNull());
  EXPECT_STREQ(floatView.GetController()->GetName().c_str(), "Param");

  LoggingView<bool> boolView;
  EXPECT_FALSE(boolView.GetController()->Get());
  EXPECT_EQ(boolView.GetController()->GetRange(), std::make_pair(false, true));

  LoggingView<unsigned int> enumView;
  EXPECT_EQ(enumView.GetController()->Get(), 0u);
  EXPECT_EQ(enumView.GetController()->GetRange(), std::make_pair(0u, 0u));
  // A choice without names of its own spells the number, even 12, which lies outside its range of
  // 0 to 0.
  EXPECT_STREQ(enumView.GetController()->GetValueName(0).c_str(), "0");
  EXPECT_STREQ(enumView.GetController()->GetValueName(12).c_str(), "12");

  // The constructor runs before the control's overrides exist: nothing reached the log.
  EXPECT_TRUE(floatView.m_log.empty());
  floatView.Refresh();
  EXPECT_EQ(floatView.m_log, (Log{ "controller", "value 0.000000" }));
}

TEST(ParamViewTest, TheKeyConstructorFallsBackToADefaultParameterWithoutAFrame)
{
  LoggingView<float> view(String("mixer.gain"));
  ASSERT_NE(view.GetController(), nullptr);
  EXPECT_EQ(view.GetController()->GetRange(), std::make_pair(0.0f, 1.0f));
  Controller::FloatParam* before = view.GetController();
  view.SetControllerByKey("mixer.gain");
  EXPECT_EQ(view.GetController(), before);
  EXPECT_TRUE(view.m_log.empty());
}

TEST(ParamViewTest, TheDefaultFloatClampsAfterTheEqualityTest)
{
  LoggingView<float> view;
  std::vector<float> emitted;
  view.GetController()->m_valueChanged.Connect([&](const float& value) { emitted.push_back(value); });
  Controller::FloatParam* param = view.GetController();
  // From 0, the value 1.5 differs and is stored as 1; -0.2 is stored as 0; 0 equals the stored
  // value and is dropped; 1 is stored. Then 2 differs from 1, so it is clamped to 1 and emitted
  // although the stored value stays the same. Five writes give four emissions.
  param->Set(1.5f);
  param->Set(-0.2f);
  param->Set(0.0f);
  param->Set(1.0f);
  param->Set(2.0f);
  EXPECT_EQ(emitted, (std::vector<float>{ 1.0f, 0.0f, 1.0f, 1.0f }));
  EXPECT_EQ(view.m_log, (Log{ "value 1.000000", "value 0.000000", "value 1.000000", "value 1.000000" }));

  // A NaN is never equal and passes unclamped.
  param->Set(std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(std::isnan(param->Get()));
  EXPECT_EQ(emitted.size(), 5u);
}

TEST(ParamViewTest, TheDefaultSwitchAndChoiceEmitOnlyChanges)
{
  LoggingView<bool> boolView;
  boolView.GetController()->Set(false);
  boolView.GetController()->Set(true);
  boolView.GetController()->Set(true);
  // false equals the initial value and the second true repeats the first, so one entry remains;
  // std::to_string spells true as 1.
  EXPECT_EQ(boolView.m_log, (Log{ "value 1" }));

  LoggingView<unsigned int> enumView;
  enumView.GetController()->Set(0);
  enumView.GetController()->Set(3);
  EXPECT_EQ(enumView.m_log, (Log{ "value 3" }));
}

TEST(ParamViewTest, BindingTellsTheControlOfTheParameterThenItsValue)
{
  LoggingAppFloat first;
  LoggingAppFloat second;
  second.m_value = 7.0f;
  LoggingView<float> view(&first);
  view.m_log.clear();

  // Binding the parameter that is already bound still reports both hooks.
  view.SetController(&first);
  view.SetController(&first);
  EXPECT_EQ(view.m_log, (Log{ "controller", "value 2.000000", "controller", "value 2.000000" }));
  view.m_log.clear();
  first.Set(3.0f);
  // One entry after the repeated bindings shows that rebinding doesn't stack up connections; a
  // leftover slot would report the value twice.
  EXPECT_EQ(view.m_log, (Log{ "value 3.000000" }));

  view.SetController(&second);
  view.m_log.clear();
  first.Set(4.0f);
  EXPECT_TRUE(view.m_log.empty());
  second.Set(8.0f);
  EXPECT_EQ(view.m_log, (Log{ "value 8.000000" }));
  EXPECT_EQ(first.m_valueChanged.GetSlotCount(), 0u);
}

TEST(ParamViewTest, UnbindingMakesAFreshDefaultParameter)
{
  LoggingView<float> view;
  view.GetController()->Set(0.75f);
  // The 0.75 belonged to the old default parameter; the new one starts at 0.
  view.SetController(nullptr);
  EXPECT_EQ(view.GetController()->Get(), 0.0f);

  // Passing the view's own default parameter keeps it.
  Controller::FloatParam* own = view.GetController();
  own->Set(0.5f);
  view.SetController(own);
  EXPECT_EQ(view.GetController(), own);
  EXPECT_EQ(view.GetController()->Get(), 0.5f);

  LoggingAppFloat app;
  view.SetController(&app);
  EXPECT_EQ(view.GetController(), &app);
  view.SetController(nullptr);
  EXPECT_NE(view.GetController(), &app);
  EXPECT_EQ(view.GetController()->Get(), 0.0f);
  EXPECT_EQ(app.m_valueChanged.GetSlotCount(), 0u);
}

TEST(ParamViewTest, GesturesOpenBeforeTheOldEnds)
{
  LoggingAppFloat param;
  LoggingView<float> view(&param);
  view.BeginEdit();
  EXPECT_TRUE(param.IsGrabbed());
  // The second gesture begins before the first is ended, and ending the first clears the grabbed
  // flag. The parameter is thus ungrabbed while the second gesture is still open, and the later
  // EndEdit is logged without "grabbed".
  view.BeginEdit();
  EXPECT_EQ(param.m_log, (Log{ "BeginEdit grabbed", "BeginEdit grabbed", "EndEdit grabbed" }));
  EXPECT_FALSE(param.IsGrabbed());
  view.EndEdit();
  EXPECT_EQ(param.m_log, (Log{ "BeginEdit grabbed", "BeginEdit grabbed", "EndEdit grabbed", "EndEdit" }));
  view.EndEdit();
  EXPECT_EQ(param.m_log.size(), 4u);
}

TEST(ParamViewTest, BindingAnotherParameterEndsTheOpenGesture)
{
  LoggingAppFloat first;
  LoggingAppFloat second;
  LoggingView<float> view(&first);
  view.BeginEdit();
  view.SetController(&second);
  EXPECT_EQ(first.m_log, (Log{ "BeginEdit grabbed", "EndEdit grabbed" }));
  EXPECT_FALSE(first.IsGrabbed());
  // The gesture ended with the old binding, so this call has nothing to end and the second
  // parameter hears nothing of it.
  view.EndEdit();
  EXPECT_TRUE(second.m_log.empty());
}

TEST(ParamViewTest, DestroyingTheViewMidGestureEndsItOnce)
{
  LoggingAppFloat param;
  {
    LoggingView<float> view(&param);
    view.BeginEdit();
    // Inside an open gesture only Set is logged: no second BeginEdit and EndEdit pair surrounds
    // it.
    param.SetAsGesture(6.0f);
  }
  EXPECT_EQ(param.m_log, (Log{ "BeginEdit grabbed", "Set", "EndEdit grabbed" }));
  EXPECT_FALSE(param.IsGrabbed());
  EXPECT_EQ(param.m_valueChanged.GetSlotCount(), 0u);
  param.Set(1.0f); // reaches no destroyed view
}

TEST(ParamViewTest, TheSlotDelegateCallsItsFunction)
{
  std::vector<float> seen;
  UI::param_view_detail::ParamViewSlotDelegate<float> bound([&](float value) { seen.push_back(value); });
  bound.Invoke(0.5f);
  EXPECT_EQ(seen, std::vector<float>{ 0.5f });
  // Braces are needed: with parentheses this line would declare a function instead of an object.
  // An empty boost::function throws bad_function_call when it is called.
  UI::param_view_detail::ParamViewSlotDelegate<float> unbound{ boost::function<void(float)>() };
  EXPECT_THROW(unbound.Invoke(1.0f), boost::bad_function_call);
}
