/*
 * Opens a library file and keeps its descriptor only if the owner and write permissions of the
 * file and of the folders above it pass. The constructor does all the checking; a refusal leaves
 * m_fd at -1 and the reason in m_sError. GetLoadPath then names the open descriptor, so the object
 * must outlive the load.
 */
#include "TestAutomation/TrustedLibraryFile.h"

#include "Util/NamedFile.h"
#include "Util/ShownName.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace TestAutomation {

namespace {

// Compares with the real user id, not the effective one.
bool OwnedByRootOrUser(const struct stat& info)
{
  return info.st_uid == 0 || info.st_uid == getuid();
}

// Group write counts too: mode 0775 is refused, 0755 passes.
bool WritableByOthers(const struct stat& info)
{
  return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

} // namespace

TrustedLibraryFile::TrustedLibraryFile(const String& path)
{
  const std::string file = path.IsNull() ? std::string() : std::string(path.c_str());
  if (file.empty() || file[0] != '/')
  {
    // An empty path counts as absent, a relative one as an error.
    m_bAbsent = file.empty();
    m_sError = String("not an absolute path");
    return;
  }
  // Only a regular file is opened: a FIFO, a device or a folder is refused without being opened, so
  // no open waits for a writer and no device learns of it.
  Util::NamedFile opened = Util::NamedFile::OpenToRead(path, Util::NamedFile::kNoBound);
  if (!opened.IsOpen())
  {
    m_bAbsent = opened.GetState() == Util::NamedFile::State::Missing && opened.GetError() == ENOENT;
    m_sError = opened.DescribeProblem();
    return;
  }
  const struct stat& info = opened.GetInfo();
  if (!OwnedByRootOrUser(info) || WritableByOthers(info))
    m_sError = String("owned or writable by another user");
  if (m_sError.IsEmpty() && CheckFolders(path, false))
  {
    char resolved[PATH_MAX];
    struct stat resolvedInfo;
    // Equal device and inode numbers show that the resolved path still leads to the opened file.
    if (!realpath(file.c_str(), resolved) || stat(resolved, &resolvedInfo) != 0 ||
        resolvedInfo.st_dev != info.st_dev || resolvedInfo.st_ino != info.st_ino)
      m_sError = String("the file changed while it was checked");
    else
      CheckFolders(String(resolved), true);
  }
  if (m_sError.IsEmpty())
    m_fd = opened.Release();
}

TrustedLibraryFile::~TrustedLibraryFile()
{
  if (m_fd >= 0)
    close(m_fd);
}

String TrustedLibraryFile::GetLoadPath() const
{
  // Descriptor 7 gives "/proc/self/fd/7"; meaningful only when IsTrusted.
  return String("/proc/self/fd/%1").Arg(m_fd);
}

bool TrustedLibraryFile::CheckFolders(const String& path, bool resolved)
{
  std::string folder(path.c_str());
  // True only for the folder holding the file, where the sticky exception does not apply:
  // /tmp/x/lib.so can pass, /tmp/lib.so cannot.
  bool own = true;
  while (true)
  {
    const size_t slash = folder.find_last_of('/');
    // For "/opt/app/lib.so" this visits /opt/app, /opt and then /.
    folder = slash == 0 ? std::string("/") : folder.substr(0, slash);
    struct stat info;
    // On the given path a link is followed as the loader would; the resolved path holds none.
    if ((resolved ? lstat(folder.c_str(), &info) : stat(folder.c_str(), &info)) != 0 || !S_ISDIR(info.st_mode))
    {
      m_sError = String("%1: not a folder").Arg(Util::ShownPath(folder).c_str());
      return false;
    }
    const bool stickyRoot = info.st_uid == 0 && (info.st_mode & S_ISVTX) != 0;
    if (!OwnedByRootOrUser(info) || (WritableByOthers(info) && (own || !stickyRoot)))
    {
      m_sError = String("%1: owned or writable by another user").Arg(Util::ShownPath(folder).c_str());
      return false;
    }
    own = false;
    if (folder == "/")
      return true;
  }
}

} // namespace TestAutomation
