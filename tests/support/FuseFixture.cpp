/*
 * Runs the FUSE server as a child process and talks to it over a Unix socket. Start enters the
 * private mount namespace, makes the folders, spawns the server and waits for its line "ready";
 * Command then opens one connection per command, and Unmount kills and reaps the server before it
 * detaches the mount. Problems travel as text, with an empty string for success. WhyUnavailable
 * checks the requirements beforehand without moving the caller into another namespace.
 */
#include "FuseFixture.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Handed to posix_spawn, so the server gets the test's environment.
extern char** environ;

namespace hc::test {
namespace {

// Bounds for the server's "ready" line and for the answer to a command, so that a silent server
// gives an error text rather than a test that hangs.
const auto kStartBound = std::chrono::seconds(30);
const auto kAnswerBound = std::chrono::seconds(10);

// Reads errno, so call it straight after the failed call, before anything else can change it.
std::string Why(const std::string& what)
{
  return what + ": " + std::strerror(errno);
}

// Makes mounts from here on private to the calling thread and what it starts.
std::string MakeMountsPrivate()
{
  // The order matters: done before unshare, the change to private would apply to the mounts of the
  // namespace shared with other processes. Without it, later mounts could propagate back out of
  // the new namespace.
  if (::unshare(CLONE_NEWNS) != 0)
    return Why("no mount namespace of its own");
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return Why("cannot make the mounts private");
  return "";
}

// The first time: the calling thread moves to a mount namespace of its own, once for the process.
const std::string& EnterMountNamespace()
{
  static const std::string problem = MakeMountsPrivate();
  return problem;
}

// Asked in a child, so that asking moves nothing.
std::string WhyNoNamespace()
{
  const pid_t child = ::fork();
  if (child < 0)
    return Why("cannot fork to try a mount namespace");
  // The child answers through its exit status, 0 for success. It leaves by _exit, which skips the
  // exit handlers and the unflushed output it inherited from the test process.
  if (child == 0)
    ::_exit(MakeMountsPrivate().empty() ? 0 : 1);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
  {
  }
  // A child ended by a signal counts as a failure too.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "no mount namespace of its own can be made here";
}

std::string FindWhyUnavailable()
{
#ifndef HC_FUSE_FIXTURE_EXE
  return "the FUSE fixture was not built: libfuse3 was not found";
#else
  if (::geteuid() != 0)
    return "the FUSE fixture mounts, which takes root";
  if (::access(HC_FUSE_FIXTURE_EXE, X_OK) != 0)
    return Why(std::string("the FUSE fixture ") + HC_FUSE_FIXTURE_EXE + " cannot be run");
  const int device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (device < 0)
    return Why("/dev/fuse cannot be opened");
  ::close(device);
  // Comes last, as it has to fork; the cheaper checks above have passed by then.
  return WhyNoNamespace();
#endif
}

// Reads a line from the descriptor within the bound; what came when none did.
std::string ReadLine(int descriptor, std::chrono::steady_clock::duration bound)
{
  std::string text;
  // One deadline covers all the reads, so a line that arrives in small pieces cannot stretch the
  // bound.
  const auto until = std::chrono::steady_clock::now() + bound;
  while (text.find('\n') == std::string::npos)
  {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd ready{descriptor, POLLIN, 0};
    // A negative timeout would make poll wait without end, so a deadline that has passed counts as
    // a timeout without polling.
    const int polled = left.count() > 0 ? ::poll(&ready, 1, static_cast<int>(left.count())) : 0;
    if (polled < 0 && errno == EINTR)
      continue;
    if (polled <= 0)
      return text + " (no more within the bound)";
    char buffer[256];
    const ssize_t count = ::read(descriptor, buffer, sizeof(buffer));
    if (count < 0 && errno == EINTR)
      continue;
    // End of file or a read error: the partial line is returned, which lets a dying server's last
    // words reach the message.
    if (count <= 0)
      return text + (text.empty() ? "(nothing)" : "");
    text.append(buffer, static_cast<size_t>(count));
  }
  // Whatever was read after the first newline is dropped, so this suits one line per descriptor.
  return text.substr(0, text.find('\n'));
}

} // namespace

std::string FuseFixture::WhyUnavailable()
{
  // Worked out once per process; later calls repeat the first answer.
  static const std::string why = FindWhyUnavailable();
  return why;
}

FuseFixture::FuseFixture()
{
  Start();
  // A constructor cannot use the fatal assertions, which return from the function. The test
  // therefore runs on after this failure, and has to check Problem() itself.
  if (!m_sProblem.empty())
    ADD_FAILURE() << m_sProblem;
}

FuseFixture::~FuseFixture()
{
  Unmount();
}

void FuseFixture::Start()
{
#ifndef HC_FUSE_FIXTURE_EXE
  m_sProblem = WhyUnavailable();
#else
  if (m_sProblem = EnterMountNamespace(); !m_sProblem.empty())
    return;
  // Several may serve one test; each has folders of its own.
  static int s_iCount = 0;
  const std::string suffix = std::to_string(++s_iCount);
  m_sBacking = MakeTempSubdir("fuse-backing-" + suffix);
  m_sMount = MakeTempSubdir("fuse-mount-" + suffix);
  m_sControl = TempDir() + "/fuse-control-" + suffix;
  // Others may pass, as into a user's home: the unprivileged parts of tests reach the files too.
  ::chmod(m_sBacking.c_str(), 0755);
  ::chmod(m_sMount.c_str(), 0755);

  int output[2];
  int lifeline[2];
  // Close-on-exec keeps these descriptors out of the server, except for the copies that adddup2
  // makes below. Were the lifeline's write end to leak into it, its standard input would never
  // reach end of file.
  if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(lifeline, O_CLOEXEC) != 0)
  {
    m_sProblem = Why("no pipe for the FUSE fixture");
    return;
  }
  std::vector<std::string> words = {HC_FUSE_FIXTURE_EXE, "--backing", m_sBacking, "--mount", m_sMount,
                                    "--control", m_sControl};
  // The pointers lead into the strings of words, which must stay unchanged until posix_spawn has
  // returned. The list ends with a null pointer.
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, lifeline[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
  const int spawned = ::posix_spawn(&m_server, HC_FUSE_FIXTURE_EXE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(output[1]);
  ::close(lifeline[0]);
  // The parent has just closed its copies of the server's ends: with output[1] still open here,
  // ReadLine would see no end of file from a server that died early, and would wait out the whole
  // bound.
  m_iLifeline = lifeline[1];
  if (spawned != 0)
  {
    m_server = -1;
    ::close(output[0]);
    // posix_spawn returns the error number itself, hence spawned here and not errno.
    m_sProblem = std::string("cannot start the FUSE fixture: ") + std::strerror(spawned);
    return;
  }
  const std::string said = ReadLine(output[0], kStartBound);
  ::close(output[0]);
  // The server may still be running after this failure; m_server stays set so that Unmount ends
  // it.
  if (said != "ready")
    m_sProblem = "the FUSE fixture did not mount on " + m_sMount + ": " + said;
#endif
}

std::string FuseFixture::Command(const std::string& line)
{
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for its closing zero, which the zeroed address supplies. In a
  // sun_path of 108 bytes the longest path that fits has 107.
  if (m_sControl.empty() || m_sControl.size() >= sizeof(address.sun_path))
    return "error: no control socket";
  std::memcpy(address.sun_path, m_sControl.c_str(), m_sControl.size());
  const int channel = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (channel < 0 || ::connect(channel, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
  {
    // Taken before close, which could overwrite errno.
    const std::string why = Why("error: cannot reach the control socket");
    if (channel >= 0)
      ::close(channel);
    return why;
  }
  const std::string text = line + "\n";
  std::string answer = "error: the command could not be sent";
  // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that would end the
  // test process. A partial send counts as failed.
  if (::send(channel, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size()))
    answer = ReadLine(channel, kAnswerBound);
  ::close(channel);
  return answer;
}

// Can be called again, as the destructor does after an explicit call: the process and the lifeline
// are then already marked as gone, and only the unmount is tried once more, its result ignored.
// The unmount acts in the calling thread's mount namespace, so call it from a thread that is in
// the fixture's.
void FuseFixture::Unmount()
{
  if (m_server > 0)
  {
    ::kill(m_server, SIGKILL);
    int status = 0;
    // Reaps the child, so that no zombie stays behind, and starts over when a signal interrupts
    // the wait.
    while (::waitpid(m_server, &status, 0) < 0 && errno == EINTR)
    {
    }
    m_server = -1;
  }
  if (m_iLifeline >= 0)
    ::close(m_iLifeline);
  m_iLifeline = -1;
  // MNT_DETACH takes the mount out of the tree even while files on it are still open.
  if (!m_sMount.empty())
    ::umount2(m_sMount.c_str(), MNT_DETACH);
}

} // namespace hc::test
