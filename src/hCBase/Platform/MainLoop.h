#pragma once

namespace Platform {

// The main loops of the process, all iterating the default GLib context of the main thread: the
// application's loop and every nested loop run through Run, which keeps them on one stack so that Quit
// always ends the innermost. Main thread only.
namespace MainLoop {

// Runs a loop until Quit ends it. Returns at once, consuming the request, when a Quit arrived while no
// loop was running.
void Run();

// Ends the innermost running loop after the event being handled. With no loop running, the next Run
// returns at once.
void Quit();

// How many loops are running (0 outside every Run).
unsigned int GetDepth();

} // namespace MainLoop
} // namespace Platform
