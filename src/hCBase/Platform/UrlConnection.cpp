#include "Platform/UrlConnection.h"

#include "Platform/CurlEasy.h"
#include "Platform/CurlLibrary.h"
#include "Platform/CurlMultiGLib.h"
#include "Util/LifeFlag.h"

namespace Platform {

class UrlConnection::Impl
{
public:
  Impl(const UrlRequest& request, UrlConnectionDelegate* delegate);
  ~Impl();

  bool Start();

private:
  static size_t OnWrite(char* data, size_t size, size_t count, void* userData);
  void OnActivity();
  void TellResponse();

  UrlRequest m_request;
  UrlConnectionDelegate* m_pDelegate;
  CurlEasy m_easy;
  curl_slist* m_pHeaders = nullptr;
  std::unique_ptr<CurlMultiGLib> m_pMulti;
  // Body bytes that arrived during a round of libcurl's work; handed on once it has returned, so
  // that no delegate code runs inside libcurl.
  std::vector<unsigned char> m_pending;
  bool m_bAdded = false;
  bool m_bToldResponse = false;
  bool m_bEnded = false;
  // Reads false once the connection is gone: a delegate may destroy it while it is being told.
  Util::LifeFlag m_life;
};

UrlConnection::Impl::Impl(const UrlRequest& request, UrlConnectionDelegate* delegate)
  : m_request(request)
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
  CurlLibrary::Loaded().EasySetopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  CurlLibrary::Loaded().EasySetopt(easy, CURLOPT_LOW_SPEED_TIME, timeout);

  CurlLibrary::Loaded().EasySetopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnWrite);
  CurlLibrary::Loaded().EasySetopt(easy, CURLOPT_WRITEDATA, this);

  m_pMulti = std::make_unique<CurlMultiGLib>([this] { OnActivity(); });
  m_bAdded = m_pMulti->IsValid() && m_pMulti->Add(easy);
  return m_bAdded;
}

size_t UrlConnection::Impl::OnWrite(char* data, size_t size, size_t count, void* userData)
{
  auto* self = static_cast<Impl*>(userData);
  const size_t total = size * count;
  self->m_pending.insert(self->m_pending.end(), data, data + total);
  return total;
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
  m_bEnded = true;
  m_pMulti->Remove(m_easy.GetHandle());
  m_bAdded = false;
  if (result != CURLE_OK)
  {
    m_pDelegate->OnFailed(m_easy.DescribeError(result));
    return;
  }
  TellResponse();
  if (*alive)
    m_pDelegate->OnFinished();
}

UrlConnection::UrlConnection(const UrlRequest& request, UrlConnectionDelegate* delegate)
  : m_pImpl(std::make_unique<Impl>(request, delegate))
{
}

UrlConnection::~UrlConnection() = default;

bool UrlConnection::Start()
{
  return m_pImpl->Start();
}

} // namespace Platform
