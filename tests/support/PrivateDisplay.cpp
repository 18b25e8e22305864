#include "PrivateDisplay.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace hc::test {
namespace {

const char kPython[] = "/usr/bin/python3";
const char kHolder[] = HC_SOURCE_DIR "/tests/support/private-display.py";

// The holder's one line. It bounds its own wait for the server and ends its line or its output within
// that bound, so the read needs none of its own.
std::string ReadLine(int fd)
{
  std::string line;
  char c = 0;
  for (;;)
  {
    const ssize_t got = ::read(fd, &c, 1);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0 || c == '\n')
      return line;
    line += c;
  }
}

bool IsNumber(const std::string& text)
{
  return !text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

PrivateDisplay::PrivateDisplay(const std::vector<std::string>& screens)
{
  Start(screens);
}

PrivateDisplay::~PrivateDisplay()
{
  if (m_pid <= 0)
    return;
  // A child forked meanwhile may keep the holder's input open: the signal does not wait for it.
  ::kill(m_pid, SIGTERM);
  ::close(m_holdFd);
  while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR)
  {
  }
}

void PrivateDisplay::Start(const std::vector<std::string>& screens)
{
  std::vector<std::string> args = {kPython, kHolder};
  args.insert(args.end(), screens.begin(), screens.end());
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);

  int hold[2];
  int said[2];
  if (::pipe2(hold, O_CLOEXEC) != 0)
  {
    m_whyNone = std::string("no pipe for the display's holder: ") + std::strerror(errno);
    return;
  }
  if (::pipe2(said, O_CLOEXEC) != 0)
  {
    m_whyNone = std::string("no pipe for the display's holder: ") + std::strerror(errno);
    ::close(hold[0]);
    ::close(hold[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, hold[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, said[1], STDOUT_FILENO);
  const int spawned = ::posix_spawn(&m_pid, kPython, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(hold[0]);
  ::close(said[1]);
  if (spawned != 0)
  {
    m_pid = -1;
    ::close(hold[1]);
    ::close(said[0]);
    m_whyNone = std::string("cannot start ") + kHolder + ": " + std::strerror(spawned);
    return;
  }
  m_holdFd = hold[1];
  const std::string line = ReadLine(said[0]);
  ::close(said[0]);
  if (IsNumber(line))
    m_iNumber = std::stoi(line);
  else
    m_whyNone = line.empty() ? std::string(kHolder) + " said nothing" : line;
}

} // namespace hc::test
