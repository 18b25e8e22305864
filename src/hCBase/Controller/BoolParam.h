#pragma once

#include "Controller/SingleParam.h"

namespace Controller {

// A switch; its range is always {false, true}.
class BoolParam : public SingleParam<bool>
{
public:
  BoolParam();
  ~BoolParam() override;

  std::pair<bool, bool> GetRange() const override;
};

} // namespace Controller
