#include "Platform/UrlConnection.h"

#include "Platform/CurlEasy.h"
#include "Platform/CurlLibrary.h"
#include "Platform/CurlMultiGLib.h"
#include "Util/LifeFlag.h"

#include <algorithm>
#include <chrono>

namespace Platform {

class UrlConnection::Impl
{
public:
  Impl(UrlRequest request, UrlConnectionDelegate* delegate);
  ~Impl();

  bool Start();

private:
  using Clock = std::chrono::steady_clock;

  static size_t OnWrite(char* data, size_t size, size_t count, void* userData);
  void OnActivity();
  void TellResponse();
  // Sets the time the next round of the transfer has left; false when none is left.
  bool LimitTime();
  // Ends the transfer as the answer it received says: finished, redirected, or refused.
  void OnAnswered(const std::shared_ptr<const bool>& alive);
  void Follow(const std::string& target);
  UrlFailure ClassifyFailure(CURLcode result) const;
  void Fail(UrlFailure failure, const std::string& message);

  UrlRequest m_request;
  UrlConnectionDelegate* m_pDelegate;
  CurlEasy m_easy;
  curl_slist* m_pHeaders = nullptr;
  std::unique_ptr<CurlMultiGLib> m_pMulti;
  Clock::time_point m_deadline;
  // Body bytes that arrived during a round of libcurl's work; handed on once it has returned, so
  // that no delegate code runs inside libcurl.
  std::vector<unsigned char> m_pending;
  size_t m_uKept = 0;
  // The transfer was ended on purpose: its answer was long enough, or it was a redirect, whose body
  // nobody reads.
  bool m_bAnswerCut = false;
  bool m_bRedirectAnswer = false;
  bool m_bHeadJudged = false;
  bool m_bAdded = false;
  bool m_bToldResponse = false;
  bool m_bEnded = false;
  // Reads false once the connection is gone: a delegate may destroy it while it is being told.
  Util::LifeFlag m_life;
};

UrlConnection::Impl::Impl(UrlRequest request, UrlConnectionDelegate* delegate)
  : m_request(std::move(request))
  , m_pDelegate(delegate)
{
}

UrlConnection::Impl::~Impl()
{
  if (m_bAdded)
    m_pMulti->Remove(m_easy.GetHandle());
  m_pMulti.reset();
  if (m_pHeaders != nullptr)
    CurlLibrary::Loaded().SlistFreeAll(m_pHeaders);
}

bool UrlConnection::Impl::Start()
{
  CURL* easy = m_easy.GetHandle();
  if (easy == nullptr || m_pMulti)
    return false;
  CurlLibrary::Loaded().EasySetopt(easy, CURLOPT_URL, m_request.m_url.c_str());
  if (m_request.m_method == "POST")
  {
    // Never a null pointer: libcurl would then read the body from standard input.
    static const char kNoBody[] = "";
    const char* body = m_request.m_body.empty() ? kNoBody : reinterpret_cast<const char*>(m_request.m_body.data());
    CurlLibrary::Loaded().EasySetopt(easy, CURLOPT_POST, 1L);
    CurlLibrary::Loaded().EasySetopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_request.m_body.size()));
    CurlLibrary::Loaded().EasySetopt(easy, CURLOPT_POSTFIELDS, body);
  }
  for (const auto& header : m_request.m_headers)
    m_pHeaders = CurlLibrary::Loaded().SlistAppend(m_pHeaders, (header.first + ": " + header.second).c_str());
  // The body goes at once; waiting for a "100 Continue" only costs time.
  m_pHeaders = CurlLibrary::Loaded().SlistAppend(m_pHeaders, "Expect:");
  CurlLibrary::Loaded().EasySetopt(easy, CURLOPT_HTTPHEADER, m_pHeaders);

  const long timeout = m_request.m_iTimeoutSeconds > 0 ? m_request.m_iTimeoutSeconds : 1;
  CurlLibrary::Loaded().EasySetopt(easy, CURLOPT_CONNECTTIMEOUT, timeout);
  // libcurl measures bytes a second; rounded up, so that a window of the time-out moves at least
  // kMinProgressBytes.
  const long bytesPerSecond = (UrlRequest::kMinProgressBytes + timeout - 1) / timeout;
  CurlLibrary::Loaded().EasySetopt(easy, CURLOPT_LOW_SPEED_LIMIT, bytesPerSecond);
  CurlLibrary::Loaded().EasySetopt(easy, CURLOPT_LOW_SPEED_TIME, timeout);
  const int limit = m_request.m_iTimeLimitSeconds > 0 ? m_request.m_iTimeLimitSeconds : 1;
  m_deadline = Clock::now() + std::chrono::seconds(limit);
  LimitTime();

  CurlLibrary::Loaded().EasySetopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnWrite);
  CurlLibrary::Loaded().EasySetopt(easy, CURLOPT_WRITEDATA, this);

  m_pMulti = std::make_unique<CurlMultiGLib>([this] { OnActivity(); });
  m_bAdded = m_pMulti->IsValid() && m_pMulti->Add(easy);
  return m_bAdded;
}

