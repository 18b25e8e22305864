#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Platform {

// One HTTP request as the platform sends it.
struct UrlRequest
{
  std::string m_url;
  std::string m_method = "GET"; // "GET" or "POST"
  std::vector<std::pair<std::string, std::string>> m_headers;
  std::vector<unsigned char> m_body;
  // An idle time-out, not a limit on the whole transfer: the request fails when connecting takes
  // longer, or when nothing at all moves in either direction for that long.
  int m_iTimeoutSeconds = 60;
};

// Receives the events of a UrlConnection, on the thread that runs the main loop. Exactly one of
// OnFinished and OnFailed ends every started transfer.
class UrlConnectionDelegate
{
public:
  virtual ~UrlConnectionDelegate() = default;
  // The final HTTP status (after redirects), once, before the first body bytes.
  virtual void OnResponse(int status) = 0;
  virtual void OnData(const unsigned char* bytes, size_t count) = 0;
  // The whole reply has arrived (whatever its status).
  virtual void OnFinished() = 0;
  // The transfer failed; message says why, for people.
  virtual void OnFailed(const std::string& message) = 0;
};

// An asynchronous HTTP transfer on the calling thread's GLib main loop. The delegate may destroy
// the connection from OnFinished or OnFailed; destroying it at any other time cancels the
// transfer, and no event follows.
class UrlConnection
{
public:
  UrlConnection(const UrlRequest& request, UrlConnectionDelegate* delegate);
  ~UrlConnection();
  UrlConnection(const UrlConnection&) = delete;
  UrlConnection& operator=(const UrlConnection&) = delete;

  // Starts the transfer; false when it could not be set up (then no event comes). Everything
  // that goes wrong later, a malformed address included, ends in OnFailed.
  bool Start();

private:
  class Impl;
  std::unique_ptr<Impl> m_pImpl;
};

} // namespace Platform
