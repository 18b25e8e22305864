#include "TunnelProxy.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace hc::test {
namespace {

const size_t kMaxHead = 16 * 1024;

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

TunnelProxy::TunnelProxy(std::string madeHead, bool relays)
  : m_madeHead(std::move(madeHead))
  , m_bRelays(relays)
{
  m_listener.Start([this](int connection) { Tunnel(connection); });
}

TunnelProxy::~TunnelProxy()
{
  m_listener.Stop();
}

void TunnelProxy::Tunnel(int connection)
{
  std::string head;
  char buffer[16384];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxHead)
  {
    pollfd waits[2] = {{connection, POLLIN, 0}, {m_listener.GetStopFd(), POLLIN, 0}};
    if (::poll(waits, 2, 5000) <= 0 || waits[1].revents != 0)
      return;
    const ssize_t count = ::recv(connection, buffer, sizeof(buffer), 0);
    if (count <= 0)
      return;
    head.append(buffer, size_t(count));
  }
  if (!m_bRelays)
  {
    bool open = SendAll(connection, m_madeHead.data(), m_madeHead.size());
    while (open)
    {
      pollfd waits[2] = {{connection, POLLIN, 0}, {m_listener.GetStopFd(), POLLIN, 0}};
      open = ::poll(waits, 2, -1) > 0 && waits[1].revents == 0 && ::recv(connection, buffer, sizeof(buffer), 0) > 0;
    }
    return;
  }
  const std::string prefix = "CONNECT 127.0.0.1:";
  const bool toLoopback = head.compare(0, prefix.size(), prefix) == 0;
  const int target = toLoopback ? LoopbackListener::ConnectTo(std::atoi(head.c_str() + prefix.size())) : -1;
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
    pollfd waits[3] = {{connection, POLLIN, 0}, {target, POLLIN, 0}, {m_listener.GetStopFd(), POLLIN, 0}};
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
