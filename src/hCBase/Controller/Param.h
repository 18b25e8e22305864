#pragma once

#include "Controller/Noncopyable2.h"
#include "Util/LifeFlag.h"
#include "Util/Object.h"
#include "Util/Signal.h"

namespace Controller {

template <class T>
class GrabbedParamHandle;

// An observable value owned by application code and shown or edited by controls: a switch (bool), a
// choice among numbered values (unsigned int) or a continuous value (float). Edits are bracketed into
// gestures (BeginEdit ... EndEdit, with the grabbed flag set in between) so that an owner can tell one
// drag from a stream of unrelated changes.
template <class T>
class Param : public Object, public noncopyable2
{
public:
  Param()
    : Object("Param")
  {
  }
  ~Param() override = default;

  // Stores the value; emits m_valueChanged when it differs from the stored one, nothing otherwise.
  virtual void Set(const T& value) = 0;
  virtual T Get() const = 0;
  // Called at the start of a gesture, with the grabbed flag already set.
  virtual void BeginEdit() {}
  // Called at the end of a gesture, while the grabbed flag is still set.
  virtual void EndEdit() {}

  // Emits m_valueChanged with the current value.
  void NotifyValueChanged() { m_valueChanged.Emit(Get()); }

  // One change that forms a gesture of its own, unless a gesture is already open (a drag), in which
  // case it is a plain Set. A listener may delete the parameter (with the control that owns it) at any
  // step: the gesture then ends there.
  void SetAsGesture(const T& value)
  {
    if (m_bGrabbed)
    {
      Set(value);
      return;
    }
    const auto alive = m_life.Watch();
    m_bGrabbed = true;
    BeginEdit();
    if (!*alive)
      return;
    Set(value);
    if (!*alive)
      return;
    EndEdit();
    if (!*alive)
      return;
    m_bGrabbed = false;
  }

  bool IsGrabbed() const { return m_bGrabbed; }

  Signal<const T&> m_valueChanged;

private:
  friend class GrabbedParamHandle<T>;

  bool m_bGrabbed = false;
  Util::LifeFlag m_life;
};

} // namespace Controller
