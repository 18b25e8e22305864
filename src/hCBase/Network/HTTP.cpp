/*
 * Fetches a URL on a helper thread while the owner polls or blocks. BeginGet resets the shared
 * state, opens a stream, publishes it with a new helper and starts the thread; Run then appends
 * the reply to the client's buffer. The lock guards the reply, the error texts and the helper and
 * stream pointers, while two atomic flags carry completion and cancellation. A finished transfer
 * sets the completion flag, whereas a cancelled one just ends its thread, and callers have to tell
 * the two apart.
 */
#include "Network/HTTP.h"

#include "Platform/HttpReadStream.h"
#include "Util/CriticalSection.h"
#include "Util/Time.h"
#include "Util/Utf.h"

#include <string>

namespace Network {
namespace {

const int kReadBufferSize = 4096;
// How long the helper waits for the transfer before it looks at the cancel flag again; Cancel
// wakes it at once anyway.
const int kHelperWaitMs = 100;
const unsigned int kCancelGraceMs = 5000;
const int kGetPollMs = 5;

uint32_t Now()
{
  // The count is cut to 32 bits and may wrap. Unsigned differences stay right across the wrap:
  // from 0xFFFFFFF0 to 0x10 is 32 ms.
  return uint32_t(Util::Time::GetMilliseconds());
}

std::string ToPlatformText(const String& text)
{
  if (!Util::Utf::IsValidUtf8(text.c_str(), text.Length()))
    return std::string();
  return std::string(text.c_str(), text.Length());
}

} // namespace

namespace Exception {

ConnectionError::ConnectionError(const String& message)
  : ::Exception::Base(message)
{
}

ConnectionError::~ConnectionError() = default;

UserCancel::UserCancel(const String& message)
  : ::Exception::Base(message)
{
}

UserCancel::~UserCancel() = default;

} // namespace Exception

HttpHelper::HttpHelper(Atomic::CriticalSection* lock, Platform::HttpReadStream* stream, String* error, Http* client,
                       std::atomic<bool>* completed, std::vector<unsigned char>* response)
  : Util::Thread("HTTP Helper Thread", 3)
  , m_pLock(lock)
  , m_pStream(stream)
  , m_pError(error)
  , m_pClient(client)
  , m_pCompleted(completed)
  , m_pResponse(response)
{
}

HttpHelper::~HttpHelper()
{
  // Run uses this class's members, so the thread has to end before they are destroyed.
  Join();
}

void HttpHelper::Fail(const String& message)
{
  {
    // The error is stored before the completion flag is set, so whoever sees the flag also finds
    // the error.
    Atomic::CriticalSection::Locker locker(*m_pLock);
    *m_pError = message;
  }
  m_pStream->Close();
  m_pCompleted->store(true);
}

void HttpHelper::Run()
{
  // With a pointer missing, the failure is reported through whichever of the error text and
  // completion flag can be reached.
  if (m_pLock == nullptr || m_pStream == nullptr || m_pError == nullptr || m_pClient == nullptr ||
      m_pCompleted == nullptr || m_pResponse == nullptr)
  {
    if (m_pLock != nullptr && m_pError != nullptr)
    {
      Atomic::CriticalSection::Locker locker(*m_pLock);
      *m_pError = "Invalid request handle.";
    }
    if (m_pCompleted != nullptr)
      m_pCompleted->store(true);
    return;
  }
  if (m_pClient->IsCancelRequested())
    return;

  unsigned char buffer[kReadBufferSize];
  bool atEnd = false;
  for (;;)
  {
    using Status = Platform::HttpReadStream::Status;
    // Waits only when there is nothing to read, and for a limited time, so the cancel check below
    // is reached regularly.
    if (m_pStream->GetStatus() == Status::Open && !m_pStream->HasBytesAvailable())
      m_pStream->Wait(kHelperWaitMs);
    if (m_pStream->GetStatus() == Status::AtEnd)
      atEnd = true;
    if (m_pStream->HasBytesAvailable())
    {
      const long count = m_pStream->Read(buffer, sizeof(buffer));
      if (count > 0)
      {
        // The stream holds no more than the client's bound: it refuses a longer reply as it arrives.
        Atomic::CriticalSection::Locker locker(*m_pLock);
        m_pResponse->insert(m_pResponse->end(), buffer, buffer + count);
      }
      else if (count == 0)
      {
        if (m_pStream->GetStatus() == Status::AtEnd)
          atEnd = true;
      }
      else
      {
        const std::string reason = m_pStream->GetErrorMessage();
        {
          // This scope releases the lock before Fail, which takes it again.
          Atomic::CriticalSection::Locker locker(*m_pLock);
          m_pClient->NoteFailure(m_pStream->GetFailure(), String(reason.c_str(), uint32_t(reason.size())));
        }
        Fail(String("Internal stream error %1, %2: %3")
               .Arg(m_pStream->GetErrorDomain())
               .Arg(m_pStream->GetErrorCode())
               .Arg(String(reason.c_str(), uint32_t(reason.size()))));
        return;
      }
    }
    const bool cancelled = m_pClient->IsCancelRequested();
    if (atEnd || cancelled)
    {
      const int status = m_pStream->GetResponseCode();
      m_pStream->Close();
      if (cancelled)
      {
        Atomic::CriticalSection::Locker locker(*m_pLock);
        // A cancelled request drops its partial reply and leaves the completion flag unset; Get
        // recognises it by the cancel flag and the ended helper.
        m_pResponse->clear();
        return;
      }
      // The body of such a reply stays in the buffer; the error text alone marks the failure.
      if (status < 200 || status > 299)
      {
        Atomic::CriticalSection::Locker locker(*m_pLock);
        *m_pError = String("HTTP status %1").Arg(status);
      }
      // Set last, once the reply and the error are final, because pollers read both after seeing
      // it.
      m_pCompleted->store(true);
      return;
    }
  }
}

Platform::TransferBounds Http::DefaultBounds()
{
  Platform::TransferBounds bounds;
  bounds.m_iTimeLimitMs = kTimeLimitMs;
  bounds.m_uMaxBodyBytes = kMaxResponseBytes;
  bounds.m_bLongerBodyIsCut = false;
  return bounds;
}

Http::Http()
  : m_bounds(DefaultBounds())
  , m_pResponse(std::make_shared<std::vector<unsigned char>>())
  , m_pLock(std::make_unique<Atomic::CriticalSection>("HTTP Query"))
{
}

Http::~Http()
{
  // Has to come first: the helper works through raw pointers to the stream, the lock and this
  // object's members, so its thread must end before they go.
  Cancel();
  m_pStream.reset();
  m_pHelper.reset();
}

bool Http::IsHelperRunning()
{
  return m_pHelper && m_pHelper->IsRunning();
}

void Http::Publish(std::shared_ptr<HttpHelper> helper, std::shared_ptr<Platform::HttpReadStream> stream)
{
  {
    Atomic::CriticalSection::Locker locker(*m_pLock);
    m_pHelper.swap(helper);
    m_pStream.swap(stream);
  }
  // The previous pair goes here, outside the lock: a helper's destructor joins its thread, which
  // may be waiting for the lock.
}

void Http::BeginGet(const String& url, int timeoutMs)
{
  if (IsHelperRunning())
    HC_THROW(Exception::ConnectionError, "Request already pending.");
  {
    Atomic::CriticalSection::Locker locker(*m_pLock);
    m_responseText = "";
    m_error = "";
    m_bTransferFailed = false;
    m_failure = Platform::UrlFailure::Other;
    m_failureWords = "";
    m_bCompleted.store(false);
    m_bCancel.store(false);
    m_iTimeoutMs = timeoutMs;
    m_uStart = Now();
    // A new buffer rather than a cleared one, so data a caller still holds from GetResponseData is
    // left as it was.
    m_pResponse = std::make_shared<std::vector<unsigned char>>();
  }
  const std::string address = ToPlatformText(url);
  if (!Platform::HttpReadStream::IsWellFormedURL(address))
    HC_THROW(Exception::ConnectionError, "CFHTTPMessageCreateRequest failed.");
  auto stream = std::make_shared<Platform::HttpReadStream>(address, m_bounds);
  if (!stream->Open())
  {
    // The stream that did not open replaces the previous one all the same.
    Publish(m_pHelper, nullptr);
    HC_THROW(Exception::ConnectionError, "CFReadStreamOpen failed.");
  }
  // The helper gets raw pointers and owns nothing. The client keeps the stream and the buffer
  // alive, and replaces them only when no helper is running.
  auto helper = std::make_shared<HttpHelper>(m_pLock.get(), stream.get(), &m_error, this, &m_bCompleted,
                                             m_pResponse.get());
  // Published before the start, so that a Cancel from another thread can find the running helper.
  Publish(helper, stream);
  helper->Start();
}

bool Http::IsDone()
{
  if (m_bCompleted.load())
    return true;
  if (m_iTimeoutMs < 0)
    return false;
  // With a time-out of 3000, an elapsed 3000 ms is still pending and 3001 ms cancels.
  if (uint32_t(Now() - m_uStart) <= uint32_t(m_iTimeoutMs))
    return false;
  // Called without the lock, which Cancel and the ending helper both take. An error the helper
  // stored first is kept below.
  Cancel();
  {
    Atomic::CriticalSection::Locker locker(*m_pLock);
    if (m_error.IsEmpty())
      m_error = "HTTP Timeout";
  }
  m_bCompleted.store(true);
  return true;
}

String Http::GetError()
{
  Atomic::CriticalSection::Locker locker(*m_pLock);
  return m_error;
}

String Http::GetResponseText()
{
  Atomic::CriticalSection::Locker locker(*m_pLock);
  // The added zero byte ends the text, and gives an empty reply something to point at.
  m_pResponse->push_back(0);
  m_responseText = String(reinterpret_cast<const char*>(m_pResponse->data()), uint32_t(m_pResponse->size()));
  return m_responseText;
}

bool Http::GetFailure(Platform::UrlFailure& failure, String& words)
{
  Atomic::CriticalSection::Locker locker(*m_pLock);
  failure = m_failure;
  words = m_failureWords;
  return m_bTransferFailed;
}

void Http::NoteFailure(Platform::UrlFailure failure, const String& words)
{
  m_bTransferFailed = true;
  m_failure = failure;
  m_failureWords = words;
}

std::shared_ptr<std::vector<unsigned char>> Http::GetResponseData()
{
  Atomic::CriticalSection::Locker locker(*m_pLock);
  // This shares the live buffer instead of copying it. The helper may still be appending, so its
  // contents should be read only after completion.
  return m_pResponse;
}

void Http::Cancel()
{
  // Set before the wake-up, so that the woken helper sees it instead of waiting again.
  m_bCancel.store(true);
  std::shared_ptr<HttpHelper> helper;
  std::shared_ptr<Platform::HttpReadStream> stream;
  {
    Atomic::CriticalSection::Locker locker(*m_pLock);
    helper = m_pHelper;
    stream = m_pStream;
  }
  if (helper)
  {
    if (stream)
      stream->Wakeup();
    if (!helper->Join(checked_value<unsigned int>(kCancelGraceMs)))
    {
      // BeginGet clears the flag, so a Cancel that overlaps the start of a request can lose its
      // first setting. After the 5000 ms grace it is set again, before the join without a limit.
      m_bCancel.store(true);
      if (stream)
        stream->Wakeup();
      helper->Join();
    }
  }
  if (stream)
  {
    // Two threads may cancel at once; the stream is closed by one at a time. Its helper has ended,
    // so holding the lock keeps nobody waiting for long.
    Atomic::CriticalSection::Locker locker(*m_pLock);
    stream->Close();
  }
}

String Http::Get(const String& url, unsigned int timeoutMs)
{
  if (IsHelperRunning())
    HC_THROW(Exception::ConnectionError, "Request already pending.");
  // No time-out is passed on, because the loop below measures it and reports it by an exception.
  BeginGet(url, -1);
  const uint32_t start = Now();
  for (;;)
  {
    // Checked first, so a result that has arrived wins over a cancel or a time-out noticed in the
    // same round.
    if (m_bCompleted.load())
    {
      const String error = GetError();
      if (error.IsEmpty())
        return GetResponseText();
      HC_THROW(Exception::ConnectionError, error);
    }
    if (m_bCancel.load() && !IsHelperRunning())
      HC_THROW(Exception::UserCancel, "");
    if (uint32_t(Now() - start) > timeoutMs && IsHelperRunning())
    {
      // Flag, wake-up and join in this order let the helper stop promptly, and it has ended before
      // the exception leaves.
      m_bCancel.store(true);
      m_pStream->Wakeup();
      m_pHelper->Join();
      HC_THROW(Exception::ConnectionError, "Operation timed out while trying to connect to the web server.");
    }
    Util::Thread::Sleep(kGetPollMs);
  }
}

} // namespace Network
