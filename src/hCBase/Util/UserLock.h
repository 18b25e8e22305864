#pragma once

#include "Util/Noncopyable.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace Util {

// A lock that only the user's own processes can take, whatever their environment: a file locked with
// flock in a folder of the program's own (mode 0700) inside each of the user's folders, chosen from the
// user's id alone: the runtime folder the system makes for the user (/run/user/UID), and the cache folder
// under the home the password database gives (HOME/.cache, made when missing). A folder is used only when
// it is a folder of the user's own that nobody else may write to, so that no other user can make, hold or
// take away the lock's file.
//
// The lock is taken in every such folder that can hold it, and held in all of them: a taker that finds it
// held in any one refuses. So two takers agree even when one could not make its file in a folder (a full
// file system) where the other could a moment later: the folder both reached decides. Where no folder can
// hold it (none of the user's own, no room, no locks on its file system) there is no lock.
//
// The lock's files are removed by their holder, while still holding them, when the lock is let go, so
// that lock files do not pile up; a taker that locked a file its holder removed meanwhile finds that the
// name no longer holds it, and tries again, so that a removal never lets two holders in. A holder removes
// the name only while it still holds the holder's own file (a cleaner may have removed that, and another
// taker made its own under the name), and takers and holders take turns at the folder for that, so that
// the look and the removal never straddle another's making of the file. The files are reached relative to
// the folder's descriptor: no /proc is needed.
class UserLock : private noncopyable
{
public:
  enum class State
  {
    Held,
    HeldElsewhere, // another process holds it
    Unavailable    // no folder of the user's own, or no lock there
  };

  // A folder the lock may be taken in.
  struct Base
  {
    std::string m_sPath;
    // Made (mode 0700) when missing, inside a folder of the user's own that nobody else may write to.
    bool m_bMadeWhenMissing = false;
  };

  // Takes the lock name (a file name) in the folder program of each of the user's folders, without
  // waiting.
  UserLock(const std::string& program, const std::string& name);
  // The same in the given folders, in this order.
  UserLock(const std::vector<Base>& bases, const std::string& program, const std::string& name);
  ~UserLock();

  // The folders of the user with this id, in the order they are taken: its runtime folder, then the cache
  // folder under the home that the password database gives (none when it gives no absolute home).
  static std::vector<Base> FoldersOf(uid_t user);

  State GetState() const { return m_state; }
  // Removes the lock's files and lets go of the lock, once, from any thread.
  void Release();
  // The same on a thread of its own, which the caller does not wait for: a lock folder on a file system
  // that stopped answering would hold the caller up.
  void ReleaseAside();

  // For the process's end: lets go, aside, of every lock still held, and waits at most this long until
  // every release started aside has ended; false when one has not. So no lock file outlives its run,
  // whatever the run left held.
  static bool LetGoOfAll(int milliseconds);

private:
  struct Place
  {
    int m_iFolder = -1;
    int m_iFile = -1;
  };

  void TakeInEach(const std::vector<Base>& bases, const std::string& program);
  State Take(int folder, int& file) const;
  // The places held, taken away from the lock, once: from then on it holds nothing.
  std::vector<Place> TakePlaces();
  static void LetGoOf(const std::string& name, const std::vector<Place>& places);
  static void LetGoAside(const std::string& name, std::vector<Place> places);

  State m_state = State::Unavailable;
  std::string m_sName;
  // Guarded by the lock of the held locks (UserLock.cpp) once taken.
  std::vector<Place> m_places;
};

} // namespace Util
