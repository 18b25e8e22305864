#pragma once

namespace Platform {

// Called when SIGTERM, SIGINT or SIGHUP asks the process to end (a session that ends, a terminal
// closed, Ctrl+C, a service manager): gets the signal's number. It runs on a thread of its own, outside
// the signal's handler, so it may lock, allocate and write a line; it should finish soon.
using EndRequestHandler = void (*)(int signal);

// From now on the first of those signals calls handler instead of ending the process at once; when the
// handler returns, the process ends by that very signal, as it would have without us (its parent sees
// the same status). Another of them while the handler runs ends the process at once. It starts a thread,
// so it is called once the environment's changes are made. Programs started later get the signals'
// defaults back when they are executed.
void WhenAskedToEnd(EndRequestHandler handler);

} // namespace Platform
