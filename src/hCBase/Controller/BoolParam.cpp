/*
 * Fixes a switch's range, leaving its value and default to subclasses.
 */
#include "Controller/BoolParam.h"

namespace Controller {

BoolParam::BoolParam() = default;

BoolParam::~BoolParam() = default;

std::pair<bool, bool> BoolParam::GetRange() const
{
  return std::make_pair(false, true);
}

} // namespace Controller
