#pragma once

#include "ServerConfig.h"

#include <httplib.h>

#include <atomic>
#include <string>

namespace CrashServer {

// The plain-HTTP server. It reads every connection itself, so that it can keep the exact bytes a
// client sent (one file per connection in the raw-log folder), read slowly in trickle mode, and
// reset connections in reset mode; parsing and routing stay the library's.
class RecordingServer : public httplib::Server
{
public:
  explicit RecordingServer(const ServerConfig& config);

private:
  bool process_and_close_socket(socket_t sock) override;

  bool WaitForNextRequest(socket_t sock) const;
  void ResetAfterRequestHead(socket_t sock, std::string& raw);
  std::string NextRawLogPath();

  const ServerConfig& m_config;
  std::atomic<int> m_connectionCount{0};
};

} // namespace CrashServer
