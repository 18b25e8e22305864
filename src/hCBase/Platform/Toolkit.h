#pragma once

namespace Platform {

// Starts GTK on the X11 backend (global pointer positions and window placement need X11), then puts the
// numeric locale back to "C". True when a display is open; without one the process goes on with plain
// GLib. Main thread only; calling it again is harmless.
bool StartToolkit();

} // namespace Platform
