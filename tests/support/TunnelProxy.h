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

// Relays the bytes of two connections both ways until either ends or the stop descriptor becomes readable.
void RelayBothWays(int one, int other, int stopFd);

// A SOCKS5 proxy of a test's own on a Unix socket, as libcurl takes one from socks5h://localhost/PATH: no
// authentication, CONNECT only, to a port of 127.0.0.1 whatever name or address it is asked for, then the
// connection's bytes relayed both ways, one connection at a time, holding little of them itself: a server
// that reads slowly is felt by the client. What reaches it is no TCP connection:
// nothing can count what its other end acknowledged.
class UnixSocksProxy
{
public:
  UnixSocksProxy();
  ~UnixSocksProxy();
  UnixSocksProxy(const UnixSocksProxy&) = delete;
  UnixSocksProxy& operator=(const UnixSocksProxy&) = delete;

  bool IsRunning() const { return m_bListening; }
  // The proxy as the environment names it.
  std::string GetProxy() const { return "socks5h://localhost" + m_path; }
  int GetTunnels() const { return m_iTunnels.load(); }

private:
  void Tunnel(int connection);

  std::string m_path;
  bool m_bListening = false;
  std::atomic<int> m_iTunnels{0};
  LoopbackListener m_listener;
};

} // namespace hc::test
