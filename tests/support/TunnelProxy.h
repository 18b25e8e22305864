#pragma once

#include "LoopbackListener.h"

#include <atomic>
#include <string>

namespace hc::test {

// A loopback proxy of a test's own that makes tunnels: it answers each CONNECT to 127.0.0.1 with the head
// it is given (a plain 200 by default) and then relays the connection's bytes both ways, one connection at
// a time. Anything else is refused with 405. Put a TlsRelayServer before it for an https proxy.
// A proxy that does not relay answers each CONNECT with that head all the same, and then passes nothing
// on: the server is never connected to, and the client hears nothing more.
class TunnelProxy
{
public:
  explicit TunnelProxy(std::string madeHead = "HTTP/1.1 200 Connection established\r\n\r\n", bool relays = true);
  ~TunnelProxy();
  TunnelProxy(const TunnelProxy&) = delete;
  TunnelProxy& operator=(const TunnelProxy&) = delete;

  int GetPort() const { return m_listener.GetPort(); }
  int GetTunnels() const { return m_iTunnels.load(); }

private:
  void Tunnel(int connection);

  std::string m_madeHead;
  bool m_bRelays;
  std::atomic<int> m_iTunnels{0};
  LoopbackListener m_listener;
};

} // namespace hc::test
