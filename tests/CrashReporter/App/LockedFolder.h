#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// A folder in which no name can be added or removed for as long as this lives. Root passes over
// permissions, so for root the folder is made immutable instead (which needs a file system that knows
// the flag; IsLocked says whether it took).
class LockedFolder
{
public:
  explicit LockedFolder(const std::string& path)
    : m_path(path)
  {
    if (geteuid() != 0)
    {
      m_bLocked = chmod(path.c_str(), 0555) == 0;
      return;
    }
    m_bLocked = SetImmutable(true);
  }
  ~LockedFolder()
  {
    if (!m_bLocked)
      return;
    if (geteuid() != 0)
      chmod(m_path.c_str(), 0700);
    else
      SetImmutable(false);
  }
  LockedFolder(const LockedFolder&) = delete;
  LockedFolder& operator=(const LockedFolder&) = delete;

  bool IsLocked() const { return m_bLocked; }

private:
  bool SetImmutable(bool immutable)
  {
    const int folder = open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
      return false;
    int flags = 0;
    bool done = ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0;
    flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ioctl(folder, FS_IOC_SETFLAGS, &flags) == 0;
    close(folder);
    return done;
  }

  std::string m_path;
  bool m_bLocked = false;
};
