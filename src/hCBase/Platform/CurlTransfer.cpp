#include "Platform/CurlTransfer.h"

#include "Platform/CurlAddress.h"
#include "Platform/CurlLibrary.h"
#include "Platform/RedirectRule.h"
#include "Platform/RoundFailureRules.h"
#include "Platform/TlsRule.h"
#include "Platform/TrustedCertificates.h"

#include <glib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Platform {
namespace {

// libcurl leaves a name lookup behind without waiting for it from this version on.
const unsigned int kQuickExitVersion = 0x075700;

bool IsHttps(const std::string& url)
{
  return g_ascii_strncasecmp(url.c_str(), "https:", 6) == 0;
}

bool IsSuccess(long status)
{
  return status >= 200 && status <= 299;
}

// Whether a proxy makes an https round's way with an HTTP CONNECT request, whose answer tells when the
// way is made: an http or https proxy (libcurl's kind for a proxy without a scheme is http), not SOCKS.
bool TunnelsByConnect(const std::string& proxy)
{
  const size_t scheme = proxy.find("://");
  return scheme == std::string::npos ||
         ((scheme == 4 || scheme == 5) && g_ascii_strncasecmp(proxy.c_str(), "https", scheme) == 0);
}

// Whether the round reaches its proxy over TLS.
bool IsHttpsProxy(const ProxyChoice& proxy)
{
  return proxy.IsUsed() && IsHttps(proxy.m_proxy);
}

// on: the socket's close resets its connection and drops what it still holds; off: the system's own close.
void SetLinger(curl_socket_t socket, bool on)
{
  if (socket == CURL_SOCKET_BAD)
    return;
  const linger choice = {on ? 1 : 0, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &choice, sizeof(choice));
}

long Milliseconds(CurlTransfer::Clock::duration duration)
{
  return long(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

} // namespace

CurlTransfer::CurlTransfer(std::string url, const TransferBounds& bounds, const std::vector<unsigned char>* body,
                           const Headers& headers)
  : m_url(std::move(url))
  , m_bounds(bounds)
  , m_pBody(body)
  , m_headers(headers)
  , m_idle(bounds.m_iIdleMs, TransferBounds::kMinProgressBytes)
{
}

CurlTransfer::~CurlTransfer()
{
  if (m_pHandle != nullptr)
    CurlLibrary::Loaded().EasyCleanup(m_pHandle);
  if (m_pHeaderList != nullptr)
    CurlLibrary::Loaded().SlistFreeAll(m_pHeaderList);
}

bool CurlTransfer::Prepare()
{
  const CurlLibrary* curl = CurlLibrary::Get();
  if (curl == nullptr)
  {
    Refuse(UrlFailure::Other, CurlLibrary::GetLoadError());
    return false;
  }
  m_pHandle = curl->EasyInit();
  if (m_pHandle == nullptr)
  {
    Refuse(UrlFailure::Other, "no transfer handle could be made");
    return false;
  }
  CURL* easy = m_pHandle;
  curl->EasySetopt(easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
  curl->EasySetopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl->EasySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl->EasySetopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  m_tls.Configure(easy);
  curl->EasySetopt(easy, CURLOPT_HTTP09_ALLOWED, 0L);
  // HTTP/1.1 only, never offered HTTP/2: every bound and every word of a failure is made for HTTP/1.1
  // heads, and an HTTP/2 layer that gives up on a server (a head past its own bound, an answer in another
  // protocol) leaves only "no answer", which would be told as a connection that broke off.
  curl->EasySetopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
  curl->EasySetopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  if (curl->GetVersion() >= kQuickExitVersion)
    curl->EasySetopt(easy, CURLOPT_QUICK_EXIT, 1L);
  // Which proxy a round goes through is chosen for it (ProxyRule), never by libcurl's own reading of the
  // environment: a failure then says truly whether the proxy failed or the server.
  curl->EasySetopt(easy, CURLOPT_NOPROXY, "");

  if (m_pBody != nullptr)
  {
    // Never a null pointer: libcurl would then read the body from standard input.
    static const char kNoBody[] = "";
    const char* bytes = m_pBody->empty() ? kNoBody : reinterpret_cast<const char*>(m_pBody->data());
    curl->EasySetopt(easy, CURLOPT_POST, 1L);
    curl->EasySetopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_pBody->size()));
    curl->EasySetopt(easy, CURLOPT_POSTFIELDS, bytes);
  }
  else
  {
    curl->EasySetopt(easy, CURLOPT_HTTPGET, 1L);
  }
  for (const auto& header : m_headers)
    m_pHeaderList = curl->SlistAppend(m_pHeaderList, (header.first + ": " + header.second).c_str());
  // The body goes at once; waiting for a "100 Continue" only costs time.
  m_pHeaderList = curl->SlistAppend(m_pHeaderList, "Expect:");
  curl->EasySetopt(easy, CURLOPT_HTTPHEADER, m_pHeaderList);

  curl->EasySetopt(easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
  curl->EasySetopt(easy, CURLOPT_HEADERDATA, this);
  curl->EasySetopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnWrite);
  curl->EasySetopt(easy, CURLOPT_WRITEDATA, this);
  curl->EasySetopt(easy, CURLOPT_SOCKOPTFUNCTION, &CurlTransfer::OnSocketMade);
  curl->EasySetopt(easy, CURLOPT_SOCKOPTDATA, this);
  curl->EasySetopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &CurlTransfer::OnSocketClosing);
  curl->EasySetopt(easy, CURLOPT_CLOSESOCKETDATA, this);
  curl->EasySetopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl->EasySetopt(easy, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::OnProgress);
  curl->EasySetopt(easy, CURLOPT_XFERINFODATA, this);
  curl->EasySetopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(m_bounds.m_iConnectMs, 1)));
  // The idle rule is counted here, not by libcurl's averaged speed; a speed limit it never reaches
  // only makes libcurl wake the transfer every second, so the progress callback looks at the clock
  // also while nothing moves.
  const long limitSeconds = std::max(m_bounds.m_iTimeLimitMs, 1) / 1000 + 60;
  curl->EasySetopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl->EasySetopt(easy, CURLOPT_LOW_SPEED_TIME, limitSeconds);

  m_deadline = Clock::now() + std::chrono::milliseconds(std::max(m_bounds.m_iTimeLimitMs, 1));
  return StartRound(m_url);
}

