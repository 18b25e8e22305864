#pragma once

#include "Platform/AnswerHead.h"
#include "Platform/IdleRule.h"
#include "Platform/ProxyRule.h"
#include "Platform/RequestCount.h"
#include "Platform/TransferBounds.h"
#include "Platform/TransferTls.h"
#include "Platform/UrlFailure.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Platform {

class TrustedCertificates;

// One exchange with a server over a libcurl handle, the same for every transfer of this program:
// - only http and https, in HTTP/1.1; its TLS as TransferTls sets it up, with the certificates SSL_CERT_FILE
//   and SSL_CERT_DIR name, when they name any, read by the owner once an https address or an https proxy is
//   to be reached (NeedsCertificates), within the time connecting may take;
// - the proxy each round goes through chosen by ProxyRule and handed to libcurl, so that a failure
//   tells the proxy's from the server's;
// - every bound of TransferBounds enforced in the callbacks while the bytes arrive: lookup and
//   connection, the idle rule (IdleRule), the time limit (on this exchange's own clock), the head's and
//   the body's sizes;
// - no decoding of any coding: the final answer's head is judged as it arrives (AnswerHead), content
//   codings are passed through as they are;
// - redirects judged once, by RedirectRule, as soon as an answer's head is whole; libcurl's own
//   following stays off;
// - a transfer cancelled during its name lookup is not waited for (where libcurl can leave its lookup
//   behind), and no signals;
// - a request with a body goes out on sockets set, as they are made, to be reset when they close before
//   the answer came whole, whoever closes them and when: what they had not sent then never leaves. Only
//   the transfer's own thread looks at its sockets.
// The owner runs the handle (in a multi handle of its own), takes the body as it comes, and after each
// round asks Finish what its end means, once it closed the round's connection when the round failed or its
// answer came before the request had arrived whole (IsAnsweredAfterRequest). How far the request got is
// the round's count (RequestCount) while the round runs, and its final reach once it ended: with what the
// server's TLS said, written once (GetRequestReach). Only the platform layer sees libcurl.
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

  // True when the round about to run is the exchange's first to an https address or through an https
  // proxy, and SSL_CERT_FILE or SSL_CERT_DIR names certificates: the owner hands them over (TakeCertificates, after
  // TrustedCertificates::Load on a thread of its choice) before it runs the handle. A round run without
  // them trusts no server.
  bool NeedsCertificates() const;
  // The certificates of the exchange, or null and why: then the exchange is refused as insecure.
  void TakeCertificates(std::shared_ptr<const TrustedCertificates> certificates, const std::string& problem);
  // How long the owner waits for the certificates: the time connecting may take, from the round's start,
  // as they are read instead of a connection's being made (and never past the time limit).
  Clock::duration GetLoadTimeLeft() const;
  // Ends the exchange when the certificates did not come within GetLoadTimeLeft: at its time limit, or
  // as certificates that could not be read within the connect time (a file system that stopped answering).
  void RefuseUnfinishedLoad();

  // Moves the body bytes kept since the last call to the end of bytes.
  void TakeBody(std::vector<unsigned char>& bytes);
  bool HasBody() const { return !m_pending.empty(); }

  enum class Step
  {
    Answered, // the answer is there: its status and its body (as much as is kept; none of an answer given
              // before the request had arrived whole, which ends the round with its head)
    Follow,   // a redirect to follow: the owner follows it (FollowRedirect) and runs the handle again
    Failed    // GetFailure and GetMessage say why
  };
  // What the end of a round means, given libcurl's result for it.
  Step Finish(CURLcode result);
  // After Step::Follow: starts the round at the redirect's target, which the handle then names; false, and
  // the exchange refused, at the time limit (the round that answered with the redirect stays the latest).
  bool FollowRedirect();
  // True when the latest round goes to an address a redirect named.
  bool IsRedirected() const { return m_iRedirects > 0; }
  // Instead of running a redirect's round, which libcurl has not begun: the owner lets no request go out
  // again. The exchange fails (UrlFailure::RedirectHeld); nothing went to the address the redirect named.
  void HoldRedirect();
  // The owner cannot go on with the exchange (no thread for the certificates, a handle its multi handle
  // would not take): it fails with the owner's words.
  void GiveUp(const std::string& message);

  long GetResponseCode() const;
  UrlFailure GetFailure() const { return m_failure; }
  // What went wrong in the words of the library or of the bound that ended it.
  const std::string& GetMessage() const { return m_message; }
  // True once the exchange is refused: it ends whatever libcurl makes of the round.
  bool IsRefused() const { return m_bRefused; }
  // How far the request, its body included, got. While a round runs: as the latest look found it (Short
  // until its connection stands, and until libcurl began the round; without a body, Sent from then on).
  // Once the round ended (Finish, CloseRound): its final reach (FinalReachOf the count and GetServerAlert),
  // written once.
  RequestReach GetRequestReach() const;
  // The latest round's last word as its owner hears it: the request's reach, whether the answer had begun,
  // whether the request went to a proxy that answers for the server, and whether that proxy kept it (its own
  // 407).
  LastWord GetLastWord() const;
  // True when the latest round's answer is its proxy's (see ProxyAnswersTheRequest).
  bool IsAnsweredByProxy() const { return ProxyAnswersTheRequest(); }
  // On the transfer's own thread, once libcurl no longer runs the round: its owner gave up on it and closed
  // its connection (libcurl then writes nothing more, and the reset drops what the socket held), or never
  // ran it. Ends the round, unless it ended already, and answers its last word (GetLastWord). Bytes unsent
  // at the last look, as the socket was closed, may have left before this end's reset: that is Unsent, not
  // Short.
  LastWord CloseRound();
  // True when the answer's body went past its bound and the rest was left unread.
  bool IsCut() const { return m_bCut; }
  // True once the head of the exchange's answer ended and was taken as its answer (no redirect, no refusal).
  bool HasAnswerHead() const { return m_bAnswerHead; }
  // Decided as that head ended: whether the request, its body included, had arrived whole then (IsAnswerable:
  // the other end's system had acknowledged its last byte, or no count could be read and libcurl had
  // handed it whole to the connection). An answer given before is none to the whole request, whatever it
  // says; its round ends with its head, and its owner closes, so resets, the connection before Finish.
  // Always true without a body.
  bool IsAnsweredAfterRequest() const { return m_bAnsweredAfterRequest; }

  // Whether the text can be used as an address at all.
  static bool IsWellFormedURL(const std::string& url);

