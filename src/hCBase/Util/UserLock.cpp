#include "Util/UserLock.h"

#include "Util/AsideCall.h"
#include "Util/NamedFile.h"
#include "Util/Noncopyable.h"
#include "Util/RunningPatience.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Util {
namespace {

// A few rounds at most: each one is lost only to a holder that removed the file between the open and
// the look.
const int kRounds = 8;

// The password database's entry of one user fits in far less; a larger one is not waited for.
const size_t kMostEntryBytes = 1 << 20;

bool SameFile(const struct stat& a, const struct stat& b)
{
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder at path (a link to one is followed) when it is the user's own and nobody else may write in
// it, opened only to be looked at, or to be read (and locked); -1 otherwise.
int OpenFolderOfTheUser(int at, const char* path, mode_t othersMay, int access = O_PATH)
{
  const int folder = ::openat(at, path, access | O_DIRECTORY | O_CLOEXEC);
  struct stat info;
  if (folder >= 0 && ::fstat(folder, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
      (info.st_mode & 077 & ~othersMay) == 0)
    return folder;
  if (folder >= 0)
    ::close(folder);
  return -1;
}

// Others may look into a base folder, but not change it.
const mode_t kOthersMayLook = 055;

int OpenBase(const UserLock::Base& base)
{
  const int folder = OpenFolderOfTheUser(AT_FDCWD, base.m_sPath.c_str(), kOthersMayLook);
  const size_t slash = base.m_sPath.find_last_of('/');
  if (folder >= 0 || !base.m_bMadeWhenMissing || slash == std::string::npos || slash + 1 == base.m_sPath.size())
    return folder;
  const std::string above = slash == 0 ? std::string("/") : base.m_sPath.substr(0, slash);
  const std::string leaf = base.m_sPath.substr(slash + 1);
  const int parent = OpenFolderOfTheUser(AT_FDCWD, above.c_str(), kOthersMayLook);
  if (parent < 0)
    return -1;
  (void)::mkdirat(parent, leaf.c_str(), 0700);
  const int made = OpenFolderOfTheUser(parent, leaf.c_str(), kOthersMayLook);
  ::close(parent);
  return made;
}

// The program's own folder in base, which nobody else may even enter, open to be locked; -1 without one.
int OpenOwnFolder(const UserLock::Base& base, const std::string& program)
{
  const int parent = OpenBase(base);
  if (parent < 0)
    return -1;
  (void)::mkdirat(parent, program.c_str(), 0700);
  const int own = OpenFolderOfTheUser(parent, program.c_str(), 0, O_RDONLY);
  ::close(parent);
  return own;
}

// The takers and holders of the locks in one folder make, look at and remove their files there one at a
// time: a holder's look at its name and its removal of it then never straddle another taker's making of a
// new file under that name, which a cleaner's removal of the holder's file let it make. Held for a few
// calls at most; the folder's lock is the kernel's, on this machine, whatever its file system shares.
class FolderTurn : private noncopyable
{
public:
  explicit FolderTurn(int folder)
    : m_iFolder(folder)
  {
    while (!(m_bHeld = ::flock(m_iFolder, LOCK_EX) == 0) && errno == EINTR)
    {
    }
  }
  ~FolderTurn()
  {
    if (m_bHeld)
      ::flock(m_iFolder, LOCK_UN);
  }

private:
  int m_iFolder;
  bool m_bHeld = false;
};

// The home the password database gives the user, empty without one.
std::string HomeOf(uid_t user)
{
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  for (size_t size = suggested > 0 ? static_cast<size_t>(suggested) : 4096; size <= kMostEntryBytes; size *= 2)
  {
    std::string buffer(size, '\0');
    struct passwd entry;
    struct passwd* found = nullptr;
    const int error = ::getpwuid_r(user, &entry, &buffer[0], buffer.size(), &found);
    if (error == ERANGE)
      continue;
    if (error != 0 || found == nullptr || found->pw_dir == nullptr)
      return std::string();
    return found->pw_dir;
  }
  return std::string();
}

// The locks still held, and the releases started aside and not yet ended. Never destroyed: a release
// may end while the process ends.
struct Holdings
{
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::set<UserLock*> m_locks;
  unsigned m_uReleasing = 0;
};

Holdings& HeldLocks()
{
  static Holdings* const held = new Holdings;
  return *held;
}

} // namespace

UserLock::UserLock(const std::string& program, const std::string& name)
  : UserLock(FoldersOf(::geteuid()), program, name)
{
}

UserLock::UserLock(const std::vector<Base>& bases, const std::string& program, const std::string& name)
  : m_sName(name)
{
  TakeInEach(bases, program);
  if (m_state == State::Held)
  {
    Holdings& held = HeldLocks();
    std::lock_guard<std::mutex> guard(held.m_lock);
    held.m_locks.insert(this);
  }
}

UserLock::~UserLock()
{
  Release();
}

std::vector<UserLock::Base> UserLock::FoldersOf(uid_t user)
{
  // The runtime folder is the system's to make: one made here would be hidden by the one the system
  // mounts at the user's next login, and two reporters would then hold different locks.
  std::vector<Base> folders{{"/run/user/" + std::to_string(user), false}};
  const std::string home = HomeOf(user);
  if (!home.empty() && home[0] == '/')
    folders.push_back({home + (home.back() == '/' ? "" : "/") + ".cache", true});
  return folders;
}

void UserLock::TakeInEach(const std::vector<Base>& bases, const std::string& program)
{
  bool elsewhere = false;
  for (const Base& base : bases)
  {
    const int folder = OpenOwnFolder(base, program);
    if (folder < 0)
      continue;
    // One folder reached twice (a base that links to another) is taken once: a second file description
    // of one file would find the first one's lock.
    struct stat info;
    bool taken = ::fstat(folder, &info) != 0;
    for (const Place& place : m_places)
    {
      struct stat held;
      taken = taken || (::fstat(place.m_iFolder, &held) == 0 && SameFile(info, held));
    }
    int file = -1;
    const State state = taken ? State::Unavailable : Take(folder, file);
    if (state == State::Held)
    {
      m_places.push_back({folder, file});
      continue;
    }
    ::close(folder);
    if (state == State::HeldElsewhere)
    {
      elsewhere = true;
      break;
    }
  }
  if (elsewhere)
  {
    LetGoOf(m_sName, m_places);
    m_places.clear();
    m_state = State::HeldElsewhere;
  }
  else
    m_state = m_places.empty() ? State::Unavailable : State::Held;
}

UserLock::State UserLock::Take(int folder, int& file) const
{
  for (int round = 0; round < kRounds; ++round)
  {
    FolderTurn turn(folder);
    // In the very folder that was judged, relative to its descriptor; a link there is not followed, and
    // nothing but a regular file is opened.
    NamedFile opened = NamedFile::OpenOwnIn(folder, String(m_sName.c_str()), 0600);
    const struct stat held = opened.GetInfo();
    file = opened.Release();
    if (file < 0)
      return State::Unavailable;
    const bool locked = ::flock(file, LOCK_EX | LOCK_NB) == 0;
    const int error = errno;
    // The name must still hold the file locked: a holder removes it before it lets go, and a cleaner may
    // remove it whenever it likes.
    struct stat there;
    const bool named =
      ::fstatat(folder, m_sName.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, there);
    if (locked && named)
      return State::Held;
    ::close(file);
    file = -1;
    // A file system that gives no locks (ENOLCK, EINVAL) stops nothing.
    if (!locked && error != EWOULDBLOCK)
      return State::Unavailable;
    if (!locked && named)
      return State::HeldElsewhere;
  }
  return State::Unavailable;
}

std::vector<UserLock::Place> UserLock::TakePlaces()
{
  Holdings& held = HeldLocks();
  std::lock_guard<std::mutex> guard(held.m_lock);
  held.m_locks.erase(this);
  std::vector<Place> places;
  places.swap(m_places);
  return places;
}

void UserLock::LetGoOf(const std::string& name, const std::vector<Place>& places)
{
  // Each file removed while still held: a process that opened it meanwhile finds, once it has the lock,
  // that the name no longer holds it. Only while the name still holds the holder's own file: one a
  // cleaner removed may have been made again by another taker, whose lock it is.
  for (const Place& place : places)
  {
    FolderTurn turn(place.m_iFolder);
    struct stat held;
    struct stat there;
    if (::fstat(place.m_iFile, &held) == 0 &&
        ::fstatat(place.m_iFolder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, there))
      ::unlinkat(place.m_iFolder, name.c_str(), 0);
  }
  for (const Place& place : places)
  {
    ::close(place.m_iFile);
    ::close(place.m_iFolder);
  }
}

void UserLock::LetGoAside(const std::string& name, std::vector<Place> places)
{
  // Nothing held, nothing to let go of: no thread for it.
  if (places.empty())
    return;
  Holdings& held = HeldLocks();
  {
    std::lock_guard<std::mutex> guard(held.m_lock);
    ++held.m_uReleasing;
  }
  // The thread has all it needs of its own: the lock itself may be gone before it ends.
  const auto release = [name, places] {
    LetGoOf(name, places);
    Holdings& held = HeldLocks();
    {
      std::lock_guard<std::mutex> guard(held.m_lock);
      --held.m_uReleasing;
    }
    held.m_changed.notify_all();
  };
  AsideCall call;
  if (!call.Start(release))
    release();
}

void UserLock::Release()
{
  LetGoOf(m_sName, TakePlaces());
}

void UserLock::ReleaseAside()
{
  LetGoAside(m_sName, TakePlaces());
}

bool UserLock::LetGoOfAll(int milliseconds)
{
  std::vector<std::pair<std::string, std::vector<Place>>> left;
  Holdings& held = HeldLocks();
  {
    std::lock_guard<std::mutex> guard(held.m_lock);
    for (UserLock* lock : held.m_locks)
    {
      left.emplace_back(lock->m_sName, std::vector<Place>());
      left.back().second.swap(lock->m_places);
    }
    held.m_locks.clear();
  }
  for (auto& [name, places] : left)
    LetGoAside(name, std::move(places));
  // Counted in the time the process ran, as the end's other patiences are: a starved machine that runs
  // the release late still sees its lock files go.
  std::unique_lock<std::mutex> lock(held.m_lock);
  return WaitRunning(std::chrono::milliseconds(milliseconds), [&](std::chrono::milliseconds step) {
    return held.m_changed.wait_for(lock, step, [&held] { return held.m_uReleasing == 0; });
  });
}

} // namespace Util
