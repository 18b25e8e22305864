#pragma once

namespace Platform {

// Called when SIGTERM, SIGINT or SIGHUP asks the process to end (a session that ends, a terminal
// closed, Ctrl+C, a service manager): gets the signal's number. It runs on the thread that takes the
// signals, outside any signal handler, so it may lock, allocate and write a line; it bounds its own work.
using EndRequestHandler = void (*)(int signal);

// Catches SIGTERM, SIGINT and SIGHUP (CatchEndRequests) and starts the one thread that takes them. The
// first one taken calls handler there; when it returns, the process ends by that very signal, by its
// default action, as it would have without us (its parent sees the same status). Later ones, while the
// handler works, change nothing: a session's end sends SIGTERM and then SIGHUP, and the second must not
// cut short what the first one's handler does.
//
// No thread has the signals blocked but the taker, which starts nothing: every program started in the
// process, by us, by the toolkit or by a library (a session bus launched for the toolkit, the
// accessibility bus, the browser), whatever way it is spawned, gets none of them blocked, and the
// signals' default actions, as a caught signal is reset to its default on exec. A signal the kernel
// hands to a thread held in the kernel (a file system that stopped answering) waits for that thread no
// longer than the taker takes to see it queued: the taker reads the process's queue of them as well as
// what the handler in any other thread says. A signal the program's starter chose to ignore (nohup, a
// host that ignores SIGINT for its helpers) is neither caught nor taken: it stays ignored, and so for
// the programs started. Should the taker's wait fail for good, or the catching be impossible (no
// descriptor left for it), the signals end the process by their default action, without a line.
//
// A program makes this (or CatchEndRequests) its first call after Util::PrepareProcessStart (which opens the
// standard streams its starter closed, so that no descriptor made here takes their numbers), before any
// thread of its own or of a library. False, with the system's reason in startError, when no thread could be made: the signals
// then have their dispositions from before, and a request that came meanwhile ends the process by its
// default action. A second call changes nothing.
bool TakeEndRequests(EndRequestHandler handler, int& startError);
// The first half of it, which starts no thread: catches the signals TakeEndRequests takes, with a
// handler that only notes them for the taker, so that a program can make its changes to the
// environment (which the C library does not make safely beside another thread) once its requests to
// end are no longer lost, and before its first thread starts. A request that comes before the taker
// runs waits for it. Once they are caught, every signal the program's starter blocked is unblocked (a
// crash handler's mask passes through fork and exec): the program's threads, and the programs they start,
// begin from the mask a program started from a shell gets; and a SIGCHLD the starter ignored gets its
// default back, so that children can be waited for. A second call changes nothing.
void CatchEndRequests();

// Whether the signal is ignored as the program's starter left it (nohup): never caught, so still ignored.
bool IsIgnoredByTheStarter(int signal);

} // namespace Platform
