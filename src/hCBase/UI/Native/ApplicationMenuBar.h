#pragma once

#include "UI/ApplicationMenuItem.h"

#include <vector>

namespace UI {
namespace Native {

// The application's own menu (the one the application object builds, "Quit" with Command+Q) in the
// process's menu bar, with its shortcuts in the one accelerator group. Its commands are refused while a
// modal window is active.
class ApplicationMenuBar
{
public:
  // Puts the items in the bar (replacing what an earlier call put there). Nothing without a display.
  static void Install(const std::vector<ApplicationMenuItem>& items);
  // Whether an application command may run now.
  static bool ValidateMenuItem();
};

} // namespace Native
} // namespace UI
