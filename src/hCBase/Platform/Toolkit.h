#pragma once

#include <chrono>

namespace Platform {

// Starts GTK on the X11 backend (global pointer positions and window placement need X11), then puts the
// numeric locale back to "C". True when a display is open; without one the process goes on with plain
// GLib. A display that does not answer within 20 seconds ends the process with 1 after one line on
// standard error: the toolkit would wait for it for ever. Main thread only; calling it again is harmless.
bool StartToolkit();

// The 20 seconds above, shorter for a test.
void SetDisplayPatienceForTesting(std::chrono::milliseconds patience);

} // namespace Platform
