#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>

namespace hc::test {

// What the file system does wrong, as the control channel last said. Every request asks it first, so a
// command takes effect for the requests that follow it. The commands (one a line):
//   answer                   serve normally; held requests are answered
//   read-fails ERRNO OFFSET  a read at or past byte OFFSET of a file fails with ERRNO (a name such as EIO,
//                            or a number); one that starts before OFFSET is cut short there, as a disk
//                            gives what lies before a bad block
//   nonblocking-eagain       a read of a file opened with O_NONBLOCK answers EAGAIN: a file whose read
//                            would wait for more to come; blocking reads are served
//   blocking-read-waits      a read of a file opened without O_NONBLOCK is held until "answer"; with
//                            nonblocking-eagain, a file that reads as the kernel's log does
//   no-rename2               a rename with flags (RENAME_NOREPLACE ...) answers ENOSYS, which the kernel
//                            gives the caller as EINVAL and remembers for the mount; a plain rename works
//   rename-enospc            a rename whose new name is longer than its old one fails with ENOSPC
//   rename-waits             a rename is held until "answer"
//   no-link                  a hard link fails with EPERM, as on a file system that has none
//   open-fails ERRNO         an open of a file fails with ERRNO (a name such as EIO, or a number)
//   unlink-waits             an unlink is held until "answer" or unlink-fails
//   unlink-fails ERRNO       the next unlink fails with ERRNO; one held by unlink-waits goes on now, and
//                            fails
//   stall                    every request is held unanswered until "answer"
//   stop                     nothing is answered any more, for good: a hard mount whose server went
// Faults add up; "answer" ends them all but "stop".
class FaultPlan
{
public:
  // Carries out one command; answers "ok" once it has taken effect, or "error: " and why.
  std::string Apply(const std::string& line);

  // The kernel's first request, which agrees how the two talk, is answered whatever the faults: a file
  // system mounted is one that started, and then stalls or stops. Started says it was answered.
  void Started();
  void AwaitStart();

  // Returns once the file system may take the next request from the kernel: at once, after a stall, or
  // never. A request not taken yet is one its caller can still give up, even when killed.
  void AwaitTaking();
  bool MayTake();

  // Returns true once the request that calls it may be answered: at once, after a stall, or never;
  // false once its caller has given it up (givenUp says so, asked now and then).
  bool Admit(const std::function<bool()>& givenUp);

  // For a read of count bytes at offset of a file: 0 with the count it may read, or the error it gets.
  // A read that is to wait returns only once it may go on, or with EINTR once its caller gave it up.
  int JudgeRead(bool nonblocking, off_t offset, size_t& count, const std::function<bool()>& givenUp);

  // Once a rename of the name from to the name to with the flags may be answered: 0, or the error it gets;
  // EINTR once its caller gave it up.
  int JudgeRename(const char* from, const char* to, unsigned int flags, const std::function<bool()>& givenUp);
  // 0, or the error a hard link gets.
  int JudgeLink();
  // 0, or the error an open of a file gets.
  int JudgeOpen();
  // Once an unlink may be answered: 0, or the error it gets; EINTR once its caller gave it up.
  int JudgeUnlink(const std::function<bool()>& givenUp);

private:
  // Waits under the lock until held() is false; false once givenUp() says so first.
  bool WaitWhile(std::unique_lock<std::mutex>& lock, const std::function<bool()>& held,
                 const std::function<bool()>& givenUp);

  std::mutex m_mutex;
  std::condition_variable m_admitted;
  bool m_bStarted = false;
  bool m_bStalled = false;
  bool m_bStopped = false;
  bool m_bNonblockingEagain = false;
  bool m_bBlockingReadWaits = false;
  bool m_bNoRename2 = false;
  bool m_bRenameEnospc = false;
  bool m_bNoLink = false;
  bool m_bUnlinkWaits = false;
  bool m_bRenameWaits = false;
  // 0: opens are served.
  int m_iOpenError = 0;
  int m_iUnlinkError = 0;
  // 0: reads are served.
  int m_iReadError = 0;
  off_t m_readFailsAt = 0;
};

} // namespace hc::test
