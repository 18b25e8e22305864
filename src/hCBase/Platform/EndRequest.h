#pragma once

#include <chrono>

namespace Platform {

// Called when SIGTERM, SIGINT or SIGHUP asks the process to end (a session that ends, a terminal
// closed, Ctrl+C, a service manager): gets the signal's number. It runs on a thread of its own, outside
// the signal's handler, so it may lock, allocate and write a line; it bounds its own work.
using EndRequestHandler = void (*)(int signal);

// From now on the first of those signals calls handler instead of ending the process at once; when the
// handler returns, the process ends by that very signal, as it would have without us (its parent sees
// the same status). A later one, while the handler works, changes nothing: a session's end sends SIGTERM
// and then SIGHUP, and the second must not cut short what the first one's handler does. A signal that
// the program's starter chose to ignore (nohup, a host that ignores SIGINT for its helpers) stays
// ignored. The signals reach that thread only: they are blocked in the calling thread, and so in every
// thread started after it, so that a thread held in the kernel (a file system that stopped answering)
// cannot keep the request from being acted on. Programs started later get the signals' defaults back
// when they are executed (the desktop's launcher clears the blocked set), and ignored ones stay ignored
// for them as well.
// It starts a thread, so it is called once the environment's changes are made, before any other thread. False, with the
// system's reason in startError, when no thread could be made: the signals then keep their defaults.
bool WhenAskedToEnd(EndRequestHandler handler, int& startError);

// For a thread about to end the process another way (its own end, a lost display): while a request to
// end is acted on, waits for it to end the process, at most most; returns at once when none is.
void WaitForEndRequest(std::chrono::milliseconds most);

} // namespace Platform
