#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>

namespace hc::test {

// A FUSE file system for the test that fails as real ones do (tests/support/fuse): it serves a fresh
// backing folder as it is at a mount point, and on command fails reads (read-fails ERRNO OFFSET),
// answers EAGAIN to non-blocking reads (nonblocking-eagain), holds blocking ones (blocking-read-waits),
// refuses renames with flags (no-rename2) or to longer names (rename-enospc), hard links (no-link) or
// opens (open-fails ERRNO) or unlinks (unlink-fails ERRNO), holds renames (rename-waits), unlinks
// (unlink-waits) or every request (stall, until answer) or answers nothing any more (stop); "answer" ends
// the faults. FaultPlan.h there
// says each command in full.
//
// It mounts in a mount namespace of the test process's own, which the first FuseFixture enters: only
// the thread that makes it moves there, and the threads and processes that thread starts afterwards,
// so make it on the test's thread before the test starts threads of its own. It needs root, /dev/fuse,
// a namespace and the program built with libfuse3; where any is missing, WhyUnavailable says which:
//   if (const std::string why = hc::test::FuseFixture::WhyUnavailable(); !why.empty())
//     GTEST_SKIP() << why;
//   hc::test::FuseFixture fuse;
//   ASSERT_EQ(fuse.Problem(), "");
// Its end kills the server, which fails every request still held with ECONNABORTED (later ones get
// ENOTCONN), and takes the mount away. A process held in a request cannot be killed until the request
// is answered, not even a death test's child by its alarm: so the server also ends by itself once its
// lifetime has passed, and no test that goes wrong leaves a thread or process held for good.
class FuseFixture
{
public:
  static std::string WhyUnavailable();

  explicit FuseFixture(std::chrono::seconds lifetime = std::chrono::seconds(120));
  ~FuseFixture();
  FuseFixture(const FuseFixture&) = delete;
  FuseFixture& operator=(const FuseFixture&) = delete;

  // Empty once mounted; else why it is not (the test has failed then).
  const std::string& Problem() const { return m_sProblem; }

  const std::string& MountPath() const { return m_sMount; }
  const std::string& BackingPath() const { return m_sBacking; }

  // Sends one command and waits for its answer: "ok" once it has taken effect, else "error: " and why.
  std::string Command(const std::string& line);

  // Kills the server now, failing held requests with ECONNABORTED, and takes the mount away.
  void Unmount();

private:
  void Start(std::chrono::seconds lifetime);

  std::string m_sProblem;
  std::string m_sBacking;
  std::string m_sMount;
  std::string m_sControl;
  pid_t m_server = -1;
  // The server's standard input: it ends with this process.
  int m_iLifeline = -1;
};

} // namespace hc::test
