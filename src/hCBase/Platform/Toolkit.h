#pragma once

#include <chrono>

namespace Platform {

// Starts GTK on the X11 backend (global pointer positions and window placement need X11), then puts the
// numeric locale back to "C". True when a display is open; without one the process goes on with plain
// GLib. An opening that waits on one thing without progress for 20 seconds ends the process with 1
// after one line on standard error that names it (a display that never answers, a FIFO among the files
// read on the way, a bus that never answers): the toolkit would wait for it for ever. A slow display
// that answers is waited for. Main thread only; calling it again is harmless.
bool StartToolkit();

// Makes the changes to the environment that the start needs (the variables that would make the TLS
// libraries open files of their choosing go, CurlLibrary::ForgetFileVariables, and so does the
// startup notification's id, which the display is given once open), so that the toolkit changes
// nothing while threads run. The C library's setenv and unsetenv are not safe beside a thread that
// reads the environment: a program that starts threads before the toolkit calls this first, while it
// has one thread. StartToolkit calls it too; calling it again does nothing. From then on, the messages
// of GLib, GTK and the libraries that log through GLib are said through Util::SayLine.
void PrepareEnvironmentForToolkit();

// The 20 seconds above, shorter for a test.
void SetDisplayPatienceForTesting(std::chrono::milliseconds patience);

} // namespace Platform
