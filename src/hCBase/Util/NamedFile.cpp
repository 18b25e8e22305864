#include "Util/NamedFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace Util {
namespace {

// Every descriptor of ours: no terminal becomes the process's own, nothing is inherited by a program
// started later, and no open waits (for a FIFO's other end, a device's carrier, a lease's holder).
// The descriptor stays non-blocking: a file on a disk serves its reads and writes whatever the flag,
// and a regular file whose read waits for more to come (the kernel's log, a file a user-space file
// system serves) answers EAGAIN instead of holding the reader.
const int kAlways = O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
// A reader's bytes arrive in pieces of this size; larger files grow the text as they come.
const size_t kChunk = 64 * 1024;
// Memory is set aside up front only up to this much, whatever a file's size claims.
const unsigned long long kMostReserved = 16ull * 1024 * 1024;

std::string Bytes(const String& name)
{
  return name.IsNull() ? std::string() : std::string(name.c_str(), name.Length());
}

// A zero byte would end the name early and so name another item.
bool CanNameAFile(const std::string& name)
{
  return !name.empty() && name.find('\0') == std::string::npos;
}

bool MeansMissing(int error)
{
  return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG;
}

String SizeText(unsigned long long bytes)
{
  const unsigned long long kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024;
  if (bytes >= kGiB && bytes % kGiB == 0)
    return String("%1 GiB").Arg(bytes / kGiB);
  if (bytes >= kMiB && bytes % kMiB == 0)
    return String("%1 MiB").Arg(bytes / kMiB);
  if (bytes >= kKiB && bytes % kKiB == 0)
    return String("%1 KiB").Arg(bytes / kKiB);
  return String("%1 bytes").Arg(bytes);
}

std::string FolderOf(const std::string& name)
{
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
}

bool SameFile(const struct stat& a, const struct stat& b)
{
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool WouldWait(int error)
{
  return error == EAGAIN || error == EWOULDBLOCK;
}

std::atomic<unsigned> g_uReplaceCounter{0};

} // namespace

NamedFile::NamedFile(NamedFile&& other) noexcept
{
  *this = std::move(other);
}

NamedFile& NamedFile::operator=(NamedFile&& other) noexcept
{
  if (this != &other)
  {
    Close();
    m_iDescriptor = std::exchange(other.m_iDescriptor, -1);
    m_iPinned = std::exchange(other.m_iPinned, -1);
    m_state = std::exchange(other.m_state, State::Closed);
    m_iError = other.m_iError;
    m_uBound = other.m_uBound;
    m_info = other.m_info;
    m_read = std::move(other.m_read);
  }
  return *this;
}

NamedFile::~NamedFile()
{
  Close();
}

void NamedFile::Fail(State state, int error)
{
  Close();
  m_state = state;
  m_iError = error;
}

bool NamedFile::Judge(int pathDescriptor)
{
  if (::fstat(pathDescriptor, &m_info) != 0)
  {
    Fail(State::Refused, errno);
    return false;
  }
  if (!S_ISREG(m_info.st_mode))
  {
    Fail(State::NotAFile, 0);
    return false;
  }
  return true;
}

bool NamedFile::Reopen(int pathDescriptor, int flags)
{
  // The descriptor's entry under /proc is the item it holds, whatever its name holds by now.
  char link[40];
  std::snprintf(link, sizeof(link), "/proc/self/fd/%d", pathDescriptor);
  const int descriptor = ::open(link, flags | kAlways);
  if (descriptor < 0)
  {
    Fail(State::Refused, errno);
    return false;
  }
  struct stat opened;
  if (::fstat(descriptor, &opened) != 0 || !SameFile(opened, m_info) || !S_ISREG(opened.st_mode))
  {
    const int error = errno;
    ::close(descriptor);
    Fail(State::Refused, error != 0 ? error : ESTALE);
    return false;
  }
  m_info = opened;
  m_iDescriptor = descriptor;
  m_state = State::Open;
  m_iError = 0;
  return true;
}

NamedFile NamedFile::OpenExisting(const String& name, int flags, unsigned long long bound)
{
  NamedFile file;
  file.m_uBound = bound;
  const std::string text = Bytes(name);
  if (!CanNameAFile(text))
  {
    file.Fail(State::Missing, ENOENT);
    return file;
  }
  const int path = ::open(text.c_str(), O_PATH | O_CLOEXEC);
  if (path < 0)
  {
    const int error = errno;
    file.Fail(MeansMissing(error) ? State::Missing : State::Refused, error);
    return file;
  }
  if (file.Judge(path) && file.Reopen(path, flags) && file.GetSize() > bound)
    file.Fail(State::TooLarge, EFBIG);
  // A regular file that was looked at and not opened is held as it was looked at: its inode number
  // passes to no other file while it may still be removed by its identity.
  if (!file.IsOpen() && file.KnowsItsFile())
    file.m_iPinned = path;
  else
    ::close(path);
  return file;
}

NamedFile NamedFile::OpenToRead(const String& name, unsigned long long bound)
{
  return OpenExisting(name, O_RDONLY, bound);
}

NamedFile NamedFile::OpenToChange(const String& name)
{
  return OpenExisting(name, O_RDWR, kNoBound);
}

NamedFile NamedFile::OpenToWrite(const String& name, Writing how, mode_t creationMode)
{
  int flags = O_WRONLY;
  if (how == Writing::Append)
    flags = O_WRONLY | O_APPEND;
  else if (how == Writing::Update || how == Writing::UpdateOwn)
    flags = O_RDWR;
  // Looked at without following a link, a link is judged as itself: not a regular file.
  const int look = O_PATH | O_CLOEXEC | (how == Writing::UpdateOwn ? O_NOFOLLOW : 0);
  const std::string text = Bytes(name);
  NamedFile file;
  if (!CanNameAFile(text))
  {
    file.Fail(State::Missing, ENOENT);
    return file;
  }
  // A few rounds at most: each one either finds the name or makes it, unless another process makes
  // and removes it in between each time, or the name is a link to nothing, which is never written
  // through.
  for (int round = 0; round < 3; ++round)
  {
    if (how != Writing::CreateNew)
    {
      const int path = ::open(text.c_str(), look);
      if (path >= 0)
      {
        if (file.Judge(path))
          file.Reopen(path, flags | (how == Writing::Replace ? O_TRUNC : 0));
        ::close(path);
        return file;
      }
      if (errno != ENOENT)
      {
        const int error = errno;
        file.Fail(MeansMissing(error) ? State::Missing : State::Refused, error);
        return file;
      }
    }
    // O_EXCL makes a new file or fails: it never opens what another process put there, nor follows a
    // link.
    const int descriptor = ::open(text.c_str(), flags | O_CREAT | O_EXCL | kAlways, creationMode);
    if (descriptor >= 0)
    {
      file.TakeMade(descriptor);
      return file;
    }
    const int error = errno;
    if (error != EEXIST || how == Writing::CreateNew)
    {
      file.Fail(MeansMissing(error) ? State::Missing : State::Refused, error);
      return file;
    }
  }
  file.Fail(State::Refused, EEXIST);
  return file;
}

void NamedFile::TakeMade(int descriptor)
{
  if (::fstat(descriptor, &m_info) != 0)
  {
    const int error = errno;
    ::close(descriptor);
    Fail(State::Refused, error);
    return;
  }
  m_iDescriptor = descriptor;
  m_state = State::Open;
}

NamedFile NamedFile::OpenOwnIn(int folder, const String& name, mode_t mode)
{
  NamedFile file;
  const std::string text = Bytes(name);
  if (!CanNameAFile(text) || text.find('/') != std::string::npos)
  {
    file.Fail(State::Missing, ENOENT);
    return file;
  }
  for (int round = 0; round < 3; ++round)
  {
    // Looked at first, as every name is: what is not a regular file is never opened.
    const int path = ::openat(folder, text.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (path >= 0)
    {
      const bool regular = file.Judge(path);
      ::close(path);
      if (!regular)
        return file;
      // Opened again by the name, as no /proc is there to open the look's own descriptor: only the very
      // file looked at is kept.
      const struct stat judged = file.m_info;
      const int descriptor = ::openat(folder, text.c_str(), O_RDWR | O_NOFOLLOW | kAlways);
      struct stat opened;
      if (descriptor >= 0 && ::fstat(descriptor, &opened) == 0 && SameFile(opened, judged) && S_ISREG(opened.st_mode))
      {
        file.m_info = opened;
        file.m_iDescriptor = descriptor;
        file.m_state = State::Open;
        return file;
      }
      const int error = descriptor < 0 ? errno : ESTALE;
      if (descriptor >= 0)
        ::close(descriptor);
      file.Fail(State::Refused, error);
      return file;
    }
    if (errno != ENOENT)
    {
      const int error = errno;
      file.Fail(MeansMissing(error) ? State::Missing : State::Refused, error);
      return file;
    }
    // O_EXCL makes a new file or fails: it never opens what another process put there, nor follows a link.
    const int descriptor = ::openat(folder, text.c_str(), O_RDWR | O_CREAT | O_EXCL | kAlways, mode);
    if (descriptor >= 0)
    {
      file.TakeMade(descriptor);
      return file;
    }
    if (errno != EEXIST)
    {
      const int error = errno;
      file.Fail(MeansMissing(error) ? State::Missing : State::Refused, error);
      return file;
    }
  }
  file.Fail(State::Refused, EEXIST);
  return file;
}

NamedFile NamedFile::CreateUnique(String& nameTemplate, mode_t mode)
{
  NamedFile file;
  std::string text = Bytes(nameTemplate);
  if (!CanNameAFile(text) || text.size() < 6 || text.compare(text.size() - 6, 6, "XXXXXX") != 0)
  {
    file.Fail(State::Missing, EINVAL);
    return file;
  }
  // mkostemp makes the file with O_EXCL: a new regular file or nothing.
  const int descriptor = ::mkostemp(&text[0], O_CLOEXEC);
  if (descriptor < 0)
  {
    const int error = errno;
    file.Fail(MeansMissing(error) ? State::Missing : State::Refused, error);
    return file;
  }
  if ((mode != 0600 && ::fchmod(descriptor, mode) != 0) || ::fstat(descriptor, &file.m_info) != 0)
  {
    const int error = errno;
    ::close(descriptor);
    ::unlink(text.c_str());
    file.Fail(State::Refused, error);
    return file;
  }
  file.m_iDescriptor = descriptor;
  file.m_state = State::Open;
  nameTemplate = String(text.data(), static_cast<unsigned long>(text.size()));
  return file;
}

NamedFile::State NamedFile::ReadWhole(const String& name, unsigned long long bound, std::string& bytes,
                                      String* reason)
{
  bytes.clear();
  NamedFile file = OpenToRead(name, bound);
  if (file.IsOpen())
    file.ReadRest(bytes);
  if (reason != nullptr)
    *reason = file.DescribeProblem();
  return file.GetState();
}

NamedFile::State NamedFile::ReplaceWhole(const String& name, const void* bytes, size_t count, mode_t mode,
                                         String* reason)
{
  NamedFile result;
  const std::string text = Bytes(name);
  if (!CanNameAFile(text))
    result.Fail(State::Missing, ENOENT);
  else if (result.MayReplace(text))
    result.WriteBeside(text, bytes, count, mode);
  if (reason != nullptr)
    *reason = result.DescribeProblem();
  return result.GetState();
}

bool NamedFile::MayReplace(const std::string& name)
{
  // The name is judged as a reader would: only a regular file (or a link to one) is replaced.
  const int path = ::open(name.c_str(), O_PATH | O_CLOEXEC);
  if (path >= 0)
  {
    const bool regular = Judge(path);
    ::close(path);
    return regular;
  }
  const int error = errno;
  struct stat info;
  if (error != ENOENT)
    Fail(MeansMissing(error) ? State::Missing : State::Refused, error);
  else if (::lstat(name.c_str(), &info) == 0)
    Fail(State::Refused, EEXIST); // a link to nothing: never written through
  else
    return true;
  return false;
}

void NamedFile::WriteBeside(const std::string& name, const void* bytes, size_t count, mode_t mode)
{
  String temporary(
    (name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++g_uReplaceCounter) + "-XXXXXX").c_str());
  NamedFile file = CreateUnique(temporary, mode);
  if (!file.IsOpen())
  {
    Fail(file.GetState(), file.GetError());
    return;
  }
  int error = 0;
  if (!file.Write(bytes, count))
    error = file.GetError();
  else if (::fsync(file.GetDescriptor()) != 0 || ::close(file.Release()) != 0 ||
           ::rename(temporary.c_str(), name.c_str()) != 0)
    error = errno != 0 ? errno : EIO;
  if (error != 0)
  {
    ::unlink(temporary.c_str());
    Fail(State::Refused, error);
    return;
  }
  // The new name reaches the disk with the folder's entry.
  const int folderDescriptor = ::open(FolderOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderDescriptor >= 0)
  {
    ::fsync(folderDescriptor);
    ::close(folderDescriptor);
  }
  m_state = State::Open;
  m_iError = 0;
}

String NamedFile::DescribeProblem() const
{
  switch (m_state)
  {
  case State::Closed:
  case State::Open:
    return String();
  case State::NotAFile:
  {
    const mode_t type = GetType();
    if (S_ISDIR(type))
      return "is a folder, not a file";
    if (S_ISFIFO(type))
      return "is a FIFO, not a file";
    if (S_ISCHR(type) || S_ISBLK(type))
      return "is a device, not a file";
    if (S_ISSOCK(type))
      return "is a socket, not a file";
    return "is not a regular file";
  }
  case State::TooLarge:
    return String("is larger than %1").Arg(SizeText(m_uBound));
  case State::Missing:
  case State::Refused:
    break;
  }
  return m_iError != 0 ? DescribeError(m_iError) : String("cannot be opened");
}

String NamedFile::DescribeError(int error)
{
  // The system's words for it ("Resource temporarily unavailable") would not say why.
  if (WouldWait(error))
    return "would make the program wait for more to come";
  return String(std::strerror(error));
}

bool NamedFile::Read(void* buffer, size_t count)
{
  char* next = static_cast<char*>(buffer);
  while (count > 0)
  {
    if (m_iDescriptor < 0)
      return false;
    const ssize_t arrived = ::read(m_iDescriptor, next, count);
    if (arrived < 0 && errno == EINTR)
      continue;
    if (arrived < 0)
      m_iError = errno;
    if (arrived <= 0)
      return false;
    m_read.Add(next, static_cast<size_t>(arrived));
    next += arrived;
    count -= static_cast<size_t>(arrived);
  }
  return true;
}

bool NamedFile::ReadRest(std::string& bytes, unsigned long long bound)
{
  bytes.clear();
  if (m_iDescriptor < 0)
    return false;
  const unsigned long long limit = std::min(bound, m_uBound);
  std::string result;
  result.reserve(static_cast<size_t>(std::min({GetSize(), limit, kMostReserved})));
  char chunk[kChunk];
  for (;;)
  {
    const ssize_t arrived = ::read(m_iDescriptor, chunk, sizeof(chunk));
    if (arrived < 0 && errno == EINTR)
      continue;
    if (arrived < 0)
    {
      Fail(State::Refused, errno);
      return false;
    }
    if (arrived == 0)
      break;
    if (result.size() + static_cast<unsigned long long>(arrived) > limit)
    {
      m_uBound = limit;
      Fail(State::TooLarge, EFBIG);
      return false;
    }
    result.append(chunk, static_cast<size_t>(arrived));
    m_read.Add(chunk, static_cast<size_t>(arrived));
  }
  bytes.swap(result);
  return true;
}

bool NamedFile::ReadOnToItsSize()
{
  char chunk[kChunk];
  while (m_iDescriptor >= 0 && m_read.GetCount() < GetSize())
  {
    const size_t wanted =
      static_cast<size_t>(std::min<unsigned long long>(sizeof(chunk), GetSize() - m_read.GetCount()));
    const ssize_t arrived = ::read(m_iDescriptor, chunk, wanted);
    if (arrived < 0 && errno == EINTR)
      continue;
    if (arrived < 0)
    {
      m_iError = errno;
      return false;
    }
    // A file that shrank since it was opened ends here; its bytes will not be the ones read.
    if (arrived == 0)
      break;
    m_read.Add(chunk, static_cast<size_t>(arrived));
  }
  return m_iDescriptor >= 0;
}

bool NamedFile::Write(const void* buffer, size_t count)
{
  const char* next = static_cast<const char*>(buffer);
  while (count > 0)
  {
    if (m_iDescriptor < 0)
      return false;
    const ssize_t written = ::write(m_iDescriptor, next, count);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
    {
      m_iError = written < 0 ? errno : EIO;
      return false;
    }
    next += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

int NamedFile::Release()
{
  return std::exchange(m_iDescriptor, -1);
}

FILE* NamedFile::ReleaseStream(const char* mode)
{
  const int descriptor = Release();
  if (descriptor < 0)
    return nullptr;
  FILE* stream = ::fdopen(descriptor, mode);
  if (stream == nullptr)
  {
    m_iError = errno;
    ::close(descriptor);
  }
  return stream;
}

void NamedFile::Close()
{
  for (int* descriptor : {&m_iDescriptor, &m_iPinned})
  {
    if (*descriptor >= 0)
      ::close(*descriptor);
    *descriptor = -1;
  }
}

bool NamedFile::IsStillNamedBy(const String& name) const
{
  const std::string text = Bytes(name);
  struct stat now;
  return m_state == State::Open && CanNameAFile(text) && ::stat(text.c_str(), &now) == 0 && SameFile(now, m_info);
}

bool NamedFile::KnowsItsFile() const
{
  if (m_state == State::Open)
    return true;
  // A regular file that was looked at and then not read still has the identity taken when it was.
  return (m_state == State::Refused || m_state == State::TooLarge) && S_ISREG(m_info.st_mode) && m_info.st_ino != 0;
}

int NamedFile::HeldDescriptor() const
{
  return m_iDescriptor >= 0 ? m_iDescriptor : m_iPinned;
}

} // namespace Util
