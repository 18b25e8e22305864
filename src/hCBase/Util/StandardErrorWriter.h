#pragma once

#include <string>

namespace Util {

// The one thread that writes to standard error, for every line of the process, one at a time, in the
// order they come. Whatever standard error is (a terminal paused with Ctrl+S, a pipe its reader stopped
// reading, another user's terminal after su, a FIFO, a file on a file system that stopped answering), a
// write to it may wait for good, and no flag bounds a file's: so no other thread ever writes to it, or
// even looks at what it is. A caller hands its line over and waits at most half a second for it; a write
// that is held holds this thread alone.
class StandardErrorWriter
{
public:
  // How long a caller waits for its line in all: for the writer to be free of the line before, and for
  // its own to be written.
  static constexpr int kPatienceMs = 500;

  // Starts the writer of this process, when it has none yet. The program's start makes it, before its
  // first line; a process forked from one with a writer (which has its memory but not its thread) makes
  // its own with its first line. False when no thread can be made: each caller then writes its line
  // itself, a piece at a time as poll says there is room, within the same patience.
  static bool Start();

  // Writes line to standard error through the writer, waiting at most kPatienceMs. A line that finds the
  // writer still held by one before it after that long is dropped, and one that finds it held past the
  // patience of the line it writes is dropped at once; one the writer has taken is written whole when
  // standard error takes it, whoever still waits for it. A reader gone fails the write (EPIPE) and never
  // ends the process.
  static void Write(const std::string& line);
};

} // namespace Util
