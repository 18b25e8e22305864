#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

namespace hc::test {

// Watches items for being opened. Looking at a name without opening what it holds (O_PATH) is no open
// to the item, so a FIFO's other end, a terminal's line or a device never learns of it: an open seen
// here is one that reached the item.
class OpenWatch
{
public:
  OpenWatch() : m_iDescriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~OpenWatch() { close(m_iDescriptor); }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  bool Add(const std::string& path) { return inotify_add_watch(m_iDescriptor, path.c_str(), IN_OPEN) >= 0; }
  // Whether an open was seen since the last call.
  bool SawAnOpen()
  {
    char events[4096];
    bool seen = false;
    while (read(m_iDescriptor, events, sizeof(events)) > 0)
      seen = true;
    return seen;
  }

private:
  int m_iDescriptor;
};

// A terminal line of the test's own: nothing else opens it, so an open seen on it is the code's under
// test. The line is empty where no pseudo-terminal can be had.
struct TerminalLine
{
  TerminalLine()
  {
    m_iMaster = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_iMaster >= 0 && grantpt(m_iMaster) == 0 && unlockpt(m_iMaster) == 0)
      m_sLine = ptsname(m_iMaster);
  }
  ~TerminalLine() { close(m_iMaster); }
  TerminalLine(const TerminalLine&) = delete;
  TerminalLine& operator=(const TerminalLine&) = delete;

  int m_iMaster;
  std::string m_sLine;
};

} // namespace hc::test
