#pragma once

// The alive flag lives with the utilities so that parameters and the platform seam can use it too; the
// framework and the controls keep naming it UI::LifeFlag.
#include "Util/LifeFlag.h"

namespace UI {
using Util::LifeFlag;
} // namespace UI
