#pragma once

#include "Util/NamedFile.h"

#include <memory>
#include <set>
#include <string>

namespace Platform {

// What a domain remembers of its lock between two tries; guarded by the domain's own lock.
struct PreferenceLockState
{
  // A wait given up on, still queued for the lock: while it is, another process holds the lock for
  // longer than the patience, and a new try does not wait again.
  std::shared_ptr<struct PreferenceLockWait> pLateWait;
  // The lines said since the lock was last held, so that each is said once.
  std::set<std::string> said;
};

// An exclusive lock on a domain's ".preferences.lock", held by every process while it merges and
// writes the domain's files, or moves a damaged one aside. Waits at most a second for another process
// to let go; when the lock is not had, one line on standard error says why and what is not done.
class PreferenceLock
{
public:
  // without: what the caller leaves undone without the lock, for the line that says so.
  PreferenceLock(const std::string& folder, PreferenceLockState& state, const char* without);
  ~PreferenceLock();
  PreferenceLock(const PreferenceLock&) = delete;
  PreferenceLock& operator=(const PreferenceLock&) = delete;

  bool IsHeld() const { return m_bHeld; }

private:
  // 0 once the lock is had; EWOULDBLOCK when another process kept it; the system's reason otherwise.
  int Wait(PreferenceLockState& state);

  Util::NamedFile m_file;
  bool m_bHeld = false;
};

} // namespace Platform
