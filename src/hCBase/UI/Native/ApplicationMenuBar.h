#pragma once

#include "UI/ApplicationMenuItem.h"

#include <vector>

namespace UI {
namespace Native {

// The application's own menu (the one the application object builds, "Quit" with Command+Q) as native
// menu items whose shortcuts live in the one accelerator group. Its commands are refused while a modal
// window is active, but for those that work when modal (Quit).
class ApplicationMenuBar
{
public:
  // Makes the items (replacing what an earlier call made). Nothing without a display.
  static void Install(const std::vector<ApplicationMenuItem>& items);
  // Whether an application command may run now (one that works when modal always may).
  static bool ValidateMenuItem();
  // The native items made, in order (for tests).
  static const std::vector<void*>& GetItems();
};

} // namespace Native
} // namespace UI
