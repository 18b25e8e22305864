/*
 * Serves connections from one background thread, which polls a listening socket together with the
 * read end of a pipe and passes each accepted connection to a callback. Start and StartAt make the
 * pipe and a bound socket, then meet in Listen, which starts the thread. Stop writes to the pipe,
 * joins the thread and only then closes the descriptors that the thread polls.
 */
#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace hc::test {

LoopbackListener::~LoopbackListener()
{
  Stop();
}

bool LoopbackListener::Start(std::function<void(int connection)> serve, int receiveBytes)
{
  if (::pipe2(m_stopPipe, O_CLOEXEC) != 0)
    return false;
  m_iSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Set before listening, so that a connection offers no more than this in its first window.
  if (m_iSocket >= 0 && receiveBytes > 0)
    ::setsockopt(m_iSocket, SOL_SOCKET, SO_RCVBUF, &receiveBytes, sizeof(receiveBytes));
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // The zeroed address has port 0, so bind picks a free one; getsockname then overwrites address
  // with the port that was chosen.
  if (m_iSocket < 0 || ::bind(m_iSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      !Listen(std::move(serve)) || ::getsockname(m_iSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return false;
  m_iPort = ntohs(address.sin_port);
  return true;
}

bool LoopbackListener::StartAt(const std::string& path, std::function<void(int connection)> serve)
{
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // The path's final NUL must fit too: where sun_path has 108 bytes, 107 characters pass and 108
  // are refused.
  if (path.size() >= sizeof(address.sun_path) || ::pipe2(m_stopPipe, O_CLOEXEC) != 0)
    return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ::unlink(path.c_str());
  m_iSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_iSocket < 0 || ::bind(m_iSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    return false;
  // Kept only once bind has made the socket file, because Stop unlinks whatever m_path names.
  m_path = path;
  return Listen(std::move(serve));
}

bool LoopbackListener::Listen(std::function<void(int connection)> serve)
{
  if (::listen(m_iSocket, 8) != 0)
    return false;
  // Stored before the thread exists, so Serve can read it without a lock.
  m_serve = std::move(serve);
  m_thread = std::thread([this] { Serve(); });
  return true;
}

void LoopbackListener::SetReceiveBytes(int receiveBytes)
{
  // A connection's socket is made from the listening one as its SYN comes, with its buffers.
  if (m_iSocket >= 0)
    ::setsockopt(m_iSocket, SOL_SOCKET, SO_RCVBUF, &receiveBytes, sizeof(receiveBytes));
}

void LoopbackListener::Stop()
{
  // Serve polls for this byte without reading it, so the pipe stays readable for a callback that
  // waits on GetStopFd.
  if (m_stopPipe[1] >= 0)
    (void)::write(m_stopPipe[1], "x", 1);
  if (m_thread.joinable())
    m_thread.join();
  // Each descriptor goes back to -1, so the destructor's Stop after an explicit one closes nothing
  // twice.
  for (int* fd : {&m_iSocket, &m_stopPipe[0], &m_stopPipe[1]})
  {
    if (*fd >= 0)
      ::close(*fd);
    *fd = -1;
  }
  if (!m_path.empty())
    ::unlink(m_path.c_str());
  m_path.clear();
}

void LoopbackListener::Serve()
{
  for (;;)
  {
    pollfd waits[2] = {{m_iSocket, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
    const int ready = ::poll(waits, 2, -1);
    if (ready < 0 && errno == EINTR)
      continue;
    // Stop is looked at before accept, so a connection still queued at that moment is not served.
    if (ready < 0 || (waits[1].revents & POLLIN) != 0)
      return;
    const int connection = ::accept4(m_iSocket, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0)
      continue;
    // The callback runs on this thread: later connections wait in the queue until it returns, and
    // it must leave the closing to this loop.
    m_serve(connection);
    ::close(connection);
  }
}

int LoopbackListener::ConnectTo(int port)
{
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port));
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
  {
    ::close(fd);
    return -1;
  }
  return fd;
}

} // namespace hc::test