bool CurlTransfer::NeedsCertificates() const
{
  return m_tls.NeedsCertificates() && (IsHttps(m_roundUrl) || IsHttpsProxy(m_proxy));
}

void CurlTransfer::TakeCertificates(std::shared_ptr<const TrustedCertificates> certificates, const std::string& problem)
{
  const bool taken = certificates != nullptr;
  m_tls.TakeCertificates(std::move(certificates));
  if (!taken)
    Refuse(UrlFailure::UnusableCertificates, problem);
}

CurlTransfer::Clock::duration CurlTransfer::GetLoadTimeLeft() const
{
  return std::min(m_deadline, m_loadDeadline) - Clock::now();
}

void CurlTransfer::RefuseUnfinishedLoad()
{
  if (Clock::now() >= m_deadline || m_deadline <= m_loadDeadline)
    RefuseAtTimeLimit();
  else
    Refuse(UrlFailure::UnusableCertificates, TrustedCertificates::DescribeUnfinishedLoad(m_bounds.m_iConnectMs));
}

void CurlTransfer::RefuseAtTimeLimit()
{
  Refuse(UrlFailure::TimeLimit, "the time limit of " + std::to_string(m_bounds.m_iTimeLimitMs) + " ms was reached");
}

bool CurlTransfer::StartRound(const std::string& url)
{
  const long left = Milliseconds(m_deadline - Clock::now());
  if (left <= 0)
  {
    RefuseAtTimeLimit();
    return false;
  }
  m_roundUrl = url;
  m_loadDeadline = Clock::now() + std::chrono::milliseconds(std::max(m_bounds.m_iConnectMs, 1));
  m_proxy = CurlAddress::ProxyFor(url);
  m_tls.StartRound();
  m_count.StartRound();
  CurlLibrary::Loaded().EasySetopt(m_pHandle, CURLOPT_PROXY, m_proxy.m_proxy.c_str());
  CurlLibrary::Loaded().EasySetopt(m_pHandle, CURLOPT_URL, url.c_str());
  // A stop in libcurl's own hands as well, should the progress callback not come in time.
  CurlLibrary::Loaded().EasySetopt(m_pHandle, CURLOPT_TIMEOUT_MS, left);
  m_errorBuffer[0] = '\0';
  m_bReached = false;
  m_bTunnelMade = false;
  m_bConnected = false;
  m_bHeadJudged = false;
  m_bAnswerHead = false;
  m_bAnsweredAfterRequest = false;
  m_bAnsweredEarly = false;
  m_bKeptByProxy = false;
  m_bHeadOpen = false;
  m_head.Clear();
  m_bRoundEnded = false;
  m_bRoundBegun = false;
  m_uploadedNow = 0;
  m_idle.Clear();
  return true;
}

