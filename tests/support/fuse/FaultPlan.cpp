/*
 * Holds the faults a test file system is to show and decides the fate of each operation. Apply
 * changes the state from text commands, while Admit and the Judge methods read it for an operation
 * and return a verdict, waiting first where the plan holds that operation back. One mutex guards
 * the state, and one condition variable wakes the waiters when a hold is lifted. Faults add up
 * until "answer" clears them; "stop" cannot be undone.
 */
#include "FaultPlan.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>

namespace hc::test {
namespace {

// The errors a file system answers a read with, by name.
const struct
{
  const char* m_pName;
  int m_iError;
} kErrors[] = {
  {"EIO", EIO},           {"EAGAIN", EAGAIN},       {"EWOULDBLOCK", EWOULDBLOCK}, {"ENOSPC", ENOSPC},
  {"ESTALE", ESTALE},     {"ETIMEDOUT", ETIMEDOUT}, {"ENOTCONN", ENOTCONN},       {"EACCES", EACCES},
  {"EPERM", EPERM},       {"ENOENT", ENOENT},       {"EINTR", EINTR},             {"ENOMEM", ENOMEM},
  {"EFBIG", EFBIG},       {"EOVERFLOW", EOVERFLOW}, {"EINVAL", EINVAL},           {"ENXIO", ENXIO},
  {"EROFS", EROFS},       {"EDQUOT", EDQUOT},       {"ECONNRESET", ECONNRESET},   {"EHOSTDOWN", EHOSTDOWN},
  {"ENOLINK", ENOLINK},   {"EREMOTEIO", EREMOTEIO}, {"EBADF", EBADF},             {"EISDIR", EISDIR},
  {"ENFILE", ENFILE},     {"EMFILE", EMFILE},
};

// Returns 0 for what it does not know, which is why 0 itself is refused: the plan uses it for "no
// error". Names are tried first, then a whole number from 1 to 4095, so "5" gives 5 while "5x"
// gives 0.
int ErrorNamed(const std::string& name)
{
  for (const auto& known : kErrors)
    if (name == known.m_pName)
      return known.m_iError;
  char* end = nullptr;
  const long number = std::strtol(name.c_str(), &end, 10);
  if (end != name.c_str() && *end == '\0' && number > 0 && number < 4096)
    return static_cast<int>(number);
  return 0;
}

const char* LastName(const char* path)
{
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

} // namespace

std::string FaultPlan::Apply(const std::string& line)
{
  std::istringstream words(line);
  std::string command;
  words >> command;
  std::string rest;
  std::unique_lock<std::mutex> lock(m_mutex);
  // Comes before the commands are told apart, so that not even "answer" gets past a stop.
  if (m_bStopped)
    return "error: stopped for good";
  if (command == "answer")
  {
    // m_readFailsAt keeps its old value, as it counts only while m_iReadError is set.
    m_bStalled = m_bNonblockingEagain = m_bBlockingReadWaits = m_bNoRename2 = m_bRenameEnospc = false;
    m_bNoLink = m_bUnlinkWaits = m_bRenameWaits = false;
    m_iReadError = m_iOpenError = m_iUnlinkError = 0;
    // Unlocked before the wake, so that the woken threads do not run straight into a mutex still
    // held here.
    lock.unlock();
    m_admitted.notify_all();
    return "ok";
  }
  if (command == "read-fails")
  {
    std::string error;
    long long offset = -1;
    words >> error >> offset;
    const int number = ErrorNamed(error);
    // The stream's state has to be asked too: an offset such as "abc" is stored as 0, which the
    // test for a negative one lets through. The last read must fail, or there was a word too many.
    if (number == 0 || offset < 0 || !words || (words >> rest))
      return "error: read-fails takes an error (EIO, EAGAIN ... or a number) and an offset";
    m_iReadError = number;
    m_readFailsAt = static_cast<off_t>(offset);
    return "ok";
  }
  if (command == "open-fails" || command == "unlink-fails")
  {
    std::string error;
    words >> error;
    const int number = ErrorNamed(error);
    if (number == 0 || (words >> rest))
      return "error: " + command + " takes an error (EIO, ETIMEDOUT ... or a number)";
    if (command == "open-fails")
      m_iOpenError = number;
    else
    {
      // This also lifts "unlink-waits", so an unlink already held goes on and fails with this
      // error. Both change under one lock, so it cannot slip through between them.
      m_iUnlinkError = number;
      m_bUnlinkWaits = false;
      lock.unlock();
      m_admitted.notify_all();
    }
    return "ok";
  }
  if (words >> rest)
    return "error: " + command + " takes nothing more";
  // No wake is needed from here on: these commands only set faults or add holds, and none of them
  // lets a waiter go.
  if (command == "nonblocking-eagain")
    m_bNonblockingEagain = true;
  else if (command == "blocking-read-waits")
    m_bBlockingReadWaits = true;
  else if (command == "no-rename2")
    m_bNoRename2 = true;
  else if (command == "rename-enospc")
    m_bRenameEnospc = true;
  else if (command == "no-link")
    m_bNoLink = true;
  else if (command == "unlink-waits")
    m_bUnlinkWaits = true;
  else if (command == "rename-waits")
    m_bRenameWaits = true;
  else if (command == "stall")
    m_bStalled = true;
  else if (command == "stop")
    m_bStopped = true;
  else
    return "error: unknown command " + command;
  return "ok";
}

void FaultPlan::Started()
{
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_bStarted = true;
  }
  m_admitted.notify_all();
}

void FaultPlan::AwaitStart()
{
  std::unique_lock<std::mutex> lock(m_mutex);
  m_admitted.wait(lock, [this] { return m_bStarted; });
}

void FaultPlan::AwaitTaking()
{
  std::unique_lock<std::mutex> lock(m_mutex);
  // Before Started neither a stall nor a stop holds anything up. This wait has no time limit, so
  // whatever lifts a stall must notify, as "answer" does.
  m_admitted.wait(lock, [this] { return !m_bStarted || (!m_bStalled && !m_bStopped); });
}

bool FaultPlan::MayTake()
{
  std::lock_guard<std::mutex> guard(m_mutex);
  // The same condition as in AwaitTaking, asked without waiting; the two must change together.
  return !m_bStarted || (!m_bStalled && !m_bStopped);
}

// Called with the lock held, and returns with it held; only the wait itself releases it. True
// means the hold was lifted, false that the caller gave up. Both functions run under the lock, so
// givenUp must not call back into the plan, whose mutex is not recursive.
bool FaultPlan::WaitWhile(std::unique_lock<std::mutex>& lock, const std::function<bool()>& held,
                          const std::function<bool()>& givenUp)
{
  while (held())
  {
    // A caller that gives up (a signal) is told to the server by the kernel, not by a wake of ours.
    m_admitted.wait_for(lock, std::chrono::milliseconds(50));
    // The hold is looked at again first, so an operation released in the meantime goes on even if
    // its caller gives up just then.
    if (held() && givenUp())
      return false;
  }
  return true;
}

bool FaultPlan::Admit(const std::function<bool()>& givenUp)
{
  std::unique_lock<std::mutex> lock(m_mutex);
  return WaitWhile(lock, [this] { return m_bStalled || m_bStopped; }, givenUp);
}

int FaultPlan::JudgeRead(bool nonblocking, off_t offset, size_t& count, const std::function<bool()>& givenUp)
{
  std::unique_lock<std::mutex> lock(m_mutex);
  // A nonblocking read is never held: it gets EAGAIN if that is set, else it skips the wait below,
  // even during a stall.
  if (nonblocking && m_bNonblockingEagain)
    return EAGAIN;
  if (!nonblocking && !WaitWhile(lock, [this] { return m_bBlockingReadWaits || m_bStalled || m_bStopped; }, givenUp))
    return EINTR;
  if (m_iReadError == 0)
    return 0;
  if (offset >= m_readFailsAt)
    return m_iReadError;
  // A read that crosses the failing offset is cut short: with the failure at 4096, 8192 bytes
  // asked at 0 become 4096, and the next read, at 4096, gets the error.
  if (static_cast<off_t>(count) > m_readFailsAt - offset)
    count = static_cast<size_t>(m_readFailsAt - offset);
  return 0;
}

int FaultPlan::JudgeRename(const char* from, const char* to, unsigned int flags,
                           const std::function<bool()>& givenUp)
{
  std::unique_lock<std::mutex> lock(m_mutex);
  if (!WaitWhile(lock, [this] { return m_bRenameWaits || m_bStalled || m_bStopped; }, givenUp))
    return EINTR;
  // Only a rename with flags fails, so a caller can still fall back to a plain one.
  if (flags != 0 && m_bNoRename2)
    return ENOSYS;
  // Only a name that grows meets the full disk: "a" to "a.bak" fails, "a.bak" to "a" passes.
  if (m_bRenameEnospc && std::strlen(LastName(to)) > std::strlen(LastName(from)))
    return ENOSPC;
  return 0;
}

int FaultPlan::JudgeLink()
{
  std::lock_guard<std::mutex> guard(m_mutex);
  // EPERM is what link gives on a file system without hard links.
  return m_bNoLink ? EPERM : 0;
}

int FaultPlan::JudgeOpen()
{
  std::lock_guard<std::mutex> guard(m_mutex);
  // Unlike the unlink error, this one stays for each later open until "answer" clears it or
  // another replaces it.
  return m_iOpenError;
}

int FaultPlan::JudgeUnlink(const std::function<bool()>& givenUp)
{
  std::unique_lock<std::mutex> lock(m_mutex);
  if (!WaitWhile(lock, [this] { return m_bUnlinkWaits || m_bStalled || m_bStopped; }, givenUp))
    return EINTR;
  // Reading the error also clears it, so one "unlink-fails" fails a single unlink and a retry
  // succeeds.
  return std::exchange(m_iUnlinkError, 0);
}

} // namespace hc::test
