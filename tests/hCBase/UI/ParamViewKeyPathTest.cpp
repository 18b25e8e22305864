/*
 * Binds parameter views to values found by a dotted key path such as "mixer.gain". The fixture
 * registers a mixer object with the canvas, a knob built on the frame resolves its path through
 * them, and the tests compare the controller pointer it ends up with. A pointer of the view's own
 * parameter kind is bound, a null pointer of that kind gives a new default parameter, and other
 * results leave the binding alone.
 */
#include "UI/Canvas.h"
#include "UI/Frame.h"
#include "UI/ParamView.h"
#include "UI/Window.h"

#include "FakePlatform.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Range 0 to 10 and start value 4 differ from the default parameter's 0 to 1 and 0, so a test can
// tell which of the two is bound.
class AppFloat : public Controller::FloatParam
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
  std::pair<float, float> GetRange() const override { return { 0.0f, 10.0f }; }
  float GetDefault() const override { return 5.0f; }

  float m_value = 4.0f;
};

class AppBool : public Controller::BoolParam
{
public:
  void Set(const bool& value) override { m_value = value; }
  bool Get() const override { return m_value; }
  bool GetDefault() const override { return false; }

  bool m_value = true;
};

// A control as the controls build it: a window that is also the view of its parameter.
class Knob : public UI::Window, public UI::ParamView<float>
{
public:
  Knob(UI::Frame* frame, const String& keyPath)
    : UI::Window(frame, nullptr, "Knob")
    , UI::ParamView<float>(this, keyPath)
  {
  }
  Knob(UI::Frame* frame)
    : UI::Window(frame, nullptr, "Knob")
    , UI::ParamView<float>(this)
  {
  }
};

class ParamViewKeyPathTest : public ::testing::Test
{
protected:
  ParamViewKeyPathTest()
    : m_canvas(new UI::Canvas("Test", 1000, 5, "Test/resources", "UI/Layout"))
    , m_frame(new UI::Frame(m_canvas.get(), nullptr, nullptr, UI::Point(), "Frame", UI::Rect(0, 99, 0, 99)))
  {
    m_canvas->AddValueForKey("mixer", static_cast<Controller::KeyValueCoding*>(&m_mixer));
  }
  ~ParamViewKeyPathTest() override
  {
    // The frame was built on a raw canvas pointer, so it goes before the canvas.
    m_frame.reset();
    m_canvas.reset();
  }

  // A nested level of published values.
  class Mixer : public Controller::KeyValueCoding
  {
  public:
    boost::any ValueForKey(const String& key) override
    {
      // boost::any remembers the exact static type, so the cast stores a FloatParam pointer; a
      // stored AppFloat pointer would not match a cast back to the base pointer type.
      if (key == "gain")
        return static_cast<Controller::FloatParam*>(&m_gain);
      if (key == "mute")
        return static_cast<Controller::BoolParam*>(&m_mute);
      if (key == "nothing")
        return static_cast<Controller::FloatParam*>(nullptr);
      return boost::any();
    }
    AppFloat m_gain;
    AppBool m_mute;
  };

  hc::test::ScopedFakePlatform m_platform;
  // Declared before the canvas and the frame, so the mixer whose address the canvas receives is
  // destroyed after them.
  Mixer m_mixer;
  std::unique_ptr<UI::Canvas> m_canvas;
  std::unique_ptr<UI::Frame> m_frame;
};

} // namespace

TEST_F(ParamViewKeyPathTest, AKeyPathBindsWhatTheFramePublishes)
{
  Knob knob(m_frame.get(), "mixer.gain");
  EXPECT_EQ(knob.GetController(), &m_mixer.m_gain);
}

TEST_F(ParamViewKeyPathTest, AnythingButAPointerOfTheViewsKindLeavesTheBinding)
{
  Knob knob(m_frame.get());
  Controller::FloatParam* before = knob.GetController();
  knob.SetControllerByKey("mixer.mute");
  EXPECT_EQ(knob.GetController(), before);
  knob.SetControllerByKey("mixer.missing");
  knob.SetControllerByKey("elsewhere.gain");
  EXPECT_EQ(knob.GetController(), before);

  // The key constructor falls back to a default parameter.
  Knob other(m_frame.get(), "mixer.mute");
  EXPECT_EQ(other.GetController()->GetRange(), std::make_pair(0.0f, 1.0f));
}

TEST_F(ParamViewKeyPathTest, ANullPointerOfTheViewsKindBindsAFreshDefault)
{
  Knob knob(m_frame.get(), "mixer.gain");
  knob.SetControllerByKey("mixer.nothing");
  ASSERT_NE(knob.GetController(), nullptr);
  EXPECT_NE(knob.GetController(), &m_mixer.m_gain);
  EXPECT_EQ(knob.GetController()->Get(), 0.0f);
}

TEST_F(ParamViewKeyPathTest, AnOwnerWithoutAFrameKeepsItsBinding)
{
  Knob knob(nullptr, "mixer.gain");
  Controller::FloatParam* fallback = knob.GetController();
  ASSERT_NE(fallback, nullptr);
  EXPECT_NE(fallback, &m_mixer.m_gain);
  knob.SetController(&m_mixer.m_gain);
  // With a frame this key would bind a new default; without one there is nothing to resolve it, so
  // the app parameter stays.
  knob.SetControllerByKey("mixer.nothing");
  EXPECT_EQ(knob.GetController(), &m_mixer.m_gain);
}