void CurlTransfer::TakeBody(std::vector<unsigned char>& bytes)
{
  if (bytes.empty())
    bytes.swap(m_pending);
  else
    bytes.insert(bytes.end(), m_pending.begin(), m_pending.end());
  m_pending.clear();
}

size_t CurlTransfer::OnHeader(char* data, size_t size, size_t count, void* self)
{
  return static_cast<CurlTransfer*>(self)->KeepHeader(data, size * count);
}

size_t CurlTransfer::OnWrite(char* data, size_t size, size_t count, void* self)
{
  return static_cast<CurlTransfer*>(self)->KeepBody(data, size * count);
}

int CurlTransfer::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t upNow)
{
  auto* transfer = static_cast<CurlTransfer*>(self);
  transfer->m_bRoundBegun = true;
  transfer->LookAtRequest(upNow);
  transfer->NoteReached();
  // A non-zero answer ends the transfer.
  return transfer->NoteProgressOrRefuse() ? 0 : 1;
}

int CurlTransfer::OnSocketMade(void* self, curl_socket_t socket, curlsocktype purpose)
{
  auto* transfer = static_cast<CurlTransfer*>(self);
  if (purpose != CURLSOCKTYPE_IPCXN)
    return CURL_SOCKOPT_OK;
  transfer->m_bRoundBegun = true;
  // Any close of an upload's socket before its answer came whole is a reset: what it had not sent then
  // never leaves, whoever closes it (libcurl, as it drops an attempt that lost the race to connect or a
  // transfer that was stopped, or the process's end) and however late.
  if (transfer->m_pBody != nullptr)
    SetLinger(socket, true);
  transfer->m_count.NoteMade(socket);
  return CURL_SOCKOPT_OK;
}

int CurlTransfer::OnSocketClosing(void* self, curl_socket_t socket)
{
  auto* transfer = static_cast<CurlTransfer*>(self);
  // The last look at the round's connection, while the socket can still say what it sent: once it is
  // closed, a reset drops what it held. The look comes before that reset, so what it finds unsent may still
  // leave meanwhile.
  transfer->LookNow();
  transfer->NoteReached();
  transfer->m_count.Forget(socket);
  return ::close(socket);
}

curl_socket_t CurlTransfer::GetSocket() const
{
  return m_count.GetConnection();
}

LastWord CurlTransfer::CloseRound()
{
  // libcurl writes nothing more once its owner gave up on it, or never ran it, on this thread: the look
  // that comes now, or the one as the connection closed, is the round's last. A round that ended already
  // keeps its word.
  if (!m_bRoundEnded && m_pHandle != nullptr)
    LookNow();
  EndRound();
  return GetLastWord();
}

RequestReach CurlTransfer::GetRequestReach() const
{
  return m_bRoundEnded ? m_endReach : GetCountedReach();
}

LastWord CurlTransfer::GetLastWord() const
{
  return LastWord{GetRequestReach(), m_uHeadBytes > 0, m_bKeptByProxy, ProxyAnswersTheRequest()};
}

RequestReach CurlTransfer::GetCountedReach() const
{
  // A GET has nothing beyond its head, which libcurl writes as soon as the connection stands.
  if (m_pBody == nullptr)
    return m_bConnected ? RequestReach::Sent : RequestReach::Short;
  return m_count.GetReach();
}

