#pragma once

#include "Controller/SingleParam.h"
#include "Util/String.h"

namespace Controller {

// A continuous value.
class FloatParam : public SingleParam<float>
{
public:
  FloatParam();
  ~FloatParam() override;

  // For applications that attach a unit text or a flag; here the empty text and false.
  virtual String GetExtraText() const;
  virtual bool GetExtraFlag() const;
};

} // namespace Controller
