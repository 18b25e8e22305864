#pragma once

#include "ServerConfig.h"
#include "UploadStore.h"

#include <httplib.h>

#include <condition_variable>
#include <mutex>

namespace CrashServer {

// Lets stalled handlers end when the server shuts down.
class StopFlag
{
public:
  void Set();
  // Waits until the flag is set.
  void Wait();

private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_bSet = false;
};

// Routes of the crash and update server:
//   POST any path                    the multipart crash upload; answers "CrashID=<id>" and a line feed
//   GET  /products/versions/         the version list from the versions file
// In redirect mode both are also reachable under "/redirected", and everything else redirects.
void InstallHandlers(httplib::Server& server, const ServerConfig& config, UploadStore& store,
                     StopFlag& stop);

} // namespace CrashServer