ServerAlert CurlTransfer::GetServerAlert() const
{
  if (IsProxysTls())
    return ServerAlert::None;
  // Any byte of an answer shows that the server's TLS took the handshake.
  return m_tls.JudgeAlert(m_uHeadBytes > 0);
}

bool CurlTransfer::IsProxysTls() const
{
  // The TLS of an https proxy comes first: an http round has no other, an https one has its server's only
  // inside the tunnel.
  return IsHttpsProxy(m_proxy) && (!IsHttps(m_roundUrl) || !m_bTunnelMade);
}

void CurlTransfer::EndRound()
{
  // The one writer of the round's final reach, once: a stop after the round's end changes nothing of it.
  if (m_bRoundEnded)
    return;
  m_bRoundEnded = true;
  m_endReach = FinalReachOf(GetCountedReach(), GetServerAlert());
}

RequestReach CurlTransfer::LookNow()
{
  // Until libcurl begins the round, its count is still the round before's: this round has written nothing.
  curl_off_t written = 0;
  if (m_bRoundBegun)
    CurlLibrary::Loaded().EasyGetinfo(m_pHandle, CURLINFO_SIZE_UPLOAD_T, &written);
  LookAtRequest(written);
  return m_count.GetReach();
}

void CurlTransfer::NoteReached()
{
  if (!m_bReached)
    m_bReached = GetSocket() != CURL_SOCKET_BAD;
}

void CurlTransfer::LookAtRequest(curl_off_t written)
{
  const bool handedOver = m_pBody == nullptr || written >= curl_off_t(m_pBody->size());
  // An alert or a close this end's TLS wrote before the look may lie in the stream before what the look
  // takes as the request's end.
  m_count.Look(handedOver, m_tls.GetWrittenAlerts() > 0);
  if (m_pBody == nullptr)
    return;
  // What libcurl has written may still lie in the socket's buffer, which takes megabytes at once on a fast
  // local link: only what has left it has moved.
  const curl_off_t unsent = curl_off_t(std::min<uint64_t>(m_count.GetUnsent(), uint64_t(std::max<curl_off_t>(written, 0))));
  m_uploadedNow = std::max(m_uploadedNow, written - unsent);
}

size_t CurlTransfer::KeepHeader(const char* data, size_t size)
{
  // Returning less than was given ends the transfer.
  m_uReceived += size;
  if (!NoteProgressOrRefuse())
    return 0;
  if (IsTunnelHead())
  {
    NoteTunnelHead(data, size);
    return size;
  }
  m_uHeadBytes += size;
  const bool headEnds = AnswerHead::IsEnd(data, size);
  // A trailer's end is not handed on: only an answer's head is watched for its end.
  if (!m_bHeadJudged)
    m_bHeadOpen = !headEnds;
  // On a connection kept from an earlier round the tunnel was made then: the server is answering.
  m_bTunnelMade = RoundTunnels();
  if (m_uHeadBytes > m_bounds.m_uMaxHeadBytes)
  {
    Refuse(UrlFailure::AnswerTooLarge,
           "the head of the answer is larger than " + std::to_string(m_bounds.m_uMaxHeadBytes) + " bytes");
    return 0;
  }
  // Past the judged head come only the trailer lines of a chunked body, which is over by then, and an
  // interim answer (1xx) has no body: both count with the heads, but a coding or a length they name frames
  // nothing.
  const long status = GetResponseCode();
  if (m_bHeadJudged || (status >= 100 && status <= 199))
    return size;
  UrlFailure failure = UrlFailure::Other;
  std::string message;
  if (!m_head.Judge(data, size, failure, message))
  {
    Refuse(failure, message);
    return 0;
  }
  // Only a final answer's head is judged, once it has ended.
  if (!headEnds || status < 200)
    return size;
  return JudgeAnswer() ? size : 0;
}

bool CurlTransfer::RoundTunnels() const
{
  return m_proxy.IsUsed() && IsHttps(m_roundUrl) && TunnelsByConnect(m_proxy.m_proxy);
}

