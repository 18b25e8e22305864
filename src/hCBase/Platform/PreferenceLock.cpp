#include "Platform/PreferenceLock.h"

#include "Util/AsideCall.h"
#include "Util/ShownName.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Platform {

// One wait for the lock, on a thread of its own. flock queues a waiter and wakes it when the holder
// lets go, where trying again and again without waiting would hardly ever meet the moment between two
// locks of a busy writer. The caller waits a bounded time for it; a wait given up on goes on, and lets
// go of the lock at once when it comes.
struct PreferenceLockWait
{
  Util::AsideCall call;
  // Written by the wait before it ends: 0 when locked.
  int iError = 0;
  // Waiting, then Ended by the wait or GivenUp by the caller, whichever comes first.
  enum Phase { Waiting, Ended, GivenUp };
  std::atomic<int> phase{Waiting};
};

namespace {

// How long a reader or writer waits for another process to let go of a domain's lock. A process that
// holds it longer is stuck, or hostile: this one goes on without rather than freeze its window.
const std::chrono::milliseconds kLockPatience(1000);

// Starts the wait on a descriptor of its own for the same open file, so that the caller may close its
// own whenever it likes: the lock belongs to the open file, not to a descriptor.
std::shared_ptr<PreferenceLockWait> StartWait(int descriptor)
{
  const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (own < 0)
    return nullptr;
  auto wait = std::make_shared<PreferenceLockWait>();
  // The record stays while the wait runs, however long after the caller gave up on it.
  const bool started = wait->call.Start([wait, own] {
    int error = 0;
    while (::flock(own, LOCK_EX) != 0)
      if (errno != EINTR) {
        error = errno;
        break;
      }
    wait->iError = error;
    int waiting = PreferenceLockWait::Waiting;
    const bool givenUp = !wait->phase.compare_exchange_strong(waiting, PreferenceLockWait::Ended);
    if (givenUp && error == 0)
      ::flock(own, LOCK_UN);
    ::close(own);
  });
  if (!started) {
    ::close(own);
    return nullptr;
  }
  return wait;
}

// True once the wait ended, waiting at most within for it.
bool HasEnded(PreferenceLockWait& wait, std::chrono::milliseconds within)
{
  return wait.call.WaitFor(within);
}

// The lock's path is the user's folder, shown as outside text; what follows it is the line's own.
void Say(PreferenceLockState& state, const std::string& path, const std::string& rest)
{
  const std::string line = Util::ShownPath(path) + rest;
  if (state.said.insert(line).second)
    Util::SayLine("Preferences: %s", line.c_str());
}

} // namespace

PreferenceLock::PreferenceLock(const std::string& folder, PreferenceLockState& state, const char* without)
{
  const std::string path = folder + "/.preferences.lock";
  m_file = Util::NamedFile::OpenToWrite(String(path.c_str()), Util::NamedFile::Writing::Update, 0600);
  if (!m_file.IsOpen()) {
    const std::string problem = m_file.DescribeProblem().c_str();
    // "is a FIFO, not a file" reads on from the name; the system's reasons are put in brackets.
    const bool notAFile = m_file.GetState() == Util::NamedFile::State::NotAFile;
    Say(state, path, (notAFile ? " " + problem : " cannot be opened (" + problem + ")") + "; " + without);
    return;
  }
  const int error = Wait(state);
  if (error != 0) {
    Say(state, path,
        (error == EWOULDBLOCK ? std::string(" is held by another process")
                              : std::string(" cannot be locked (") + std::strerror(error) + ")") +
          "; " + without);
    m_file.Close();
    return;
  }
  m_bHeld = true;
  state.pLateWait.reset();
  state.said.clear();
}

PreferenceLock::~PreferenceLock()
{
  if (m_bHeld)
    ::flock(m_file.GetDescriptor(), LOCK_UN);
}

int PreferenceLock::Wait(PreferenceLockState& state)
{
  const int descriptor = m_file.GetDescriptor();
  if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
    return 0;
  if (errno != EWOULDBLOCK && errno != EINTR)
    return errno;
  // The holder kept an earlier wait for longer than the patience and still does: no new one. (When it
  // has just let go, the earlier wait is taking the lock and letting go of it this very moment.)
  if (state.pLateWait && !HasEnded(*state.pLateWait, std::chrono::milliseconds(20)))
    return EWOULDBLOCK;
  std::shared_ptr<PreferenceLockWait> wait = StartWait(descriptor);
  if (!wait)
    return EWOULDBLOCK;
  int waiting = PreferenceLockWait::Waiting;
  // A wait that ends as the patience runs out counts as ended: it kept the lock for this process.
  if (HasEnded(*wait, kLockPatience) || !wait->phase.compare_exchange_strong(waiting, PreferenceLockWait::GivenUp))
    return wait->iError;
  state.pLateWait = wait;
  return EWOULDBLOCK;
}

} // namespace Platform
