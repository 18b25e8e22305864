#include "CrashReporter/App/ReportFile.h"

#include "CrashReporter/CrashReport.h"
#include "Util/ShownName.h"

#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <sys/stat.h>

namespace UI {
namespace {

// The path is outside text: a line feed in it would start a line that is not the program's, an escape
// would act on the terminal, and a placeholder in it would take the text meant for the line's own.
String Line(const String& path, const String& text)
{
  return String("CrashReporter: %1: %2").Args({ Util::ShownText(path), text });
}

} // namespace

ReportFile::ReportFile(const String& path)
  : m_sPath(path)
  , m_file(Util::NamedFile::OpenToRead(path, CrashReport::kMaxFileBytes))
{
  switch (m_file.GetState())
  {
  case Util::NamedFile::State::Open:
    m_kind = ReportFileKind::Regular;
    // Another reporter that holds the lock shows this report, and may send it: a second Send would
    // upload one crash twice. A file system that gives no locks (ENOLCK, or EINVAL and EBADF on some
    // network file systems) stops nothing.
    if (::flock(m_file.GetDescriptor(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
      m_kind = ReportFileKind::Shown;
    break;
  case Util::NamedFile::State::TooLarge:
    m_kind = ReportFileKind::TooLarge;
    break;
  case Util::NamedFile::State::NotAFile:
    m_kind = ReportFileKind::Other;
    break;
  case Util::NamedFile::State::Refused:
    m_kind = S_ISREG(m_file.GetType()) ? ReportFileKind::Regular : ReportFileKind::Missing;
    break;
  case Util::NamedFile::State::Closed:
  case Util::NamedFile::State::Missing:
    m_kind = ReportFileKind::Missing;
    break;
  }
}

ReportFile::~ReportFile() = default;

String ReportFile::DescribeProblem() const
{
  if (m_sPath.IsEmpty())
    return "no path given";
  const mode_t type = m_file.GetType();
  if (m_kind == ReportFileKind::Missing)
    return m_file.DescribeProblem();
  if (S_ISDIR(type))
    return "is a folder, not a crash report file";
  if (S_ISFIFO(type))
    return "is a FIFO, not a crash report file";
  if (!S_ISREG(type))
    return "is a device or socket, not a crash report file";
  if (m_kind == ReportFileKind::TooLarge)
    return m_file.DescribeProblem() + ", more than a crash report may be; it was left as it is";
  if (m_kind == ReportFileKind::Shown)
    return "is being shown by another crash reporter; it was left as it is";
  return "is not a crash report file";
}

String ReportFile::RefusalLine() const
{
  return Line(m_sPath, DescribeProblem());
}

bool ReportFile::Read(CrashReport& report)
{
  const bool read = report.Read(m_file);
  // A read that failed (a network file system's time-out, a disk's error) says nothing of what the file
  // holds: an intact report stays for a later run.
  if (report.GetReadError() != 0)
    m_contents = Contents::ReadFailed;
  // A file that names neither the crashed product nor the crash server is no report, whatever else it
  // holds: text typed by hand, a file given by a wrong launcher. One that was never opened is judged
  // by nothing, and stays an unreadable report.
  else if (m_file.IsOpen() && !report.NamesProductOrServer())
    m_contents = Contents::NotAReport;
  else if (report.HasTooManyRecords())
    m_contents = Contents::TooManyRecords;
  else
    m_contents = read ? Contents::Report : Contents::Unreadable;
  // The file stays open: see the class.
  return m_contents == Contents::Report;
}

String ReportFile::Refuse()
{
  switch (m_contents)
  {
  case Contents::ReadFailed:
    return Line(m_sPath, String("could not be read (%1); it was left as it is")
                           .Arg(Util::NamedFile::DescribeError(m_file.GetError())));
  case Contents::NotAReport:
    return Line(m_sPath, "is not a crash report (it names no crashed product and no crash server); it was left as "
                         "it is");
  case Contents::TooManyRecords:
    return Line(m_sPath, String("holds more than %1 records, more than a crash report may; it was left as it is")
                           .Arg(CrashReport::kMaxRecords));
  case Contents::NotRead:
  case Contents::Report:
  case Contents::Unreadable:
    break;
  }
  return RemoveUnreadable();
}

Util::NamedFile::Removal ReportFile::Remove()
{
  return m_file.RemoveName(m_sPath);
}

String ReportFile::RemovalFailure() const
{
  return m_file.GetError() != 0 ? Util::NamedFile::DescribeError(m_file.GetError()) : String("unknown reason");
}

String ReportFile::WhereLeft() const
{
  const std::string& left = m_file.LeftAt();
  if (left.empty())
    return String();
  return String(" (it could not go back under its name, so it is now %1)").Arg(Util::ShownText(left).c_str());
}

String ReportFile::RemoveUnreadable()
{
  // A file that was never opened says why; one that was read just holds no report.
  const String problem = m_file.DescribeProblem();
  const String unreadable =
    problem.IsEmpty() ? String("not a readable crash report") : String("not a readable crash report (%1)").Arg(problem);
  switch (Remove())
  {
  case Util::NamedFile::Removal::Removed:
    return Line(m_sPath, unreadable + "; it was removed");
  case Util::NamedFile::Removal::Gone:
    return Line(m_sPath, unreadable + "; it is no longer there");
  case Util::NamedFile::Removal::Moved:
    return Line(m_sPath, unreadable + "; it was moved away (renamed, or its folder moved), so it was left as it is");
  case Util::NamedFile::Removal::Replaced:
    return Line(m_sPath, unreadable + "; the name holds another file by now, which was left as it is" + WhereLeft());
  case Util::NamedFile::Removal::Changed:
    return Line(m_sPath, unreadable + "; it was written to after it was read, so it was left as it is" + WhereLeft());
  case Util::NamedFile::Removal::Failed:
    break;
  }
  return Line(m_sPath, unreadable + String("; it could not be removed: %1").Arg(RemovalFailure()) + WhereLeft());
}

String ReportFile::RemoveAfterWindow(bool& kept)
{
  kept = false;
  switch (Remove())
  {
  case Util::NamedFile::Removal::Removed:
  case Util::NamedFile::Removal::Gone:
    return String();
  case Util::NamedFile::Removal::Replaced:
    // Another report written under the same name meanwhile is the next run's to show.
    return Line(m_sPath,
                "the name holds another file than the report that was read; that file was left as it is" + WhereLeft());
  case Util::NamedFile::Removal::Moved:
    // Still there under another name, where whoever moved it may offer it again.
    return Line(m_sPath, "the report was moved away after it was read (renamed, or its folder moved); it was left "
                         "as it is");
  case Util::NamedFile::Removal::Changed:
    // Written in place meanwhile, as a host writes its next report under the same name: that report is
    // the next run's.
    return Line(m_sPath, "the report was written to after it was read; it was left as it is" + WhereLeft());
  case Util::NamedFile::Removal::Failed:
    break;
  }
  kept = true;
  return Line(m_sPath,
              String("the report could not be removed, so it stays: %1").Arg(RemovalFailure()) + WhereLeft());
}

String ReportFile::DescribeUnfinishedRemoval() const
{
  return String();
}

} // namespace UI
