#pragma once

#include "Platform/TransferBounds.h"
#include "Platform/UrlFailure.h"

#include <curl/curl.h>

#include <chrono>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace Platform {

// One exchange with a server over a libcurl handle, the same for every transfer of this program:
// - only http and https; TLS peer and host name verification on; the trusted certificates are the
//   system's, or those of the file SSL_CERT_FILE names, which is read here (as a regular file only,
//   and only once an https address is to be reached) and handed over as bytes, so libcurl never opens
//   a name that could block it; key exchange on elliptic curves only, whose cost the server cannot
//   raise;
// - every bound of TransferBounds enforced in the callbacks while the bytes arrive: lookup and
//   connection, the idle rule (counted here, for any pattern of bursts), the time limit (on this
//   exchange's own clock), the head's and the body's sizes;
// - no decoding of any coding: a transfer coding other than chunked is refused, content codings are
//   passed through as they are;
// - redirects judged once, by RedirectRule, as soon as an answer's head is whole; libcurl's own
//   following stays off;
// - a transfer cancelled during its name lookup is not waited for (where libcurl can leave its lookup
//   behind), and no signals.
// The owner runs the handle (in a multi handle of its own), takes the body as it comes, and after each
// round asks Finish what its end means. Only the platform layer sees libcurl.
class CurlTransfer
{
public:
  using Headers = std::vector<std::pair<std::string, std::string>>;
  using Clock = std::chrono::steady_clock;

  // body: null for a GET; otherwise the POST's body, which must outlive the transfer.
  CurlTransfer(std::string url, const TransferBounds& bounds, const std::vector<unsigned char>* body = nullptr,
               const Headers& headers = Headers());
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // Sets the handle up for its first round and starts the exchange's clock. False when there is no
  // handle, or when the transfer is refused before it starts (GetFailure says why).
  bool Prepare();
  CURL* GetHandle() const { return m_pHandle; }

  // Moves the body bytes kept since the last call to the end of bytes.
  void TakeBody(std::vector<unsigned char>& bytes);
  bool HasBody() const { return !m_pending.empty(); }

  enum class Step
  {
    Answered, // the answer is there: its status and its body (as much as is kept)
    Follow,   // a redirect to follow: the handle now names its target; run it again
    Failed    // GetFailure and GetMessage say why
  };
  // What the end of a round means, given libcurl's result for it.
  Step Finish(CURLcode result);

  long GetResponseCode() const;
  UrlFailure GetFailure() const { return m_failure; }
  // What went wrong in the words of the library or of the bound that ended it.
  const std::string& GetMessage() const { return m_message; }
  // True when the request, its body included, had gone out whole before the latest round ended.
  bool IsRequestSent() const { return m_bRequestSent; }
  // True when the answer's body went past its bound and the rest was left unread.
  bool IsCut() const { return m_bCut; }

  // Whether the text can be used as an address at all.
  static bool IsWellFormedURL(const std::string& url);

private:
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static size_t OnWrite(char* data, size_t size, size_t count, void* self);
  static int OnSocketMade(void* self, curl_socket_t socket, curlsocktype purpose);
  static int OnSocketClosing(void* self, curl_socket_t socket);
  static int OnProgress(void* self, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal, curl_off_t upNow);

  // Hands libcurl the certificates SSL_CERT_FILE names, once; false when they cannot be read.
  bool SetCertificates();
  // Starts a round at the address: its certificates when it is https, per-round state, and the time
  // the exchange has left.
  bool StartRound(const std::string& url);
  size_t KeepHeader(const char* data, size_t size);
  size_t KeepBody(const char* data, size_t size);
  bool CheckProgress();
  // Notes how much of the request has left this machine, given what libcurl has written.
  void NoteSent(curl_off_t written);
  // Judges the head that has just ended; false when the transfer ends here (a redirect, or a refusal).
  bool JudgeAnswer();
  void Refuse(UrlFailure failure, const std::string& message);
  void Classify(CURLcode result);
  // Counts the bytes moved so far; notes the time the connection was seen to stand.
  void NoteProgress(Clock::time_point now);
  bool HasConnected() const;
  std::string GetInfoText(CURLINFO info) const;

  std::string m_url;
  TransferBounds m_bounds;
  const std::vector<unsigned char>* m_pBody;
  Headers m_headers;
  CURL* m_pHandle = nullptr;
  curl_slist* m_pHeaderList = nullptr;
  std::string m_certificates;
  bool m_bCertificatesSet = false;
  char m_errorBuffer[CURL_ERROR_SIZE] = {};
  // The connection's socket, whose unsent bytes do not count as moved.
  curl_socket_t m_socket = CURL_SOCKET_BAD;

  Clock::time_point m_deadline;
  int m_iRedirects = 0;
  std::string m_redirectTarget;
  UrlFailure m_failure = UrlFailure::Other;
  std::string m_message;
  bool m_bRefused = false;
  bool m_bFollow = false;

  // The current round.
  bool m_bConnected = false;
  bool m_bHeadJudged = false;
  std::string m_location;
  std::string m_contentLength;
  bool m_bRequestSent = false;
  // Bytes of the request's body that have left the socket in the current round.
  curl_off_t m_uploadedNow = 0;
  // All rounds: bytes sent in earlier rounds, bytes received (heads and bodies).
  unsigned long long m_uSentBefore = 0;
  unsigned long long m_uReceived = 0;
  size_t m_uHeadBytes = 0;
  size_t m_uKept = 0;
  bool m_bCut = false;
  std::vector<unsigned char> m_pending;
  // (time, bytes moved by then), at least about 100 ms apart, from the connection on: the idle rule
  // looks up how much had moved one idle window ago.
  std::deque<std::pair<Clock::time_point, unsigned long long>> m_progress;
};

} // namespace Platform
