#pragma once

#include <functional>
#include <string>
#include <thread>

namespace hc::test {

// The listening half of a loopback server of a test's own: a socket on 127.0.0.1 at a port the system
// picks, and a thread that takes its connections one at a time. The stop descriptor becomes readable when
// the listener stops, so a server that waits on a connection waits on it too and is never left blocked.
class LoopbackListener
{
public:
  LoopbackListener() = default;
  // Stops, as Stop does.
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // Listens and hands each connection to serve on the listener's thread, closing it when serve returns.
  // False, with no port, when the system gave no socket or pipe. receiveBytes: the receive buffer of every
  // connection, from its first window on (0: the system's).
  bool Start(std::function<void(int connection)> serve, int receiveBytes = 0);
  // The same on a Unix socket at the path, which the listener removes as it stops; no port.
  bool StartAt(const std::string& path, std::function<void(int connection)> serve);
  // Wakes the thread, also in the middle of serve, and waits for it. An owner whose serve reads its own
  // members calls this first in its destructor, before they go.
  void Stop();

  // The receive buffer of the connections taken from now on, as Start's receiveBytes sets it.
  void SetReceiveBytes(int receiveBytes);

  // 0 before Start, and after a Start that failed.
  int GetPort() const { return m_iPort; }
  int GetStopFd() const { return m_stopPipe[0]; }

  // A connection to a loopback port, or -1.
  static int ConnectTo(int port);

private:
  // Listens on the bound socket and starts the thread.
  bool Listen(std::function<void(int connection)> serve);
  void Serve();

  std::function<void(int connection)> m_serve;
  std::string m_path;
  int m_iSocket = -1;
  int m_iPort = 0;
  int m_stopPipe[2] = {-1, -1};
  std::thread m_thread;
};

} // namespace hc::test
