/*
 * Two loopback proxies for tests, one speaking HTTP CONNECT and one SOCKS5 over a Unix socket.
 * Each gives its listener a callback into its Tunnel method, which reads the client's request,
 * connects to a loopback port, answers, and hands both sockets to RelayBothWays until one side
 * ends. The waits for incoming bytes also watch the listener's stop descriptor, so a proxy can be
 * destroyed while a client is silent.
 */
#include "TunnelProxy.h"

#include "TestEnvironment.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace hc::test {
namespace {

// The size is checked before each read, so a head may end up longer than this by up to one buffer,
// less a byte.
const size_t kMaxHead = 16 * 1024;

// A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a peer
// that has gone into a false return; without it SIGPIPE would end the whole test process.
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

// Exactly count bytes, within five seconds of quiet, unless the stop descriptor becomes readable.
bool ReceiveAll(int fd, unsigned char* data, size_t count, int stopFd)
{
  while (count > 0)
  {
    pollfd waits[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    // The five seconds start again with each piece that comes. The stop descriptor wins even when
    // bytes are waiting.
    if (::poll(waits, 2, 5000) <= 0 || waits[1].revents != 0)
      return false;
    const ssize_t got = ::recv(fd, data, count, 0);
    if (got <= 0)
      return false;
    data += got;
    count -= size_t(got);
  }
  return true;
}

} // namespace

void RelayBothWays(int one, int other, int stopFd)
{
  char buffer[16384];
  for (bool open = true; open;)
  {
    pollfd waits[3] = {{one, POLLIN, 0}, {other, POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (::poll(waits, 3, -1) < 0 || waits[2].revents != 0)
      return;
    for (int side = 0; side < 2 && open; ++side)
    {
      // A hangup or an error sets revents too, though only POLLIN was asked for; recv then returns
      // 0 or less, which ends the relay for both directions.
      if (waits[side].revents == 0)
        continue;
      const ssize_t count = ::recv(waits[side].fd, buffer, sizeof(buffer), 0);
      open = count > 0 && SendAll(waits[1 - side].fd, buffer, size_t(count));
    }
  }
}

TunnelProxy::TunnelProxy(std::string madeHead, bool relays)
  : m_madeHead(std::move(madeHead))
  , m_bRelays(relays)
{
  // Started last, since a connection may call Tunnel at once and Tunnel reads the members set
  // above.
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
    // The made head goes out whatever was asked. After it the client's bytes are read and dropped,
    // so its writes go on succeeding while no answer comes.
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
  // Counted before the head is sent, so a client that has read the head finds its tunnel in
  // GetTunnels().
  ++m_iTunnels;
  bool open = SendAll(connection, m_madeHead.data(), m_madeHead.size());
  // Reads do not stop at the blank line: if 100 bytes came and the head takes 60, the other 40
  // belong to the server and must reach it before the relay starts.
  const size_t early = head.find("\r\n\r\n") + 4;
  if (open && SendAll(target, head.data() + early, head.size() - early))
    RelayBothWays(connection, target, m_listener.GetStopFd());
  ::close(target);
}

UnixSocksProxy::UnixSocksProxy()
{
  // The process id keeps test processes running side by side apart, and the counter the proxies
  // within one process.
  static std::atomic<int> s_made{0};
  m_path = TempDir() + "/socks-" + std::to_string(::getpid()) + "-" + std::to_string(s_made++) + ".sock";
  m_bListening = m_listener.StartAt(m_path, [this](int connection) { Tunnel(connection); });
}

UnixSocksProxy::~UnixSocksProxy()
{
  m_listener.Stop();
}

void UnixSocksProxy::Tunnel(int connection)
{
  const int stop = m_listener.GetStopFd();
  // The greeting: version 5 and the methods offered; "no authentication" is taken.
  unsigned char bytes[262];
  // The second byte counts the methods, at most 255, so 257 bytes at most land in the buffer.
  if (!ReceiveAll(connection, bytes, 2, stop) || bytes[0] != 5 || !ReceiveAll(connection, bytes + 2, bytes[1], stop))
    return;
  const unsigned char noAuthentication[] = {5, 0};
  if (!SendAll(connection, reinterpret_cast<const char*>(noAuthentication), sizeof(noAuthentication)))
    return;
  // The request: version, CONNECT, a reserved byte, and the address by its kind; then the port.
  if (!ReceiveAll(connection, bytes, 4, stop) || bytes[0] != 5 || bytes[1] != 1)
    return;
  size_t addressBytes = 0;
  if (bytes[3] == 1)
    addressBytes = 4;
  else if (bytes[3] == 4)
    addressBytes = 16;
  else if (bytes[3] == 3 && ReceiveAll(connection, bytes, 1, stop))
    addressBytes = bytes[0];
  // A zero length stands for an unknown address kind, a name's length that did not come, and an
  // empty name alike. The address overwrites the request's bytes, which are no longer needed, and
  // is itself never used.
  if (addressBytes == 0 || !ReceiveAll(connection, bytes, addressBytes + 2, stop))
    return;
  // The port comes high byte first: 31 and 144 give 31 * 256 + 144 = 8080.
  const int port = bytes[addressBytes] << 8 | bytes[addressBytes + 1];
  const int target = LoopbackListener::ConnectTo(port);
  // It holds little of what it passes on: the client's side fills as the server's does.
  const int small = 4096;
  if (target >= 0)
    ::setsockopt(target, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
  // Made, with an address of no meaning: the client goes on with its own protocol.
  const unsigned char made[] = {5, static_cast<unsigned char>(target < 0 ? 5 : 0), 0, 1, 0, 0, 0, 0, 0, 0};
  // A failed connect is answered too, with code 5 in the second byte, before the connection ends.
  if (!SendAll(connection, reinterpret_cast<const char*>(made), sizeof(made)) || target < 0)
  {
    if (target >= 0)
      ::close(target);
    return;
  }
  ++m_iTunnels;
  RelayBothWays(connection, target, stop);
  ::close(target);
}

} // namespace hc::test