bool CurlTransfer::ProxyAnswersTheRequest() const
{
  return m_proxy.IsUsed() && !IsHttps(m_roundUrl) && TunnelsByConnect(m_proxy.m_proxy);
}

bool CurlTransfer::IsTunnelHead() const
{
  // libcurl knows no status of the server's answer until its status line, which it reads before handing
  // the line over; until then a tunnelling round's head lines are the proxy's answer to CONNECT.
  return !m_bTunnelMade && RoundTunnels() && GetResponseCode() == 0;
}

void CurlTransfer::NoteTunnelHead(const char* data, size_t size)
{
  // The head of a proxy's answer to CONNECT is the proxy's, never the server's answer: judged with the
  // answer's heads, its transfer coding or lengths would refuse a tunnel that works, and tell a refusal
  // as the crash server's. libcurl bounds it itself, within the connect rule's time. The tunnel stands
  // only once that head has ended with success: a 200 whose head never ends made no way to the server.
  if (AnswerHead::IsEnd(data, size) && IsSuccess(GetTunnelCode()))
  {
    m_bTunnelMade = true;
    // What a handshake hears from now on comes through the tunnel.
    m_tls.ListenAnew();
  }
}

size_t CurlTransfer::KeepBody(const char* data, size_t size)
{
  m_uReceived += size;
  if (!NoteProgressOrRefuse())
    return 0;
  const size_t room = m_bounds.m_uMaxBodyBytes - m_uKept;
  if (size > room && !m_bounds.m_bLongerBodyIsCut)
  {
    Refuse(UrlFailure::AnswerTooLarge,
           "the answer is larger than " + std::to_string(m_bounds.m_uMaxBodyBytes) + " bytes");
    return 0;
  }
  const size_t taken = std::min(size, room);
  m_pending.insert(m_pending.end(), data, data + taken);
  m_uKept += taken;
  if (taken < size)
    m_bCut = true;
  return taken;
}

bool CurlTransfer::JudgeAnswer()
{
  m_bHeadJudged = true;
  using Verdict = RedirectRule::Verdict;
  // libcurl works out the target only once the transfer has ended; the judgement cannot wait for the
  // redirect's body.
  const std::string from = GetInfoText(CURLINFO_EFFECTIVE_URL);
  const long status = GetResponseCode();
  std::string target;
  const std::string& location = m_head.GetLocation();
  if (!location.empty() && !CurlAddress::Resolve(from, location, target) && RedirectRule::IsRedirectStatus(status))
  {
    // Followed, it would fail as an unusable address, which people would take for the one they gave.
    Refuse(UrlFailure::RedirectRefused,
           "redirect to " + AnswerHead::Quoted(location) + " refused: it names no address");
    return false;
  }
  // A 407 from a proxy that answers the request itself is its own: it wants credentials before it goes
  // on. Through a tunnel (or a SOCKS proxy) the answer is the server's, whatever its status.
  if (status == 407 && ProxyAnswersTheRequest())
  {
    m_bKeptByProxy = true;
    RefuseByProxy(UrlFailure::ProxyAuthentication, "HTTP status 407");
    return false;
  }
  // A proxy that answers for the server says so when it, or a gateway behind it, reached no server that
  // answered: the crash server's program never answered, whichever of them it was.
  if ((status == 502 || status == 504) && ProxyAnswersTheRequest())
  {
    Refuse(UrlFailure::ProxyGateway, "HTTP status " + std::to_string(status));
    return false;
  }
  switch (RedirectRule::Judge(from, target, status, m_pBody != nullptr, m_iRedirects))
  {
    case Verdict::NotARedirect:
      m_bAnswerHead = true;
      // A count that could not be read (a connection that is no TCP socket) shows nothing: the answer then
      // counts as the request's.
      m_bAnsweredAfterRequest = m_pBody == nullptr || IsAnswerable(LookNow());
      // An answer given before the request had arrived whole answers none of it, whatever follows: the round
      // ends with its head, rather than go on sending what no answer will answer, or wait for its body.
      m_bAnsweredEarly = !m_bAnsweredAfterRequest;
      return m_bAnsweredAfterRequest;
    case Verdict::Follow:
      // The redirect's body is nobody's answer: the round ends here.
      m_bFollow = true;
      m_redirectTarget = target;
      return false;
    case Verdict::ToUnencrypted:
      Refuse(UrlFailure::RedirectToHttp, "redirect from https to " + AnswerHead::Quoted(target) + " refused");
      return false;
    case Verdict::DropsBody:
      Refuse(UrlFailure::RedirectDropsBody,
             "redirect to " + AnswerHead::Quoted(target) + " without the request's body refused");
      return false;
    case Verdict::BadTarget:
      Refuse(UrlFailure::RedirectRefused, "redirect to " + AnswerHead::Quoted(target) + " refused");
      return false;
    case Verdict::TooMany:
      Refuse(UrlFailure::RedirectsTooMany, "redirect to " + AnswerHead::Quoted(target) + " refused after " +
                                             std::to_string(RedirectRule::kMaxRedirects) + " redirects");
      return false;
  }
  return true;
}

