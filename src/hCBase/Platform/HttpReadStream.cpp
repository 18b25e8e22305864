#include "Platform/HttpReadStream.h"

#include "Platform/CurlEasy.h"
#include "Platform/CurlLibrary.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace Platform {

class HttpReadStream::Impl
{
public:
  explicit Impl(std::string url) : m_url(std::move(url)) {}
  ~Impl() { Close(); }

  bool Open();
  void Wait(int timeoutMs);
  long Read(unsigned char* buffer, size_t maxCount);
  void Wakeup();
  void Close();

  size_t Buffered() const { return m_buffer.size() - m_uReadOffset; }

  std::string m_url;
  std::unique_ptr<CurlEasy> m_pEasy;
  CURLM* m_pMulti = nullptr;
  // Guards m_pMulti against a Wakeup from another thread while Close frees it.
  std::mutex m_multiMutex;
  Status m_status = Status::NotOpen;
  bool m_bTransferDone = false;
  CURLcode m_result = CURLE_OK;
  int m_iResponseCode = 0;
  std::vector<unsigned char> m_buffer;
  size_t m_uReadOffset = 0;
  // The latest answer sends the request elsewhere; its body is not the reply, so its transfer was ended.
  bool m_bRedirectAnswer = false;
  bool m_bHeadJudged = false;

private:
  static size_t OnWrite(char* data, size_t size, size_t count, void* userData);
  void Perform();
  // After an answer: true when the transfer goes on at the address it names.
  bool Redirect(CURLcode& result);
};

bool HttpReadStream::Impl::Open()
{
  if (m_status != Status::NotOpen)
    return false;
  m_pEasy = std::make_unique<CurlEasy>();
  CURL* easy = m_pEasy->GetHandle();
  if (easy == nullptr)
    return false;
  CurlLibrary::Loaded().EasySetopt(easy, CURLOPT_URL, m_url.c_str());
  CurlLibrary::Loaded().EasySetopt(easy, CURLOPT_HTTPGET, 1L);
  CurlLibrary::Loaded().EasySetopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnWrite);
  CurlLibrary::Loaded().EasySetopt(easy, CURLOPT_WRITEDATA, this);
  CURLM* multi = CurlLibrary::Loaded().MultiInit();
  if (multi == nullptr)
    return false;
  if (CurlLibrary::Loaded().MultiAddHandle(multi, easy) != CURLM_OK)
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

size_t HttpReadStream::Impl::OnWrite(char* data, size_t size, size_t count, void* userData)
{
  auto* self = static_cast<Impl*>(userData);
  const size_t total = size * count;
  if (!self->m_bHeadJudged)
  {
    self->m_bHeadJudged = true;
    self->m_bRedirectAnswer = self->m_pEasy->IsRedirectAnswer();
  }
  // Returning less than was given ends the transfer.
  if (self->m_bRedirectAnswer)
    return 0;
  if (self->m_uReadOffset > 0 && self->m_uReadOffset == self->m_buffer.size())
  {
    self->m_buffer.clear();
    self->m_uReadOffset = 0;
  }
  self->m_buffer.insert(self->m_buffer.end(), data, data + total);
  return total;
}

void HttpReadStream::Impl::Perform()
{
  int running = 0;
  CurlLibrary::Loaded().MultiPerform(m_pMulti, &running);
  int left = 0;
  while (CURLMsg* message = CurlLibrary::Loaded().MultiInfoRead(m_pMulti, &left))
  {
    if (message->msg != CURLMSG_DONE)
      continue;
    CURLcode result = message->data.result;
    if ((result == CURLE_OK || m_bRedirectAnswer) && Redirect(result))
      continue;
    m_bTransferDone = true;
    m_result = result;
    m_iResponseCode = int(m_pEasy->GetResponseCode());
  }
}

bool HttpReadStream::Impl::Redirect(CURLcode& result)
{
  using Verdict = RedirectRule::Verdict;
  std::string target;
  switch (m_pEasy->JudgeRedirect(false, target))
  {
    case Verdict::NotARedirect:
      return false;
    case Verdict::Follow:
      break;
    case Verdict::TooMany:
      result = CURLE_TOO_MANY_REDIRECTS;
      return false;
    case Verdict::ToUnencrypted:
    case Verdict::DropsBody:
    case Verdict::BadTarget:
      result = CURLE_UNSUPPORTED_PROTOCOL;
      return false;
  }
  CURL* easy = m_pEasy->GetHandle();
  CurlLibrary::Loaded().MultiRemoveHandle(m_pMulti, easy);
  m_pEasy->FollowRedirect(target);
  m_bHeadJudged = false;
  m_bRedirectAnswer = false;
  if (CurlLibrary::Loaded().MultiAddHandle(m_pMulti, easy) != CURLM_OK)
  {
    result = CURLE_FAILED_INIT;
    return false;
  }
  return true;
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
    return (m_bTransferDone && m_result != CURLE_OK) ? -1 : 0;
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
    CurlLibrary::Loaded().MultiRemoveHandle(multi, m_pEasy->GetHandle());
    CurlLibrary::Loaded().MultiCleanup(multi);
  }
  m_pEasy.reset();
  m_buffer.clear();
  m_uReadOffset = 0;
  if (m_status != Status::NotOpen)
    m_status = Status::Closed;
}

HttpReadStream::HttpReadStream(const std::string& url)
  : m_pImpl(std::make_unique<Impl>(url))
{
}

HttpReadStream::~HttpReadStream() = default;

bool HttpReadStream::IsWellFormedURL(const std::string& url)
{
  const CurlLibrary* curl = CurlLibrary::Get();
  if (curl == nullptr)
    return false;
  CURLU* parsed = curl->Url();
  if (parsed == nullptr)
    return false;
  const bool ok = curl->UrlSet(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  curl->UrlCleanup(parsed);
  return ok;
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
  if (impl.m_result != CURLE_OK)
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
  return GetStatus() == Status::Error ? kErrorDomainTransport : 0;
}

int HttpReadStream::GetErrorCode() const
{
  return GetStatus() == Status::Error ? int(m_pImpl->m_result) : 0;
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
