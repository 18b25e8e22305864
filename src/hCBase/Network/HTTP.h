#pragma once

#include "Platform/TransferBounds.h"
#include "Platform/UrlFailure.h"
#include "Util/Exception.h"
#include "Util/Noncopyable.h"
#include "Util/String.h"
#include "Util/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Atomic {
class CriticalSection;
}

namespace Platform {
class HttpReadStream;
}

namespace Network {

namespace Exception {

// A request that could not be started, or a blocking Get that failed.
class ConnectionError : public ::Exception::Base
{
public:
  explicit ConnectionError(const String& message);
  ~ConnectionError() override;
};

// A blocking Get ended by Cancel from another thread.
class UserCancel : public ::Exception::Base
{
public:
  explicit UserCancel(const String& message);
  ~UserCancel() override;
};

} // namespace Exception

class Http;

// Reads the reply of one request on its own thread, into the client's byte buffer.
class HttpHelper : public Util::Thread
{
public:
  HttpHelper(Atomic::CriticalSection* lock, Platform::HttpReadStream* stream, String* error, Http* client,
             std::atomic<bool>* completed, std::vector<unsigned char>* response);
  ~HttpHelper() override;

protected:
  void Run() override;

private:
  void Fail(const String& message);

  Atomic::CriticalSection* m_pLock;
  Platform::HttpReadStream* m_pStream;
  String* m_pError;
  Http* m_pClient;
  std::atomic<bool>* m_pCompleted;
  std::vector<unsigned char>* m_pResponse;
};

// Fetches one URL with a GET at a time. BeginGet starts the request and IsDone polls it; a helper
// thread reads the reply meanwhile. Once done, GetError is empty on success and GetResponseText
// gives the reply. Only http and https are fetched; a reply whose status is not 2xx is an error, and
// so is a transfer that breaks a bound (Platform::TransferBounds): connecting takes longer than 10 s,
// less than 1 KiB moves in 10 s, the whole request takes longer than kTimeLimitMs, or the reply is
// larger than kMaxResponseBytes (refused as it arrives, so no more is ever held).
class Http : private noncopyable
{
public:
  // A version list is a few lines a product; a quarter of a megabyte is far more than any needs.
  static constexpr size_t kMaxResponseBytes = 256 * 1024;
  static constexpr int kTimeLimitMs = 60000;

  static Platform::TransferBounds DefaultBounds();

  Http();
  ~Http();

  // Starts an asynchronous GET; a negative time-out (milliseconds) means none. Throws
  // Exception::ConnectionError when a request is still running or none can be started.
  void BeginGet(const String& url, int timeoutMs);
  // True once the request has completed, or when its time-out has just run out (which cancels it
  // and sets the error "HTTP Timeout").
  bool IsDone();
  String GetError();
  // Once done with an error of the transfer itself (not a status, a time-out or a cancel): true, with its
  // class and the transfer's words for it.
  bool GetFailure(Platform::UrlFailure& failure, String& words);
  // The reply up to its first zero byte.
  String GetResponseText();
  std::shared_ptr<std::vector<unsigned char>> GetResponseData();
  // Stops the running request and returns once its helper has ended. Safe from any thread at any
  // time while the client lives, also while the owner starts the next request.
  void Cancel();
  // The blocking form. Throws Exception::ConnectionError, or Exception::UserCancel when another
  // thread cancels it.
  String Get(const String& url, unsigned int timeoutMs);

  bool IsCancelRequested() const { return m_bCancel.load(); }

  // The bounds of the next requests (DefaultBounds until set); tests shrink them.
  void SetTransferBounds(const Platform::TransferBounds& bounds) { m_bounds = bounds; }

private:
  friend class HttpHelper;

  bool IsHelperRunning();
  // Called by the helper, under the lock, when the transfer failed.
  void NoteFailure(Platform::UrlFailure failure, const String& words);
  void Publish(std::shared_ptr<HttpHelper> helper, std::shared_ptr<Platform::HttpReadStream> stream);

  Platform::TransferBounds m_bounds;
  std::atomic<bool> m_bCancel{false};
  std::atomic<bool> m_bCompleted{false};
  String m_responseText;
  String m_error;
  bool m_bTransferFailed = false;
  Platform::UrlFailure m_failure = Platform::UrlFailure::Other;
  String m_failureWords;
  int m_iTimeoutMs = -1;
  uint32_t m_uStart = 0;
  std::shared_ptr<std::vector<unsigned char>> m_pResponse;
  // The helper and the stream of the current or last request, replaced together under the lock; a
  // Cancel on another thread works on copies, so a new request never frees what it still uses.
  std::shared_ptr<HttpHelper> m_pHelper;
  std::unique_ptr<Atomic::CriticalSection> m_pLock;
  std::shared_ptr<Platform::HttpReadStream> m_pStream;
};

} // namespace Network
