#include "CrashReporter/App/ReportFile.h"

#include "CrashReporter/CrashReport.h"
#include "Util/ShownName.h"
#include "Util/UserLock.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace UI {
namespace {

// The path is outside text: a line feed in it would start a line that is not the program's, an escape
// would act on the terminal, and a placeholder in it would take the text meant for the line's own.
String Line(const String& path, const String& text)
{
  return String("CrashReporter: %1: %2").Args({ Util::ShownPath(path), text });
}

// A file of more than one name (hard links) keeps the others: only the name given is the run's.
const char* const kRemovedUnderThisName =
  "was removed under this name, but it has another name (a hard link), under which it stays and may be offered "
  "again";

// The reporters of one user share a folder of their own for the reports' locks.
const char* const kLockFolder = "com.halcyra.crashreporter";

// Set by tests alone, before any report is opened.
std::vector<Util::UserLock::Base> g_lockFoldersForTesting;

std::vector<Util::UserLock::Base> LockFolders()
{
  if (!g_lockFoldersForTesting.empty())
    return g_lockFoldersForTesting;
  return Util::UserLock::FoldersOf(::geteuid());
}

// Only a refusal of permission says the file itself is not to be read by this user: an unreadable
// report. Any other failure of the open (the disk, the network, a lease another program holds while it
// finishes the file, the process's own limits) says nothing of what the file holds.
bool RefusedForPermission(int error)
{
  return error == EACCES || error == EPERM;
}

String OpenError(int error)
{
  // A lease's holder (the host, finishing the file) would have to let go first.
  if (error == EWOULDBLOCK || error == EAGAIN)
    return "another program holds it while it writes it";
  return Util::NamedFile::DescribeError(error);
}

// What an end that gives up on the removal says of a report moved aside, or nothing: the hidden name,
// and the name it may still be under: the one a move back had begun towards, or its own while the move
// aside had not come back, as the removal was stopped. After a Send, a report that may be under a name
// that is offered may be sent again.
String LeftUnder(const std::vector<std::string>& places, bool sent)
{
  if (places.empty())
    return String();
  String said = String("the report may be left under the hidden name %1").Arg(Util::ShownPath(places[0]).c_str());
  if (places.size() > 1)
    said += String(" or under %1").Arg(Util::ShownPath(places[1]).c_str());
  if (places.size() > 1 && sent)
    said += ", where it may be sent again";
  return said;
}

} // namespace

ReportFile::ReportFile(const String& path)
  : ReportFile(path, LockFolders())
{
}