private:
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static size_t OnWrite(char* data, size_t size, size_t count, void* self);
  static int OnSocketMade(void* self, curl_socket_t socket, curlsocktype purpose);
  static int OnSocketClosing(void* self, curl_socket_t socket);
  static int OnProgress(void* self, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal, curl_off_t upNow);

  // Starts a round at the address: its proxy, per-round state, and the time the exchange has left.
  bool StartRound(const std::string& url);
  size_t KeepHeader(const char* data, size_t size);
  // Whether the round reaches its https address through a tunnel the proxy makes (CONNECT).
  bool RoundTunnels() const;
  // Whether the round's request goes to its proxy as the proxy's own (an http address through an http
  // or https proxy), which the proxy answers for the server.
  bool ProxyAnswersTheRequest() const;
  // Whether a head line now arriving belongs to the proxy's answer to the round's request for a tunnel.
  bool IsTunnelHead() const;
  void NoteTunnelHead(const char* data, size_t size);
  size_t KeepBody(const char* data, size_t size);
  // Notes what moved, and refuses the transfer once it passed its time limit or the idle rule; false once
  // the transfer is refused.
  bool NoteProgressOrRefuse();
  // Looks at what the round's connection has sent of the request, given what libcurl has written.
  void LookAtRequest(curl_off_t written);
  // The same, with what libcurl has written by now; answers what the count shows.
  RequestReach LookNow();
  // Ends the round, once: writes its request's final reach, from the count as it stands and what the
  // server's TLS said.
  void EndRound();
  // How far the round's request got as its count shows it, before what the server's TLS said.
  RequestReach GetCountedReach() const;
  // What the server's alert, if one ended a connection of the round, shows (TransferTls::JudgeAlert); an https
  // proxy's shows nothing of the server.
  ServerAlert GetServerAlert() const;
  // Whether the TLS that failed a round would be the https proxy's.
  bool IsProxysTls() const;
  // Judges the head that has just ended; false when the transfer ends here (a redirect, a refusal, or an
  // answer given before the request had arrived whole).
  bool JudgeAnswer();
  void Refuse(UrlFailure failure, const std::string& message);
  void RefuseAtTimeLimit();
  // A round that ended in its TLS: the proxy's, or what the TLS library says of the server's; false when
  // the round's end was no TLS failure.
  bool ClassifyTls(CURLcode result, const std::string& message);
  // A round that ran out of time before its connection was ready: who was reached and who was not.
  void RefuseUnconnected(const std::string& message);
  void RefuseByProxy(UrlFailure failure, const std::string& message);
  void Classify(CURLcode result);
  // Notes whether the round's connection has been taken by the other end (server or proxy).
  void NoteReached();
  // The proxy's answer to the request for a tunnel; 0 without one.
  long GetTunnelCode() const;
  // Counts the bytes moved so far; notes the time the connection was seen to stand.
  void NoteProgress(Clock::time_point now);
  bool HasConnected() const;
  std::string GetInfoText(CURLINFO info) const;
  // The socket of the round's connection, once it is made and while it is libcurl's.
  curl_socket_t GetSocket() const;

  std::string m_url;
  TransferBounds m_bounds;
  const std::vector<unsigned char>* m_pBody;
  Headers m_headers;
  CURL* m_pHandle = nullptr;
  curl_slist* m_pHeaderList = nullptr;
  TransferTls m_tls;
  char m_errorBuffer[CURL_ERROR_SIZE] = {};
  // The sockets libcurl made for the transfer, and what the round's connection sent of the request.
  RequestCount m_count;

  Clock::time_point m_deadline;
  // When the certificates the round needs are given up on.
  Clock::time_point m_loadDeadline;
  int m_iRedirects = 0;
  std::string m_redirectTarget;
  UrlFailure m_failure = UrlFailure::Other;
  std::string m_message;
  bool m_bRefused = false;
  bool m_bFollow = false;

  // The current round.
  std::string m_roundUrl;
  ProxyChoice m_proxy;
  bool m_bReached = false; // its socket was taken by the other end
  // Its tunnel through the proxy stands: the proxy's answer to CONNECT ended with success, or the server
  // answers through it.
  bool m_bTunnelMade = false;
  bool m_bConnected = false;
  bool m_bHeadJudged = false;
  bool m_bAnswerHead = false;
  bool m_bAnsweredAfterRequest = false;
  // The answer's head came before the request had arrived whole: the round ended with it.
  bool m_bAnsweredEarly = false;
  // The proxy that answers the request for the server answered it with its own 407, passing nothing on.
  bool m_bKeptByProxy = false;
  // Whether the latest head line of the round's answer (interim or final) left its head unended.
  bool m_bHeadOpen = false;
  AnswerHead m_head;
  // libcurl has begun the round: its count of what was written is this round's from then on.
  bool m_bRoundBegun = false;
  // The round ended (Finish, CloseRound), and its request's final reach.
  bool m_bRoundEnded = false;
  RequestReach m_endReach = RequestReach::Short;
  // Bytes of the request's body that have left the socket in the current round.
  curl_off_t m_uploadedNow = 0;
  // All rounds: bytes sent in earlier rounds, bytes received (heads and bodies).
  unsigned long long m_uSentBefore = 0;
  unsigned long long m_uReceived = 0;
  size_t m_uHeadBytes = 0;
  size_t m_uKept = 0;
  bool m_bCut = false;
  std::vector<unsigned char> m_pending;
  IdleRule m_idle;
};

} // namespace Platform
