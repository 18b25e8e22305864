/*
 * Defines the enum parameter's constructor and destructor; the class itself stays abstract.
 */
#include "Controller/EnumParam.h"

namespace Controller {

EnumParam::EnumParam() = default;

EnumParam::~EnumParam() = default;

} // namespace Controller
