#include "RecordingServer.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace CrashServer {
namespace {

const int kIoTimeoutMs = 10000;
// Requests are read in pieces of this size per trickle period. The library's multipart parser
// cannot take much smaller pieces, so only replies use the configurable piece size.
const size_t kTrickleReadBytes = 4096;

bool WaitFor(int fd, short events, int timeoutMs)
{
  pollfd entry{fd, events, 0};
  int result;
  do
    result = ::poll(&entry, 1, timeoutMs);
  while (result < 0 && errno == EINTR);
  return result > 0;
}

void AddressOf(int fd, bool peer, std::string& ip, int& port)
{
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  const int result = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                          : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  if (result != 0 || address.ss_family != AF_INET)
    return;
  const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof(text));
  ip = text;
  port = ntohs(v4->sin_port);
}

// A socket stream that appends every byte it receives to a log and, in trickle mode, lets only a
// few kilobytes through per period.
class RecordingStream : public httplib::Stream
{
public:
  RecordingStream(int fd, const ServerConfig& config, std::string& raw)
    : m_fd(fd), m_config(config), m_raw(raw)
  {
  }

  bool is_readable() const override { return WaitFor(m_fd, POLLIN, kIoTimeoutMs); }
  bool is_writable() const override { return WaitFor(m_fd, POLLOUT, kIoTimeoutMs); }

  ssize_t read(char* ptr, size_t size) override
  {
    if (m_config.m_mode == Mode::Trickle)
    {
      if (m_uQuota == 0)
      {
        std::this_thread::sleep_for(std::chrono::milliseconds(m_config.m_iTrickleDelayMs));
        m_uQuota = kTrickleReadBytes;
      }
      size = std::min(size, m_uQuota);
    }
    if (!is_readable())
      return -1;
    const ssize_t count = ::recv(m_fd, ptr, size, 0);
    if (count > 0)
    {
      m_raw.append(ptr, size_t(count));
      if (m_config.m_mode == Mode::Trickle)
        m_uQuota -= size_t(count);
    }
    return count;
  }

  ssize_t write(const char* ptr, size_t size) override
  {
    if (!is_writable())
      return -1;
    return ::send(m_fd, ptr, size, MSG_NOSIGNAL);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { AddressOf(m_fd, true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { AddressOf(m_fd, false, ip, port); }
  socket_t socket() const override { return m_fd; }

private:
  int m_fd;
  const ServerConfig& m_config;
  std::string& m_raw;
  size_t m_uQuota = 0;
};

// Writes the bytes received so far to the connection's log file. Called before every reply, so a
// client that has its answer also finds its complete request in the log.
class RawLog
{
public:
  explicit RawLog(std::string path) : m_path(std::move(path)) {}
  ~RawLog() { Flush(); }

  std::string& Bytes() { return m_bytes; }

  void Flush()
  {
    if (m_path.empty() || m_bytes.size() == m_uWritten)
      return;
    std::ofstream out(m_path, std::ios::binary | std::ios::app);
    out.write(m_bytes.data() + m_uWritten, std::streamsize(m_bytes.size() - m_uWritten));
    m_uWritten = m_bytes.size();
  }

private:
  std::string m_path;
  std::string m_bytes;
  size_t m_uWritten = 0;
};

// Flushes the log each time the server starts answering.
class FlushingStream : public RecordingStream
{
public:
  FlushingStream(int fd, const ServerConfig& config, RawLog& log)
    : RecordingStream(fd, config, log.Bytes()), m_log(log)
  {
  }

  ssize_t write(const char* ptr, size_t size) override
  {
    m_log.Flush();
    return RecordingStream::write(ptr, size);
  }

private:
  RawLog& m_log;
};

} // namespace

RecordingServer::RecordingServer(const ServerConfig& config)
  : m_config(config)
{
  if (config.m_mode == Mode::Trickle)
  {
    // A small receive buffer keeps a slow reader slow: the client cannot park the whole request
    // in the kernel and then wait for the reply without any progress.
    set_socket_options([](socket_t sock) {
      int yes = 1;
      int bufferSize = 16 * 1024;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
      ::setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof(bufferSize));
    });
  }
}

std::string RecordingServer::NextRawLogPath()
{
  if (m_config.m_rawLogDir.empty())
    return std::string();
  char name[64];
  std::snprintf(name, sizeof(name), "/connection-%06d.raw", ++m_connectionCount);
  return m_config.m_rawLogDir + name;
}

void RecordingServer::ResetAfterRequestHead(socket_t sock, std::string& raw)
{
  char buffer[4096];
  while (raw.find("\r\n\r\n") == std::string::npos && raw.size() < 65536 &&
         WaitFor(sock, POLLIN, kIoTimeoutMs))
  {
    const ssize_t count = ::recv(sock, buffer, sizeof(buffer), 0);
    if (count <= 0)
      break;
    raw.append(buffer, size_t(count));
  }
  // Closing with a zero linger time sends a reset instead of an orderly end.
  linger hard{1, 0};
  ::setsockopt(sock, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
}

bool RecordingServer::WaitForNextRequest(socket_t sock) const
{
  // Short slices, so that an idle kept-alive connection does not hold up a shutdown.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
  while (is_running() && std::chrono::steady_clock::now() < deadline)
  {
    if (WaitFor(sock, POLLIN, 100))
      return true;
  }
  return false;
}

bool RecordingServer::process_and_close_socket(socket_t sock)
{
  RawLog log(NextRawLogPath());
  if (m_config.m_mode == Mode::Reset)
  {
    ResetAfterRequestHead(sock, log.Bytes());
    log.Flush();
    ::close(sock);
    return true;
  }

  FlushingStream stream(sock, m_config, log);
  bool connectionClosed = false;
  size_t remaining = keep_alive_max_count_;
  bool ok = true;
  while (ok && !connectionClosed && remaining > 0 && is_running())
  {
    if (!WaitForNextRequest(sock))
      break;
    --remaining;
    ok = process_request(stream, remaining == 0, connectionClosed, [](httplib::Request&) {});
  }
  log.Flush();
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

} // namespace CrashServer
