#pragma once

#include "Controller/Param.h"

namespace Controller {

// One open edit gesture on a parameter: made, it sets the grabbed flag and calls BeginEdit; destroyed,
// it calls EndEdit and clears the flag. Holders share it, so the gesture ends with its last holder.
template <class T>
class GrabbedParamHandle
{
public:
  explicit GrabbedParamHandle(Param<T>* param)
    : m_pParam(param)
  {
    m_pParam->m_bGrabbed = true;
    m_pParam->BeginEdit();
  }
  ~GrabbedParamHandle()
  {
    m_pParam->EndEdit();
    m_pParam->m_bGrabbed = false;
  }

  Param<T>* GetParam() const { return m_pParam; }

  GrabbedParamHandle(const GrabbedParamHandle&) = delete;
  GrabbedParamHandle& operator=(const GrabbedParamHandle&) = delete;

private:
  Param<T>* m_pParam;
};

} // namespace Controller
