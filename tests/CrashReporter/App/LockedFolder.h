#pragma once

#include <string>
#include <sys/stat.h>

// A folder in which no name can be added or removed for as long as this lives, for a user whom
// permissions bind: root passes over them, so a test that runs as root locks the folder in a child
// that has dropped to an unprivileged user (hc::test::RunUnprivileged), after handing it the folder.
class LockedFolder
{
public:
  explicit LockedFolder(const std::string& path)
    : m_path(path)
    , m_bLocked(chmod(path.c_str(), 0555) == 0)
  {
  }
  ~LockedFolder()
  {
    if (m_bLocked)
      chmod(m_path.c_str(), 0700);
  }
  LockedFolder(const LockedFolder&) = delete;
  LockedFolder& operator=(const LockedFolder&) = delete;

  bool IsLocked() const { return m_bLocked; }

private:
  std::string m_path;
  bool m_bLocked;
};
