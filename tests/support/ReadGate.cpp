#include "ReadGate.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <unistd.h>

namespace hc::test {

ReadGate::ReadGate(const std::string& path)
  : m_iGroup(fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE))
  , m_iStop(eventfd(0, EFD_CLOEXEC))
{
  if (m_iGroup < 0 || m_iStop < 0 || fanotify_mark(m_iGroup, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, path.c_str()) != 0)
    m_sProblem = std::string("fanotify: ") + std::strerror(errno);
  else
    m_server = std::thread([this] { Serve(); });
}

ReadGate::~ReadGate()
{
  if (m_server.joinable())
  {
    const uint64_t one = 1;
    EXPECT_EQ(ssize_t(sizeof(one)), ::write(m_iStop, &one, sizeof(one)));
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bReleased = true;
    }
    m_changed.notify_all();
    m_server.join();
  }
  // Closing the group lets every read that still waits on it go.
  for (const int descriptor : {m_iGroup, m_iStop})
    if (descriptor >= 0)
      ::close(descriptor);
}

void ReadGate::Arm(unsigned passing)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bArmed = true;
  m_uPassing = passing;
}

bool ReadGate::Hold(const std::function<void()>& meanwhile)
{
  std::unique_lock<std::mutex> lock(m_mutex);
  if (!m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return m_bHeld; }))
    return false;
  lock.unlock();
  meanwhile();
  // The later reads are not asked about at all: meanwhile may have unlinked the file, and a file of a
  // user-space file system that has no name any more cannot be opened for the event, which the system
  // then denies (EPERM).
  ::fanotify_mark(m_iGroup, FAN_MARK_FLUSH, 0, AT_FDCWD, nullptr);
  lock.lock();
  m_bReleased = true;
  m_changed.notify_all();
  return true;
}

void ReadGate::Serve()
{
  for (;;)
  {
    pollfd ready[2] = {{m_iGroup, POLLIN, 0}, {m_iStop, POLLIN, 0}};
    if (::poll(ready, 2, -1) < 0 && errno == EINTR)
      continue;
    if (ready[1].revents != 0)
      return;
    fanotify_event_metadata event = {};
    if (::read(m_iGroup, &event, sizeof(event)) < ssize_t(sizeof(event)))
      continue;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      if (m_bArmed && !m_bHeld && m_uPassing > 0)
        --m_uPassing;
      else if (m_bArmed && !m_bHeld)
      {
        m_bHeld = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_bReleased; });
      }
    }
    const fanotify_response allow = {event.fd, FAN_ALLOW};
    EXPECT_EQ(ssize_t(sizeof(allow)), ::write(m_iGroup, &allow, sizeof(allow)));
    ::close(event.fd);
  }
}

} // namespace hc::test
