#pragma once

#include "Util/Noncopyable.h"
#include "Util/String.h"

#include <memory>

class CrashReport;

namespace Crash {
class RegularFile;
}

namespace UI {

// What the path given on the command line names, looked at before anything reads or removes it.
enum class ReportFileKind
{
  Missing,  // nothing there (or it cannot be looked at)
  Regular,  // a regular file, directly or through a symbolic link
  Other     // a folder, FIFO, device or socket: never read and never removed
};

// The report named on the command line, acted on by exactly the bytes given there: the path's
// canonical text would read a backslash as a separator and fold "..", and so read and delete another
// file. It is opened once, when made, and what was opened is what is judged and read.
class ReportFile : private noncopyable
{
public:
  explicit ReportFile(const String& path);
  ~ReportFile();

  // A regular file that could not be opened still counts as Regular: it is an unreadable report.
  ReportFileKind GetKind() const { return m_kind; }
  // Why the path is no report to read, for the one line the reporter prints before it exits: the
  // system's reason for a path that cannot be looked at, or what kind of item it names.
  String DescribeProblem() const;

  // Reads what was opened into the report, once; false when it could not be read.
  bool Read(CrashReport& report);
  // Removes the name only: a symbolic link loses the link, never its target, and a folder is never
  // removed. Failures are ignored.
  void Remove();

private:
  String m_sPath;
  std::unique_ptr<Crash::RegularFile> m_pFile;
  ReportFileKind m_kind = ReportFileKind::Missing;
};

} // namespace UI
