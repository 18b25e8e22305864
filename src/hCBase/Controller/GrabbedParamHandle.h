#pragma once

#include "Controller/Param.h"

namespace Controller {

// One open edit gesture on a parameter: made, it sets the grabbed flag and calls BeginEdit; destroyed,
// it calls EndEdit and clears the flag. Holders share it, so the gesture ends with its last holder. A
// parameter that dies first (its owner deleted during the drag) is left alone.
template <class T>
class GrabbedParamHandle
{
public:
  explicit GrabbedParamHandle(Param<T>* param)
    : m_pParam(param)
    , m_alive(param->GetTrackingToken())
  {
    m_pParam->m_bGrabbed = true;
    m_pParam->BeginEdit();
  }
  ~GrabbedParamHandle()
  {
    if (m_alive.expired())
      return;
    m_pParam->EndEdit();
    if (m_alive.expired())
      return;
    m_pParam->m_bGrabbed = false;
  }

  Param<T>* GetParam() const { return m_pParam; }

  GrabbedParamHandle(const GrabbedParamHandle&) = delete;
  GrabbedParamHandle& operator=(const GrabbedParamHandle&) = delete;

private:
  Param<T>* m_pParam;
  boost::weak_ptr<void> m_alive;
};

} // namespace Controller
