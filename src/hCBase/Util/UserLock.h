#pragma once

#include "Util/Noncopyable.h"

#include <atomic>
#include <string>

namespace Util {

// A lock that only the user's own processes can take: a file locked with flock in a folder of the
// program's own (mode 0700) inside the user's runtime folder ($XDG_RUNTIME_DIR) or, without a usable one,
// the user's cache folder ($XDG_CACHE_HOME, or ~/.cache). A folder is used only when it is a folder of the
// user's own that nobody else may write to, so that no other user can make, hold or take away the lock's
// file. Without such a folder, or where the folder's file system gives no locks, there is no lock.
//
// The lock's file is removed by its holder, while still holding it, when the lock is let go, so that
// lock files do not pile up; a taker that locked a file its holder removed meanwhile finds that the name
// no longer holds it, and tries again, so that a removal never lets two holders in.
class UserLock : private noncopyable
{
public:
  enum class State
  {
    Held,
    HeldElsewhere, // another process holds it
    Unavailable    // no folder of the user's own, or no lock there
  };

  // Takes the lock name (a file name) in the folder program, without waiting.
  UserLock(const std::string& program, const std::string& name);
  ~UserLock();

  State GetState() const { return m_state; }
  // Removes the lock's file and lets go of the lock, once, from any thread.
  void Release();

private:
  static int OpenOwnFolder(const std::string& program);
  State Take(const std::string& name);

  State m_state = State::Unavailable;
  int m_iFolder = -1;
  std::string m_sName;
  std::atomic<int> m_iFile{-1};
};

} // namespace Util