bool UrlConnection::Impl::LimitTime()
{
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
  if (left <= 0)
    return false;
  CurlLibrary::Loaded().EasySetopt(m_easy.GetHandle(), CURLOPT_TIMEOUT_MS, long(left));
  return true;
}

size_t UrlConnection::Impl::OnWrite(char* data, size_t size, size_t count, void* userData)
{
  auto* self = static_cast<Impl*>(userData);
  const size_t total = size * count;
  if (!self->m_bHeadJudged)
  {
    self->m_bHeadJudged = true;
    self->m_bRedirectAnswer = self->m_easy.IsRedirectAnswer();
  }
  // Returning less than was given ends the transfer.
  if (self->m_bRedirectAnswer)
    return 0;
  const size_t taken = std::min(total, self->m_request.m_uMaxAnswerBytes - self->m_uKept);
  self->m_pending.insert(self->m_pending.end(), data, data + taken);
  self->m_uKept += taken;
  if (taken < total)
    self->m_bAnswerCut = true;
  return taken;
}

void UrlConnection::Impl::TellResponse()
{
  if (m_bToldResponse)
    return;
  m_bToldResponse = true;
  const long status = m_easy.GetResponseCode();
  if (status > 0)
    m_pDelegate->OnResponse(int(status));
}

void UrlConnection::Impl::OnActivity()
{
  if (m_bEnded)
    return;
  const auto alive = m_life.Watch();
  if (!m_pending.empty())
  {
    TellResponse();
    if (!*alive)
      return;
    std::vector<unsigned char> bytes;
    bytes.swap(m_pending);
    m_pDelegate->OnData(bytes.data(), bytes.size());
    if (!*alive)
      return;
  }

  CURL* easy = nullptr;
  CURLcode result = CURLE_OK;
  if (!m_pMulti->ReadDoneMessage(easy, result))
    return;
  m_pMulti->Remove(m_easy.GetHandle());
  m_bAdded = false;
  if (result == CURLE_OK || m_bAnswerCut || m_bRedirectAnswer)
    OnAnswered(alive);
  else
    Fail(ClassifyFailure(result), m_easy.DescribeError(result));
}

void UrlConnection::Impl::OnAnswered(const std::shared_ptr<const bool>& alive)
{
  using Verdict = RedirectRule::Verdict;
  std::string target;
  switch (m_easy.JudgeRedirect(m_request.m_method == "POST", target))
  {
    case Verdict::NotARedirect:
      break;
    case Verdict::Follow:
      Follow(target);
      return;
    case Verdict::ToUnencrypted:
      Fail(UrlFailure::RedirectToHttp, "redirect from https to " + target + " refused");
      return;
    case Verdict::DropsBody:
      Fail(UrlFailure::RedirectDropsBody, "redirect to " + target + " without the request's body refused");
      return;
    case Verdict::BadTarget:
    case Verdict::TooMany:
      Fail(UrlFailure::RedirectRefused, "redirect to " + target + " refused");
      return;
  }
  m_bEnded = true;
  TellResponse();
  if (*alive)
    m_pDelegate->OnFinished();
}

void UrlConnection::Impl::Follow(const std::string& target)
{
  if (!LimitTime())
  {
    Fail(UrlFailure::TimeLimit, "time limit reached before the redirect to " + target);
    return;
  }
  m_easy.FollowRedirect(target);
  m_bHeadJudged = false;
  m_bRedirectAnswer = false;
  m_bAdded = m_pMulti->Add(m_easy.GetHandle());
  if (!m_bAdded)
    Fail(UrlFailure::Other, "the redirect to " + target + " could not be followed");
}

UrlFailure UrlConnection::Impl::ClassifyFailure(CURLcode result) const
{
  if (result != CURLE_OPERATION_TIMEDOUT)
    return CurlEasy::Classify(result);
  if (Clock::now() >= m_deadline)
    return UrlFailure::TimeLimit;
  return m_easy.HasConnected() ? UrlFailure::Stalled : UrlFailure::Unreachable;
}

void UrlConnection::Impl::Fail(UrlFailure failure, const std::string& message)
{
  m_bEnded = true;
  m_pDelegate->OnFailed(failure, message);
}

UrlConnection::UrlConnection(UrlRequest request, UrlConnectionDelegate* delegate)
  : m_pImpl(std::make_unique<Impl>(std::move(request), delegate))
{
}

UrlConnection::~UrlConnection() = default;

bool UrlConnection::Start()
{
  return m_pImpl->Start();
}

} // namespace Platform
