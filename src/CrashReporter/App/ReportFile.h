#pragma once

#include "Util/NameRemoval.h"
#include "Util/NamedFile.h"
#include "Util/Noncopyable.h"
#include "Util/String.h"
#include "Util/UserLock.h"

#include <memory>
#include <vector>

class CrashReport;

namespace UI {

// What the path given on the command line names, looked at before anything reads or removes it.
enum class ReportFileKind
{
  Missing,  // nothing there (or it cannot be looked at)
  Regular,  // a regular file, directly or through a symbolic link
  TooLarge, // a regular file larger than CrashReport::kMaxFileBytes, which no host writes: never read
            // and never removed
  Other,    // a folder, FIFO, device or socket: never read and never removed
  Shown,    // a regular file another crash reporter of the same user holds (it shows the report): never
            // read and never removed here, so that one crash is sent once
  Went      // a regular file whose name went while its lock was taken: another reporter held the lock, and
            // removed the report (maybe after sending it) before it let go
};

// The report named on the command line, acted on by exactly the bytes given there: the path's
// canonical text would read a backslash as a separator and fold "..", and so read and delete another
// file. It is opened once, when made; what was opened is what is judged and read, and it stays open
// until the end of the run, so that its inode passes to no other file meanwhile. A lock that only the
// user's own processes can take (Util::UserLock, named by the report's device and inode) is held for
// as long, so that a second reporter of the same user given the same report refuses it, and another
// user, who may read the report, cannot keep it from being shown. The name is removed only while it
// still holds that very file, holding the very bytes that were read (Util::NameRemoval).
class ReportFile : private noncopyable
{
public:
  // The report's lock is taken in the user's own folders (Util::UserLock::FoldersOf), or in those that
  // SetReportLockFoldersForTesting gave.
  explicit ReportFile(const String& path);
  // The same, the report's lock taken in these folders instead.
  ReportFile(const String& path, const std::vector<Util::UserLock::Base>& lockFolders);
  ~ReportFile();

  // A regular file that could not be opened still counts as Regular: it is an unreadable report.
  ReportFileKind GetKind() const { return m_kind; }
  // Why the path is no report to read, for the one line the reporter prints before it exits: the
  // system's reason for a path that cannot be looked at, or what kind of item it names.
  String DescribeProblem() const;
  // That reason as the line to print, naming the path as outside text is shown.
  String RefusalLine() const;

  // Reads what was opened into the report, once; true for a crash report read whole. False for a file
  // whose open or read failed (an I/O error, a time-out, a lease another program holds, a read that
  // would wait), for one that holds no record naming the crashed product or the crash server, for one of
  // more records than a report may hold, and for an unreadable report (one that names them and then
  // breaks off, or that may not be opened at all: permission denied).
  bool Read(CrashReport& report);
  // After Read answered false: deals with the file and answers the one line that says why and what
  // became of it. A file whose open or read failed, one that is no crash report, or holds too many
  // records, is left as it is; an unreadable report is removed (RemoveUnreadable).
  String Refuse();

  // Removes the report that Read could not read and answers the line that says so, and what became of
  // it: removed, or why not.
  String RemoveUnreadable();
  // Removes the report once the window has closed. Answers the line to print, empty when the report
  // went as it should. kept is set when the report is still there (it could not be removed).
  String RemoveAfterWindow(bool& kept);
  // Thread-safe, no system call: for a line said by an end that stops waiting for the removal. Empty while
  // the report's name was not touched, and once the removal finished; otherwise a clause that names the
  // private path the report may be left under, shown as a line shows a path (Util::ShownPath).
  String DescribeUnfinishedRemoval() const;
  // For an end that is about to end the process: from now on the removal moves the report nowhere, so
  // that what the line says of it holds when the process is gone; answers that clause as it stands once
  // the stop took effect, which, for a report sent, says where it may be sent again.
  String StopRemoval(bool sent);

private:
  Util::NameRemoval::Result Remove();
  // Lets go of the report's lock, and removes its files, without waiting for either (the process's end
  // waits for them: Util::UserLock::LetGoOfAll).
  void LetGoOfTheLock();
  // The line of the removal's answer, which names the file a link given as the path led to.
  String RemovalLine(const String& text) const;
  // The system's reason after a removal failed.
  String RemovalFailure() const;
  // Where the removal left what it moved aside, when not under the report's name; empty otherwise.
  String WhereLeft() const;
  // Where a report moved away after it was read is now, when the system tells; empty otherwise.
  String WhereNow() const;

  enum class Contents
  {
    NotRead,
    OpenFailed,
    ReadFailed,
    Report,
    NotAReport,
    TooManyRecords,
    Unreadable
  };

  String m_sPath;
  Util::NamedFile m_file;
  Util::NameRemoval m_removal;
  // Held from the open on while the report is this run's, let go once its removal is over.
  std::shared_ptr<Util::UserLock> m_pLock;
  ReportFileKind m_kind = ReportFileKind::Missing;
  Contents m_contents = Contents::NotRead;
};

} // namespace UI

// From now on the reports' locks are taken in these folders instead of the user's own, so that tests
// never touch the user's; none: the user's own again.
void SetReportLockFoldersForTesting(const std::vector<Util::UserLock::Base>& folders);