bool CurlTransfer::NoteProgressOrRefuse()
{
  if (m_bRefused)
    return false;
  const Clock::time_point now = Clock::now();
  NoteProgress(now);
  if (now >= m_deadline)
  {
    RefuseAtTimeLimit();
    return false;
  }
  if (!m_idle.IsIdle(now))
    return true;
  const std::string idle = "less than " + std::to_string(TransferBounds::kMinProgressBytes) + " bytes moved in " +
                           std::to_string(m_bounds.m_iIdleMs) + " ms";
  // Until the answer's head has come whole, a proxy that answers for an http server is all the round has
  // reached: the server behind it may never have had a byte. (A tunnel still being made is bounded by the
  // connect time, which began earlier.)
  if (ProxyAnswersTheRequest() && !m_bHeadJudged)
    RefuseByProxy(UrlFailure::ProxyStalled, idle);
  else
    Refuse(UrlFailure::Stalled, idle);
  return false;
}

void CurlTransfer::NoteProgress(Clock::time_point now)
{
  const unsigned long long moved = m_uSentBefore + static_cast<unsigned long long>(m_uploadedNow) + m_uReceived;
  if (!m_bConnected)
  {
    if (!HasConnected())
      return;
    m_bConnected = true;
    m_idle.Start(now, moved);
    return;
  }
  m_idle.Note(now, moved);
}

bool CurlTransfer::HasConnected() const
{
  curl_off_t connected = 0;
  curl_off_t ready = 0;
  CurlLibrary::Loaded().EasyGetinfo(m_pHandle, CURLINFO_CONNECT_TIME_T, &connected);
  CurlLibrary::Loaded().EasyGetinfo(m_pHandle, CURLINFO_PRETRANSFER_TIME_T, &ready);
  return connected > 0 || ready > 0 || m_uploadedNow > 0;
}

void CurlTransfer::Refuse(UrlFailure failure, const std::string& message)
{
  if (m_bRefused)
    return;
  m_bRefused = true;
  m_failure = failure;
  m_message = message;
}

CurlTransfer::Step CurlTransfer::Finish(CURLcode result)
{
  // The round is over, and libcurl writes nothing more into it: what the count shows now, with what the
  // server's TLS said (read as its connection closed), is its final reach.
  LookNow();
  NoteProgress(Clock::now());
  EndRound();
  if (m_bRefused)
    return Step::Failed;
  // The owner follows the redirect (FollowRedirect).
  if (m_bFollow)
    return Step::Follow;
  // libcurl ends a round well when the connection closes within an answer's head once it has the status
  // line: that head never ended, so no answer came.
  if (result == CURLE_OK && m_bHeadOpen)
  {
    std::snprintf(m_errorBuffer, sizeof(m_errorBuffer), "the connection ended before the head of the answer did");
    result = CURLE_GOT_NOTHING;
  }
  if (result == CURLE_OK || (result == CURLE_WRITE_ERROR && (m_bCut || m_bAnsweredEarly)))
  {
    // The exchange is over: a connection kept for another one closes as any does, without a reset, once
    // the request arrived whole. One whose answer came first was closed by the owner, with a reset.
    if (m_pBody != nullptr && m_endReach == RequestReach::Arrived)
      SetLinger(GetSocket(), false);
    return Step::Answered;
  }
  Classify(result);
  return Step::Failed;
}

