#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace hc::test {

// A loopback proxy of a test's own that makes tunnels: it answers each CONNECT to 127.0.0.1 with the head
// it is given (a plain 200 by default) and then relays the connection's bytes both ways, one connection at
// a time. Anything else is refused with 405. Put a TlsRelayServer before it for an https proxy.
class TunnelProxy
{
public:
  explicit TunnelProxy(std::string madeHead = "HTTP/1.1 200 Connection established\r\n\r\n");
  ~TunnelProxy();
  TunnelProxy(const TunnelProxy&) = delete;
  TunnelProxy& operator=(const TunnelProxy&) = delete;

  int GetPort() const { return m_iPort; }
  int GetTunnels() const { return m_iTunnels.load(); }

private:
  void Serve();
  void Tunnel(int connection);

  std::string m_madeHead;
  int m_listener = -1;
  int m_iPort = 0;
  int m_stopPipe[2] = {-1, -1};
  std::atomic<int> m_iTunnels{0};
  std::thread m_thread;
};

} // namespace hc::test
