/*
 * Runs a test's body in a forked child, under another user when the test runs as root, and brings
 * its outcome back to the parent. The child reports by its exit status: 0 for a pass, 1 for new
 * failures, kCouldNotRun when the body never started, with the reason sent through a pipe. The
 * parent hands the trees over before the fork, while it still has the rights, then waits with a
 * bound and turns the status into a returned reason or a failure of its own.
 */
#include "Unprivileged.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace hc::test {
namespace {

// The child's exit when the body could not run; its reason comes through a pipe.
const int kCouldNotRun = 97;
const auto kChildBound = std::chrono::seconds(120);

// The child inherits the parent's results with the fork, so only the difference between two calls
// tells what the body added: with one earlier failure, 1 before and 1 after is a pass. Outside a
// test it gives 0.
int FailedParts()
{
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (test == nullptr)
    return 0;
  int failed = 0;
  for (int i = 0; i < test->result()->total_part_count(); ++i)
    failed += test->result()->GetTestPartResult(i).failed() ? 1 : 0;
  return failed;
}

// lchown changes a symbolic link itself, not what it points to. A value other than 0 stops the
// walk, and nftw hands it back.
int HandOverItem(const char* path, const struct stat*, int, struct FTW*)
{
  return ::lchown(path, kUnprivilegedId, kUnprivilegedId) == 0 ? 0 : errno;
}

// The tree becomes the unprivileged user's, and the test's folders above it let others pass.
std::string HandOver(const std::string& tree)
{
  // FTW_PHYS keeps the walk from following links out of the tree. A positive result is the errno
  // from HandOverItem; -1 is a failure of nftw's own, told by errno.
  if (const int error = ::nftw(tree.c_str(), HandOverItem, 16, FTW_PHYS); error != 0)
    return "cannot hand " + tree + " to an unprivileged user: " + std::strerror(error > 0 ? error : errno);
  const std::string top = TempDir() + "/";
  // Climbs from the tree up to TempDir() and no higher: with "/tmp/t" as that folder, "/tmp/t/a/b"
  // opens "/tmp/t/a" and then "/tmp/t". A tree elsewhere opens nothing.
  for (std::string folder = tree; folder.size() > top.size() && folder.compare(0, top.size(), top) == 0;)
  {
    folder.erase(folder.find_last_of('/'));
    struct stat info{};
    // Only the right to pass is added; the other mode bits stay as they were.
    if (::stat(folder.c_str(), &info) != 0 || ::chmod(folder.c_str(), (info.st_mode & 07777) | S_IXOTH) != 0)
      return "cannot let others pass " + folder + ": " + std::strerror(errno);
  }
  return "";
}

void Say(int pipe, const std::string& text)
{
  [[maybe_unused]] const ssize_t written = ::write(pipe, text.data(), text.size());
}

} // namespace

std::string RunUnprivileged(const std::function<void()>& body, const std::vector<std::string>& handedOver)
{
  const bool root = ::geteuid() == 0;
  if (root)
  {
    for (const std::string& tree : handedOver)
    {
      if (const std::string why = HandOver(tree); !why.empty())
        return why;
    }
  }
  int reason[2];
  if (::pipe2(reason, O_CLOEXEC) != 0)
    return std::string("no pipe for the unprivileged child: ") + std::strerror(errno);
  // Output still buffered here would be copied by the fork and printed by both processes.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0)
  {
    ::close(reason[0]);
    ::close(reason[1]);
    return std::string("cannot fork the unprivileged child: ") + std::strerror(errno);
  }
  if (child == 0)
  {
    ::close(reason[0]);
    // The groups go first: once the user id is dropped, the right to change them is gone. Setting
    // the saved ids as well leaves no way back to root.
    if (root && (::setgroups(0, nullptr) != 0 || ::setresgid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0 ||
                 ::setresuid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0))
    {
      Say(reason[1], "cannot become the unprivileged user " + std::to_string(kUnprivilegedId) + ": " +
                       std::strerror(errno));
      ::_exit(kCouldNotRun);
    }
    // access judges by the real user id, which setresuid has changed too, so this asks as the new
    // user.
    for (const std::string& tree : handedOver)
    {
      if (::access(tree.c_str(), F_OK) != 0)
      {
        Say(reason[1], tree + " is out of reach of an unprivileged user: " + std::strerror(errno));
        ::_exit(kCouldNotRun);
      }
    }
    ::close(reason[1]);
    const int before = FailedParts();
    body();
    // _exit flushes no stdio buffers, so the body's messages would be lost without this. It also
    // skips the exit handlers inherited from the parent.
    std::fflush(nullptr);
    ::_exit(FailedParts() > before ? 1 : 0);
  }
  ::close(reason[1]);
  int status = 0;
  const auto end = std::chrono::steady_clock::now() + kChildBound;
  pid_t ended = 0;
  // waitpid has no time limit of its own, so it is asked every 10 ms; 0 means that the child still
  // runs.
  while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (ended == 0)
  {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    ::close(reason[0]);
    ADD_FAILURE() << "the part run as an unprivileged user did not end within two minutes";
    return "";
  }
  std::string why;
  char bytes[512];
  for (ssize_t got; (got = ::read(reason[0], bytes, sizeof(bytes))) > 0;)
    why.append(bytes, size_t(got));
  ::close(reason[0]);
  // Both signs are needed: a body that itself exits with 97 leaves the pipe empty and counts as a
  // failure below, not as a reason to skip.
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCouldNotRun && !why.empty())
    return why;
  // The child's failures were recorded in its own copy of the test's results, so the parent must
  // add one here for the test to fail.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
  {
    ADD_FAILURE() << "the part run as " << (root ? "an unprivileged user" : "this user in a child") << " failed ("
                  << (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                        : "signal " + std::to_string(WTERMSIG(status)))
                  << "; its failures are above)";
  }
  return "";
}

} // namespace hc::test
