#pragma once

#include "Controller/SingleParam.h"
#include "Util/String.h"

namespace Controller {

// A choice among the numbered values from the range's minimum to its maximum, each with a display text.
class EnumParam : public SingleParam<unsigned int>
{
public:
  EnumParam();
  ~EnumParam() override;

  virtual String GetValueName(unsigned int value) const = 0;
};

} // namespace Controller
