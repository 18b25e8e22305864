#include "Platform/HttpReadStream.h"

#include "Platform/CurlLibrary.h"
#include "Platform/CurlTransfer.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace Platform {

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

private:
  void Perform();
  void Fail(CURLcode result);
};

bool HttpReadStream::Impl::Open()
{
  if (m_status != Status::NotOpen)
    return false;
  m_pTransfer = std::make_unique<CurlTransfer>(m_url, m_bounds);
  // The reader's thread is no window's: it reads and parses the trusted certificates itself.
  if (!m_pTransfer->Prepare() || (m_pTransfer->NeedsCertificates() && !m_pTransfer->LoadCertificates()))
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
  if (CurlLibrary::Loaded().MultiAddHandle(multi, m_pTransfer->GetHandle()) != CURLM_OK)
  {
    CurlLibrary::Loaded().MultiCleanup(multi);
    return false;
  }
  {
    std::lock_guard<std::mutex> guard(m_multiMutex);
    m_pMulti = multi;
  }
  m_status = Status::Open;
  return true;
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
        if (m_pTransfer->NeedsCertificates() && !m_pTransfer->LoadCertificates())
          Fail(CURLE_OK);
        else if (CurlLibrary::Loaded().MultiAddHandle(m_pMulti, easy) != CURLM_OK)
          Fail(CURLE_FAILED_INIT);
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
