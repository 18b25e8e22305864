#include "Util/NameRemoval.h"

#include "Util/ByteDigest.h"
#include "Util/FolderEntryMover.h"
#include "Util/NamedFile.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/openat2.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Util {
namespace {

// The bytes are read again in pieces of this size.
const size_t kChunk = 64 * 1024;

bool MeansMissing(int error)
{
  return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG;
}

// While a thread removes a name, no signal's handler runs on it: a user-space file system cuts short a call
// whose caller a handler interrupted (EINTR), and a move or an unlink cut short would leave the report, to be
// offered and sent again, whenever the kernel chose this thread for a signal the process catches (a request
// to end). Signals that come meanwhile wait for the thread, or go to another; the faults a thread makes
// itself stay unblocked. Nothing here starts a program, which would inherit the blocked set.
class NoHandlerMeanwhile
{
public:
  NoHandlerMeanwhile()
  {
    sigset_t held;
    sigfillset(&held);
    for (const int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS})
      sigdelset(&held, fault);
    ::pthread_sigmask(SIG_BLOCK, &held, &m_before);
  }
  ~NoHandlerMeanwhile() { ::pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }
  NoHandlerMeanwhile(const NoHandlerMeanwhile&) = delete;
  NoHandlerMeanwhile& operator=(const NoHandlerMeanwhile&) = delete;

private:
  sigset_t m_before;
};