bool CurlTransfer::FollowRedirect()
{
  m_bFollow = false;
  const curl_off_t sent = m_uploadedNow;
  // At the time limit no round starts: the round that answered with the redirect stays the latest, and
  // its address the one the exchange's words are about.
  if (!StartRound(m_redirectTarget))
    return false;
  ++m_iRedirects;
  m_uSentBefore += static_cast<unsigned long long>(sent);
  m_uHeadBytes = 0;
  return true;
}

void CurlTransfer::HoldRedirect()
{
  Refuse(UrlFailure::RedirectHeld,
         "the request to " + AnswerHead::Quoted(m_roundUrl) + " was held: no request goes out any more");
}

void CurlTransfer::GiveUp(const std::string& message)
{
  Refuse(UrlFailure::Other, message);
}

void CurlTransfer::Classify(CURLcode result)
{
  const std::string message =
    m_errorBuffer[0] != '\0' ? std::string(m_errorBuffer) : std::string(CurlLibrary::Loaded().EasyStrerror(result));
  // Until the proxy's answer to its request for a tunnel has ended with success, an https round has
  // reached the proxy alone: whatever ends it then (the proxy closes the connection, answers with no HTTP,
  // refuses, stays silent, never ends its head) is the proxy's doing, never the server's.
  const long tunnel = GetTunnelCode();
  if (tunnel == 407 && m_proxy.IsUsed())
  {
    RefuseByProxy(UrlFailure::ProxyAuthentication, "HTTP status 407");
    return;
  }
  if (ClassifyTls(result, message))
    return;
  if ((m_bReached || tunnel != 0) && RoundTunnels() && !m_bTunnelMade)
  {
    RefuseByProxy(UrlFailure::ProxyFailed, message);
    return;
  }
  const std::string own = m_tls.GetOwnFailure();
  // The proxy said it made the tunnel, and the connection ended before anything of a server's TLS came
  // through it: the proxy's doing, or the server's behind it, which only the proxy saw.
  if (RoundTunnels() && m_bTunnelMade && !m_tls.HasHeardPeer() && result != CURLE_OPERATION_TIMEDOUT)
  {
    RefuseByProxy(UrlFailure::TunnelBroken, own.empty() ? message : own);
    return;
  }
  const RoundFacts round = {HasConnected(), m_bHeadJudged, m_proxy.IsUsed(),
                            m_bReached && ProxyAnswersTheRequest() && !m_bHeadJudged,
                            IsHttps(m_roundUrl) && !own.empty(), message};
  RoundVerdict verdict;
  if (!JudgeRound(result, round, verdict))
  {
    // The TLS library's reason (a protocol version or signature this end refuses, say), as it wrote its
    // alert; a failure under the TLS layer (a reset) is in libcurl's own words.
    const bool tls = TlsRule::IsTlsFailure(result);
    Refuse(tls ? UrlFailure::Insecure : UrlFailure::Other, tls && !own.empty() ? own : message);
    return;
  }
  switch (verdict.m_then)
  {
    case RoundVerdict::Then::Refuse:
      Refuse(verdict.m_failure, verdict.m_failure == UrlFailure::SecureConnectionFailed ? own : message);
      return;
    case RoundVerdict::Then::RefuseByProxy:
      RefuseByProxy(verdict.m_failure, message);
      return;
    case RoundVerdict::Then::RefuseUnconnected:
      RefuseUnconnected(message);
      return;
  }
}

