#pragma once

#include <condition_variable>
#include <cstddef>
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
//   no-rename2               a rename with flags (RENAME_NOREPLACE ...) answers ENOSYS, which the kernel
//                            gives the caller as EINVAL and remembers for the mount; a plain rename works
//   rename-enospc            a rename whose new name is longer than its old one fails with ENOSPC
//   stall                    every request is held unanswered until "answer"
//   stop                     nothing is answered any more, for good: a hard mount whose server went
// Faults add up; "answer" ends them all but "stop".
class FaultPlan
{
public:
  // Carries out one command; answers "ok" once it has taken effect, or "error: " and why.
  std::string Apply(const std::string& line);

  // Returns once the request that calls it may be answered: at once, after a stall, or never.
  void Admit();

  // For a read of count bytes at offset of a file: 0 with the count it may read, or the error it gets.
  int JudgeRead(bool nonblocking, off_t offset, size_t& count);

  // 0, or the error a rename of the name from to the name to with the flags gets.
  int JudgeRename(const char* from, const char* to, unsigned int flags);

private:
  std::mutex m_mutex;
  std::condition_variable m_admitted;
  bool m_bStalled = false;
  bool m_bStopped = false;
  bool m_bNonblockingEagain = false;
  bool m_bNoRename2 = false;
  bool m_bRenameEnospc = false;
  // 0: reads are served.
  int m_iReadError = 0;
  off_t m_readFailsAt = 0;
};

} // namespace hc::test
