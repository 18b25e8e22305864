#pragma once

#include "Platform/RedirectRule.h"
#include "Platform/UrlFailure.h"

#include <curl/curl.h>

#include <string>

namespace Platform {

// One libcurl transfer handle, set up the way every transfer of this program must be:
// - only http and https;
// - redirects not followed by libcurl: the owner follows them by RedirectRule (JudgeRedirect,
//   FollowRedirect);
// - TLS peer and host name verification on (libcurl's defaults, set again so no one loses them); the
//   trusted certificates are the system's, or those of the file SSL_CERT_FILE names, as for other
//   programs that use OpenSSL;
// - no signals from libcurl (transfers run on worker threads too).
// Only the platform layer sees libcurl; the rest of the program uses UrlConnection and HttpReadStream.
class CurlEasy
{
public:
  CurlEasy();
  ~CurlEasy();
  CurlEasy(const CurlEasy&) = delete;
  CurlEasy& operator=(const CurlEasy&) = delete;

  // False when libcurl could not make a handle.
  bool IsValid() const { return m_pHandle != nullptr; }
  CURL* GetHandle() const { return m_pHandle; }

  // The HTTP status of the latest answer; 0 before a status line arrived.
  long GetResponseCode() const;

  // True once the latest answer's head says it sends the request elsewhere (its body is not wanted).
  bool IsRedirectAnswer() const;
  // Whether the latest answer sends the request elsewhere, and whether it may go there; target is the
  // absolute address it names.
  RedirectRule::Verdict JudgeRedirect(bool posting, std::string& target) const;
  // Points the handle at the target of a redirect; the owner then runs the transfer again.
  void FollowRedirect(const std::string& target);

  // What a failed transfer's result code means for people (a time-out is the owner's to tell apart).
  static UrlFailure Classify(CURLcode code);
  // True when the transfer's connection had been made (so a time-out came later).
  bool HasConnected() const;

  // What went wrong, for people: libcurl's detailed message, or its text for the code.
  std::string DescribeError(CURLcode code) const;

private:
  std::string GetInfoText(CURLINFO info) const;

  CURL* m_pHandle = nullptr;
  int m_iRedirects = 0;
  char m_errorBuffer[CURL_ERROR_SIZE] = {};
};

} // namespace Platform
