#include "Util/UserLock.h"

#include "Util/NamedFile.h"
#include "Util/String.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Util {
namespace {

// A few rounds at most: each one is lost only to a holder that removed the file between the open and
// the look.
const int kRounds = 8;

bool SameFile(const struct stat& a, const struct stat& b)
{
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder at path (a link to one is followed) when it is the user's own and nobody else may write in
// it; -1 otherwise.
int OpenFolderOfTheUser(int at, const char* path, mode_t othersMay)
{
  const int folder = ::openat(at, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
  struct stat info;
  if (folder >= 0 && ::fstat(folder, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
      (info.st_mode & 077 & ~othersMay) == 0)
    return folder;
  if (folder >= 0)
    ::close(folder);
  return -1;
}

// The path of an environment variable's folder: only an absolute one counts, as the variables say.
std::string FolderOf(const char* variable, const char* below = "")
{
  const char* value = std::getenv(variable);
  if (value == nullptr || value[0] != '/')
    return std::string();
  return std::string(value) + below;
}

} // namespace

UserLock::UserLock(const std::string& program, const std::string& name)
  : m_sName(name)
{
  m_iFolder = OpenOwnFolder(program);
  if (m_iFolder >= 0)
    m_state = Take(name);
  if (m_state != State::Held && m_iFolder >= 0)
  {
    ::close(m_iFolder);
    m_iFolder = -1;
  }
}

UserLock::~UserLock()
{
  Release();
}

int UserLock::OpenOwnFolder(const std::string& program)
{
  std::string cache = FolderOf("XDG_CACHE_HOME");
  if (cache.empty())
    cache = FolderOf("HOME", "/.cache");
  for (const std::string& base : {FolderOf("XDG_RUNTIME_DIR"), cache})
  {
    if (base.empty())
      continue;
    // Others may look into the folder the program's own folder is made in, but not change it.
    const int parent = OpenFolderOfTheUser(AT_FDCWD, base.c_str(), 055);
    if (parent < 0)
      continue;
    (void)::mkdirat(parent, program.c_str(), 0700);
    const int own = OpenFolderOfTheUser(parent, program.c_str(), 0);
    ::close(parent);
    if (own >= 0)
      return own;
  }
  return -1;
}

UserLock::State UserLock::Take(const std::string& name)
{
  const std::string within = "/proc/self/fd/" + std::to_string(m_iFolder) + "/" + name;
  for (int round = 0; round < kRounds; ++round)
  {
    // In the very folder that was judged, through its descriptor's entry; a link there is not followed,
    // and nothing but a regular file is opened.
    NamedFile opened = NamedFile::OpenToWrite(String(within.c_str()), NamedFile::Writing::UpdateOwn, 0600);
    const int file = opened.Release();
    if (file < 0)
      return State::Unavailable;
    const bool locked = ::flock(file, LOCK_EX | LOCK_NB) == 0;
    const int error = errno;
    // The name must still hold the file locked: a holder removes it before it lets go.
    struct stat held;
    struct stat there;
    const bool named = ::fstat(file, &held) == 0 &&
                       ::fstatat(m_iFolder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                       SameFile(held, there);
    if (locked && named)
    {
      m_iFile.store(file);
      return State::Held;
    }
    ::close(file);
    // A file system that gives no locks (ENOLCK, EINVAL) stops nothing.
    if (!locked && error != EWOULDBLOCK)
      return State::Unavailable;
    if (!locked && named)
      return State::HeldElsewhere;
  }
  return State::Unavailable;
}

void UserLock::Release()
{
  const int file = m_iFile.exchange(-1);
  if (file < 0)
    return;
  // Removed while still held: a process that opened it meanwhile finds, once it has the lock, that the
  // name no longer holds it.
  ::unlinkat(m_iFolder, m_sName.c_str(), 0);
  ::close(file);
  ::close(m_iFolder);
}

} // namespace Util
