#pragma once

namespace Util {

// The choices that hold for the whole process, made once by the program's main() before anything else
// runs; the libraries make none of them by being linked or used.
// - A standard input, output or error the program was started without (`2>&-`, a launcher that closes
//   them) is opened on /dev/null, in order, so that each takes its own number: otherwise the first
//   descriptors the program makes would take those numbers, and a line said to standard error would
//   land in a pipe of the program's own (where the request to end reads it as a signal) or in a file it
//   writes.
// - A write past the process's file-size limit (ulimit -f) fails (EFBIG) as one to a full disk does,
//   and one to a pipe or socket whose reader has gone (standard error handed to a launcher that stopped
//   reading, the display's connection as the display goes) fails (EPIPE), instead of ending the process
//   with SIGXFSZ or SIGPIPE: each writer then takes its half-written work back, or says what became of
//   the report. A handler rather than ignoring the signal: a program started later gets the signal's
//   default again, as it would have without us (the toolkit's start ignores SIGPIPE all the same, and the
//   programs a library forks meanwhile ignore it too). A disposition the program's starter chose stays.
// It starts no thread: a program changes its environment after it, while it has one thread, and then
// starts the one writer of standard error (Util/StandardErrorWriter.h), which its first line starts
// otherwise.
void PrepareProcessStart();

} // namespace Util
