#include "CrashReporter/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Crash {

RegularFile::RegularFile(const String& path)
{
  // A zero byte inside the text would end the name early and so name another item.
  if (path.IsEmpty() || std::strlen(path.c_str()) != path.Length())
  {
    m_iError = ENOENT;
    return;
  }
  // Opening a FIFO without O_NONBLOCK waits for a writer for ever; O_NOCTTY keeps a terminal from
  // becoming the reporter's own.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat info;
  if (descriptor < 0)
  {
    m_iError = errno;
    // Only to say why: nothing is opened after this look.
    if (::stat(path.c_str(), &info) == 0)
      m_type = info.st_mode & S_IFMT;
    // A name longer than the system allows names nothing that could be there.
    if (m_iError == ENOENT || m_iError == ENOTDIR || m_iError == ENAMETOOLONG)
      m_state = State::Missing;
    else
      m_state = m_type != 0 && !S_ISREG(m_type) ? State::NotAFile : State::Unreadable;
    return;
  }
  if (::fstat(descriptor, &info) != 0)
  {
    m_iError = errno;
    m_state = State::Unreadable;
    ::close(descriptor);
    return;
  }
  m_type = info.st_mode & S_IFMT;
  if (!S_ISREG(info.st_mode))
  {
    m_state = State::NotAFile;
    ::close(descriptor);
    return;
  }
  // Reads of a regular file are served whatever the flag; it goes so that none can come back short
  // for want of data.
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags >= 0)
    ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  m_iDescriptor = descriptor;
  m_uSize = static_cast<unsigned long long>(info.st_size);
  m_state = State::Open;
}

RegularFile::~RegularFile()
{
  Close();
}

bool RegularFile::Read(void* buffer, size_t count)
{
  char* next = static_cast<char*>(buffer);
  while (count > 0)
  {
    if (m_iDescriptor < 0)
      return false;
    const ssize_t arrived = ::read(m_iDescriptor, next, count);
    if (arrived < 0 && errno == EINTR)
      continue;
    if (arrived <= 0)
      return false;
    next += arrived;
    count -= static_cast<size_t>(arrived);
  }
  return true;
}

void RegularFile::Close()
{
  if (m_iDescriptor < 0)
    return;
  ::close(m_iDescriptor);
  m_iDescriptor = -1;
}

} // namespace Crash
