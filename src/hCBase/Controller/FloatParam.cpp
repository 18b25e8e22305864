/*
 * Gives continuous parameters a neutral extra text and flag, which subclasses may override.
 */
#include "Controller/FloatParam.h"

namespace Controller {

FloatParam::FloatParam() = default;

FloatParam::~FloatParam() = default;

String FloatParam::GetExtraText() const
{
  return String("");
}

bool FloatParam::GetExtraFlag() const
{
  return false;
}

} // namespace Controller
