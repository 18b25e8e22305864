#pragma once

#include "Controller/BoolParam.h"
#include "Controller/EnumParam.h"
#include "Controller/GrabbedParamHandle.h"
#include "Util/CheckedValue.h"

#include <boost/shared_ptr.hpp>

namespace Controller {

// Presents one value of an enum parameter as a switch (a radio button): on while the target holds the
// on value. Switching on selects the on value; switching off selects the off value, or does nothing
// when there is none. The target must outlive it.
class EnumToBool : public BoolParam
{
public:
  EnumToBool(EnumParam* target, unsigned int onValue, const checked_value<unsigned int>& offValue);
  ~EnumToBool() override;

  void Set(const bool& value) override;
  bool Get() const override;
  bool GetDefault() const override;
  // A gesture on this switch is a gesture on the target.
  void BeginEdit() override;
  void EndEdit() override;

private:
  EnumParam* m_pTarget;
  unsigned int m_uOnValue;
  checked_value<unsigned int> m_offValue;
  boost::shared_ptr<GrabbedParamHandle<unsigned int>> m_pGrab;
};

} // namespace Controller
