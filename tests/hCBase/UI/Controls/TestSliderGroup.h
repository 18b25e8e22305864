#pragma once

#include "TestSlider.h"

#include "UI/Controls/SliderGroup.h"
#include "UI/Controls/Text.h"

namespace hc::test {

// A concrete slider group for tests: a label at the top left, a horizontal test slider below it whose
// track is sliderWidth pixels long (sliderWidth - 2 positions), and a units text.
class TestSliderGroup : public UI::SliderGroup
{
public:
  TestSliderGroup(UI::Frame* frame, UI::Window* parent, const String& name, Controller::FloatParam* param,
                  int sliderWidth)
    : SliderGroup(frame, parent, name, param)
  {
    m_pLabel = new UI::Text(frame, this, name + String(" Label"), String("Gain"), checked_value<unsigned int>(), 4);
    m_pLabel->SetRect(0, 0, m_pLabel->GetWidth(), m_pLabel->GetHeight());
    TestSlider* slider = new TestSlider(frame, this, name + String(" Slider"), 0);
    slider->SetRect(0, 20, sliderWidth, 10);
    m_pSlider = slider;
    m_pUnits = new UI::Text(frame, this, name + String(" Units"), String("dB"), checked_value<unsigned int>(), 4);
    ConnectSlider();
  }

  String GetAccessibleLabel() override { return m_pLabel->GetText(); }
  TestSlider* GetTestSlider() { return static_cast<TestSlider*>(m_pSlider); }
};

} // namespace hc::test
