#pragma once

#include "Controller/BoolParam.h"
#include "Controller/EnumParam.h"
#include "Controller/FloatParam.h"
#include "Controller/GrabbedParamHandle.h"
#include "Util/Signal.h"
#include "Util/String.h"
#include "Util/Trackable.h"

#include <boost/any.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <memory>

namespace UI {

class Window;

namespace param_view_detail {

// The parameter kind a view of value type T binds to.
template <class T>
struct ParamKind;
template <>
struct ParamKind<float>
{
  typedef Controller::FloatParam Type;
};
template <>
struct ParamKind<bool>
{
  typedef Controller::BoolParam Type;
};
template <>
struct ParamKind<unsigned int>
{
  typedef Controller::EnumParam Type;
};

// Gives the connection to the parameter's signal a lifetime of its own: the connection is bound to this
// object and ends when it dies. Invoke reaches the view's (overridden) OnValueChanged.
template <class T>
class ParamViewSlotDelegate : public Trackable
{
public:
  explicit ParamViewSlotDelegate(const boost::function<void(T)>& function)
    : m_fnOnValueChanged(function)
  {
  }
  ~ParamViewSlotDelegate() { DisconnectTrackedSlots(); }

  // Throws boost::bad_function_call when made with an empty function; the view never does that.
  void Invoke(T value) { m_fnOnValueChanged(value); }

private:
  boost::function<void(T)> m_fnOnValueChanged;
};

// What the owner window's frame publishes under the key path; empty when the owner is null or belongs
// to no frame.
boost::any ValueForKeyPathOfOwner(Window* owner, const String& keyPath);

} // namespace param_view_detail

// Binds a control to a parameter: tells the control when the parameter was replaced (OnControllerChanged)
// and whenever its value changes (OnValueChanged), and opens and closes edit gestures for it. A view is
// never without a parameter: while nothing is bound it owns a default one that keeps the value itself
// (float in [0, 1], bool, or the single enum value 0). The constructors run before the control's own
// construction, so controls call Refresh once they are complete.
template <class T>
class ParamView
{
public:
  typedef typename param_view_detail::ParamKind<T>::Type Kind;

  explicit ParamView(Window* owner);
  ParamView(Window* owner, Kind* param);
  // Binds what the owner's frame publishes under the key path; a default parameter when that is not a
  // parameter of this kind.
  ParamView(Window* owner, const String& keyPath);
  virtual ~ParamView();

  // Binds the parameter the owner's frame publishes under the key path when it is exactly a pointer to
  // this view's kind; otherwise (nothing there, another type, or an owner without a frame) the binding
  // stays as it is.
  virtual void SetControllerByKey(const String& keyPath);
  // Binds param; null binds a new default parameter. Either way the control then hears of the change of
  // parameter and of its current value. An open gesture on the previous parameter ends.
  virtual void SetController(Kind* param);
  virtual Kind* GetController();
  virtual const Kind* GetController() const;
  virtual void OnControllerChanged() {}
  virtual void OnValueChanged(T value) {}

  // OnControllerChanged, then OnValueChanged with the current value.
  void Refresh();
  // Opens a gesture on the bound parameter (a drag or key gesture of the control starts).
  void BeginEdit();
  // Ends the gesture opened by BeginEdit.
  void EndEdit();

  ParamView(const ParamView&) = delete;
  ParamView& operator=(const ParamView&) = delete;

protected:
  Window* GetOwner() const { return m_pOwner; }

private:
  void CreateDelegate();

  Window* m_pOwner;
  Kind* m_pParam = nullptr;
  std::unique_ptr<Kind> m_pDefault;
  SignalConnection m_connection;
  boost::shared_ptr<Controller::GrabbedParamHandle<T>> m_pGrab;
  std::unique_ptr<param_view_detail::ParamViewSlotDelegate<T>> m_pDelegate;
};

extern template class ParamView<float>;
extern template class ParamView<bool>;
extern template class ParamView<unsigned int>;

} // namespace UI
