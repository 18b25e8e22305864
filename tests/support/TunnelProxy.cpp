#include "TunnelProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace hc::test {
namespace {

const size_t kMaxHead = 16 * 1024;

int ConnectToLoopback(int port)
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

bool SendAll(int fd, const char* data, size_t size)
{
  while (size > 0)
  {
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent <= 0)
      return false;
    data += sent;
    size -= size_t(sent);
  }
  return true;
}

} // namespace

TunnelProxy::TunnelProxy(std::string madeHead)
  : m_madeHead(std::move(madeHead))
{
  if (::pipe2(m_stopPipe, O_CLOEXEC) != 0)
    return;
  m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(m_listener, 8) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return;
  m_iPort = ntohs(address.sin_port);
  m_thread = std::thread([this] { Serve(); });
}

TunnelProxy::~TunnelProxy()
{
  if (m_stopPipe[1] >= 0)
    (void)::write(m_stopPipe[1], "x", 1);
  if (m_thread.joinable())
    m_thread.join();
  for (int fd : {m_listener, m_stopPipe[0], m_stopPipe[1]})
  {
    if (fd >= 0)
      ::close(fd);
  }
}

void TunnelProxy::Serve()
{
  for (;;)
  {
    pollfd waits[2] = {{m_listener, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0 || (waits[1].revents & POLLIN) != 0)
      return;
    const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0)
      continue;
    Tunnel(connection);
    ::close(connection);
  }
}

void TunnelProxy::Tunnel(int connection)
{
  std::string head;
  char buffer[16384];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxHead)
  {
    pollfd waits[2] = {{connection, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
    if (::poll(waits, 2, 5000) <= 0 || waits[1].revents != 0)
      return;
    const ssize_t count = ::recv(connection, buffer, sizeof(buffer), 0);
    if (count <= 0)
      return;
    head.append(buffer, size_t(count));
  }
  const std::string prefix = "CONNECT 127.0.0.1:";
  const int target = head.compare(0, prefix.size(), prefix) == 0 ? ConnectToLoopback(std::atoi(head.c_str() + prefix.size())) : -1;
  if (target < 0)
  {
    const std::string refusal = "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    SendAll(connection, refusal.data(), refusal.size());
    return;
  }
  ++m_iTunnels;
  bool open = SendAll(connection, m_madeHead.data(), m_madeHead.size());
  const size_t early = head.find("\r\n\r\n") + 4;
  open = open && SendAll(target, head.data() + early, head.size() - early);
  while (open)
  {
    pollfd waits[3] = {{connection, POLLIN, 0}, {target, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
    if (::poll(waits, 3, -1) < 0 || waits[2].revents != 0)
      break;
    for (int side = 0; side < 2 && open; ++side)
    {
      if (waits[side].revents == 0)
        continue;
      const ssize_t count = ::recv(waits[side].fd, buffer, sizeof(buffer), 0);
      open = count > 0 && SendAll(waits[1 - side].fd, buffer, size_t(count));
    }
  }
  ::close(target);
}

} // namespace hc::test