bool SameFile(const struct stat& a, const struct stat& b)
{
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the entry name of folder is a link that reaches its item only through a link of the kernel's
// process files (/dev/stdin, /dev/fd/N, /proc/PID/fd/N): such a link names whatever that process
// holds open, for every process its own, so the item reached is no file the link names.
bool ReachesThroughDescriptor(int folder, const std::string& name)
{
  struct stat own;
  if (::fstatat(folder, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(own.st_mode))
    return false;
  struct open_how how = {};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_NO_MAGICLINKS;
  const long descriptor = ::syscall(SYS_openat2, folder, name.c_str(), &how, sizeof(how));
  if (descriptor >= 0)
  {
    ::close(static_cast<int>(descriptor));
    return false;
  }
  // The link was followed to the file a moment ago, so a refusal to follow it now is for such a link.
  return errno == ELOOP;
}

// The name the system keeps for an open file, as it was opened or since renamed: empty where /proc cannot
// tell, or where that name was removed (the file may have others, which the system does not tell).
std::string NameOfOpenFile(int descriptor)
{
  const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
  std::string name(4096, '\0');
  const ssize_t length = ::readlink(link.c_str(), &name[0], name.size());
  if (length <= 0 || static_cast<size_t>(length) >= name.size())
    return std::string();
  name.resize(static_cast<size_t>(length));
  const std::string removed = " (deleted)";
  const bool gone = name.size() >= removed.size() && name.compare(name.size() - removed.size(), removed.size(), removed) == 0;
  return name[0] == '/' && !gone ? name : std::string();
}

} // namespace

NameRemoval::NameRemoval(const NamedFile& file)
  : m_file(file)
{
}

NameRemoval::~NameRemoval() = default;

std::string NameRemoval::PathWhileAside() const
{
  const std::string* const aside = m_pAside.load(std::memory_order_acquire);
  return aside != nullptr ? *aside : std::string();
}

std::vector<std::string> NameRemoval::StopAtTheName()
{
  std::lock_guard<std::mutex> guard(m_gate);
  m_bStopped = true;
  std::vector<std::string> places;
  const std::string aside = PathWhileAside();
  if (!aside.empty())
    places.push_back(aside);
  if (!m_sMovingBackTo.empty())
    places.push_back(m_sMovingBackTo);
  // A move that has not come back may never happen (a file system that stops answering fails it, or
  // never answers): the file may still be under its name.
  else if (!aside.empty() && m_bMovingAside)
    places.push_back(m_sNameText);
  return places;
}

bool NameRemoval::AnnounceMoveBack(const std::string& name)
{
  std::lock_guard<std::mutex> guard(m_gate);
  if (m_bStopped)
    return false;
  m_sMovingBackTo = name.empty() ? std::string() : m_sFolderText + name;
  return true;
}

bool NameRemoval::Publish(const std::string& path)
{
  if (path.empty())
  {
    std::lock_guard<std::mutex> guard(m_gate);
    m_bMovingAside = false;
    m_pAside.store(nullptr, std::memory_order_release);
    return true;
  }
  std::unique_ptr<const std::string> published = std::make_unique<const std::string>(m_sFolderText + path);
  std::lock_guard<std::mutex> guard(m_gate);
  if (m_bStopped)
    return false;
  m_published.push_back(std::move(published));
  m_bMovingAside = true;
  m_pAside.store(m_published.back().get(), std::memory_order_release);
  return true;
}

void NameRemoval::Landed()
{
  std::lock_guard<std::mutex> guard(m_gate);
  m_bMovingAside = false;
}

bool NameRemoval::GoesOn()
{
  std::lock_guard<std::mutex> guard(m_gate);
  return !m_bStopped;
}

NameRemoval::Result NameRemoval::Remove(const String& name)
{
  m_sLeftAt.clear();
  m_sReachedAt.clear();
  m_sNowAt.clear();
  m_iError = 0;
  const std::string text = name.IsNull() ? std::string() : std::string(name.c_str(), name.Length());
  // A zero byte would end the name early and so name another item.
  if (!m_file.KnowsItsFile() || text.empty() || text.find('\0') != std::string::npos)
    return Result::Gone;
  NoHandlerMeanwhile calm;
  const Result result = RemoveNamed(text, false);
  // The file read may still be linked into a folder: under another name it had all along (a hard link),
  // or under the one it was moved to, or its folder was, or where a link given as the name led before it
  // was led elsewhere; saying nothing, or only that the name holds another file, would let it pass for
  // removed, to be offered and sent again.
  struct stat held;
  const int descriptor = m_file.HeldDescriptor();
  const bool named = descriptor >= 0 && ::fstat(descriptor, &held) == 0 && held.st_nlink > 0;
  if (result == Result::Removed && named)
    return Result::NamedElsewhere;
  if ((result == Result::Gone || result == Result::Replaced) && named)
  {
    m_sNowAt = NameOfOpenFile(descriptor);
    return Result::Moved;
  }
  return result;
}

NameRemoval::Result NameRemoval::RemoveNamed(const std::string& text, bool reached)
{
  const size_t slash = text.rfind('/');
  const std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
  if (last.empty() || last == "." || last == "..")
    return Result::Replaced;
  {
    std::lock_guard<std::mutex> guard(m_gate);
    m_sFolderText = slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
    m_sNameText = text;
  }
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
  const int folderDescriptor = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folderDescriptor < 0)
  {
    m_iError = errno;
    return MeansMissing(m_iError) ? Result::Gone : Result::Failed;
  }
  Result result = Result::Removed;
  const struct stat& info = m_file.GetInfo();
  struct stat now;
  struct stat entry;
  std::string landed = last;
  if (::fstatat(folderDescriptor, last.c_str(), &now, 0) != 0)
  {
    m_iError = errno;
    // A link that leads nowhere now is not the file that was read.
    result = ::fstatat(folderDescriptor, last.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 ? Result::Replaced
             : MeansMissing(m_iError)                                                 ? Result::Gone
                                                                                      : Result::Failed;
  }
  else if (!SameFile(now, info))
    result = Result::Replaced;
  else if (ReachesThroughDescriptor(folderDescriptor, last))
  {
    // Removing it would take a name the system keeps for every process (root may remove /dev/stdin),
    // and would leave the file itself where it is.
    m_iError = EPERM;
    result = Result::Failed;
  }
  else if (::fstatat(folderDescriptor, last.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
  {
    m_iError = errno;
    result = MeansMissing(m_iError) ? Result::Gone : Result::Failed;
  }
  // What a link resolved to a moment ago holds a link now: another item than the one resolved.
  else if (S_ISLNK(entry.st_mode) && reached)
    result = Result::Replaced;
  else if (S_ISLNK(entry.st_mode))
    result = RemoveLinked(folderDescriptor, text, last, entry);
  // The bytes are judged before the name is touched: however long a file system takes to read them
  // again, and whatever ends the process meanwhile, the name stays where it is.
  else if ((result = JudgeBytes()) == Result::Removed)
  {
    result = RemoveEntry(folderDescriptor, last, entry, landed);
    if (landed != last)
      m_sLeftAt = m_sFolderText + landed;
  }
  ::close(folderDescriptor);
  return result;
}

NameRemoval::Result NameRemoval::RemoveLinked(int folder, const std::string& text, const std::string& last,
                                              const struct stat& entry)
{
  // The link stands for the file it leads to: removing the link alone would leave the report under its
  // own name, to be offered and sent again. The file goes by the name the link resolves to now, as any
  // file goes by its name, and the link with it.
  char* const resolved = ::realpath(text.c_str(), nullptr);
  if (resolved == nullptr)
  {
    m_iError = errno;
    return MeansMissing(m_iError) ? Result::Gone : Result::Failed;
  }
  m_sReachedAt = resolved;
  std::free(resolved);
  const Result result = RemoveNamed(m_sReachedAt, true);
  if (result == Result::Removed)
    RemoveLink(folder, last, entry);
  return result;
}

void NameRemoval::RemoveLink(int folder, const std::string& last, const struct stat& entry)
{
  // Moved aside first, as the file was, so that only the very link goes: never an item that took its
  // name since it was looked at. Its private name is no place of the report's, and is said to nobody.
  const auto goesOn = [this](const std::string&) { return GoesOn(); };
  std::string aside;
  if (FolderEntryMover::MoveAside(folder, last, aside, goesOn) != 0)
    return;
  struct stat there;
  if (::fstatat(folder, aside.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(there, entry) &&
      ::unlinkat(folder, aside.c_str(), 0) == 0)
    return;
  std::string landed;
  FolderEntryMover::PutBack(folder, aside, last, landed, goesOn);
}

NameRemoval::Result NameRemoval::JudgeBytes()
{
  // Nothing was read from what was only looked at: its identity, held, is all there is to judge.
  const int descriptor = m_file.GetDescriptor();
  if (descriptor < 0)
    return Result::Removed;
  const ByteDigest& read = m_file.GetReadDigest();
  // What a change of the bytes always brings, seen without reading them: another size. What the file's
  // times and its first piece are as the judging starts is kept, to tell afterwards whether it was
  // written to since.
  struct stat now;
  if (::fstat(descriptor, &now) != 0)
  {
    m_iError = errno;
    return Result::Failed;
  }
  if (static_cast<unsigned long long>(now.st_size) != read.GetCount())
    return Result::Changed;
  m_judged = now;
  m_sJudgedStart.clear();
  // Read again from the start, a byte past what was read at most: a write in place (through write() or a
  // shared mapping, of the same size, whatever the times say) shows in the digest, a file grown since in
  // the count. Times, permissions, attributes and links are not the report and do not count.
  ByteDigest again;
  char chunk[kChunk];
  while (again.GetCount() <= read.GetCount())
  {
    const ssize_t arrived = ::pread(descriptor, chunk, sizeof(chunk), static_cast<off_t>(again.GetCount()));
    if (arrived < 0 && errno == EINTR)
      continue;
    if (arrived < 0)
    {
      // Not known to be the bytes read: it stays.
      m_iError = errno;
      return Result::Failed;
    }
    if (arrived == 0)
      break;
    if (again.GetCount() == 0)
      m_sJudgedStart.assign(chunk, static_cast<size_t>(arrived));
    again.Add(chunk, static_cast<size_t>(arrived));
  }
  return again.GetCount() == read.GetCount() && again.Text() == read.Text() ? Result::Removed : Result::Changed;
}

bool NameRemoval::StillAsJudged()
{
  // Written to since the judging began (through another descriptor, in place, of the same size, or into a
  // part the judging had read already): the file's modification time says so, and the bytes are judged
  // again whole, as a time set by hand changes nothing of them. The first piece is read again in any
  // case, which for a report of up to 64 KiB (nearly every one) is all of it, so that a write in the
  // clock's tick the judging began in is seen as well.
  const int descriptor = m_file.GetDescriptor();
  if (descriptor < 0)
    return true;
  struct stat now;
  if (::fstat(descriptor, &now) != 0 || now.st_size != m_judged.st_size)
    return false;
  if (now.st_mtim.tv_sec != m_judged.st_mtim.tv_sec || now.st_mtim.tv_nsec != m_judged.st_mtim.tv_nsec)
    return JudgeBytes() == Result::Removed;
  std::string start(m_sJudgedStart.size(), '\0');
  ssize_t arrived = -1;
  while ((arrived = ::pread(descriptor, &start[0], start.size(), 0)) < 0 && errno == EINTR)
  {
  }
  return arrived == static_cast<ssize_t>(start.size()) && start == m_sJudgedStart;
}

NameRemoval::Result NameRemoval::RemoveEntry(int folder, const std::string& last, const struct stat& entry,
                                             std::string& landed)
{
  // Between a look and an unlink by the name, the name could come to hold another item; moved first to
  // a name of its own, the entry is looked at where nothing else can come. Each private name is said
  // before the move to it, so that an end of the process at any moment from then on can name it.
  std::string aside;
  const int error =
    FolderEntryMover::MoveAside(folder, last, aside, [this](const std::string& next) { return Publish(next); });
  if (error != 0)
    Publish(std::string());
  else
    Landed();
  if (error == ENOSPC || error == EDQUOT)
    return UnlinkUnchanged(folder, last, entry);
  if (error != 0)
  {
    m_iError = error;
    return MeansMissing(error) ? Result::Gone : Result::Failed;
  }
  // What went aside is what the name held at the look, unless another item took the name in between.
  struct stat there;
  Result result = Result::Replaced;
  const bool same = ::fstatat(folder, aside.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(there, entry);
  // The very file, but written to in place since its judging began: it goes back, as the host's next report.
  if (same && !StillAsJudged())
    result = Result::Changed;
  else if (same)
  {
    if (::unlinkat(folder, aside.c_str(), 0) == 0)
    {
      Publish(std::string());
      return Result::Removed;
    }
    m_iError = errno;
    result = Result::Failed;
  }
  // What is not to be removed goes back, never over an item that took the name meanwhile; once an end
  // stopped the removal and said where the file is, it stays there.
  const int back = FolderEntryMover::PutBack(folder, aside, last, landed,
                                             [this](const std::string& next) { return AnnounceMoveBack(next); });
  AnnounceMoveBack(std::string());
  if (landed != aside)
    Publish(std::string());
  if (back != 0 && result != Result::Failed)
  {
    m_iError = back;
    result = Result::Failed;
  }
  return result;
}

NameRemoval::Result NameRemoval::UnlinkUnchanged(int folder, const std::string& last, const struct stat& entry)
{
  // The folder has no room for the longer private name (a full disk), where an unlink still works: whether
  // the file was written to since its judging began is asked first, and then the name is looked at once
  // more right before it is unlinked. An item that takes the name between the two goes in the report's
  // place, and nothing afterwards tells which of them went.
  const bool unchanged = StillAsJudged();
  struct stat still;
  if (::fstatat(folder, last.c_str(), &still, AT_SYMLINK_NOFOLLOW) != 0)
  {
    m_iError = errno;
    return MeansMissing(m_iError) ? Result::Gone : Result::Failed;
  }
  if (!SameFile(still, entry))
    return Result::Replaced;
  if (!unchanged)
    return Result::Changed;
  if (::unlinkat(folder, last.c_str(), 0) == 0)
    return Result::Removed;
  m_iError = errno;
  return MeansMissing(m_iError) ? Result::Gone : Result::Failed;
}

} // namespace Util
