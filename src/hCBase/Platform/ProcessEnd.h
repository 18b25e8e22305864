#pragma once

#include <chrono>

namespace Platform {

// The ends that may come to a process, from any thread and at any moment, several at once: its own end
// (main), a request to end (SIGTERM, SIGINT, SIGHUP), a display that went away, a window's thread that
// stopped coming back, an end that did not finish within its bound, a display whose opening never
// finishes. Exactly one of them ends the process, and only that one says how the run ended.
enum class EndKind
{
  Main,
  Request,
  DisplayLost,
  WindowStuck,
  EndLate,
  DisplayUnopened
};

// How an end ends the process.
struct EndWay
{
  enum class How
  {
    // Through exit(): the libraries' exit-time cleanup runs, for an end that no thread is in the middle of.
    Exit,
    // Without exit-time cleanup and without flushing a stdio stream: a thread held for good may hold what
    // that cleanup takes (a stream's lock, a library's).
    AtOnce,
    // By the signal's default action, as the process would have ended had nobody taken the signal: its
    // starter sees the same status.
    Signal
  };
  How how;
  // The exit code, or the signal.
  int value;

  static EndWay Exit(int code) { return {How::Exit, code}; }
  static EndWay AtOnce(int code) { return {How::AtOnce, code}; }
  static EndWay BySignal(int signal) { return {How::Signal, signal}; }
};

// Claims the process's end for who: true for the first claim of the process only; every later claim, of
// the same kind as well, is refused, so that one end ends the process and says its line. The claimer
// ends the process by way (EndTheProcess); most is the longest that may take from now on, which the ends
// refused meanwhile wait for, counted in the time the process ran. The display is let go of at once, but
// by main's own end, which still uses it and lets go of it as it ends the process: its windows leave the
// screen as the end is decided, whatever then holds the process (a line that waits, a file system that
// keeps the process's exit in the kernel). Any thread; never called from a signal's handler.
bool ClaimTheEnd(EndKind who, EndWay way, std::chrono::milliseconds most);
bool IsTheEndClaimed();

// The one place the process ends. On the thread that claimed the end, by the way claimed; when no end
// has claimed it, it claims it now for who and way, and most. Otherwise another end ends the process: this one
// says nothing, waits for it as long as that end claimed it may take, and then ends the process by way
// all the same, at once. A thread that meets another end while its own end is under way (the display
// lost in the middle of the exit-time cleanup) ends the process at once with its own end's status.
[[noreturn]] void EndTheProcess(EndKind who, EndWay way,
                                std::chrono::milliseconds most = std::chrono::milliseconds(0));

// The display's connection, once it is open: every end lets go of it first. Its server then drops the
// connection, and takes the process's windows off the screen with it. A shutdown is safe from any
// thread, the toolkit's own in the middle of a call included, which then meets a lost display. Main
// thread, as the toolkit opens the display.
void LetGoOfDisplayAtTheEnd(int connection);

} // namespace Platform
