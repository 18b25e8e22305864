#include "Platform/HttpReadStream.h"

#include "Platform/CurlLibrary.h"
#include "Platform/CurlTransfer.h"
#include "Platform/TrustedCertificates.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace Platform {
namespace {

// The trusted certificates read on a thread of their own, handed to the reader's thread. Shared with
// the loading thread, which may end after the stream is gone.
struct CertificateLoad
{
  std::mutex mutex;
  std::condition_variable changed;
  bool bUnderWay = false;
  bool bDone = false;
  bool bWoken = false;
  std::shared_ptr<const TrustedCertificates> pCertificates;
  std::string problem;
};

} // namespace

class HttpReadStream::Impl
{
public:
  Impl(std::string url, const TransferBounds& bounds) : m_url(std::move(url)), m_bounds(bounds) {}
  ~Impl() { Close(); }

  bool Open();
  void Wait(int timeoutMs);
  long Read(unsigned char* buffer, size_t maxCount);
  void Wakeup();
  void Close();

  size_t Buffered() const { return m_buffer.size() - m_uReadOffset; }
  bool Failed() const { return m_bTransferDone && m_bFailed; }

  std::string m_url;
  TransferBounds m_bounds;
  std::unique_ptr<CurlTransfer> m_pTransfer;
  CURLM* m_pMulti = nullptr;
  // Guards m_pMulti against a Wakeup from another thread while Close frees it.
  std::mutex m_multiMutex;
  Status m_status = Status::NotOpen;
  bool m_bTransferDone = false;
  bool m_bFailed = false;
  CURLcode m_result = CURLE_OK;
  UrlFailure m_failure = UrlFailure::Other;
  std::string m_message;
  int m_iResponseCode = 0;
  std::vector<unsigned char> m_buffer;
  size_t m_uReadOffset = 0;
  const std::shared_ptr<CertificateLoad> m_pLoad = std::make_shared<CertificateLoad>();

private:
  void Perform();
  void Fail(CURLcode result);
  // Runs the round the transfer is set for, once it has the certificates it needs: a read of them that
  // never ends (a file system that stopped answering) holds no thread of the reader's, and is given up
  // on once connecting would have taken too long.
  void RunRound();
  void StartLoad();
  void AwaitLoad(int timeoutMs);
};

bool HttpReadStream::Impl::Open()
{
  if (m_status != Status::NotOpen)
    return false;
  m_pTransfer = std::make_unique<CurlTransfer>(m_url, m_bounds);
  if (!m_pTransfer->Prepare())
  {
    if (m_pTransfer->GetHandle() == nullptr)
      return false;
    // Refused before it started: an error to read, like any other.
    Fail(CURLE_OK);
    m_status = Status::Open;
    return true;
  }
  CURLM* multi = CurlLibrary::Loaded().MultiInit();
  if (multi == nullptr)
    return false;
  {
    std::lock_guard<std::mutex> guard(m_multiMutex);
    m_pMulti = multi;
  }
  m_status = Status::Open;
  RunRound();
  return true;
}

void HttpReadStream::Impl::RunRound()
{
  if (m_pTransfer->NeedsCertificates())
    StartLoad();
  else if (CurlLibrary::Loaded().MultiAddHandle(m_pMulti, m_pTransfer->GetHandle()) != CURLM_OK)
    Fail(CURLE_FAILED_INIT);
}

void HttpReadStream::Impl::StartLoad()
{
  {
    std::lock_guard<std::mutex> guard(m_pLoad->mutex);
    m_pLoad->bUnderWay = true;
    m_pLoad->bDone = false;
  }
  const std::shared_ptr<CertificateLoad> load = m_pLoad;
  const bool started = TrustedCertificates::LoadAside(
    [load](std::shared_ptr<const TrustedCertificates> certificates, std::string problem) {
      std::lock_guard<std::mutex> guard(load->mutex);
      load->pCertificates = std::move(certificates);
      load->problem = std::move(problem);
      load->bDone = true;
      load->changed.notify_all();
    });
  if (started)
    return;
  {
    std::lock_guard<std::mutex> guard(m_pLoad->mutex);
    m_pLoad->bUnderWay = false;
  }
  m_pTransfer->TakeCertificates(nullptr, TrustedCertificates::DescribeUnstartedLoad());
  Fail(CURLE_OK);
}

