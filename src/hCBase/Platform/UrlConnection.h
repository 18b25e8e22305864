#pragma once

#include "Platform/RequestReach.h"
#include "Platform/TransferBounds.h"
#include "Platform/UrlFailure.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Platform {

// One HTTP request as the platform sends it.
struct UrlRequest
{
  static constexpr long kMinProgressBytes = TransferBounds::kMinProgressBytes;

  std::string m_url;
  std::string m_method = "GET"; // "GET" or "POST"
  std::vector<std::pair<std::string, std::string>> m_headers;
  std::vector<unsigned char> m_body;
  // The idle time-out: the request fails when the name lookup and connecting take longer, or when less
  // than kMinProgressBytes move within any stretch of it.
  int m_iTimeoutSeconds = 60;
  // No exchange lasts longer than this, redirects included, however steadily it moves.
  int m_iTimeLimitSeconds = 300;
  // The answer's body is kept up to this many bytes; past them the transfer ends, and what was kept is
  // the answer.
  size_t m_uMaxAnswerBytes = 64 * 1024;
  // The heads of all the answers to the request, interim ones ("100 Continue", "103") included.
  size_t m_uMaxHeadBytes = 64 * 1024;
};

// Receives the events of a UrlConnection, on the thread that runs the main loop. Exactly one of
// OnFinished and OnFailed ends every started transfer.
class UrlConnectionDelegate
{
public:
  virtual ~UrlConnectionDelegate() = default;
  // The final HTTP status (after redirects), once: as soon as the answer's head ended, before its body, and
  // at the latest before OnFinished or OnFailed with UrlFailure::AnswerBrokenOff. byProxy: the answer is
  // the proxy's, which answers an http request for the server (with a status of its own, or the server's
  // passed on: the two cannot be told apart). afterRequest: false when the request, its body included, was
  // shown short as the head ended (not handed whole to the connection, or the other end's system had not
  // acknowledged its last byte): such an answer does not answer the whole request. True without a body, and
  // where the connection's count could not be read (one that is no TCP socket): nothing shows it short.
  virtual void OnResponse(int status, bool byProxy, bool afterRequest) = 0;
  virtual void OnData(const unsigned char* bytes, size_t count) = 0;
  // The whole reply has arrived (whatever its status), or as much of it as is kept. Of a reply whose head
  // came before the request, its body included, had arrived whole (afterRequest false), only the head: the
  // exchange ends with it, its connection reset with whatever it had not sent.
  virtual void OnFinished() = 0;
  // Right before OnFinished or OnFailed, however the exchange ended: its last word (LastWord): how far the
  // request, its body included, got toward the server whose answer, or failure, ended the exchange (Refused
  // when that server's TLS refused it, however far it had gone out), and whether any of its answer had come.
  virtual void OnRequestEnded(const LastWord& word) { (void)word; }
  // A redirect was taken: the address it names is the one the exchange's words are of from now on, whether
  // or not a request reaches it (MayFollowRedirect may hold its round; a stop or a failure may come first). The
  // server the request went to before answered with the redirect, so it did not take the request.
  virtual void OnRedirectTaken() {}
  // Right before the request goes out again to the address a redirect named, once that round has what it
  // needs (the trusted certificates, which may take seconds to read). False keeps it from going out: the
  // exchange then fails (UrlFailure::RedirectHeld), and nothing went to that address.
  virtual bool MayFollowRedirect() { return true; }
  // The transfer failed: why, and the library's own words (for people who look deeper).
  virtual void OnFailed(UrlFailure failure, const std::string& message) = 0;
};

// An asynchronous HTTP transfer on the calling thread's GLib main loop, bounded as CurlTransfer
// bounds every transfer. Redirects are followed as RedirectRule allows, with the same method and body.
// Nothing here waits: a name lookup under way when the transfer ends is left behind. The delegate may destroy the connection from
// OnFinished or OnFailed; destroying it at any other time cancels the transfer, and no event follows.
class UrlConnection
{
public:
  UrlConnection(UrlRequest request, UrlConnectionDelegate* delegate);
  ~UrlConnection();
  UrlConnection(const UrlConnection&) = delete;
  UrlConnection& operator=(const UrlConnection&) = delete;

  // Starts the transfer; false when it could not be set up (then no event comes). Everything
  // that goes wrong later, a malformed address or unreadable trusted certificates included, ends in
  // OnFailed, from the main loop.
  bool Start();
  // On the loop's thread, as the owner gives up on the transfer: ends it at once, its connection reset
  // with whatever it had not sent yet, and no event follows. Answers the exchange's last word (the one told
  // already, when it ended before). Of its request: Short when it cannot reach the server whole (never
  // handed whole to the connection, or the connection ended for good with bytes of it unsent); Unsent when
  // the connection's last look, as it was closed just before the reset, found bytes unsent, which may still
  // have left in that moment; Refused when the server's TLS refused it (an exchange that ended that way);
  // otherwise a request whose last byte had been sent, which may arrive however late. A test program that
  // defines extern "C" void HcUrlConnectionStopDecided() has it called as the stop begins, before the reset.
  LastWord Stop();

private:
  class Impl;
  std::unique_ptr<Impl> m_pImpl;
};

} // namespace Platform
