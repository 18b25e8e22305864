#pragma once

#include "Util/String.h"

#include <chrono>
#include <vector>

// The reporter's whole life: reads the report named by the first argument, shows the main window, runs
// the event loop until the window quits or closes, and deletes the report. Answers the exit code: 0
// after the event loop, the report deleted (or its name holding another file by then, which stays);
// 1 without an argument, for a path that is not a readable regular file, without a thread to spare or
// a display (then nothing is read or removed), and when the report cannot be deleted after the window
// closed. The display going away ends the process with 1 at once, the report kept. Each way out with
// 1 prints one line to standard error saying why: the usage, or the path and what is wrong with it.
int RunCrashReporter(const std::vector<String>& arguments);

// The process's start, as main makes it before anything else, in this order: the signals that ask it to
// end are caught (no thread starts), the environment takes the changes the run needs (the variables
// that would make the libraries open files of their choosing go, GL is turned off), and only then the
// threads start that write standard error and take those requests. False after the line that says why
// (no thread could be made).
bool StartProcess();

// The window's thread may stay away from its loop for 60 ticks of a second before the run is given up
// (one line that names what it waits for, where that can be told, and exit 1); fewer and shorter ticks
// for a test.
void SetStuckPatienceForTesting(std::chrono::milliseconds tick, unsigned ticks);

namespace Util {
class ConfigFile;
}

namespace UI {

// The preference "CrashReportMachineID" holds a UUID text afterwards: one is made when it
// is missing or empty; a value already there is kept.
void EnsureMachineID(Util::ConfigFile& preferences);

} // namespace UI
