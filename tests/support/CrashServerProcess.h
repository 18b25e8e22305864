#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace hc::test {

struct CrashServerOptions
{
  std::string m_mode = "normal"; // normal, stall, reset, 500, redirect, trickle
  std::string m_versionsFile;    // served as "/products/versions/"
  std::string m_redirectTo;      // Location of every redirect (default: the same path under "/redirected")
  int m_iRedirectStatus = 0;     // 0: the server's default (307)
  bool m_bTls = false;           // HTTPS with a fresh self-signed certificate
  std::string m_certificateOut;  // with m_bTls: where the server writes its certificate (PEM)
  std::string m_tlsCiphers;      // with m_bTls: TLS 1.2 at most with only these cipher suites
  std::string m_tlsGroups;       // with m_bTls: only these key-exchange groups
  int m_iTrickleDelayMs = -1;    // -1: the server's default
  int m_iTrickleBytes = -1;
};

// One upload as the server stored it.
struct StoredUpload
{
  struct File
  {
    std::string m_bytes;
    std::string m_filename;
    std::string m_contentType;
  };
  std::string m_id;
  std::map<std::string, std::string> m_fields;
  std::map<std::string, File> m_files;
};

// The loopback crash and update server (tools/crash-server) as a child process of the test, on
// 127.0.0.1 with a port of its own choosing. It keeps its uploads and the raw bytes of every
// connection in sub-folders of the test's temporary folder. The constructor returns once the
// server accepts connections (or fails the test); the destructor stops it.
class CrashServerProcess
{
public:
  explicit CrashServerProcess(const CrashServerOptions& options = CrashServerOptions());
  ~CrashServerProcess();
  CrashServerProcess(const CrashServerProcess&) = delete;
  CrashServerProcess& operator=(const CrashServerProcess&) = delete;

  bool IsRunning() const { return m_pid > 0 && m_iPort > 0; }
  int GetPort() const { return m_iPort; }
  // "http://127.0.0.1:PORT" (https in TLS mode), without a trailing slash.
  std::string GetBaseURL() const;

  // The uploads stored so far, in no particular order.
  std::vector<StoredUpload> GetUploads() const;
  // The bytes received on each connection so far, in the order the connections were accepted.
  std::vector<std::string> GetRawConnections() const;

  void Stop();

private:
  void Start(const CrashServerOptions& options);

  pid_t m_pid = -1;
  int m_iPort = 0;
  bool m_bTls = false;
  std::string m_storeDir;
  std::string m_rawLogDir;
};

// A loopback port that refuses connections for as long as the object lives: a socket is bound to it
// but never listens, so no other process can take it meanwhile.
class RefusingPort
{
public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  int GetPort() const { return m_iPort; }

private:
  int m_fd = -1;
  int m_iPort = 0;
};

} // namespace hc::test
