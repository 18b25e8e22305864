#pragma once

#include <chrono>

namespace Platform {

// Called when SIGTERM, SIGINT or SIGHUP asks the process to end (a session that ends, a terminal
// closed, Ctrl+C, a service manager): gets the signal's number. It runs on the thread that takes the
// signals, outside any signal handler, so it may lock, allocate and write a line; it bounds its own work.
using EndRequestHandler = void (*)(int signal);

// Blocks SIGTERM, SIGINT and SIGHUP in the calling thread, and so in every thread started afterwards,
// and starts the one thread that takes them (sigwaitinfo). The first one taken calls handler there;
// when it returns, the process ends by that very signal, as it would have without us (its parent sees
// the same status). Later ones, while the handler works, change nothing: a session's end sends SIGTERM
// and then SIGHUP, and the second must not cut short what the first one's handler does. A thread held
// in the kernel (a file system that stopped answering) never keeps a request from being acted on, since
// no thread but the taker has the signals unblocked. A signal the program's starter chose to ignore
// (nohup, a host that ignores SIGINT for its helpers) is neither blocked nor taken: it stays ignored.
// Programs started later get an empty blocked set (the desktop's launcher clears it). Should the wait
// for them fail for good (not interrupted: refused), the taker unblocks them in its own view, so that
// the next one still ends the process by its default action.
//
// A program makes this (or BlockEndRequests) its first call, before any thread of its own or of a
// library: a thread started before it would have the signals unblocked, and the kernel could hand it one
// that then never reaches the taker. False, with the system's reason in startError, when no thread could be made: the blocked
// set is then as it was, and the signals keep their defaults. A second call changes nothing.
bool TakeEndRequests(EndRequestHandler handler, int& startError);
// The first half of it, which starts no thread: blocks the signals TakeEndRequests takes in the calling
// thread, so that a program can make its changes to the environment (which the C library does not make
// safely beside another thread) after its signals are blocked and before its first thread starts.
// TakeEndRequests then starts the taker. A second call changes nothing.
void BlockEndRequests();

// Whether a request to end is being acted on: the process ends by its signal once its handler returns.
bool IsActingOnEndRequest();

// For a thread about to end the process another way (its own end, a lost display): while a request to
// end is acted on, waits for it to end the process, at most most of the time the process ran; returns at
// once when none is.
void WaitForEndRequest(std::chrono::milliseconds most);

} // namespace Platform