void HttpReadStream::Impl::AwaitLoad(int timeoutMs)
{
  std::shared_ptr<const TrustedCertificates> certificates;
  std::string problem;
  {
    std::unique_lock<std::mutex> guard(m_pLoad->mutex);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_pTransfer->GetLoadTimeLeft());
    const auto wait = std::max(std::chrono::milliseconds(0), std::min(std::chrono::milliseconds(timeoutMs), left));
    m_pLoad->changed.wait_for(guard, wait, [this] { return m_pLoad->bDone || m_pLoad->bWoken; });
    m_pLoad->bWoken = false;
    if (!m_pLoad->bDone)
    {
      if (m_pTransfer->GetLoadTimeLeft() <= CurlTransfer::Clock::duration::zero())
      {
        // Left to end by itself; what it reads then goes with it.
        m_pLoad->bUnderWay = false;
        m_pTransfer->RefuseUnfinishedLoad();
        Fail(CURLE_OK);
      }
      return;
    }
    m_pLoad->bUnderWay = false;
    certificates = std::move(m_pLoad->pCertificates);
    problem = std::move(m_pLoad->problem);
  }
  m_pTransfer->TakeCertificates(std::move(certificates), problem);
  if (m_pTransfer->IsRefused())
    Fail(CURLE_OK);
  else if (CurlLibrary::Loaded().MultiAddHandle(m_pMulti, m_pTransfer->GetHandle()) != CURLM_OK)
    Fail(CURLE_FAILED_INIT);
}

void HttpReadStream::Impl::Fail(CURLcode result)
{
  m_bTransferDone = true;
  m_bFailed = true;
  m_result = result;
  m_failure = m_pTransfer->GetFailure();
  m_message = m_pTransfer->GetMessage();
}

void HttpReadStream::Impl::Perform()
{
  int running = 0;
  CurlLibrary::Loaded().MultiPerform(m_pMulti, &running);
  if (m_uReadOffset > 0 && m_uReadOffset == m_buffer.size())
  {
    m_buffer.clear();
    m_uReadOffset = 0;
  }
  m_pTransfer->TakeBody(m_buffer);
  int left = 0;
  while (CURLMsg* message = CurlLibrary::Loaded().MultiInfoRead(m_pMulti, &left))
  {
    if (message->msg != CURLMSG_DONE)
      continue;
    const CURLcode result = message->data.result;
    CURL* easy = m_pTransfer->GetHandle();
    switch (m_pTransfer->Finish(result))
    {
      case CurlTransfer::Step::Follow:
        CurlLibrary::Loaded().MultiRemoveHandle(m_pMulti, easy);
        // Every redirect the rule allows is followed, unless the time limit came first, also once its owner
        // is ending: a GET carries nothing of the user's that an end would keep from going out, and an
        // owner that ends does not wait for it (the reporter leaves its update check behind).
        if (m_pTransfer->FollowRedirect())
          RunRound();
        else
          Fail(result);
        break;
      case CurlTransfer::Step::Answered:
        m_bTransferDone = true;
        m_iResponseCode = int(m_pTransfer->GetResponseCode());
        break;
      case CurlTransfer::Step::Failed:
        Fail(result);
        break;
    }
  }
}

void HttpReadStream::Impl::Wait(int timeoutMs)
{
  if (m_pMulti == nullptr || m_bTransferDone)
    return;
  bool loading = false;
  {
    std::lock_guard<std::mutex> guard(m_pLoad->mutex);
    loading = m_pLoad->bUnderWay;
  }
  if (loading)
  {
    AwaitLoad(timeoutMs);
    return;
  }
  Perform();
  if (m_bTransferDone || Buffered() > 0)
    return;
  CurlLibrary::Loaded().MultiPoll(m_pMulti, nullptr, 0, timeoutMs, nullptr);
  Perform();
}

