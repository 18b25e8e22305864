#pragma once

#include "UI/ParamView.h"
#include "UI/Window.h"
#include "Util/Signal.h"

namespace UI {

class Slider;

// The least a slider group offers: a window bound to a float parameter that can describe itself, hand
// out its slider and set the parameter's value. The accessibility layer works with groups through it.
class SimpleSliderGroup : public Window, public ParamView<float>
{
public:
  SimpleSliderGroup(Frame* frame, Window* parent, const String& name);
  SimpleSliderGroup(Frame* frame, Window* parent, const String& name, Controller::FloatParam* param);
  SimpleSliderGroup(Frame* frame, Window* parent, const String& name, const String& paramKeyPath);
  ~SimpleSliderGroup() override;

  // A description for assistive technology; used when not empty.
  virtual String GetAccessibleLabel() = 0;
  virtual Slider* GetSlider() = 0;
  // Sets the parameter as a gesture of its own (unless one is open); emits nothing of the group.
  virtual void SetValue(float value);

  // --- Window ---
  String GetWindowType() override;
  String GetBoundParameterName() override;
  bool HasAccessibleChildren() override;

  // Kept for derived classes; this class neither emits nor connects it.
  Signal<> m_signal;
};

} // namespace UI
