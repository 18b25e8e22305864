/*
 * Ties a window to a float parameter through ParamView, which may be given nothing, a parameter or
 * a key path. Each constructor refreshes once both bases are built, and values set here go to the
 * controller rather than into a member of this class.
 */
#include "UI/Controls/SimpleSliderGroup.h"

namespace UI {

SimpleSliderGroup::SimpleSliderGroup(Frame* frame, Window* parent, const String& name)
  : Window(frame, parent, name)
  , ParamView<float>(this)
{
  Refresh();
}

SimpleSliderGroup::SimpleSliderGroup(Frame* frame, Window* parent, const String& name, Controller::FloatParam* param)
  : Window(frame, parent, name)
  , ParamView<float>(this, param)
{
  Refresh();
}

SimpleSliderGroup::SimpleSliderGroup(Frame* frame, Window* parent, const String& name, const String& paramKeyPath)
  : Window(frame, parent, name)
  , ParamView<float>(this, paramKeyPath)
{
  Refresh();
}

SimpleSliderGroup::~SimpleSliderGroup() = default;

void SimpleSliderGroup::SetValue(float value)
{
  // Hands the value over as a complete gesture.
  GetController()->SetAsGesture(value);
}

String SimpleSliderGroup::GetWindowType()
{
  return String("SimpleSliderGroup");
}

String SimpleSliderGroup::GetBoundParameterName()
{
  return String("");
}

bool SimpleSliderGroup::HasAccessibleChildren()
{
  return false;
}

} // namespace UI
