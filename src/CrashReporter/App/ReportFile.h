#pragma once

#include "Util/FilePath.h"

namespace UI {

// What the path given on the command line names, looked at before anything reads or removes it.
enum class ReportFileKind
{
  Missing,  // nothing there (or it cannot be looked at)
  Regular,  // a regular file, directly or through a symbolic link
  Other     // a folder, FIFO, device or socket: never read (a FIFO would block) and never removed
};

ReportFileKind InspectReportFile(const Util::FilePath& path);

// Why the path is no report to read, for the one line the reporter prints before it exits: the
// system's reason for a path that cannot be looked at, or what kind of item it names.
String DescribeReportFileProblem(const Util::FilePath& path);

// Removes the name only: a symbolic link loses the link, never its target, and a folder is never
// removed. Failures are ignored.
void RemoveReportFile(const Util::FilePath& path);

} // namespace UI
