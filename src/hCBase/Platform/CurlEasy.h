#pragma once

#include <curl/curl.h>

#include <string>

namespace Platform {

// One libcurl transfer handle, set up the way every transfer of this program must be:
// - only http and https, also for the targets of redirects;
// - redirects followed, at most kMaxRedirects of them;
// - TLS peer and host name verification on (libcurl's defaults, set again so no one loses them);
// - no signals from libcurl (transfers run on worker threads too).
// Only the platform layer sees libcurl; the rest of the program uses UrlConnection and HttpReadStream.
class CurlEasy
{
public:
  static constexpr long kMaxRedirects = 5;

  CurlEasy();
  ~CurlEasy();
  CurlEasy(const CurlEasy&) = delete;
  CurlEasy& operator=(const CurlEasy&) = delete;

  // False when libcurl could not make a handle.
  bool IsValid() const { return m_pHandle != nullptr; }
  CURL* GetHandle() const { return m_pHandle; }

  // The final HTTP status of the transfer; 0 before a status line arrived.
  long GetResponseCode() const;

  // What went wrong, for people: libcurl's detailed message, or its text for the code.
  std::string DescribeError(CURLcode code) const;

private:
  CURL* m_pHandle = nullptr;
  char m_errorBuffer[CURL_ERROR_SIZE] = {};
};

} // namespace Platform
