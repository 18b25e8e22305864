#pragma once

namespace Platform {

// True while the toolkit has a display open, so that windows and dialogs can be shown.
bool HasDisplay();

} // namespace Platform