ReportFile::ReportFile(const String& path, const std::vector<Util::UserLock::Base>& lockFolders)
  : m_sPath(path)
  , m_file(Util::NamedFile::OpenToRead(path, CrashReport::kMaxFileBytes))
  , m_removal(m_file)
{
  switch (m_file.GetState())
  {
  case Util::NamedFile::State::Open:
  {
    m_kind = ReportFileKind::Regular;
    // Another reporter that holds the lock shows this report, and may send it: a second Send would
    // upload one crash twice. The lock is the file the report is held by, by its identity, which its
    // name may lose meanwhile.
    const struct stat& info = m_file.GetInfo();
    m_pLock = std::make_shared<Util::UserLock>(
      lockFolders, kLockFolder, "report-" + std::to_string(info.st_dev) + "-" + std::to_string(info.st_ino) + ".lock");
    if (m_pLock->GetState() == Util::UserLock::State::HeldElsewhere)
      m_kind = ReportFileKind::Shown;
    // The lock may have been waited for while another reporter held it, sent the report and removed it:
    // only a report its name still holds is the one to show.
    else if (!m_file.IsStillNamedBy(path))
    {
      m_kind = ReportFileKind::Went;
      LetGoOfTheLock();
    }
    break;
  }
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

String ReportFile::DescribeUnfinishedRemoval() const
{
  const std::string aside = m_removal.PathWhileAside();
  return LeftUnder(aside.empty() ? std::vector<std::string>() : std::vector<std::string>{aside}, false);
}

String ReportFile::StopRemoval(bool sent)
{
  return LeftUnder(m_removal.StopAtTheName(), sent);
}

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
  if (m_kind == ReportFileKind::Went)
    return "went away as this crash reporter started (another one may have sent it); nothing was done";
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
  // An open or a read that failed (a network file system's time-out, a disk's error, a lease) says
  // nothing of what the file holds: an intact report stays for a later run.
  if (m_file.GetState() == Util::NamedFile::State::Refused && !RefusedForPermission(m_file.GetError()))
    m_contents = Contents::OpenFailed;
  else if (report.GetReadError() != 0)
    m_contents = Contents::ReadFailed;
  // A file that names neither the crashed product nor the crash server is no report, whatever else it
  // holds: text typed by hand, a file given by a wrong launcher. One that may not be opened is judged by
  // nothing, and stays an unreadable report.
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
  String said;
  switch (m_contents)
  {
  case Contents::OpenFailed:
    said = Line(m_sPath, String("could not be opened (%1); it was left as it is").Arg(OpenError(m_file.GetError())));
    break;
  case Contents::ReadFailed:
    said = Line(m_sPath, String("could not be read (%1); it was left as it is")
                           .Arg(Util::NamedFile::DescribeError(m_file.GetError())));
    break;
  case Contents::NotAReport:
    said = Line(m_sPath, "is not a crash report (it names no crashed product and no crash server); it was left as "
                         "it is");
    break;
  case Contents::TooManyRecords:
    said = Line(m_sPath, String("holds more than %1 records, more than a crash report may; it was left as it is")
                           .Arg(CrashReport::kMaxRecords));
    break;
  case Contents::NotRead:
  case Contents::Report:
  case Contents::Unreadable:
    return RemoveUnreadable();
  }
  // Left as it is, and no longer this run's to show.
  LetGoOfTheLock();
  return said;
}

Util::NameRemoval::Result ReportFile::Remove()
{
  const Util::NameRemoval::Result result = m_removal.Remove(m_sPath);
  // Removed or not, the run is done with the report.
  LetGoOfTheLock();
  return result;
}

void ReportFile::LetGoOfTheLock()
{
  if (!m_pLock)
    return;
  // Aside: the lock's folder may be on a file system that stopped answering, and what became of the
  // report must be known, and said, whatever its lock does. The process's end waits for it, bounded.
  m_pLock->ReleaseAside();
}

String ReportFile::RemovalFailure() const
{
  return m_removal.GetError() != 0 ? Util::NamedFile::DescribeError(m_removal.GetError()) : String("unknown reason");
}

String ReportFile::RemovalLine(const String& text) const
{
  const std::string& reached = m_removal.ReachedAt();
  if (reached.empty())
    return Line(m_sPath, text);
  return String("CrashReporter: %1 (a link to %2): %3")
    .Args({Util::ShownPath(m_sPath), Util::ShownPath(String(reached.c_str())), text});
}

String ReportFile::WhereLeft() const
{
  const std::string& left = m_removal.LeftAt();
  if (left.empty())
    return String();
  return String(" (it could not go back under its name, so it is now %1)").Arg(Util::ShownPath(left).c_str());
}

String ReportFile::WhereNow() const
{
  const std::string& now = m_removal.NowAt();
  if (now.empty())
    return String();
  return String(", under %1").Arg(Util::ShownPath(now).c_str());
}

String ReportFile::RemoveUnreadable()
{
  // A file that was never opened says why; one that was read just holds no report.
  const String problem = m_file.DescribeProblem();
  const String unreadable =
    problem.IsEmpty() ? String("not a readable crash report") : String("not a readable crash report (%1)").Arg(problem);
  switch (Remove())
  {
  case Util::NameRemoval::Result::Removed:
    return RemovalLine(unreadable + "; it was removed");
  case Util::NameRemoval::Result::NamedElsewhere:
    return RemovalLine(unreadable + "; it " + kRemovedUnderThisName);
  case Util::NameRemoval::Result::Gone:
    return RemovalLine(unreadable + "; it is no longer there");
  case Util::NameRemoval::Result::Moved:
    return RemovalLine(unreadable + "; it was moved away (renamed, its folder moved, or its link led elsewhere), so "
                                    "it was left as it is" + WhereNow());
  case Util::NameRemoval::Result::Replaced:
    return RemovalLine(unreadable + "; the name holds another file by now, which was left as it is" + WhereLeft());
  case Util::NameRemoval::Result::Changed:
    return RemovalLine(unreadable + "; it was written to after it was read, so it was left as it is" + WhereLeft());
  case Util::NameRemoval::Result::Failed:
    break;
  }
  return RemovalLine(unreadable + String("; it could not be removed: %1").Arg(RemovalFailure()) + WhereLeft());
}

String ReportFile::RemoveAfterWindow(bool& kept)
{
  kept = false;
  switch (Remove())
  {
  case Util::NameRemoval::Result::Removed:
  case Util::NameRemoval::Result::Gone:
    return String();
  case Util::NameRemoval::Result::NamedElsewhere:
    // Its other names are where the host, or a user, may offer it again: that is said.
    return RemovalLine(String("the report ") + kRemovedUnderThisName);
  case Util::NameRemoval::Result::Replaced:
    // Another report written under the same name meanwhile is the next run's to show.
    return RemovalLine("the name holds another file than the report that was read; that file was left as it is" +
                       WhereLeft());
  case Util::NameRemoval::Result::Moved:
    // Still there under another name, where whoever moved it may offer it again.
    return RemovalLine("the report was moved away after it was read (renamed, its folder moved, or its link led "
                       "elsewhere); it was left as it is" + WhereNow());
  case Util::NameRemoval::Result::Changed:
    // Written in place meanwhile, as a host writes its next report under the same name: that report is
    // the next run's.
    return RemovalLine("the report was written to after it was read; it was left as it is" + WhereLeft());
  case Util::NameRemoval::Result::Failed:
    break;
  }
  kept = true;
  return RemovalLine(String("the report could not be removed, so it stays: %1").Arg(RemovalFailure()) + WhereLeft());
}

} // namespace UI

void SetReportLockFoldersForTesting(const std::vector<Util::UserLock::Base>& folders)
{
  UI::g_lockFoldersForTesting = folders;
}