bool CurlTransfer::ClassifyTls(CURLcode result, const std::string& message)
{
  const std::string alert = m_tls.GetAlert();
  if (!TlsRule::IsTlsFailure(result) && alert.empty())
    return false;
  const bool proxy = IsProxysTls();
  const std::string refused = TransferTls::GetRefusedCertificate(m_pHandle, proxy, result, message);
  if (proxy)
  {
    RefuseByProxy(UrlFailure::ProxyInsecure,
                  !alert.empty()     ? "it ended the secure connection with the TLS alert \"" + alert + "\""
                  : !refused.empty() ? "its certificate was refused (" + refused + ")"
                                     : message);
    return true;
  }
  // An alert that refused the handshake refuses the connection, whatever had been written into it by then:
  // the server's HTTP never read the request. Any other failed a secure connection that stood, or may have,
  // as a connection breaks off; how far the request got is the round's final reach (GetServerAlert).
  if (GetServerAlert() == ServerAlert::RefusedHandshake)
    Refuse(UrlFailure::TlsAlert, alert);
  // A warning that ended the handshake (in TLS 1.3 any alert does) refuses nothing for certain, but no secure
  // connection was made, and nothing went out.
  else if (m_tls.EndedTheHandshake())
    Refuse(UrlFailure::Insecure, "the TLS alert \"" + alert + "\"");
  else if (!alert.empty())
    Refuse(UrlFailure::SecureConnectionFailed, "the TLS alert \"" + alert + "\"");
  else if (!refused.empty())
    Refuse(UrlFailure::CertificateRefused, refused);
  return !alert.empty() || !refused.empty();
}

void CurlTransfer::RefuseUnconnected(const std::string& message)
{
  const std::string within = std::to_string(m_bounds.m_iConnectMs) + " ms";
  if (m_proxy.IsUsed() && !m_bTunnelMade)
  {
    // No way to the server was made: the proxy was not reached, or did not answer in time.
    RefuseByProxy(m_bReached ? UrlFailure::ProxyFailed : UrlFailure::ProxyUnreachable, message);
    return;
  }
  // A tunnel stands on the proxy's word alone: a proxy that says it made one and then relays nothing
  // looks the same as a server behind it that never answers.
  if (m_proxy.IsUsed() && m_bTunnelMade && IsHttps(m_roundUrl))
  {
    RefuseByProxy(UrlFailure::TunnelStalled, within + " (" + message + ")");
    return;
  }
  // The server took the connection and the time went by in the TLS handshake: the server was reached and
  // made no secure connection.
  if (m_bReached && IsHttps(m_roundUrl))
  {
    Refuse(UrlFailure::HandshakeStalled,
           "the server took the connection but made no secure connection within " + within + " (" + message + ")");
    return;
  }
  Refuse(UrlFailure::Unreachable, message);
}

void CurlTransfer::RefuseByProxy(UrlFailure failure, const std::string& message)
{
  const std::string proxy = "the proxy that " + m_proxy.m_variable + " names ";
  const char* what =
    failure == UrlFailure::ProxyUnreachable      ? "could not be reached: "
    : failure == UrlFailure::ProxyInsecure       ? "made no secure connection: "
    : failure == UrlFailure::ProxyAuthentication ? "asks for credentials: "
    : failure == UrlFailure::ProxyStalled        ? "stalled: "
    : failure == UrlFailure::TunnelStalled ? "said it made a way to the server, but no secure connection came through "
                                             "it within "
    : failure == UrlFailure::TunnelBroken  ? "said it made a way to the server, but the connection ended before a "
                                             "secure connection came through it: "
                                           : "made no way to the server: ";
  Refuse(failure, proxy + what + message);
}

long CurlTransfer::GetTunnelCode() const
{
  long code = 0;
  if (m_pHandle != nullptr)
    CurlLibrary::Loaded().EasyGetinfo(m_pHandle, CURLINFO_HTTP_CONNECTCODE, &code);
  return code;
}

long CurlTransfer::GetResponseCode() const
{
  long code = 0;
  if (m_pHandle != nullptr)
    CurlLibrary::Loaded().EasyGetinfo(m_pHandle, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

std::string CurlTransfer::GetInfoText(CURLINFO info) const
{
  char* text = nullptr;
  if (m_pHandle == nullptr || CurlLibrary::Loaded().EasyGetinfo(m_pHandle, info, &text) != CURLE_OK || text == nullptr)
    return std::string();
  return text;
}

bool CurlTransfer::IsWellFormedURL(const std::string& url)
{
  return CurlAddress::IsWellFormed(url);
}

} // namespace Platform