long HttpReadStream::Impl::Read(unsigned char* buffer, size_t maxCount)
{
  const size_t count = std::min(maxCount, Buffered());
  if (count == 0)
    return Failed() ? -1 : 0;
  std::memcpy(buffer, m_buffer.data() + m_uReadOffset, count);
  m_uReadOffset += count;
  return long(count);
}

void HttpReadStream::Impl::Wakeup()
{
  {
    std::lock_guard<std::mutex> guard(m_pLoad->mutex);
    m_pLoad->bWoken = true;
    m_pLoad->changed.notify_all();
  }
  std::lock_guard<std::mutex> guard(m_multiMutex);
  if (m_pMulti != nullptr)
    CurlLibrary::Loaded().MultiWakeup(m_pMulti);
}

void HttpReadStream::Impl::Close()
{
  CURLM* multi = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_multiMutex);
    multi = m_pMulti;
    m_pMulti = nullptr;
  }
  if (multi != nullptr)
  {
    CurlLibrary::Loaded().MultiRemoveHandle(multi, m_pTransfer->GetHandle());
    CurlLibrary::Loaded().MultiCleanup(multi);
  }
  m_pTransfer.reset();
  m_buffer.clear();
  m_uReadOffset = 0;
  if (m_status != Status::NotOpen)
    m_status = Status::Closed;
}

HttpReadStream::HttpReadStream(const std::string& url, const TransferBounds& bounds)
  : m_pImpl(std::make_unique<Impl>(url, bounds))
{
}

HttpReadStream::~HttpReadStream() = default;

bool HttpReadStream::IsWellFormedURL(const std::string& url)
{
  return CurlTransfer::IsWellFormedURL(url);
}

bool HttpReadStream::Open()
{
  return m_pImpl->Open();
}

void HttpReadStream::Wait(int timeoutMs)
{
  m_pImpl->Wait(timeoutMs);
}

HttpReadStream::Status HttpReadStream::GetStatus() const
{
  const Impl& impl = *m_pImpl;
  if (impl.m_status != Status::Open)
    return impl.m_status;
  if (!impl.m_bTransferDone)
    return Status::Open;
  if (impl.m_bFailed)
    return Status::Error;
  return impl.Buffered() > 0 ? Status::Open : Status::AtEnd;
}

bool HttpReadStream::HasBytesAvailable() const
{
  return m_pImpl->Buffered() > 0 || GetStatus() == Status::Error;
}

long HttpReadStream::Read(unsigned char* buffer, size_t maxCount)
{
  return m_pImpl->Read(buffer, maxCount);
}

int HttpReadStream::GetErrorDomain() const
{
  if (GetStatus() != Status::Error)
    return 0;
  // A failure that only libcurl's words describe keeps its code; the others are told by their class,
  // since the round's code then only says that the transfer was ended.
  switch (m_pImpl->m_failure)
  {
    case UrlFailure::Other:
    case UrlFailure::BadAddress:
    case UrlFailure::Unreachable:
    case UrlFailure::Insecure:
    case UrlFailure::ConnectionLost:
    case UrlFailure::AnswerBrokenOff:
      return m_pImpl->m_result != CURLE_OK ? kErrorDomainTransport : kErrorDomainRefused;
    default:
      return kErrorDomainRefused;
  }
}

int HttpReadStream::GetErrorCode() const
{
  switch (GetErrorDomain())
  {
    case kErrorDomainTransport:
      return int(m_pImpl->m_result);
    case kErrorDomainRefused:
      return int(m_pImpl->m_failure);
    default:
      return 0;
  }
}

UrlFailure HttpReadStream::GetFailure() const
{
  return m_pImpl->m_failure;
}

std::string HttpReadStream::GetErrorMessage() const
{
  return GetStatus() == Status::Error ? m_pImpl->m_message : std::string();
}

int HttpReadStream::GetResponseCode() const
{
  return m_pImpl->m_iResponseCode;
}

void HttpReadStream::Wakeup()
{
  m_pImpl->Wakeup();
}

void HttpReadStream::Close()
{
  m_pImpl->Close();
}

} // namespace Platform
