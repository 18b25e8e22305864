/*
 * Ties a control to a parameter: the parameter's signal calls the slot delegate, which calls the
 * view's virtual OnValueChanged. Each constructor makes the delegate before binding, because
 * SetController connects the signal to it by raw pointer. SetController is the one place that
 * changes the bound parameter, which is either the caller's, not owned here, or a default owned by
 * the view.
 */
#include "UI/ParamView.h"

#include "UI/Frame.h"
#include "UI/Window.h"

#include <boost/bind/bind.hpp>

#include <cmath>

namespace UI {

namespace {

// The parameter a view owns while nothing else is bound: it keeps the value itself.
template <class T>
class DefaultController;

template <>
class DefaultController<bool> : public Controller::BoolParam
{
public:
  void Set(const bool& value) override
  {
    // Setting the current value again emits nothing, so a control that writes back the value it
    // was just told does not loop.
    if (value == m_value)
      return;
    m_value = value;
    m_valueChanged.Emit(m_value);
  }
  bool Get() const override { return m_value; }
  bool GetDefault() const override { return false; }

private:
  bool m_value = false;
};

template <>
class DefaultController<unsigned int> : public Controller::EnumParam
{
public:
  void Set(const unsigned int& value) override
  {
    if (value == m_value)
      return;
    m_value = value;
    m_valueChanged.Emit(m_value);
  }
  unsigned int Get() const override { return m_value; }
  std::pair<unsigned int, unsigned int> GetRange() const override { return std::make_pair(0u, 0u); }
  unsigned int GetDefault() const override { return 0; }
  String GetValueName(unsigned int value) const override { return String::FromNumber(value); }

private:
  unsigned int m_value = 0;
};

template <>
class DefaultController<float> : public Controller::FloatParam
{
public:
  // Equality is tested before clamping: at 1.0 a Set of 2.0 stores 1.0 and emits it again.
  void Set(const float& value) override
  {
    if (value == m_value)
      return;
    float stored = value;
    // 1.5 is stored as 1.0 and -0.2 as 0.0; NaN skips the clamp and is stored as it is.
    if (!std::isnan(stored))
    {
      std::pair<float, float> range = GetRange();
      if (stored < range.first)
        stored = range.first;
      else if (stored > range.second)
        stored = range.second;
    }
    m_value = stored;
    m_valueChanged.Emit(m_value);
  }
  float Get() const override { return m_value; }
  std::pair<float, float> GetRange() const override { return std::make_pair(0.0f, 1.0f); }
  float GetDefault() const override { return 0.0f; }

private:
  float m_value = 0.0f;
};

} // namespace

namespace param_view_detail {

// The frame answers from its canvas. An owner without a frame has nobody to ask: the binding stays.
boost::any ValueForKeyPathOfOwner(Window* owner, const String& keyPath)
{
  if (owner == nullptr)
    return boost::any();
  Frame* frame = owner->GetFrame();
  if (frame == nullptr)
    return boost::any();
  return frame->ValueForKeyPath(keyPath);
}

} // namespace param_view_detail

// Virtual calls made during construction stop at ParamView's own versions, since the derived part
// does not exist yet.
template <class T>
ParamView<T>::ParamView(Window* owner)
  : m_pOwner(owner)
{
  CreateDelegate();
  SetController(nullptr);
}

template <class T>
ParamView<T>::ParamView(Window* owner, Kind* param)
  : m_pOwner(owner)
{
  CreateDelegate();
  SetController(param);
}

template <class T>
ParamView<T>::ParamView(Window* owner, const String& keyPath)
  : m_pOwner(owner)
{
  CreateDelegate();
  SetControllerByKey(keyPath);
  // The lookup leaves the parameter null when nothing fitting is published, so a default fills the
  // gap.
  if (m_pParam == nullptr)
    SetController(nullptr);
}

template <class T>
ParamView<T>::~ParamView()
{
  // The delegate goes first, which cuts the signal, so nothing emitted while the gesture ends can
  // reach a half-destroyed view. The default parameter goes last because the gesture and the
  // connection may still refer to it.
  m_pDelegate.reset();
  m_pGrab.reset();
  m_connection.disconnect();
  m_connection = SignalConnection();
  m_pDefault.reset();
}

template <class T>
void ParamView<T>::CreateDelegate()
{
  // Binding a pointer to a virtual member dispatches at call time, which is how the control's
  // override is reached.
  m_pDelegate.reset(new param_view_detail::ParamViewSlotDelegate<T>(
    boost::bind(&ParamView<T>::OnValueChanged, this, boost::placeholders::_1)));
}

template <class T>
void ParamView<T>::SetControllerByKey(const String& keyPath)
{
  boost::any value = param_view_detail::ValueForKeyPathOfOwner(m_pOwner, keyPath);
  // boost::any does not convert, so even a pointer to a class derived from Kind is refused. A null
  // Kind* passes and makes SetController bind a default.
  if (value.empty() || value.type() != typeid(Kind*))
    return;
  SetController(boost::any_cast<Kind*>(value));
}

template <class T>
void ParamView<T>::SetController(Kind* param)
{
  // The old connection and gesture must end before an old default is destroyed below, as both may
  // refer to it.
  m_connection.disconnect();
  m_connection = SignalConnection();
  m_pGrab.reset();
  if (param != nullptr)
  {
    m_pParam = param;
    // Rebinding the view's own default must keep it alive, so it is freed only when another
    // parameter takes over.
    if (m_pDefault && m_pDefault.get() != param)
      m_pDefault.reset();
  }
  else
  {
    // Null always makes a fresh default, so a value kept by an earlier one is lost and starts
    // again at 0 or false.
    m_pDefault.reset(new DefaultController<T>());
    m_pParam = m_pDefault.get();
  }
  m_connection.disconnect();
  m_connection = m_pParam->m_valueChanged.Connect(boost::bind(
    &param_view_detail::ParamViewSlotDelegate<T>::Invoke, m_pDelegate.get(), boost::placeholders::_1));
  // The control learns of the new parameter before its value. The value is read through the
  // virtual GetController, so an override decides which parameter is asked.
  OnControllerChanged();
  OnValueChanged(GetController()->Get());
}

template <class T>
typename ParamView<T>::Kind* ParamView<T>::GetController()
{
  return m_pParam;
}

template <class T>
const typename ParamView<T>::Kind* ParamView<T>::GetController() const
{
  return m_pParam;
}

template <class T>
void ParamView<T>::Refresh()
{
  OnControllerChanged();
  OnValueChanged(GetController()->Get());
}

template <class T>
void ParamView<T>::BeginEdit()
{
  // The new gesture opens before the old one ends.
  boost::shared_ptr<Controller::GrabbedParamHandle<T>> grab(new Controller::GrabbedParamHandle<T>(GetController()));
  // After the swap the local pointer holds the previous handle and drops it on return, so calling
  // this twice without EndEdit leaves one gesture open.
  m_pGrab.swap(grab);
}

template <class T>
void ParamView<T>::EndEdit()
{
  m_pGrab.reset();
}

// The header declares these instantiations extern, so other files link to the ones made here. A
// new value type needs a line in both places, plus a ParamKind and a DefaultController
// specialization.
template class ParamView<float>;
template class ParamView<bool>;
template class ParamView<unsigned int>;

} // namespace UI
